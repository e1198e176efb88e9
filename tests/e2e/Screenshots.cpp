// Takes the README's pictures on the demo network of scripts/demo-network, whose server and bots
// it is told of by GLEANER_DEMO_PORT, GLEANER_DEMO_CHANNEL, GLEANER_DEMO_BOTS (the nicks, blank
// separated), GLEANER_DEMO_SLOW_BOT (the bot with one slot and a capped speed) and
// GLEANER_DEMO_DATA_FOLDER (the data folder whose profile scripts/run starts Gleaner on: the
// pictures show what a newcomer sees, and the profile is checked on the way):
//   main-offers.png  the main window with every bot's offers, from their own lists;
//   queues.png       the queues tab with a request the slow bot queued, while another person
//                    (a probe from another loopback address) held its slot with an offer;
//   transfer.png     the transfer window while the slow bot sends that pack, about a third in.
// scripts/screenshots runs it with GLEANER_SCREENSHOTS naming the folder to write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QProgressBar>

#include "e2e/Probe.h"
#include "support/Peers.h"
#include "support/RealClient.h"
#include "ui/MainForm.h"
#include "ui/MainFormWiring.h"
#include "ui/ReceiveBoxForm.h"
#include "ui/ReceiveWindows.h"

namespace {

constexpr int kWaitMs = 120000;
// The window's size in the pictures: both bots' offers fit without scrolling.
constexpr QSize kWindowSize(1123, 640);
// The slow bot's packs: the probe takes its first, the smallest; Gleaner waits for its third,
// big enough to be caught midway at the capped speed.
constexpr int kProbePack = 1;
constexpr int kQueuedPack = 3;
constexpr int kQueuesTab = 2;
// How far the transfer has come in the picture, in percent.
constexpr int kShownProgress = 33;
constexpr int kSettleMs = 1000;

struct DemoNetwork {
    quint16 port = 0;
    QString channel;
    QStringList bots;
    QString slowBot;
    QString dataFolder;

    static DemoNetwork FromEnvironment() {
        return {static_cast<quint16>(qEnvironmentVariableIntValue("GLEANER_DEMO_PORT")),
                qEnvironmentVariable("GLEANER_DEMO_CHANNEL"),
                qEnvironmentVariable("GLEANER_DEMO_BOTS").split(' ', Qt::SkipEmptyParts),
                qEnvironmentVariable("GLEANER_DEMO_SLOW_BOT"),
                qEnvironmentVariable("GLEANER_DEMO_DATA_FOLDER")};
    }
    bool Complete() const {
        return port != 0 && !channel.isEmpty() && !bots.isEmpty() && bots.contains(slowBot) &&
               QFileInfo(dataFolder).isDir();
    }
};

class ScreenshotSession {
public:
    ScreenshotSession(const DemoNetwork& demo, QString folder)
        : demo_(demo),
          folder_(std::move(folder)),
          gleaner_(QStringLiteral("Newcomer"), demo.port, demo.channel, demo.dataFolder),
          form_(client().view, client().general.Settings),
          windows_(client().transfers, client().windowActions, &form_) {
        // The demo's own profile, in place of the test profile the client was given.
        client().profiles.LoadProfile();
        ConnectMainForm(form_, client().link, client().prefsWindow, client().exitSequence);
        form_.resize(kWindowSize);
        form_.show();
    }

    Client& client() { return *gleaner_.client; }
    QString Diagnostics() const { return gleaner_.LogText(); }

    const PackEntry* Pack(const QString& bot, int number) {
        const int b = FindBot(client().tables.BotTable, bot);
        if (b == 0 || client().tables.BotTable[b].PacksUpperBound() < number) {
            return nullptr;
        }
        return &client().tables.BotTable[b].Packs[number];
    }

    // Every bot's list has come to its closing line (on the wire: the grid follows within a
    // tick of the intake).
    bool ListsComplete() const {
        for (const QString& bot : demo_.bots) {
            const QString closing = QLatin1Char(':') + bot + QStringLiteral("!");
            bool closed = false;
            for (const QString& line :
                 gleaner_.wire.ReceivedLinesWith(QStringLiteral("Total Offered:"))) {
                closed = closed || line.startsWith(closing);
            }
            if (!closed) {
                return false;
            }
        }
        return true;
    }

