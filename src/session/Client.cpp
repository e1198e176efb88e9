/*
 * Assembles the client from its environment and connects its parts. The constructor builds the
 * subsystems, prepares the data folder and ties the socket's signals to the server link; StartUp
 * then resets the tables, loads the preferences and starts the periodic work. ClientLineHandlers
 * passes server lines on to the subsystem that deals with them, reaching it through the client.
 */
#include "session/Client.h"

#include <QDir>

#include "offers/ResetTables.h"

namespace {

// The fallback clock is a function-local static, so the returned reference stays valid after the
// call, and clients without a clock of their own share it.
const Clock& ClockOf(const ClientEnvironment& environment) {
    static const SystemClock systemClock;
    return environment.clock ? *environment.clock : systemClock;
}

std::unique_ptr<TcpSocket> MakeSocket(const ClientEnvironment& environment) {
    return environment.makeSocket ? environment.makeSocket() : std::make_unique<TcpSocket>();
}

// Lets a file name be appended directly: "files" becomes "files/", while "files/" stays as it is.
QString WithFinalSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

}  // namespace

// The notifier is dereferenced without a test, so the environment must supply one. Subsystems
// receive the client while it is still being built, and members are built in the order the class
// declares them, whatever the order here; a subsystem's constructor must not use a member declared
// after it.
Client::Client(const ClientEnvironment& environment)
    : clock(ClockOf(environment)),
      notifier(*environment.notifier),
      serverConnection_(MakeSocket(environment)),
      downloadFolder_(WithFinalSlash(environment.downloadFolder)),
      log(general, view, clock),
      commands(*this),
      server(*this),
      dispatcher(*this),
      exitSequence(*this),
      registration(*this),
      ctcp(*this),
      botDetection(*this),
      offerParsing(*this),
      queueNotices(*this),
      dccOffers(*this),
      beepGate(*this),
      profiles(*this),
      prefsWindow(*this),
      lineHandlers_(*this) {
    general.DataFolder = QDir::cleanPath(environment.dataFolder);
    // Creates missing parent folders too, and an existing folder is no error.
    QDir().mkpath(general.DataFolder);
    prefs.DownloadPath = downloadFolder_;
    // Windows built before start-up show the names too.
    SetProductNames();
    ReseedRandom();
    TcpSocket& socket = *serverConnection_;
    // Connected here, before StartUp runs, so the link already hears the socket when the first
    // connection is made.
    connect(&socket, &TcpSocket::Connected, &server, &ServerLink::OnConnect);
    connect(&socket, &TcpSocket::DataArrival, &server, &ServerLink::OnDataArrival);
    connect(&socket, &TcpSocket::Closed, &server, &ServerLink::OnClose);
    connect(&socket, &TcpSocket::Error, &server, &ServerLink::OnError);
}

Client::~Client() = default;

void Client::SetProductNames() {
    general.AppName = QStringLiteral("Gleaner");
    // Each arg call fills the lowest-numbered marker left, so the order of the calls matters: 1, 2
    // and 3 end the text with "v1.2.3".
    general.AppVersionText = QStringLiteral("Gleaner v%1.%2.%3")
                                 .arg(GLEANER_VERSION_MAJOR)
                                 .arg(GLEANER_VERSION_MINOR)
                                 .arg(GLEANER_VERSION_PATCH);
}

void Client::ReseedRandom() {
    // Keeps the low 32 bits of the millisecond count, the part that changes fastest: 4294967301
    // gives seed 5. Equal clock readings give equal seeds.
    random.seed(static_cast<quint32>(clock.Now().toMSecsSinceEpoch() & 0xFFFFFFFF));
}

// The order matters: the caption needs the version text set first, and the two start calls come
// last, after the tables are reset and the preferences loaded.
void Client::StartUp() {
    SetProductNames();
    ResetTables(*this);
    view.Caption.SetText(general.AppVersionText);
    view.SelectTab(1);
    prefsWindow.LoadAtStartUp();
    server.ServerDataChecker.start();
    commands.CommandsTimer.start();
}

void ClientLineHandlers::HandleServerError(const QString& line) {
    client_.registration.HandleServerError(line);
}
void ClientLineHandlers::HandleWelcome(const QString& line) {
    client_.registration.HandleWelcome(line);
}
// Names replies and joins go to bot detection, while parts, kicks and quits go to registration; a
// change to how presence is followed may touch both.
void ClientLineHandlers::HandleNamesReply(const QString& line) {
    client_.botDetection.HandleNamesReply(line);
}
void ClientLineHandlers::HandleJoinResult(const QString& line) {
    client_.registration.HandleJoinResult(line);
}
void ClientLineHandlers::ReportNickProblem(const QString& line) {
    client_.registration.ReportNickProblem(line);
}
void ClientLineHandlers::HandleNoSuchNick(const QString& line) {
    client_.registration.HandleNoSuchNick(line);
}
void ClientLineHandlers::HandleWhoisUser(const QString& line) {
    client_.registration.HandleWhoisUser(line);
}
void ClientLineHandlers::HandleBadPing(const QString& line) {
    client_.registration.HandleBadPing(line);
}
// Offer parsing is the entry point for bot messages; the queue notices are not called from here.
void ClientLineHandlers::HandleBotMessage(const QString& line) {
    client_.offerParsing.HandleBotMessage(line);
}
void ClientLineHandlers::HandlePart(const QString& line) {
    client_.registration.HandlePart(line);
}
void ClientLineHandlers::HandleKick(const QString& line) {
    client_.registration.HandleKick(line);
}
void ClientLineHandlers::HandleJoin(const QString& line) {
    client_.botDetection.HandleJoin(line);
}
void ClientLineHandlers::HandlePassiveWarning(const QString& line) {
    client_.registration.HandlePassiveWarning(line);
}
void ClientLineHandlers::HandleTopicReply(const QString& line) {
    client_.registration.HandleTopicReply(line);
}
void ClientLineHandlers::HandleTopicChange(const QString& line) {
    client_.registration.HandleTopicChange(line);
}
void ClientLineHandlers::HandleQuit(const QString& line) {
    client_.registration.HandleQuit(line);
}
// The five CTCP replies share one subsystem, while a send request, though it stands beside them,
// goes to the DCC offers.
void ClientLineHandlers::ReplyCtcpVersion(const QString& line) {
    client_.ctcp.ReplyCtcpVersion(line);
}
void ClientLineHandlers::ReplyCtcpFinger(const QString& line) {
    client_.ctcp.ReplyCtcpFinger(line);
}
void ClientLineHandlers::ReplyCtcpUserinfo(const QString& line) {
    client_.ctcp.ReplyCtcpUserinfo(line);
}
void ClientLineHandlers::ReplyCtcpTime(const QString& line) {
    client_.ctcp.ReplyCtcpTime(line);
}
void ClientLineHandlers::ReplyCtcpPing(const QString& line) {
    client_.ctcp.ReplyCtcpPing(line);
}
void ClientLineHandlers::RequestSend(const QString& line) {
    client_.dccOffers.RequestSend(line);
}
