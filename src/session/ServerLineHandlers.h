/*
 * Declares one pure virtual method for each kind of received line, so the routing code needs to
 * know none of the subsystems behind it. They all take the line and return nothing, which fits the
 * LineHandler signature. Each method shares its name with a route in LineRoutes.h, whose list also
 * has NoteBotResponse.
 */
#pragma once

#include <QString>

// The procedures that DispatchServerLine routes received lines to. The running client forwards
// each to the subsystem that owns it; routing tests put a recorder in its place.
class ServerLineHandlers {
public:
    virtual ~ServerLineHandlers() = default;
    // ServerLink's method of this name takes a line containing the client's version text as a
    // wanted disconnect; other lines may lead to a reconnect.
    virtual void HandleServerError(const QString& line) = 0;
    virtual void HandleWelcome(const QString& line) = 0;
    virtual void HandleServerSupport(const QString& line) = 0;
    virtual void HandleNamesReply(const QString& line) = 0;
    virtual void HandleJoinResult(const QString& line) = 0;
    // Registration's method of this name reads the reply number as the second word, so the line
    // must keep its source in front.
    virtual void ReportNickProblem(const QString& line) = 0;
    virtual void HandleNoSuchNick(const QString& line) = 0;
    virtual void HandleWhoisUser(const QString& line) = 0;
    virtual void HandleBadPing(const QString& line) = 0;
    virtual void HandleBotMessage(const QString& line) = 0;
    virtual void HandlePart(const QString& line) = 0;
    virtual void HandleKick(const QString& line) = 0;
    virtual void HandleJoin(const QString& line) = 0;
    virtual void HandlePassiveWarning(const QString& line) = 0;
    virtual void HandleTopicReply(const QString& line) = 0;
    virtual void HandleTopicChange(const QString& line) = 0;
    virtual void HandleQuit(const QString& line) = 0;
    virtual void ReplyCtcpVersion(const QString& line) = 0;
    virtual void ReplyCtcpFinger(const QString& line) = 0;
    virtual void ReplyCtcpUserinfo(const QString& line) = 0;
    virtual void ReplyCtcpTime(const QString& line) = 0;
    virtual void ReplyCtcpPing(const QString& line) = 0;
    virtual void RequestSend(const QString& line) = 0;
    // Capability negotiation and the SASL login.
    virtual void HandleCap(const QString& line) = 0;
    virtual void HandleAuthenticate(const QString& line) = 0;
    virtual void HandleSaslReply(const QString& line) = 0;
    virtual void HandleCommandRefused(const QString& line) = 0;
};
