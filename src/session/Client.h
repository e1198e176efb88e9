#pragma once

#include <QObject>
#include <QRandomGenerator>
#include <functional>
#include <memory>

#include "offers/BotDetection.h"
#include "offers/OfferParsing.h"
#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/TcpSocket.h"
#include "profiles/PreferencesController.h"
#include "profiles/PreferencesWorkingCopy.h"
#include "profiles/Profiles.h"
#include "queues/QueueNotices.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/CtcpReplies.h"
#include "session/Dispatcher.h"
#include "session/ExitSequence.h"
#include "session/General.h"
#include "session/Registration.h"
#include "session/ServerLineHandlers.h"
#include "session/ServerLink.h"
#include "shell/BeepGate.h"
#include "shell/MainViewState.h"
#include "transfers/DccOffers.h"

// What the client takes from its surroundings; tests pass fakes.
struct ClientEnvironment {
    const Clock* clock = nullptr;
    Notifier* notifier = nullptr;
    // The data folder (profiles, marker file); created when missing.
    QString dataFolder;
    // The default download folder, with a final "/".
    QString downloadFolder;
    // Makes the server connection's socket; a real TcpSocket when empty.
    std::function<std::unique_ptr<TcpSocket>()> makeSocket;
};

// Forwards every routed line to the subsystem that owns its handler.
class ClientLineHandlers final : public ServerLineHandlers {
public:
    explicit ClientLineHandlers(Client& client) : client_(client) {}
    void HandleServerError(const QString& line) override;
    void HandleWelcome(const QString& line) override;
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

private:
    Client& client_;
};

// The running client: the application state and every subsystem, wired together. Subsystems
// keep a reference to it and reach their neighbours through it.
class Client : public QObject {
    Q_OBJECT
public:
    explicit Client(const ClientEnvironment& environment);
    ~Client() override;

    // The main window's load event, without the window.
    void StartUp();

    TcpSocket& ServerConnection() { return *serverConnection_; }
    ServerLineHandlers& LineHandlers() { return lineHandlers_; }
    QString DefaultDownloadFolder() const { return downloadFolder_; }
    // Reseeds the program's random generator from the clock.
    void ReseedRandom();
    // AppName and AppVersionText.
    void SetProductNames();

    const Clock& clock;
    Notifier& notifier;
    General general;
    MainViewState view;
    PreferencesWorkingCopy prefs;
    QRandomGenerator random;

    // Members are built in the order written: the socket before the subsystems that use it.
private:
    std::unique_ptr<TcpSocket> serverConnection_;
    QString downloadFolder_;

public:
    AppLog log;
    CommandRoads commands;
    ServerLink server;
    Dispatcher dispatcher;
    ExitSequence exitSequence;
    Registration registration;
    CtcpReplies ctcp;
    BotDetection botDetection;
    OfferParsing offerParsing;
    QueueNotices queueNotices;
    DccOffers dccOffers;
    BeepGate beepGate;
    Profiles profiles;
    // The preferences window's logic; PrefsForm mirrors it.
    PreferencesController prefsWindow;

signals:
    // The preferences window should show (a refused Connect).
    void ShowPreferencesRequested();

private:
    ClientLineHandlers lineHandlers_;
};
