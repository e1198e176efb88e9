#pragma once

#include <QStringList>
#include <functional>

#include "session/ServerLineHandlers.h"

// Line handlers that note the name of every handler called, then run onCall (if set) with the
// handler's name and the line.
class RecordingHandlers : public ServerLineHandlers {
public:
    QStringList calls;
    std::function<void(const QString& handler, const QString& line)> onCall;

#define GLEANER_RECORD(name)                     \
    void name(const QString& line) override {    \
        calls << QStringLiteral(#name);          \
        if (onCall) {                            \
            onCall(QStringLiteral(#name), line); \
        }                                        \
    }
    GLEANER_RECORD(HandleServerError)
    GLEANER_RECORD(HandleWelcome)
    GLEANER_RECORD(HandleServerSupport)
    GLEANER_RECORD(HandleNamesReply)
    GLEANER_RECORD(HandleJoinResult)
    GLEANER_RECORD(ReportNickProblem)
    GLEANER_RECORD(HandleNoSuchNick)
    GLEANER_RECORD(HandleWhoisUser)
    GLEANER_RECORD(HandleBadPing)
    GLEANER_RECORD(HandleBotMessage)
    GLEANER_RECORD(HandlePart)
    GLEANER_RECORD(HandleKick)
    GLEANER_RECORD(HandleJoin)
    GLEANER_RECORD(HandlePassiveWarning)
    GLEANER_RECORD(HandleTopicReply)
    GLEANER_RECORD(HandleTopicChange)
    GLEANER_RECORD(HandleQuit)
    GLEANER_RECORD(ReplyCtcpVersion)
    GLEANER_RECORD(ReplyCtcpFinger)
    GLEANER_RECORD(ReplyCtcpUserinfo)
    GLEANER_RECORD(ReplyCtcpTime)
    GLEANER_RECORD(ReplyCtcpPing)
    GLEANER_RECORD(RequestSend)
    GLEANER_RECORD(HandleCap)
    GLEANER_RECORD(HandleAuthenticate)
    GLEANER_RECORD(HandleSaslReply)
    GLEANER_RECORD(HandleCommandRefused)
#undef GLEANER_RECORD
};
