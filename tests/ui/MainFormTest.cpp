#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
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
    MainFormTest() : form(client->view) {
        client.ApplyTestSettings();
        ConnectMainForm(form, client->link, client->prefsWindow, client->exitSequence);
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
    const QModelIndex third = form.msgOffers->model()->index(2, 0);
    const QPoint at = form.msgOffers->visualRect(third).center();
    QTest::mouseClick(form.msgOffers->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(form.msgOffers->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 3);
}

TEST_F(MainFormTest, ExitButtonSaysQuitButClosingTheWindowDoesNot) {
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
