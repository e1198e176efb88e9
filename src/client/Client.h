#pragma once

#include <QString>
#include <memory>

#include "client/DataFolderLock.h"
#include "client/LinkHandoff.h"
#include "client/LinkRequests.h"
#include "offers/BeepGate.h"
#include "offers/BotDetection.h"
#include "offers/BotInfo.h"
#include "offers/Channels.h"
#include "offers/Exports.h"
#include "offers/OfferParsing.h"
#include "offers/OfferSearch.h"
#include "offers/Tables.h"
#include "platform/BackgroundPools.h"
#include "platform/TcpSocket.h"
#include "profiles/PreferencesController.h"
#include "profiles/PreferencesWorkingCopy.h"
#include "profiles/Profiles.h"
#include "queues/AutoRequester.h"
#include "queues/QueueNotices.h"
#include "queues/QueueTable.h"
#include "queues/Removals.h"
#include "queues/Requests.h"
#include "session/AppLog.h"
#include "session/CapNegotiation.h"
#include "session/CommandRoads.h"
#include "session/CtcpReplies.h"
#include "session/Dispatcher.h"
#include "session/ExitSequence.h"
#include "session/General.h"
#include "session/IdentResponder.h"
#include "session/LineIntake.h"
#include "session/LineRoutes.h"
#include "session/MainViewState.h"
#include "session/OutputBucket.h"
#include "session/ProductNames.h"
#include "session/RandomSource.h"
#include "session/Registration.h"
#include "session/ServerLink.h"
#include "session/ServerReplies.h"
#include "session/ServerTls.h"
#include "transfers/AutoResume.h"
#include "transfers/ChosenPartials.h"
#include "transfers/DccOffers.h"
#include "transfers/DiskSpace.h"
#include "transfers/DownloadRecord.h"
#include "transfers/KeptRequests.h"
#include "transfers/RequestKeeper.h"
#include "transfers/TransferChecks.h"
#include "transfers/TransferEndings.h"
#include "transfers/TransferTable.h"
#include "transfers/TransferWindowActions.h"
#include "updates/VersionCheck.h"

class Clock;
class Notifier;
class OutputSteps;
class ReplaceSteps;
class SoundPlayer;

// What the client takes from its surroundings; tests pass fakes.
struct ClientEnvironment {
    const Clock& clock;
    Notifier& notifier;
    SoundPlayer& sounds;
    // The data folder (profiles, marker file); created when missing.
    QString dataFolder;
    // The default download folder.
    QString downloadFolder;
    // Makes the server connection's socket; a real TcpSocket when empty.
    SocketFactory makeSocket;
    // Where the ident responder listens: the program takes port 113 on every address.
    quint16 identPort = 0;
    QHostAddress identAddress = QHostAddress::LocalHost;
    // The maker's web host (kWebHost for the program), read by the QUIT line, the version check
    // and the help window. Without one the version check asks nobody.
    QString webHost = {};
    // Downloaded files are written on the client's pools; tests may have it done at once.
    WriteMode transferWrites = WriteMode::Background;
    // The file system calls of downloaded files and of the record of downloads: the disk's when
    // empty; tests count them and fail each in turn.
    std::shared_ptr<OutputSteps> downloadSteps = nullptr;
    std::shared_ptr<ReplaceSteps> recordSteps = nullptr;
};

// The running client, the composition root: it owns the shared state and the subsystems, builds
// each with the collaborators it names, and wires their events together. Nothing else.
class Client {
public:
    explicit Client(const ClientEnvironment& environment);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The main window's load event, without the window.
    void StartUp();

    TcpSocket& ServerConnection() { return *serverConnection_; }

