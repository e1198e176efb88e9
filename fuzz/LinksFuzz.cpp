// Pack links and the lines a second start of the program hands over. The input's first byte is
// the profile (its own server over TLS or not) and whether the bytes also reach the running
// client; the rest is cut into lines as the link socket reads them. Each line is read as a link:
// one that is taken names a valid host, channel and bot, packs in range, each once and not too
// many, and its written form reads back as the same link; the server it leads to carries the
// profile's login only when it is the profile's own host and port, and never turns TLS off for
// that host. The first line also reaches the client when the first byte says so, taken as a link
// from outside (a question first, answered yes): the settings it connects with keep the same
// rules, and once the link's packs are over the profile's server is back.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>

#include "FuzzCore.h"
#include "FuzzReader.h"
#include "client/LinkHandoff.h"
#include "client/LinkTarget.h"
#include "queues/XdccLink.h"

namespace {

const QString kProfileHost = QStringLiteral("irc.test");
constexpr int kPlainPort = 6667;
constexpr int kTlsPort = 6697;
// A client takes only the first line of an input: a link it takes costs a connection.
constexpr int kMostClientLines = 1;

enum Flag : uint8_t {
    kProfileTls = 1,
    kThroughTheClient = 2,
};

// One host however a link may spell it: in any case, with or without the final dot of a fully
// qualified name.
QString HostKey(const QString& host) {
    const QString lower = host.toLower();
    return lower.endsWith(QLatin1Char('.')) ? lower.chopped(1) : lower;
}

bool SameLink(const XdccLink& a, const XdccLink& b) {
    return a.Host == b.Host && a.Port == b.Port && a.Tls == b.Tls && a.Channel == b.Channel &&
           a.Bot == b.Bot && a.Packs == b.Packs;
}

void CheckParsed(const XdccLink& link) {
    FuzzRequire(
        ValidHostName(link.Host) && ValidChannelName(link.Channel) && ValidNickname(link.Bot),
        "a link names a valid host, channel and bot");
    FuzzRequire(!link.Packs.empty() && link.Packs.size() <= kMostPacksPerLink,
                "a link asks for one pack and not too many");
    const std::set<int> distinct(link.Packs.begin(), link.Packs.end());
    FuzzRequire(distinct.size() == link.Packs.size(), "a link names each pack once");
    FuzzRequire(std::all_of(link.Packs.begin(), link.Packs.end(),
                            [](int pack) { return pack >= 1 && pack <= kHighestPackNumber; }),
                "a pack number is in range");
    const XdccLinkParse again = ParseXdccLink(XdccLinkText(link));
    FuzzRequire(again.Link.has_value() && SameLink(*again.Link, link),
                "a link's written form reads back the same");
}

// The rules of a server a link leads to, against the profile's.
void CheckTarget(const ServerAddress& target, bool withLogin, const ServerAddress& profile) {
    const bool profilesHost = HostKey(target.Host) == HostKey(profile.Host);
    if (withLogin) {
        FuzzRequire(profilesHost && target.Port == profile.Port,
                    "the login goes to the profile's own host and port alone");
    }
    if (profilesHost && profile.Tls) {
        FuzzRequire(target.Tls, "a link never turns TLS off for the profile's host");
    }
}

class Links {
public:
    Links(FuzzCore& core, uint8_t flags)
        : core_(core),
          flags_(flags),
          profile_{kProfileHost, Has(kProfileTls) ? kTlsPort : kPlainPort, Has(kProfileTls)} {}

    void Run(FuzzReader& in) {
        if (Has(kThroughTheClient)) {
            ApplyProfile();
        }
        int clientLines = 0;
        while (!in.Done()) {
            const QString line = QString::fromUtf8(in.Line()).trimmed();
            Read(line);
            if (Has(kThroughTheClient) && clientLines++ < kMostClientLines) {
                Hand(line);
            }
        }
        if (Has(kThroughTheClient)) {
            core_.EndInput();
            CheckRestored();
        }
    }

private:
    bool Has(Flag flag) const { return (flags_ & flag) != 0; }

    void Read(const QString& line) {
        const XdccLinkParse parsed = ParseXdccLink(line);
        if (!parsed.Link) {
            FuzzRequire(!parsed.Error.isEmpty(), "a refused link says why");
            return;
        }
        FuzzRequire(LooksLikeXdccLink(line), "a link taken looks like one");
        CheckParsed(*parsed.Link);
        const XdccLink& link = *parsed.Link;
        const LinkTarget target = TargetOf({link.Host, link.Port, link.Tls}, profile_);
        CheckTarget(target.Server, target.WithLogin, profile_);
    }

    void ApplyProfile() {
        Settings& settings = core_->general.Settings;
        settings.server = profile_.Host;
        settings.port = profile_.Port;
        settings.tls = profile_.Tls;
        settings.withoutLogin = false;
    }

    // As the link socket hands a line to the client: the question it asks is answered yes.
    void Hand(const QString& line) {
        emit core_->linkHandoff.LinkReceived(line);
        core_.AnswerAll(true);
        const Settings& settings = core_->general.Settings;
        CheckTarget({settings.server, settings.port, settings.tls}, !settings.withoutLogin,
                    profile_);
        const ScriptedSocket& server = core_.Server();
        if (server.State() != TcpSocket::sckClosed) {
            CheckTarget({server.RemoteHost, server.RemotePort, server.Tls.enabled},
                        !settings.withoutLogin, profile_);
        }
    }

    void CheckRestored() const {
        const Settings& settings = core_->general.Settings;
        FuzzRequire(core_->linkRequests.Idle(), "the link's packs are over");
        FuzzRequire(settings.server == profile_.Host && settings.port == profile_.Port &&
                        settings.tls == profile_.Tls && !settings.withoutLogin,
                    "the profile's server is back after the link's packs");
    }

    FuzzCore& core_;
    const uint8_t flags_;
    const ServerAddress profile_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    const uint8_t flags = in.Byte();
    Links(FuzzCore::Shared(), flags).Run(in);
    return 0;
}
