#include "FuzzCore.h"

#include <QCoreApplication>
#include <QDir>

#include "support/TestProfile.h"

namespace {

// The download folder inside the fuzzing folder, made beforehand.
QString DownloadFolder(const QTemporaryDir& folder) {
    const QString downloads = folder.path() + QStringLiteral("/downloads");
    QDir().mkpath(downloads);
    return downloads;
}

// A line from the server never waits longer than this in the intake before it is handled; the
// bound keeps a target from spinning on a fault.
constexpr int kMostIntakeTicks = 10000;
// A link asks for at most this many packs, each ended by one tick without a connection.
constexpr int kMostLinkTicks = 1000;

}  // namespace

void FuzzCore::MakeApplication() {
    // The arguments must outlive the application, which keeps them.
    static int argc = 1;
    static char name[] = "gleaner-fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication application(argc, argv);
}

FuzzCore::FuzzCore()
    : folder_(FuzzFolderTemplate()),
      environment_(clock_, notifier_, sounds_,
                   {
                       .dataFolder = folder_.path() + QStringLiteral("/data"),
                       .downloadFolder = DownloadFolder(folder_),
                       // The transfers' sockets are never opened.
                       .sockets = TestEnvironment::Sockets::Scripted,
                       .transferWrites = WriteMode::Inline,
                   }),
      client_(std::make_unique<Client>(environment_.Build())),
      server_(environment_.server) {
    StartUpWithoutVersionCheck(*client_);
    ApplyTestProfile(*client_, TestProfile{});
    // The settings under which the most of the client reacts to what others send.
    ::Settings& settings = client_->general.Settings;
    settings.dccresume = 1;
    settings.trackqueues = 1;
    settings.autorequest = 1;
    settings.autoresume = 1;
    settings.ctcpoption = true;
    settings.reconnect = true;
}

void FuzzCore::ConnectAndRegister() {
    client_->link.ConnectButtonClick();
    server_->Open();
    FeedServerBytes(":irc.test 001 Tester :Welcome to the fuzzing network Tester\r\n");
    server_->sent.clear();
}

void FuzzCore::JoinBot(const QString& nick) {
    FeedServerBytes(":irc.test 353 Tester = #lab :Tester " + nick.toUtf8() + "\r\n");
}

void FuzzCore::FeedServerBytes(const QByteArray& bytes) {
    server_->Receive(bytes);
    for (int tick = 0; tick < kMostIntakeTicks && client_->intake.WaitingLineCount() > 0; ++tick) {
        client_->intake.ServerDataCheckerTick();
    }
}

namespace {

// Runs the tick handler of a timer that is running, as the event loop would.
template <typename Tick>
void TickIfActive(const QTimer& timer, Tick tick) {
    if (timer.isActive()) {
        tick();
    }
}

}  // namespace

void FuzzCore::RunDueTimers(qint64 advanceMs) {
    clock_.AdvanceMs(advanceMs);
    Client& c = *client_;
    TickIfActive(c.commands.CommandsTimer(), [&] { c.commands.CommandsTimerTick(); });
    TickIfActive(c.commands.ImmediateCommandsTimer(),
                 [&] { c.commands.ImmediateCommandsTimerTick(); });
    TickIfActive(c.botDetection.WaitBeforeAskingTimer(),
                 [&] { c.botDetection.WaitBeforeAskingTimerTick(); });
    TickIfActive(c.beepGate.ShouldIBeepTimer(), [&] { c.beepGate.ShouldIBeepTimerTick(); });
    TickIfActive(c.channels.PassiveHintTimer(), [&] { c.channels.PassiveHintTimerTick(); });
    TickIfActive(c.autoRequester.tmrAutoRequest(), [&] { c.autoRequester.tmrAutoRequestTick(); });
    TickIfActive(c.linkRequests.LinkTimer(), [&] { c.linkRequests.LinkTimerTick(); });
    TickIfActive(c.cap.AnswerTimer(), [&] { c.cap.AnswerTimerTick(); });
    TickIfActive(c.link.RegistrationTimer(), [&] { c.link.RegistrationTimerTick(); });
    if (c.link.ReconnectPending()) {
        c.link.ReconnectTimerTick();
    }
    RunTransferTimers();
    AnswerQuestions();
}

void FuzzCore::RunTransferTimers() {
    TransferTable& transfers = client_->transfers;
    for (int i = TransferTable::kFirstSlot; i <= transfers.UpperBound(); ++i) {
        Transfer& t = transfers.TransferAt(i);
        TickIfActive(t.ReceiveTimeoutTimer(), [&] { t.ReceiveTimeoutTimerTick(); });
        TickIfActive(t.KickstartTimer(), [&] { t.KickstartTimerTick(); });
        TickIfActive(t.CPSTimer(), [&] { t.CPSTimerTick(); });
        TickIfActive(t.tmrAutoResume(), [&] { t.tmrAutoResumeTick(); });
        TickIfActive(t.FinishWait(), [&] { t.FinishWaitTick(); });
    }
}

void FuzzCore::AnswerQuestions() {
    // Answers given one after another may ask again; each round takes only those asked before.
    std::vector<std::function<void(bool)>> pending;
    pending.swap(notifier_.pendingAnswers);
    for (auto& answer : pending) {
        answer(answerYes_);
        answerYes_ = !answerYes_;
    }
}

void FuzzCore::AnswerAll(bool yes) {
    std::vector<std::function<void(bool)>> pending;
    pending.swap(notifier_.pendingAnswers);
    for (auto& answer : pending) {
        answer(yes);
    }
}

void FuzzCore::EndInput() {
    FeedServerBytes({});
    if (server_->State() != TcpSocket::sckClosed || client_->link.ReconnectPending()) {
        client_->link.ConnectButtonClick();
    }
    EndLinks();
    TransferTable& transfers = client_->transfers;
    for (int i = TransferTable::kFirstSlot; i <= transfers.UpperBound(); ++i) {
        if (transfers.TransferAt(i).Phase() != TransferPhase::Free) {
            transfers.TransferAt(i).Release();
        }
    }
    // No event loop runs here: what was posted meanwhile, deletions included, is delivered now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    client_->view.LogList.Clear();
    notifier_.shown.clear();
    notifier_.pendingAnswers.clear();
    server_->sent.clear();
    environment_.transferSockets.clear();
}

void FuzzCore::EndLinks() {
    LinkRequests& links = client_->linkRequests;
    for (int tick = 0; tick < kMostLinkTicks && !links.Idle(); ++tick) {
        links.LinkTimerTick();
    }
}

FuzzCore& FuzzCore::Shared() {
    static FuzzCore core;
    return core;
}

// libFuzzer calls this once before the first input: the targets that drive the client make it
// here, so that its start-up is not taken for part of an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzCore::MakeApplication();
    FuzzCore::Shared();
    return 0;
}
