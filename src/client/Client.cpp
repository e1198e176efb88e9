/*
 * Builds the program's core as one object and joins its subsystems with Qt signal connections. The
 * constructor makes the members, settles the data folder and connects the signals; StartUp, which
 * the program calls afterwards, resets the tables, loads the preferences and starts the timers.
 * Between the two a caller can look at the folder lock and build its windows. Received lines take
 * another path: a table maps each route bound here to the subsystem method that handles it. Qt
 * calls the receivers of a signal in the order they were connected, so the order of the connect
 * calls is part of the behaviour.
 */
#include "client/Client.h"

#include <QDir>

#include "offers/ResetTables.h"
#include "platform/FileProbes.h"
#include "platform/LocalTrust.h"
#include "session/ProductNames.h"

namespace {

// An empty makeSocket, as both programs pass, gives a plain TcpSocket. The transfers are handed
// the same function as it is, empty or not, so this fallback covers the server connection alone.
std::unique_ptr<TcpSocket> MakeSocket(const ClientEnvironment& environment) {
    return environment.makeSocket ? environment.makeSocket() : std::make_unique<TcpSocket>();
}

// Empty without a data folder.
QString DataFolderOf(const ClientEnvironment& environment) {
    // cleanPath resolves dots and drops a final slash: /home/u/x/../data/ becomes /home/u/data.
    return environment.dataFolder.isEmpty() ? QString() : QDir::cleanPath(environment.dataFolder);
}

}  // namespace

// Every route of a received line, bound to the subsystem that owns its handler.
LineHandlerTable Client::BindLineHandlers() {
    using R = LineRoute;
    // Each entry keeps the address of a member, not a copy of it, so the table must not be used
    // once this client is gone. Building the list calls no handler.
    const std::pair<LineRoute, LineHandler> bindings[] = {
        {R::HandleServerError, std::bind_front(&ServerLink::HandleServerError, &link)},
        {R::HandleWelcome, std::bind_front(&Registration::HandleWelcome, &registration)},
        {R::HandleServerSupport,
         std::bind_front(&Registration::HandleServerSupport, &registration)},
        {R::HandleNamesReply, std::bind_front(&BotDetection::HandleNamesReply, &botDetection)},
        {R::HandleJoinResult, std::bind_front(&Channels::HandleJoinResult, &channels)},
        {R::ReportNickProblem, std::bind_front(&Registration::ReportNickProblem, &registration)},
        {R::HandleNoSuchNick, std::bind_front(&ServerReplies::HandleNoSuchNick, &replies)},
        {R::HandleWhoisUser, std::bind_front(&ServerReplies::HandleWhoisUser, &replies)},
        {R::HandleBadPing, std::bind_front(&ServerReplies::HandleBadPing, &replies)},
        {R::HandleBotMessage, std::bind_front(&OfferParsing::HandleBotMessage, &offerParsing)},
        {R::NoteBotResponse, std::bind_front(&OfferParsing::NoteBotResponse, &offerParsing)},
        {R::HandlePart, std::bind_front(&Channels::HandlePart, &channels)},
        {R::HandleKick, std::bind_front(&Channels::HandleKick, &channels)},
        {R::HandleJoin, std::bind_front(&BotDetection::HandleJoin, &botDetection)},
        {R::HandlePassiveWarning, std::bind_front(&ServerReplies::HandlePassiveWarning, &replies)},
        {R::HandleTopicReply, std::bind_front(&Channels::HandleTopicReply, &channels)},
        {R::HandleTopicChange, std::bind_front(&Channels::HandleTopicChange, &channels)},
        {R::HandleQuit, std::bind_front(&Channels::HandleQuit, &channels)},
        {R::ReplyCtcpVersion, std::bind_front(&CtcpReplies::ReplyCtcpVersion, &ctcp)},
        {R::ReplyCtcpFinger, std::bind_front(&CtcpReplies::ReplyCtcpFinger, &ctcp)},
        {R::ReplyCtcpUserinfo, std::bind_front(&CtcpReplies::ReplyCtcpUserinfo, &ctcp)},
        {R::ReplyCtcpTime, std::bind_front(&CtcpReplies::ReplyCtcpTime, &ctcp)},
        {R::ReplyCtcpPing, std::bind_front(&CtcpReplies::ReplyCtcpPing, &ctcp)},
        {R::RequestSend, std::bind_front(&DccOffers::RequestSend, &dccOffers)},
        {R::HandleCap, std::bind_front(&CapNegotiation::HandleCap, &cap)},
        {R::HandleAuthenticate, std::bind_front(&CapNegotiation::HandleAuthenticate, &cap)},
        {R::HandleSaslReply, std::bind_front(&CapNegotiation::HandleSaslReply, &cap)},
        {R::HandleCommandRefused, std::bind_front(&CapNegotiation::HandleCommandRefused, &cap)},
    };
    LineHandlerTable table;
    for (const auto& [route, handler] : bindings) {
        // The route's number picks the slot, so the order of the list above does not matter. A
        // route listed twice would keep its later handler; one left out keeps what a new table
        // holds there.
        table[static_cast<size_t>(RouteIndex(route))] = handler;
    }
    return table;
}

