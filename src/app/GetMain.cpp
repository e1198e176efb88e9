// gleaner-get: the same core as the window, with a terminal for a face.
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "client/Client.h"
#include "client/DataFolder.h"
#include "client/DataFolderLock.h"
#include "client/LinkProfile.h"
#include "get/GetOptions.h"
#include "get/PlainNotifier.h"
#include "get/TerminalView.h"
#include "platform/Clock.h"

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

// The run's profile from the options: the first link's server, the nick and folder given. False
// when there is no nickname to register with.
bool ApplyOptions(Client& client, const GetOptions& options) {
    const XdccLink& first = options.Links.front();
    ApplyLinkProfile(client.prefs, client.general, client.profiles,
                     {.server = first.Host,
                      .port = first.Port,
                      .tls = options.Tls,
                      .channel = first.Channel,
                      .nick = options.Nick,
                      .folder = options.Folder.isEmpty() ? QDir::currentPath() : options.Folder});
    return client.prefsWindow.NicknameChosen();
}

// The view follows every pack; the last one's end shows the summary, sets the exit status and
// leaves as the window's Exit would.
void WireEnd(QCoreApplication& app, Client& client, TerminalView& view, int& status) {
    QObject::connect(&client.linkRequests, &LinkRequests::PackChanged, &client.linkRequests,
                     [&view](const LinkedPack& pack) { view.Show(pack); });
    QObject::connect(&client.exitSequence, &ExitSequence::ProgramEnded, &app,
                     [&status] { QCoreApplication::exit(status); });
    QObject::connect(&client.linkRequests, &LinkRequests::AllEnded, &client.linkRequests,
                     [&view, &status, &client](bool allArrived) {
                         view.ShowEnd(allArrived);
                         status = allArrived ? 0 : 1;
                         // Once the handler that ended the last pack is over.
                         QTimer::singleShot(0, &client.exitSequence,
                                            [&client] { client.exitSequence.ExitButtonClick(); });
                     });
}

// Requests the links' packs one at a time and shows them, until the last has ended: 0 when
// every one arrived whole.
int RunLinks(QCoreApplication& app, const GetOptions& options) {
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
    // A window holds the folder: it takes the links, or this run does not download at all.
    if (client.folderLock.HeldElsewhere()) {
        QStringList links;
        for (const XdccLink& link : options.Links) {
            links << XdccLinkText(link);
        }
        const auto say = [](const QString& text) {
            Print(stderr, QStringLiteral("gleaner-get: ") + text + QLatin1Char('\n'));
        };
        const int status = HandOverToHolder(client.folderLock, links, say);
        if (status == 0) {
            say(QStringLiteral("the links went to the Gleaner window that holds ") +
                client.folderLock.DataFolder());
        }
        return status;
    }
    client.StartUp();
    client.versionCheck.DisableTimer();
    if (!ApplyOptions(client, options)) {
        Print(stderr,
              QStringLiteral("gleaner-get: no nickname in the profile; give one with --nick\n"));
        return 2;
    }

    TerminalView view(
        clock, ModeOf(options), [](const QString& text) { Print(stdout, text); },
        [](const QString& text) { Print(stderr, text); });
    int status = 1;
    WireEnd(app, client, view, status);
    QTimer::singleShot(0, &client.linkRequests, [&client, &options] {
        for (const XdccLink& link : options.Links) {
            client.linkRequests.Take(link);
        }
    });
    return QCoreApplication::exec();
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
    return RunLinks(app, options);
}
