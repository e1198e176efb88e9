#include <gtest/gtest.h>

#include "support/QtPrinters.h"
#include "ui/WindowPlacement.h"

namespace {

const QRect kScreen(0, 0, 1920, 1080);
const QSize kTransfer(420, 200);

// The main window's top strip that holds its buttons.
QRect ButtonRow(const QRect& main) {
    return {main.left(), main.top(), main.width(), kMainButtonRowClearance};
}

struct CascadeCase {
    const char* what;
    QRect main;
    int index;
    QPoint expected;
};

TEST(WindowPlacement, TransferWindowsCascadeBesideTheMainWindowAndStayOnScreen) {
    const CascadeCase cases[] = {
        {"room on the right", QRect(100, 100, 800, 600), 0, QPoint(908, 100)},
        {"the next steps down and away", QRect(100, 100, 800, 600), 1, QPoint(924, 128)},
        {"no room right: left", QRect(1000, 100, 800, 600), 0, QPoint(572, 100)},
        {"left, the next steps further left", QRect(1000, 100, 800, 600), 2, QPoint(540, 156)},
        {"no room either side: over it below the buttons", QRect(0, 0, 1920, 1040), 0,
         QPoint(1484, 96)},
        // 1080 - 200 - 96 = 784 of room: 29 steps of 28, the 29th starts over at the top.
        {"the cascade starts over when the screen is full", QRect(0, 0, 1920, 1040), 29,
         QPoint(1484, 96)},
        {"a main window off the screen's bottom", QRect(100, 1000, 800, 600), 0, QPoint(908, 880)},
    };
    for (const CascadeCase& c : cases) {
        const QPoint at = CascadePosition(c.main, kTransfer, kScreen, c.index);
        EXPECT_EQ(at, c.expected) << c.what;
        const QRect window(at, kTransfer);
        EXPECT_TRUE(kScreen.contains(window)) << c.what;
        EXPECT_FALSE(window.intersects(ButtonRow(c.main))) << c.what;
    }
}

TEST(WindowPlacement, EveryCascadedWindowKeepsOffTheButtonRow) {
    for (const QRect& main : {QRect(100, 100, 800, 600), QRect(1000, 100, 800, 600),
                              QRect(0, 0, 1920, 1040), QRect(300, 0, 1300, 500)}) {
        for (int index = 0; index < 60; ++index) {
            const QRect window(CascadePosition(main, kTransfer, kScreen, index), kTransfer);
            EXPECT_TRUE(kScreen.contains(window)) << index;
            EXPECT_FALSE(window.intersects(ButtonRow(main))) << index;
        }
    }
}

TEST(WindowPlacement, PreferencesOpenBelowTheButtonRowInsideTheScreen) {
    const QSize prefs(344, 299);
    EXPECT_EQ(BelowButtonRow(QRect(100, 100, 800, 600), prefs, kScreen), QPoint(116, 196));
    // A main window at the screen's bottom right: the window is pulled back inside.
    EXPECT_EQ(BelowButtonRow(QRect(1800, 1000, 800, 600), prefs, kScreen), QPoint(1576, 781));
    EXPECT_FALSE(QRect(BelowButtonRow(QRect(100, 100, 800, 600), prefs, kScreen), prefs)
                     .intersects(ButtonRow(QRect(100, 100, 800, 600))));
}

}  // namespace