// Members are built in the order the class declares them, whatever the order written here. So
// serverConnection_ has to be declared before ident, which is given the socket itself, and
// folderLock before downloads and keptRequests, whose folder depends on whether the lock is held.
// Without the lock those two get an empty folder, which keeps a second program from opening its
// records in a folder that another one holds.
Client::Client(const ClientEnvironment& environment)
    : clock(environment.clock),
      notifier(environment.notifier),
      web(environment.webHost),
      serverConnection_(MakeSocket(environment)),
      profiles(general, prefs, view, view, log, commands,
               WithFinalSlash(environment.downloadFolder)),
      ident(*serverConnection_, general.Settings, log, notifier, environment.identPort,
            environment.identAddress),
      offerParsing(tables, view, view, view, general, beepGate, environment.sounds),
      folderLock(DataFolderOf(environment)),
      downloads(folderLock.Held() ? DataFolderOf(environment) : QString(),
                environment.transferWrites, pools, DownloadRecord::kMostPerBot,
                environment.recordSteps),
      keptRequests(folderLock.Held() ? DataFolderOf(environment) : QString(), clock,
                   environment.transferWrites, pools),
      transfers(clock, general.Settings, environment.makeSocket, downloads,
                environment.transferWrites, pools, environment.downloadSteps),
      endings(log, general, tables, queueTable, environment.sounds, downloads, checks) {
    // Set with or without the lock, unlike the folder handed to downloads and keptRequests.
    general.DataFolder = DataFolderOf(environment);
    // The result waits in dataFolderReady_ until StartUp logs a failure; having no folder at all
    // does not count as one.
    if (!general.DataFolder.isEmpty()) {
        // It holds passwords and what the user downloaded: others may not look in.
        dataFolderReady_ = MakePrivateFolder(general.DataFolder);
    }
    prefs.DownloadPath = profiles.DefaultDownloadFolder();
    // Windows built before start-up show the names too.
    SetProductNames(general);
    // Comes last, when the members the connections refer to exist. Windows are built later still,
    // so a handler that a window adds to one of these signals runs after the core's own.
    Wire();
}

// The groups share signals, so their order counts as well. On Closed, for example, the link, ident
// and cap have done their part before WireLinkRequests' Wake runs, and on RequestMoved
// linkRequests hears before requestKeeper.
void Client::Wire() {
    WireServerSocket();
    WireConnectionSteps();
    WireWindowAndRecords();
    WireLinkRequests();
    WireKeptRequests();
}

// The server connection's events. Where several owners take one event, they take it in the
// order written.
void Client::WireServerSocket() {
    TcpSocket& socket = *serverConnection_;
    // The encryption is logged before the registration's first lines; the capabilities are
    // asked for first: a server that knows them holds registration until the negotiation ends,
    // one that does not registers as before.
    QObject::connect(&socket, &TcpSocket::Connected, &tls, &ServerTls::OnConnected);
    QObject::connect(&socket, &TcpSocket::Connected, &cap, &CapNegotiation::Start);
    QObject::connect(&socket, &TcpSocket::Connected, &registration, &Registration::OnConnect);
    QObject::connect(&socket, &TcpSocket::CertificateRefused, &tls,
                     &ServerTls::OnCertificateRefused);
    // A changed set of trusted fingerprints goes into the profile as one text. The equals sign is
    // part of the key that StoreTextSetting is given.
    QObject::connect(&tls, &ServerTls::TrustedFingerprintsChanged, &profiles,
                     [this](const QString& entries) {
                         profiles.StoreTextSetting(QStringLiteral("tlsfingerprint="), entries);
                     });
    QObject::connect(&socket, &TcpSocket::Connected, &intake, &LineIntake::OnConnected);
    QObject::connect(&socket, &TcpSocket::DataArrival, &intake, &LineIntake::OnDataArrival);
    // The intake takes what is left of the connection before the link may close the socket.
    // Ident answers only while a connection registers.
    QObject::connect(&socket, &TcpSocket::Closed, &intake, &LineIntake::OnClose);
    QObject::connect(&socket, &TcpSocket::Closed, &link, &ServerLink::OnClose);
    QObject::connect(&socket, &TcpSocket::Closed, &ident, &IdentResponder::Stop);
    QObject::connect(&socket, &TcpSocket::Closed, &cap, &CapNegotiation::Stop);
    // An error takes the steps of a close in the same order, apart from the intake's.
    QObject::connect(&socket, &TcpSocket::Error, &link, &ServerLink::OnError);
    QObject::connect(&socket, &TcpSocket::Error, &ident, &IdentResponder::Stop);
    QObject::connect(&socket, &TcpSocket::Error, &cap, &CapNegotiation::Stop);
}

