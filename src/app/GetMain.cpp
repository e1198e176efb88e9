// gleaner-get: the same core as the window, with a terminal for a face.
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "get/GetOptions.h"
#include "get/PlainNotifier.h"
#include "get/TerminalView.h"
#include "platform/Clock.h"
#include "client/Client.h"
#include "client/DataFolder.h"
#include "client/LinkProfile.h"

namespace {

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

ViewMode ModeOf(const GetOptions& options) {
    if (options.Json) {
        return ViewMode::Json;
    }
    if (options.Quiet) {
        return ViewMode::Quiet;
    }
    return isatty(fileno(stdout)) ? ViewMode::Terminal : ViewMode::Lines;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gleaner"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GLEANER_VERSION));
    const GetOptionsParse parsed = ParseGetOptions(QCoreApplication::arguments());
    if (!parsed.Options) {
        Print(parsed.ExitStatus == 0 ? stdout : stderr, parsed.Output);
        return parsed.ExitStatus;
    }
    const GetOptions& options = *parsed.Options;
    const SystemClock clock;
    PlainNotifier notifier;
    NoSounds sounds;
    const ClientEnvironment environment{
        .clock = clock,
        .notifier = notifier,
        .sounds = sounds,
        .dataFolder = DataFolderOrDefault(options.Home),
        .downloadFolder = QDir::currentPath(),
        .makeSocket = {},
        .identPort = 0,
        .identAddress = QHostAddress::LocalHost,
        .webHost = kWebHost,
    };
    Client client(environment);
    client.StartUp();
    client.versionCheck.DisableTimer();
    const XdccLink& first = options.Links.front();
    ApplyLinkProfile(client.prefs, client.general, client.profiles,
                     {.server = first.Host,
                      .port = first.Port,
                      .tls = options.Tls,
                      .channel = first.Channel,
                      .nick = options.Nick,
                      .folder = options.Folder.isEmpty() ? QDir::currentPath() : options.Folder});
    if (!client.prefsWindow.NicknameChosen()) {
        Print(stderr,
              QStringLiteral("gleaner-get: no nickname in the profile; give one with --nick\n"));
        return 2;
    }

    TerminalView view(
        clock, ModeOf(options), [](const QString& text) { Print(stdout, text); },
        [](const QString& text) { Print(stderr, text); });
    QObject::connect(&client.linkRequests, &LinkRequests::PackChanged, &client.linkRequests,
                     [&view](const LinkedPack& pack) { view.Show(pack); });
    int status = 1;
    QObject::connect(&client.exitSequence, &ExitSequence::ProgramEnded, &app,
                     [&status] { QCoreApplication::exit(status); });
    QObject::connect(&client.linkRequests, &LinkRequests::AllEnded, &client.linkRequests,
                     [&](bool allArrived) {
                         view.ShowEnd(allArrived);
                         status = allArrived ? 0 : 1;
                         // Once the handler that ended the last pack is over.
                         QTimer::singleShot(0, &client.exitSequence,
                                            [&client] { client.exitSequence.ExitButtonClick(); });
                     });
    QTimer::singleShot(0, &client.linkRequests, [&client, &options] {
        for (const XdccLink& link : options.Links) {
            client.linkRequests.Take(link);
        }
    });
    return QCoreApplication::exec();
}