    // Shared state. Members are built in the order written: each subsystem after what it uses.
    // Each names its collaborators here; those that take something of the environment are built
    // in the constructor.
    const Clock& clock;
    Notifier& notifier;
    // The product's web page (the help window shows it) and version file.
    const WebAddresses web;
    General general;
    MainViewState view;
    PreferencesWorkingCopy prefs;
    OfferTables tables;

private:
    std::unique_ptr<TcpSocket> serverConnection_;
    bool dataFolderReady_ = false;

public:
    RandomSource random{clock};
    AppLog log{view, view, clock};
    CommandRoads commands{*serverConnection_, view, log, general.Settings};
    OutputBucket output{commands, clock};
    Profiles profiles;
    // The preferences window's logic; PrefsForm mirrors it.
    PreferencesController prefsWindow{profiles, general, prefs, commands, notifier};
    ServerLink link{*serverConnection_, general, view, log, notifier, prefsWindow, clock};
    ServerTls tls{*serverConnection_, general.Settings, log, notifier, link};
    ServerReplies replies{log, commands, general.Settings};
    Registration registration{log, commands, general, random, *serverConnection_};
    CapNegotiation cap{log, commands, general.Settings, *serverConnection_};
    CtcpReplies ctcp{output, general, random, clock};
    IdentResponder ident;
    BeepGate beepGate{tables};
    BotDetection botDetection{commands, general, tables, view, view, view, random};
    Channels channels{log, commands, general, tables, view.msgChannels, botDetection};
    OfferParsing offerParsing;
    OfferSearch offerSearch{tables, view, view};
    BotInfo botInfo{tables, view};
    Exports exports{log, general, tables, view.LogList, clock};
    QueueTable queueTable{general.Settings, tables, view.msgQueues};
    Requests requests{log, commands, general.Settings, tables, view, view, queueTable};
    QueueNotices queueNotices{log, general.Settings, tables, queueTable};
    Removals removals{log, commands, tables, queueTable, view.msgQueues};
    AutoRequester autoRequester{log,    commands,   general.Settings,
                                tables, queueTable, *serverConnection_};
    // The threads beside the event loop: built before those who hand them work, and so gone after
    // them, cancelling the checks and draining the writes on the way out.
    BackgroundPools pools;
    // Only the program holding the data folder writes the record; another keeps it in memory.
    DataFolderLock folderLock;
    DownloadRecord downloads;
    // The requests under way, kept across a restart by the same rule as the record.
    KeptRequests keptRequests;
    RequestKeeper requestKeeper{keptRequests, tables, *serverConnection_};
    TransferTable transfers;
    DiskSpaceWarning diskSpace;
    TransferChecks checks{log, tables, queueTable, transfers, clock, pools};
    ChosenPartials chosenPartials{log, tables, view.msgQueues, downloads, transfers};
    DccOffers dccOffers{log,       output,         general,
                        tables,    transfers,      diskSpace,
                        downloads, chosenPartials, *serverConnection_,
                        notifier,  requestKeeper};
    TransferEndings endings;
    TransferWindowActions windowActions{log,       general.Settings, tables,   queueTable,
                                        transfers, notifier,         downloads};
    AutoResume autoResume{log,       commands,           tables,       queueTable,
                          transfers, *serverConnection_, windowActions};

    // Every route bound: a route without a handler would be a line dropped unseen.
    const LineHandlerTable& LineHandlers() const { return lineHandlers_; }

private:
    LineHandlerTable BindLineHandlers();
    LineHandlerTable lineHandlers_ = BindLineHandlers();

public:
    Dispatcher dispatcher{log, commands, general.Settings, clock, lineHandlers_};
    LineIntake intake{*serverConnection_, log, dispatcher, clock};
    ExitSequence exitSequence{*serverConnection_, general, log, clock, intake, web};
    VersionCheck versionCheck{general, log, web};
    // Pack links: requested and followed, and taken over from a second start of the program.
    LinkRequests linkRequests{{log, general, tables, requests, queueTable, botDetection, channels,
                               offerParsing, link, *serverConnection_, notifier, clock}};
    LinkHandoff linkHandoff;

private:
    void Wire();
    void WireServerSocket();
    void WireConnectionSteps();
    void WireWindowAndRecords();
    void WireLinkRequests();
    void WireKeptRequests();
    void WireTransfer(Transfer& transfer);
};
