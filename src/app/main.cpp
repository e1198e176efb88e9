#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <optional>

#include "app/CanberraSoundPlayer.h"
#include "client/Client.h"
#include "client/DataFolder.h"
#include "client/DataFolderLock.h"
#include "platform/Clock.h"
#include "queues/XdccLink.h"
#include "ui/HDSpaceForm.h"
#include "ui/HelpForm.h"
#include "ui/MainForm.h"
#include "ui/MainFormWiring.h"
#include "ui/MessageBoxNotifier.h"
#include "ui/PrefsForm.h"
#include "ui/QueuesMenu.h"
#include "ui/ReceiveWindows.h"

namespace {

QString DownloadFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                               : downloads;
}

// The windows forward the user's actions to the core; the core ends the program.
void WireWindows(Client& client, MainForm& mainForm) {
    ConnectMainForm(mainForm, client.link, client.prefsWindow, client.exitSequence);
    ConnectFindAndBotInfo(mainForm, client.offerSearch, client.botInfo);
    ConnectHelp(mainForm, *new HelpForm(client.general, client.web.WebPage(), &mainForm));
    new QueuesMenu(*mainForm.msgQueues, client.chosenPartials, client.general.Settings);
    QObject::connect(&client.exitSequence, &ExitSequence::ProgramEnded, qApp,
                     [] { QApplication::exit(0); });
    // A later start handed over to this one: the user meant to see the window.
    QObject::connect(&client.linkHandoff, &LinkHandoff::Called, &mainForm, [&mainForm] {
        mainForm.setWindowState(mainForm.windowState() & ~Qt::WindowMinimized);
        mainForm.show();
        mainForm.raise();
        mainForm.activateWindow();
    });
}

void SayError(const QString& text) {
    QTextStream(stderr) << "gleaner: " << text << '\n';
}

const QCommandLineOption& HomeOption() {
    // One shared object, so the option the parser is given and the option main looks up cannot
    // drift apart.
    static const QCommandLineOption home(QStringLiteral("home"),
                                         QStringLiteral("Keep profiles and settings in <folder>."),
                                         QStringLiteral("folder"));
    return home;
}

// The demo of scripts/run starts connected, so that a newcomer sees offers without a click.
const QCommandLineOption& ConnectOption() {
    static const QCommandLineOption connect(
        QStringLiteral("connect"), QStringLiteral("Connect to the profile's server at start-up."));
    return connect;
}

void SetUpParser(QCommandLineParser& parser) {
    QCoreApplication::setApplicationName(QStringLiteral("gleaner"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GLEANER_VERSION));
    parser.setApplicationDescription(
        QStringLiteral("Gleaner, a desktop client for the file-offering bots of IRC channels."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(HomeOption());
    parser.addOption(ConnectOption());
    parser.addPositionalArgument(QStringLiteral("LINK"),
                                 QStringLiteral("xdcc:// links of packs to request."),
                                 QStringLiteral("[LINK...]"));
}

QString DataFolder(const QCommandLineParser& parser) {
    return DataFolderOrDefault(parser.value(HomeOption()));
}

// The links of the command line; a bad one ends the program with the usage error's status.
std::optional<QStringList> LinksOf(const QCommandLineParser& parser) {
    QStringList links;
    for (const QString& text : parser.positionalArguments()) {
        const XdccLinkParse parsed = ParseXdccLink(text);
        if (!parsed.Link) {
            QTextStream(stderr) << "gleaner: " << parsed.Error << ": " << text << '\n';
            return std::nullopt;
        }
        links << text;
    }
    return links;
}

// On a data folder another program holds, the links (or none: its window comes forward) go to
// that program and this one ends; it needs no display to be told.
std::optional<int> HandedOver(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    SetUpParser(parser);
    parser.process(app);
    const std::optional<QStringList> links = LinksOf(parser);
    if (!links) {
        return 2;
    }
    if (const DataFolderLock lock(DataFolder(parser)); lock.HeldElsewhere()) {
        return HandOverToHolder(lock, *links, SayError);
    }
    return std::nullopt;
}

// Help and version print and end the program; they need no display, so no windows are made.
bool OnlyPrints(int argc, char* argv[]) {
    static const QByteArrayList printing = {"-h", "--help", "-?", "--help-all", "-v", "--version"};
    for (int i = 1; i < argc; ++i) {
        if (printing.contains(QByteArray(argv[i]))) {
            return true;
        }
    }
    return false;
}

// The icon of every window, the tray icon's too, in each size the desktop entry's icon comes in
// (compiled in from share/icons), so that none is scaled from another.
QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

// Links that a later start of the program hands over, and those of this one's command line, once
// the event loop runs.
void TakeLinks(Client& client, const QCommandLineParser& parser) {
    if (QString error; !client.linkHandoff.Listen(client.general.DataFolder, &error)) {
        client.log.AddToLog(QStringLiteral("Links from other starts are not taken: ") + error);
    }
    const QStringList links = LinksOf(parser).value_or(QStringList());
    QTimer::singleShot(0, &client.linkRequests, [&client, links] {
        for (const QString& link : links) {
            client.linkRequests.TakeText(link);
        }
    });
}

// The client with its windows, until the window is closed.
int RunWindow(const QCommandLineParser& parser) {
    const SystemClock clock;
    MessageBoxNotifier notifier;
    CanberraSoundPlayer sounds;
    const ClientEnvironment environment{
        .clock = clock,
        .notifier = notifier,
        .sounds = sounds,
        .dataFolder = DataFolder(parser),
        .downloadFolder = DownloadFolder(),
        .makeSocket = {},
        .identPort = 113,
        .identAddress = QHostAddress::Any,
        .webHost = kWebHost,
    };

    Client client(environment);
    // Another start took the folder since this one looked.
    if (client.folderLock.HeldElsewhere()) {
        return HandOverToHolder(client.folderLock, LinksOf(parser).value_or(QStringList()),
                                SayError);
    }
    MainForm mainForm(client.view, client.general.Settings);
    notifier.SetParent(&mainForm);
    // Created hidden before start-up so that it shows the profile start-up loads.
    new PrefsForm(client.prefsWindow, client.general, client.view, &mainForm);
    new HDSpaceForm(client.diskSpace, &mainForm);
    new ReceiveWindows(client.transfers, client.windowActions, &mainForm);
    WireWindows(client, mainForm);
    client.StartUp();
    mainForm.show();
    TakeLinks(client, parser);
    if (parser.isSet(ConnectOption())) {
        // Once the event loop runs, as the button's click would be; a link may have connected.
        QTimer::singleShot(0, &client.link, [&client] {
            if (client.ServerConnection().State() == TcpSocket::sckClosed) {
                client.link.ConnectButtonClick();
            }
        });
    }
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (OnlyPrints(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        SetUpParser(parser);
        parser.process(app);
        return 0;
    }
    if (const std::optional<int> status = HandedOver(argc, argv)) {
        return *status;
    }
    QApplication app(argc, argv);
    // Before any window exists: shells match windows to the installed desktop entry by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.gleaner_xdcc.Gleaner"));
    QApplication::setWindowIcon(ProgramIcon());
    QCommandLineParser parser;
    SetUpParser(parser);
    parser.process(app);

    return RunWindow(parser);
}
