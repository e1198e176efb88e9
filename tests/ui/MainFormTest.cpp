/*
 * Drives the main window through its real widgets over a test client and checks the link in both
 * directions: text set in the client's view shows up in the widgets, and clicks, keys and tab
 * changes reach the client's core. The fixture binds the form to the client's view and settings
 * and then connects it to the core with two wiring calls. Tests act on one side and read the
 * other, through widget texts, signal spies or the lines the client sent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include "support/TestClient.h"
#include "ui/GridView.h"
#include "ui/MainForm.h"
#include "ui/MainFormWiring.h"

class MainFormTest : public ::testing::Test {
protected:
    // The form is built from parts of the client, so client has to stay declared above form:
    // members are built in that order and destroyed in reverse.
    MainFormTest() : form(client->view, client->general.Settings) {
        client.ApplyTestSettings();
        ConnectMainForm(form, client->link, client->prefsWindow, client->exitSequence);
        ConnectFindAndBotInfo(form, client->offerSearch, client->botInfo);
        form.show();
    }
    TestClient client;
    MainForm form;
};

TEST_F(MainFormTest, MirrorsCaptionsStatusAndServerWindow) {
    EXPECT_EQ(form.windowTitle(), client->view.Caption.Text());
    client->view.StatusBar.SetText(QStringLiteral("Total possible bots:1"));
    EXPECT_EQ(form.statusBar()->currentMessage(), "Total possible bots:1");

    form.ConnectButton->click();
    EXPECT_EQ(form.ConnectButton->text(), "Disconnect");
    EXPECT_EQ(client.socket->connectCalls, 1);

    // Tabs count from 0 in the widget and from 1 in the view, so index 2 reads back as tab 3.
    form.tabMain->setCurrentIndex(2);
    EXPECT_EQ(client->view.SelectedTab(), 3);
    client->log.AddServerWindowLine(QStringLiteral(":irc.test 001 Tester :Welcome"));
    EXPECT_TRUE(form.txtServerWindow->toPlainText().contains(":irc.test 001 Tester :Welcome"));
    EXPECT_FALSE(form.txtFind->isEnabled()) << "the find box belongs to the first tab";
}

TEST_F(MainFormTest, OffersGridShowsHeadersAndForwardsDoubleClicksWithTheRow) {
    Grid& offers = client->view.msgOffers;
    offers.SetRows(4);
    offers.WriteCell(3, 0, QStringLiteral("XDCC|Lab1"));
    EXPECT_EQ(form.msgOffers->model()->headerData(2, Qt::Horizontal).toString(), "Description");
    QSignalSpy clicked(&offers, &Grid::DblClick);
    // The model leaves out grid row 0, so model row 2 is grid row 3, the one written above, and
    // the signal has to carry 3.
    const QModelIndex third = form.msgOffers->model()->index(2, 0);
    const QPoint at = form.msgOffers->visualRect(third).center();
    // The plain click comes first because an item view reports a double-click only on the index
    // that was pressed before it.
    QTest::mouseClick(form.msgOffers->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(form.msgOffers->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 3);
}

TEST_F(MainFormTest, ExitButtonSaysQuitButClosingTheWindowDoesNot) {
    // Registered first, so that a QUIT would have a connection to go out on; otherwise the empty
    // list after close() would prove little.
    client.ConnectAndRegister();
    QSignalSpy exitClicked(&form, &MainForm::ExitClicked);
    form.close();
    EXPECT_TRUE(client.TakeSent().isEmpty());
    EXPECT_EQ(exitClicked.count(), 0);
    form.ExitButton->click();
    EXPECT_EQ(exitClicked.count(), 1);
    EXPECT_EQ(client.TakeSent(), QStringList{"QUIT :Leaving"});
}

TEST_F(MainFormTest, PreferencesButtonOpensThePreferences) {
    QSignalSpy shown(&client->prefsWindow, &PreferencesController::ShowRequested);
    form.PreferencesButton->click();
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(MainFormTest, FindAndBotInfoReachTheCoreFromTheWindow) {
    // The bot is filled in as the table's spare entry and joins the table with CommitSpare. It has
    // the same nick as the line added to PossibleBotsList, which is selected further down.
    BotEntry& bot = client->tables.BotTable.Spare();
    bot.Nick = QStringLiteral("XDCC|Lab1");
    bot.Channel = QStringLiteral("#lab");
    bot.Responded = true;
    bot.Packs.GrowTo(1);
    bot.Packs.Edit(1).Description = QStringLiteral("lab-1KiB.bin");
    client->tables.BotTable.CommitSpare();
    client->view.PossibleBotsList.Append(QStringLiteral("XDCC|Lab1"));

    QTest::keyClicks(form.txtFind, QStringLiteral("nowhere"));
    QTest::keyClick(form.txtFind, Qt::Key_Return);
    EXPECT_EQ(form.btnFind->text(), "Not Found");
    QTest::keyClick(form.txtFind, Qt::Key_X);
    EXPECT_EQ(form.btnFind->text(), "Find") << "a changed text starts again";

    form.tabMain->setCurrentIndex(1);
    // Offscreen windows get no focus of their own; the list is told it has it.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(form.PossibleBotsList, &focusIn);
    form.PossibleBotsList->setCurrentIndex(form.PossibleBotsList->model()->index(0, 0));
    form.btnBotInfo->click();
    EXPECT_TRUE(form.txtBotInfo->toPlainText().startsWith("Nick: XDCC|Lab1\nChannel: #lab\n"))
        << form.txtBotInfo->toPlainText().toStdString();
    // The check above covers only the first two lines; this one looks for a carriage return in the
    // whole text.
    EXPECT_FALSE(form.txtBotInfo->toPlainText().contains('\r'));
}
