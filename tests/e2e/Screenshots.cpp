// Takes the README's pictures of the main window: Gleaner connected to the lab's real server and
// bot, its offers grid filled from the bot's own list, at the default, the smallest and the
// largest size. scripts/screenshots runs it with GLEANER_SCREENSHOTS naming the folder to write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "e2e/LabPeers.h"
#include "ui/MainForm.h"
#include "ui/MainFormWiring.h"

namespace {

constexpr int kWaitMs = 120000;

struct Shot {
    const char* name;
    QSize size;
};

}  // namespace

TEST(Screenshots, MainWindowWithARealBotsOffers) {
    const QString folder = qEnvironmentVariable("GLEANER_SCREENSHOTS");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "GLEANER_SCREENSHOTS names no folder";
    }
    LabPeers& peers = *LabPeers::Instance();
    ASSERT_TRUE(peers.failure.isEmpty()) << peers.failure;
    RealClient lab(QStringLiteral("Gleaner"), peers.server.Port());
    Client& client = *lab.client;
    MainForm form(client.view, client.general.Settings);
    ConnectMainForm(form, client.link, client.prefsWindow, client.exitSequence);
    form.show();

    client.link.ConnectButtonClick();
    const int packs = static_cast<int>(LabPeers::kFiles.size());
    ASSERT_TRUE(WaitUntil([&] { return client.view.msgOffers.Rows() > packs; }, kWaitMs))
        << lab.LogText();

    // The design size is lower than the smallest height the window allows; it opens raised.
    const Shot shots[] = {{"main-default.png", QSize(1123, 460)},
                          {"main-smallest.png", QSize(750, 520)},
                          {"main-largest.png", QSize(1500, 1105)}};
    QDir().mkpath(folder);
    for (const Shot& shot : shots) {
        form.resize(shot.size);
        QApplication::processEvents();
        ASSERT_TRUE(form.grab().save(QDir(folder).filePath(QString::fromLatin1(shot.name))));
    }
}
