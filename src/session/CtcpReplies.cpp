#include "session/CtcpReplies.h"

// The replies come with the CTCP work; until then queries go unanswered.
void CtcpReplies::ReplyCtcpVersion(const QString&) {}
void CtcpReplies::ReplyCtcpFinger(const QString&) {}
void CtcpReplies::ReplyCtcpUserinfo(const QString&) {}
void CtcpReplies::ReplyCtcpTime(const QString&) {}
void CtcpReplies::ReplyCtcpPing(const QString&) {}