// The steps of a connection's life, each an owner's own.
void Client::WireConnectionSteps() {
    // A new connection: the tables start afresh, then each owner gets ready, in this order.
    QObject::connect(&link, &ServerLink::ConnectStarting, &link,
                     [this] { ResetTables(view, view, tables, beepGate); });
    // Runs after ResetTables, so the queue table begins its new connection with the other tables
    // already reset.
    QObject::connect(&link, &ServerLink::ConnectStarting, &link,
                     [this] { queueTable.NewConnection(); });
    QObject::connect(&link, &ServerLink::ConnectStarting, &autoRequester,
                     &AutoRequester::EnableTimer);
    QObject::connect(&link, &ServerLink::ConnectStarting, &tls, &ServerTls::PrepareConnection);
    // Ident starts before the connection is made, since a server may ask while the client
    // registers. Five signals stop it again: Welcomed, Closed, Error, DisconnectBranchTaken and
    // RegistrationTimedOut. A new way for registration to end would need its own Stop.
    QObject::connect(&link, &ServerLink::ConnectStarting, &ident, &IdentResponder::Start);
    QObject::connect(&link, &ServerLink::ConnectStarting, &output, &OutputBucket::Reset);
    QObject::connect(&link, &ServerLink::ConnectStarting, &linkRequests,
                     &LinkRequests::NoteConnecting);
    // Registered: each owner takes its step, in this order, the channel joins last.
    QObject::connect(&registration, &Registration::Welcomed, &linkRequests,
                     &LinkRequests::NoteWelcomed);
    QObject::connect(&registration, &Registration::Welcomed, &cap, &CapNegotiation::NoteWelcome);
    QObject::connect(&registration, &Registration::Welcomed, &ident, &IdentResponder::Stop);
    QObject::connect(&registration, &Registration::Welcomed, &link, &ServerLink::NoteRegistered);
    QObject::connect(&registration, &Registration::Welcomed, &beepGate, &BeepGate::CloseGate);
    QObject::connect(&registration, &Registration::Welcomed, &registration,
                     [this] { channels.QueueChannelJoins(); });
    // Counterpart of EnableTimer on ConnectStarting. In this wiring the disconnect branch alone
    // disables the timer; Closed and Error do not.
    QObject::connect(&link, &ServerLink::DisconnectBranchTaken, &autoRequester,
                     &AutoRequester::DisableTimer);
    QObject::connect(&link, &ServerLink::DisconnectBranchTaken, &ident, &IdentResponder::Stop);
    QObject::connect(&link, &ServerLink::DisconnectBranchTaken, &cap, &CapNegotiation::Stop);
    // The negotiation only asks; giving up the connection is left to the link.
    QObject::connect(&cap, &CapNegotiation::DisconnectWanted, &link, &ServerLink::Abandon);
    QObject::connect(&link, &ServerLink::RegistrationTimedOut, &ident, &IdentResponder::Stop);
    QObject::connect(&link, &ServerLink::RegistrationTimedOut, &cap, &CapNegotiation::Stop);
    // Links from a later start enter by TakeText, as those of the window program's own command
    // line do.
    QObject::connect(&linkHandoff, &LinkHandoff::LinkReceived, &linkRequests,
                     &LinkRequests::TakeText);
    QObject::connect(&exitSequence, &ExitSequence::Leaving, &link, &ServerLink::NoteLeaving);
}

