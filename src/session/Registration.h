#pragma once

#include <QString>

class Client;

// The server's replies about the client itself and its channels: welcome, nickname clashes,
// join results, topics, kicks, parts, quits, ERROR, the ping cookie and the relay-nick WHOIS.
class Registration {
public:
    explicit Registration(Client& client) : client_(client) {}

    void HandleWelcome(const QString& line);
    void QueueChannelJoins();
    void ReportNickProblem(const QString& line);
    void ChooseRandomNick();
    void HandleJoinResult(const QString& line);
    void HandleServerError(const QString& line);
    void HandleKick(const QString& line);
    void HandlePart(const QString& line);
    void HandleQuit(const QString& line);
    void HandleNoSuchNick(const QString& line);
    void HandleWhoisUser(const QString& line);
    void HandleBadPing(const QString& line);
    void HandlePassiveWarning(const QString& line);
    void HandleTopicReply(const QString& line);
    void HandleTopicChange(const QString& line);

private:
    Client& client_;
};
