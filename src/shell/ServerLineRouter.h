/*
 * Declares the router that stands between the line dispatcher, which knows only the
 * ServerLineHandlers interface, and the objects that do the work. The owners are handed over once,
 * at construction, and stay the same for the router's life. Forward declarations are enough here
 * because only references are held.
 */
#pragma once

#include "session/ServerLineHandlers.h"

class BotDetection;
class CapNegotiation;
class Channels;
class CtcpReplies;
class DccOffers;
class OfferParsing;
class Registration;
class ServerLink;
class ServerReplies;

// Hands each handler of the dispatcher to the subsystem that owns it. The one place that sees
// every line handler.
class ServerLineRouter final : public ServerLineHandlers {
public:
    // References, not ownership: each object must outlive the router. All must be given when the
    // struct is built, as a reference cannot be left unset, and a positional initialiser has to
    // follow this order.
    struct Owners {
        ServerLink& link;
        Registration& registration;
        ServerReplies& replies;
        CtcpReplies& ctcp;
        Channels& channels;
        BotDetection& bots;
        OfferParsing& offers;
        DccOffers& dcc;
        CapNegotiation& cap;
    };
    // Copies the struct, that is its references, so the Owners passed in may be a temporary.
    explicit ServerLineRouter(const Owners& owners) : owners_(owners) {}

    // With override, a signature that drifts from the interface fails to compile instead of
    // silently leaving a handler unconnected.
    void HandleServerError(const QString& line) override;
    void HandleWelcome(const QString& line) override;
    void HandleServerSupport(const QString& line) override;
    void HandleNamesReply(const QString& line) override;
    void HandleJoinResult(const QString& line) override;
    void ReportNickProblem(const QString& line) override;
    void HandleNoSuchNick(const QString& line) override;
    void HandleWhoisUser(const QString& line) override;
    void HandleBadPing(const QString& line) override;
    void HandleBotMessage(const QString& line) override;
    void HandlePart(const QString& line) override;
    void HandleKick(const QString& line) override;
    void HandleJoin(const QString& line) override;
    void HandlePassiveWarning(const QString& line) override;
    void HandleTopicReply(const QString& line) override;
    void HandleTopicChange(const QString& line) override;
    void HandleQuit(const QString& line) override;
    void ReplyCtcpVersion(const QString& line) override;
    void ReplyCtcpFinger(const QString& line) override;
    void ReplyCtcpUserinfo(const QString& line) override;
    void ReplyCtcpTime(const QString& line) override;
    void ReplyCtcpPing(const QString& line) override;
    void RequestSend(const QString& line) override;
    void HandleCap(const QString& line) override;
    void HandleAuthenticate(const QString& line) override;
    void HandleSaslReply(const QString& line) override;
    void HandleCommandRefused(const QString& line) override;

private:
    Owners owners_;
};