// The window's grids and buttons, the profiles, the transfers and the bots' notices.
void Client::WireWindowAndRecords() {
    // The grids belong to the client's view and not to a form, so this wiring holds in gleaner-get
    // too, which builds no window.
    QObject::connect(&view.msgOffers, &Grid::DblClick, &view.msgOffers,
                     [this](int row) { requests.OffersDblClick(row); });
    QObject::connect(&view.msgQueues, &Grid::DblClick, &view.msgQueues,
                     [this](int row) { removals.QueuesDblClick(row); });
    QObject::connect(&profiles, &Profiles::ProfileLoaded, &prefsWindow,
                     &PreferencesController::ClearChannelSelection);
    QObject::connect(&profiles, &Profiles::FieldsChanged, &prefsWindow,
                     &PreferencesController::Changed);
    // Has to be connected before StartUp calls SizeAtStartUp: a slot created without it would send
    // its signals to no one here. The Transfer is passed by reference, which relies on the handler
    // being called directly, not queued.
    QObject::connect(&transfers, &TransferTable::SlotCreated, &transfers,
                     [this](Transfer& transfer) { WireTransfer(transfer); });
    QObject::connect(&prefsWindow, &PreferencesController::ExportOffersRequested, &prefsWindow,
                     [this] { exports.ExportOffers(); });
    QObject::connect(&prefsWindow, &PreferencesController::ExportLogRequested, &prefsWindow,
                     [this] { exports.ExportLog(); });
    // A bot's notice moves its request, then may carry the checksum of a file it sent.
    QObject::connect(&offerParsing, &OfferParsing::QueueNoticeReceived, &offerParsing,
                     [this](int botIndex, const QString& text) {
                         // The checks get the same notice next, so the request has already moved
                         // when they look for a checksum.
                         queueNotices.HandleQueueNotice(botIndex, text);
                     });
    QObject::connect(&offerParsing, &OfferParsing::QueueNoticeReceived, &checks,
                     &TransferChecks::HandleBotNotice);
}

// What the packs of links follow: each outcome as its owner tells it, and the changes that the
// first pack may be waiting for.
void Client::WireLinkRequests() {
    // First of two receivers: requestKeeper is connected to the same signal in WireKeptRequests
    // and hears it second. The same goes for TransferEnded and OfferRefused below.
    QObject::connect(&queueTable, &QueueTable::RequestMoved, &linkRequests,
                     &LinkRequests::OnRequestMoved);
    QObject::connect(&endings, &TransferEndings::TransferEnded, &linkRequests,
                     &LinkRequests::OnTransferEnded);
    QObject::connect(&checks, &TransferChecks::FileChecked, &linkRequests,
                     &LinkRequests::OnFileChecked);
    QObject::connect(&checks, &TransferChecks::CompletionNoticed, &linkRequests,
                     &LinkRequests::OnCompletionNoticed);
    QObject::connect(&dccOffers, &DccOffers::OfferRefused, &linkRequests,
                     &LinkRequests::OnOfferRefused);
    // The same method serves a transfer's own AutoResumeDue, so a broken transfer is asked for
    // again by one path, whichever side wants it.
    QObject::connect(&linkRequests, &LinkRequests::ReRequestWanted, &linkRequests,
                     [this](Transfer& broken) { autoResume.tmrAutoResumeTick(broken); });
    // From here on, six signals lead to Wake. They tell of a change in the channels, the bots or
    // the connection, not of the outcome of one pack.
    QObject::connect(&channels, &Channels::ChannelStatusChanged, &linkRequests,
                     &LinkRequests::Wake);
    QObject::connect(&botDetection, &BotDetection::BotPresent, &linkRequests, &LinkRequests::Wake);
    // By now the link has handled the close, because its OnClose was connected earlier, so Wake
    // runs after the link's own step.
    QObject::connect(serverConnection_.get(), &TcpSocket::Closed, &linkRequests,
                     &LinkRequests::Wake);
    QObject::connect(serverConnection_.get(), &TcpSocket::Error, &linkRequests,
                     &LinkRequests::Wake);
    QObject::connect(&link, &ServerLink::DisconnectBranchTaken, &linkRequests, &LinkRequests::Wake);
    QObject::connect(&link, &ServerLink::ClosedOnServerError, &linkRequests, &LinkRequests::Wake);
}