    QString QueueStatus(const QString& bot, int number) {
        const PackEntry* pack = Pack(bot, number);
        return pack && pack->QueueRow != 0 ? client().view.msgQueues.CellText(pack->QueueRow, 3)
                                           : QString();
    }

    // The transfer window on show, once its bar has come so far (the bar's range is scaled).
    ReceiveBoxForm* TransferWindowAt(int percent) {
        for (ReceiveBoxForm* window : form_.findChildren<ReceiveBoxForm*>()) {
            const QProgressBar& bar = *window->DataProgressBar;
            if (window->isVisible() && bar.maximum() > 0 &&
                100.0 * bar.value() / bar.maximum() >= percent) {
                return window;
            }
        }
        return nullptr;
    }

    bool Save(QWidget& widget, const char* name) {
        // The lines already read handled and a few mirror ticks passed, so that the picture shows
        // the state of this moment.
        WaitUntil([] { return false; }, kSettleMs);
        return widget.grab().save(QDir(folder_).filePath(QString::fromLatin1(name)));
    }

    MainForm& form() { return form_; }

private:
    const DemoNetwork& demo_;
    QString folder_;
    RealClient gleaner_;
    MainForm form_;
    ReceiveWindows windows_;
};

}  // namespace

TEST(Screenshots, OffersQueuesAndATransferOnTheDemoNetwork) {
    const QString folder = qEnvironmentVariable("GLEANER_SCREENSHOTS");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "GLEANER_SCREENSHOTS names no folder";
    }
    const DemoNetwork demo = DemoNetwork::FromEnvironment();
    ASSERT_TRUE(demo.Complete())
        << "GLEANER_DEMO_PORT, _CHANNEL, _BOTS, _SLOW_BOT and "
           "_DATA_FOLDER name no demo network (scripts/demo-network start)";
    ASSERT_TRUE(QDir().mkpath(folder));
    ScreenshotSession session(demo, folder);
    const Settings& settings = session.client().general.Settings;
    ASSERT_EQ(settings.port, demo.port) << "the demo profile names another port";
    ASSERT_EQ(settings.passive, 0) << "the demo profile does not ask the bots for their lists";

    session.client().link.ConnectButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return session.ListsComplete(); }, kWaitMs))
        << session.Diagnostics();
    ASSERT_TRUE(session.Save(session.form(), "main-offers.png"));

    // Another person holds the slow bot's only slot with an offer not yet taken, so that the bot
    // queues Gleaner's request.
    Probe visitor(QStringLiteral("Visitor"), QHostAddress(QStringLiteral("127.0.0.11")));
    ASSERT_TRUE(visitor.LogOn(demo.port, kWaitMs));
    visitor.Send(QStringLiteral("PRIVMSG %1 :xdcc send #%2").arg(demo.slowBot).arg(kProbePack));
    ASSERT_TRUE(visitor.WaitForOffer(demo.slowBot, kWaitMs));

    const PackEntry* queued = session.Pack(demo.slowBot, kQueuedPack);
    ASSERT_NE(queued, nullptr) << session.Diagnostics();
    session.client().view.msgOffers.DoubleClickRow(queued->OfferRow);
    ASSERT_TRUE(WaitUntil(
        [&] { return session.QueueStatus(demo.slowBot, kQueuedPack) == "Queued on Bot"; }, kWaitMs))
        << session.Diagnostics();
    session.client().view.SelectTab(kQueuesTab);
    ASSERT_TRUE(session.Save(session.form(), "queues.png"));

    // The visitor takes its file; the freed slot goes to Gleaner's queued pack.
    ASSERT_TRUE(visitor.TakeOfferedFile(kWaitMs));
    ReceiveBoxForm* window = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            window = session.TransferWindowAt(kShownProgress);
            return window != nullptr;
        },
        kWaitMs))
        << session.Diagnostics();
    ASSERT_TRUE(session.Save(*window, "transfer.png"));
}
