#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>

#include "platform/Clock.h"
#include "shell/CanberraSoundPlayer.h"
#include "shell/Client.h"
#include "ui/HDSpaceForm.h"
#include "ui/MainForm.h"
#include "ui/MainFormWiring.h"
#include "ui/MessageBoxNotifier.h"
#include "ui/PrefsForm.h"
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
    QObject::connect(&client.exitSequence, &ExitSequence::ProgramEnded, qApp,
                     [] { QApplication::exit(0); });
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gleaner"));
    QApplication::setApplicationDisplayName(QStringLiteral("Gleaner"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Keep profiles and settings in <folder>."),
                                  QStringLiteral("folder"));
    parser.addOption(home);
    parser.process(app);

    const SystemClock clock;
    MessageBoxNotifier notifier;
    CanberraSoundPlayer sounds;
    const ClientEnvironment environment{
        .clock = clock,
        .notifier = notifier,
        .sounds = sounds,
        .dataFolder = parser.isSet(home)
                          ? parser.value(home)
                          : QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
        .downloadFolder = DownloadFolder(),
        .makeSocket = {},
    };

    Client client(environment);
    MainForm mainForm(client.view);
    notifier.SetParent(&mainForm);
    // Created hidden before start-up so that it shows the profile start-up loads.
    new PrefsForm(client.prefsWindow, client.general, client.view, &mainForm);
    new HDSpaceForm(client.diskSpace, &mainForm);
    new ReceiveWindows(client.transfers, client.windowActions, &mainForm);
    WireWindows(client, mainForm);
    client.StartUp();
    mainForm.show();
    return QApplication::exec();
}
