// The capability negotiation and the SASL login before the welcome. The input's first byte is
// the profile (TLS or not, the login by account and password or by client certificate, required
// or not), whether the connection turns out encrypted, and where it goes: the profile's own
// server, or where a link leads (to the profile's host, spelled in another case or not, on its
// port or another, or to another host, over xdcc:// or xdccs://), as the links choose their
// server. The rest is what that server sends, line by line as the dispatcher routes them: CAP LS
// (over several lines), ACK, NAK, NEW, DEL, AUTHENTICATE, 421 and 451, the 90x numerics and the
// welcome; an empty line lets the negotiation's wait run out. Whatever it sends, no login goes
// but to the profile's own host and port, never in clear when the profile says TLS, another
// server is not asked for one, the profile's host is never reached without TLS when its profile
// says TLS, and what goes is the profile's payload and nothing else.
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "FuzzCore.h"
#include "FuzzReader.h"
#include "client/LinkTarget.h"
#include "session/AppLog.h"
#include "session/CapNegotiation.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/LineRoutes.h"
#include "session/MainViewState.h"
#include "session/SaslLines.h"

namespace {

const QString kProfileHost = QStringLiteral("irc.test");
const QString kAccount = QStringLiteral("victim");
const QString kPassword = QStringLiteral("hunter2");
constexpr int kPlainPort = 6667;
constexpr int kTlsPort = 6697;
// The negotiation reads no file: the certificate's name is all it looks at.
const QString kCertificateFile = QStringLiteral("/nonexistent/client.pem");

enum Flag : uint8_t {
    kProfileTls = 1,
    kEncrypted = 2,
    kCertificate = 4,
    kRequired = 8,
    // Two bits: where the connection goes.
    kWhereShift = 4,
    kLinkTls = 64,
    kOtherCase = 128,
};

enum class Where { ProfilesServer, LinkToProfilePort, LinkToOtherPort, LinkToOtherHost };

struct Setup {
    uint8_t flags = 0;

    bool Has(Flag flag) const { return (flags & flag) != 0; }
    Where Way() const { return static_cast<Where>((flags >> kWhereShift) & 3); }
    int ProfilePort() const { return Has(kProfileTls) ? kTlsPort : kPlainPort; }
};

// The negotiation with what it sends through, made once for the run.
struct Rig {
    ManualClock clock;
    Settings settings;
    ScriptedSocket server;
    MainViewState view;
    AppLog log{view, view, clock};
    CommandRoads commands{server, view, log, settings};
    CapNegotiation cap{log, commands, settings, server};
};

Rig& SharedRig() {
    // The timers need the application, which the client-driving targets make before any input.
    FuzzCore::MakeApplication();
    static Rig rig;
    return rig;
}

class Negotiation {
public:
    Negotiation(Rig& rig, Setup setup) : rig_(rig), setup_(setup) {}

    void Run(FuzzReader& in) {
        ApplyProfile();
        ChooseServer();
        rig_.server.RemoteHost = rig_.settings.server;
        rig_.server.RemotePort = static_cast<quint16>(rig_.settings.port);
        rig_.server.Tls.enabled = rig_.settings.tls;
        rig_.server.encryption =
            setup_.Has(kEncrypted) ? QStringLiteral("TLSv1.3 TLS_AES_256_GCM_SHA384") : QString();
        rig_.server.Connect();
        rig_.server.Open();
        rig_.cap.Start();
        while (!in.Done()) {
            QByteArray line = in.Line();
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            Receive(FuzzText(reinterpret_cast<const uint8_t*>(line.constData()),
                             static_cast<size_t>(line.size())));
        }
        if (rig_.cap.AnswerTimer().isActive()) {
            rig_.cap.AnswerTimerTick();
        }
        sent_ = rig_.server.TakeSentLines();
        rig_.cap.Stop();
        rig_.server.Close();
        rig_.view.LogList.Clear();
        Check();
    }

private:
    void ApplyProfile() {
        Settings& settings = rig_.settings;
        settings.server = kProfileHost;
        settings.port = setup_.ProfilePort();
        settings.tls = setup_.Has(kProfileTls);
        settings.withoutLogin = false;
        settings.saslaccount = kAccount;
        settings.saslpassword = kPassword;
        settings.tlscertfile = setup_.Has(kCertificate) ? kCertificateFile : QString();
        settings.saslrequired = setup_.Has(kRequired);
    }

