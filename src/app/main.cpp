#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>
#include <QTimer>

#include "session/Client.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxNotifier.h"
#include "ui/PrefsForm.h"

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
    ClientEnvironment environment;
    environment.clock = &clock;
    environment.notifier = &notifier;
    environment.dataFolder =
        parser.isSet(home) ? parser.value(home)
                           : QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    environment.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (environment.downloadFolder.isEmpty()) {
        environment.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    }

    Client client(environment);
    MainForm mainForm(client);
    notifier.SetParent(&mainForm);
    // Created hidden before start-up so that it shows the profile start-up loads.
    new PrefsForm(client, &mainForm);
    QObject::connect(&mainForm, &MainForm::PreferencesClicked, &client.prefsWindow,
                     &PreferencesController::PreferencesButtonClick);
    QObject::connect(&client.exitSequence, &ExitSequence::ProgramEnded, &app,
                     [] { QApplication::exit(0); });
    client.StartUp();
    mainForm.show();
    return QApplication::exec();
}
