#pragma once

#include <QObject>
#include <QString>

class AppLog;
class CommandRoads;
class RandomSource;
class TcpSocket;
struct General;

// Registration on the server: the NICK and USER lines once the connection is up, the welcome
// that completes it, and nickname clashes answered with a random nickname.
class Registration : public QObject {
    Q_OBJECT
public:
    Registration(AppLog& log, CommandRoads& commands, General& general, RandomSource& random,
                 const TcpSocket& serverConnection);

    // The server connection's Connect event.
    void OnConnect();
    void HandleWelcome(const QString& line);
    // 005: the server names the prefixes it puts before names (PREFIX=(modes)prefixes).
    void HandleServerSupport(const QString& line);
    void ReportNickProblem(const QString& line);
    void ChooseRandomNick();

signals:
    // After the welcome's log line: the reconnect delay starts over, the new-bot sound gate
    // closes, then the channel joins are queued (the composition root connects them).
    void Welcomed();

private:
    AppLog& log_;
    CommandRoads& commands_;
    General& general_;
    RandomSource& random_;
    const TcpSocket& serverConnection_;
};