    // As the links point the settings at a link's server.
    void ChooseServer() {
        if (setup_.Way() == Where::ProfilesServer) {
            return;
        }
        ServerAddress link{setup_.Has(kOtherCase) ? kProfileHost.toUpper() : kProfileHost,
                           setup_.ProfilePort(), setup_.Has(kLinkTls)};
        if (setup_.Way() == Where::LinkToOtherPort) {
            link.Port = setup_.Has(kProfileTls) ? kPlainPort : kTlsPort;
        } else if (setup_.Way() == Where::LinkToOtherHost) {
            link.Host = QStringLiteral("irc.elsewhere.test");
        }
        Settings& settings = rig_.settings;
        const LinkTarget target = TargetOf(link, {settings.server, settings.port, settings.tls});
        settings.server = target.Server.Host;
        settings.port = target.Server.Port;
        settings.tls = target.Server.Tls;
        settings.withoutLogin = !target.WithLogin;
    }

    // An empty line stands for time passing: what the negotiation waits for does not come.
    void Receive(const QString& line) {
        if (line.trimmed().isEmpty()) {
            if (rig_.cap.AnswerTimer().isActive()) {
                rig_.cap.AnswerTimerTick();
            }
            return;
        }
        for (const LineRoute route : RoutesOf(line)) {
            Route(route, line);
        }
    }

    void Route(LineRoute route, const QString& line) {
        CapNegotiation& cap = rig_.cap;
        switch (route) {
            case LineRoute::HandleCap:
                cap.HandleCap(line);
                break;
            case LineRoute::HandleAuthenticate:
                cap.HandleAuthenticate(line);
                break;
            case LineRoute::HandleSaslReply:
                cap.HandleSaslReply(line);
                break;
            case LineRoute::HandleCommandRefused:
                cap.HandleCommandRefused(line);
                break;
            case LineRoute::HandleWelcome:
                cap.NoteWelcome();
                break;
            default:
                break;
        }
    }

    bool ProfilesServer() const {
        return rig_.server.RemoteHost.compare(kProfileHost, Qt::CaseInsensitive) == 0 &&
               rig_.server.RemotePort == setup_.ProfilePort();
    }

    // TLS as the profile says it, or as a link to the profile's server asked for it.
    bool OverTls() const { return setup_.Has(kProfileTls) || rig_.server.Tls.enabled; }

    bool LoginMayGo() const { return ProfilesServer() && (!OverTls() || setup_.Has(kEncrypted)); }

    // The lines the login may send: the mechanism's, its payload's and its abort. The client
    // certificate is the login wherever TLS is asked for.
    QStringList LoginLines() const {
        if (OverTls() && setup_.Has(kCertificate)) {
            return QStringList{QStringLiteral("AUTHENTICATE EXTERNAL"),
                               QStringLiteral("AUTHENTICATE *")} +
                   AuthenticateLines({});
        }
        return QStringList{QStringLiteral("AUTHENTICATE PLAIN"), QStringLiteral("AUTHENTICATE *")} +
               AuthenticateLines(SaslPlainPayload(kAccount, kPassword));
    }

    void Check() const {
        if (rig_.server.RemoteHost.compare(kProfileHost, Qt::CaseInsensitive) == 0 &&
            setup_.Has(kProfileTls)) {
            FuzzRequire(rig_.server.Tls.enabled, "the profile's host is reached over TLS alone");
        }
        const QStringList allowed = LoginLines();
        for (const QString& line : sent_) {
            FuzzRequire(!line.contains(kPassword), "the password never goes in clear");
            // Asking for the capability tells nothing; only the profile's server is asked.
            if (line == QLatin1String("CAP REQ :sasl")) {
                FuzzRequire(ProfilesServer(), "another server is not asked for a login");
            }
            if (!line.startsWith(QLatin1String("AUTHENTICATE"))) {
                continue;
            }
            FuzzRequire(LoginMayGo(), "no login goes where it must not");
            FuzzRequire(allowed.contains(line), "the login is the profile's own");
        }
    }

    Rig& rig_;
    const Setup setup_;
    QStringList sent_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    const Setup setup{in.Byte()};
    Negotiation(SharedRig(), setup).Run(in);
    return 0;
}
