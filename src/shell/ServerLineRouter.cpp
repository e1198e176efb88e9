/*
 * Passes each server line on, unchanged, to the method of the same name on the object that handles
 * it. Nothing is parsed, stored or logged here, and each call returns only when the owner has
 * finished with the line. A change in how a line is treated therefore belongs in the owner; a
 * change here only alters who receives it.
 */
#include "shell/ServerLineRouter.h"

#include "offers/BotDetection.h"
#include "offers/Channels.h"
#include "offers/OfferParsing.h"
#include "session/CapNegotiation.h"
#include "session/CtcpReplies.h"
#include "session/Registration.h"
#include "session/ServerLink.h"
#include "session/ServerReplies.h"
#include "transfers/DccOffers.h"

// Goes to the link rather than to the replies, because the ERROR line ends the connection and
// decides whether a reconnect follows.
void ServerLineRouter::HandleServerError(const QString& line) {
    owners_.link.HandleServerError(line);
}
void ServerLineRouter::HandleWelcome(const QString& line) {
    owners_.registration.HandleWelcome(line);
}
void ServerLineRouter::HandleServerSupport(const QString& line) {
    owners_.registration.HandleServerSupport(line);
}
// Names replies and joins share one owner, since both tell of nicknames that are present in a
// channel.
void ServerLineRouter::HandleNamesReply(const QString& line) {
    owners_.bots.HandleNamesReply(line);
}
void ServerLineRouter::HandleJoinResult(const QString& line) {
    owners_.channels.HandleJoinResult(line);
}
void ServerLineRouter::ReportNickProblem(const QString& line) {
    owners_.registration.ReportNickProblem(line);
}
void ServerLineRouter::HandleNoSuchNick(const QString& line) {
    owners_.replies.HandleNoSuchNick(line);
}
void ServerLineRouter::HandleWhoisUser(const QString& line) {
    owners_.replies.HandleWhoisUser(line);
}
void ServerLineRouter::HandleBadPing(const QString& line) {
    owners_.replies.HandleBadPing(line);
}
void ServerLineRouter::HandleBotMessage(const QString& line) {
    owners_.offers.HandleBotMessage(line);
}
// Parts, kicks and quits go to the channels object, while joins go to the bots object; a change to
// how presence is tracked has to look at both.
void ServerLineRouter::HandlePart(const QString& line) {
    owners_.channels.HandlePart(line);
}
void ServerLineRouter::HandleKick(const QString& line) {
    owners_.channels.HandleKick(line);
}
void ServerLineRouter::HandleJoin(const QString& line) {
    owners_.bots.HandleJoin(line);
}
void ServerLineRouter::HandlePassiveWarning(const QString& line) {
    owners_.replies.HandlePassiveWarning(line);
}
void ServerLineRouter::HandleTopicReply(const QString& line) {
    owners_.channels.HandleTopicReply(line);
}
void ServerLineRouter::HandleTopicChange(const QString& line) {
    owners_.channels.HandleTopicChange(line);
}
void ServerLineRouter::HandleQuit(const QString& line) {
    owners_.channels.HandleQuit(line);
}
// The CTCP requests share one owner, apart from the DCC send below, which is an offer of a file
// and goes to the transfers side.
void ServerLineRouter::ReplyCtcpVersion(const QString& line) {
    owners_.ctcp.ReplyCtcpVersion(line);
}
void ServerLineRouter::ReplyCtcpFinger(const QString& line) {
    owners_.ctcp.ReplyCtcpFinger(line);
}
void ServerLineRouter::ReplyCtcpUserinfo(const QString& line) {
    owners_.ctcp.ReplyCtcpUserinfo(line);
}
void ServerLineRouter::ReplyCtcpTime(const QString& line) {
    owners_.ctcp.ReplyCtcpTime(line);
}
void ServerLineRouter::ReplyCtcpPing(const QString& line) {
    owners_.ctcp.ReplyCtcpPing(line);
}
void ServerLineRouter::RequestSend(const QString& line) {
    owners_.dcc.RequestSend(line);
}
// Capability, authentication, SASL and refused-command lines all reach the same object, so one
// negotiation sees its replies in the order they are dispatched.
void ServerLineRouter::HandleCap(const QString& line) {
    owners_.cap.HandleCap(line);
}
void ServerLineRouter::HandleAuthenticate(const QString& line) {
    owners_.cap.HandleAuthenticate(line);
}
void ServerLineRouter::HandleSaslReply(const QString& line) {
    owners_.cap.HandleSaslReply(line);
}
void ServerLineRouter::HandleCommandRefused(const QString& line) {
    owners_.cap.HandleCommandRefused(line);
}