// The requests under way as they move and end, kept for the next run.
void Client::WireKeptRequests() {
    // The keeper follows a request through its moves and three ways to end: the transfer ended,
    // the offer was refused or the user cancelled it. A new way to end a request needs a
    // connection here, or the keeper is not told.
    QObject::connect(&queueTable, &QueueTable::RequestMoved, &requestKeeper,
                     &RequestKeeper::OnRequestMoved);
    QObject::connect(&endings, &TransferEndings::TransferEnded, &requestKeeper,
                     &RequestKeeper::OnTransferEnded);
    QObject::connect(&dccOffers, &DccOffers::OfferRefused, &requestKeeper,
                     &RequestKeeper::OnOfferRefused);
    QObject::connect(&windowActions, &TransferWindowActions::TransferCancelled, &requestKeeper,
                     &RequestKeeper::OnTransferCancelled);
}

// Must run once for each transfer. Qt does not merge repeated connections, so a second call would
// make each handler run twice for one signal.
void Client::WireTransfer(Transfer& transfer) {
    QObject::connect(&transfer, &Transfer::Progressed, &linkRequests,
                     &LinkRequests::OnTransferProgress);
    // Completion has two steps: FinishTransfer when the transfer completes, then EndCompleted when
    // its wait is over. What endings reports as TransferEnded then reaches linkRequests and
    // requestKeeper.
    QObject::connect(&transfer, &Transfer::Completed, &endings, &TransferEndings::FinishTransfer);
    QObject::connect(&transfer, &Transfer::WaitOver, &endings, &TransferEndings::EndCompleted);
    QObject::connect(&transfer, &Transfer::TimedOut, &endings, &TransferEndings::HandleTimeout);
    QObject::connect(&transfer, &Transfer::GaveUp, &endings, &TransferEndings::HandleGaveUp);
    // A break goes to linkRequests and not to endings, since the pack may still be resumed:
    // linkRequests can answer with ReRequestWanted, which leads to autoResume.
    QObject::connect(&transfer, &Transfer::Broken, &linkRequests, &LinkRequests::OnTransferBroken);
    QObject::connect(&transfer, &Transfer::Failed, &endings, &TransferEndings::HandleFailure);
    QObject::connect(&transfer, &Transfer::AutoResumeDue, &transfer,
                     [this](Transfer& due) { autoResume.tmrAutoResumeTick(due); });
}

// Both programs call this once, after checking that no other program holds the folder, and before
// their event loop runs. The window program builds its forms first, so they see what is loaded
// here.
void Client::StartUp() {
    SetProductNames(general);
    queueTable.ResetAtStartUp();
    transfers.SizeAtStartUp();
    // The same reset that each new connection makes, so the first one starts from the same state
    // as later ones.
    ResetTables(view, view, tables, beepGate);
    view.Caption.SetText(general.AppVersionText);
    view.SelectTab(1);
    // Must come before the nickname check below, as the nickname may come from the loaded profile.
    prefsWindow.LoadAtStartUp();
    // A newcomer's first line says what to do.
    if (!prefsWindow.NicknameChosen()) {
        log.AddToLog(
            QStringLiteral("Choose a server and a nickname in Preferences, then press Connect"));
    }
    // The troubles from here down are logged and do not stop the start: the program runs on
    // without what failed.
    if (!general.DataFolder.isEmpty() && !dataFolderReady_) {
        log.AddToLog(QStringLiteral("Could not create data folder ") + general.DataFolder);
    }
    // Without the lock the constructor gave the records an empty folder, so the user is told that
    // this run's downloads leave no record.
    if (!folderLock.Held()) {
        log.AddToLog(folderLock.InUse() + QStringLiteral("; downloads are not recorded"));
    }
    if (!downloads.Error().isEmpty()) {
        log.AddToLog(QStringLiteral("Record of downloads: ") + downloads.Error());
    }
    // The records were opened in the constructor, but their errors are kept until now, when the
    // preferences are loaded and the log lines follow in a fixed order.
    if (!keptRequests.Error().isEmpty()) {
        log.AddToLog(QStringLiteral("Requests under way: ") + keptRequests.Error());
    }
    // The timers start last, once tables, preferences and messages are in place. gleaner-get turns
    // the version check's timer off again right after StartUp, so enabling it must stay inside
    // this call and not be put off to the event loop.
    commands.EnableCommandsTimer();
    versionCheck.EnableTimer();
}
