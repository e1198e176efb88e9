#pragma once

#include <QString>

// Answers to CTCP queries, each sent at once as a NOTICE.
class CtcpReplies {
public:
    void ReplyCtcpVersion(const QString& line);
    void ReplyCtcpFinger(const QString& line);
    void ReplyCtcpUserinfo(const QString& line);
    void ReplyCtcpTime(const QString& line);
    void ReplyCtcpPing(const QString& line);
};
