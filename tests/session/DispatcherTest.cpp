/*
 * Checks where a line from the server goes. RoutesOf turns a line into an ordered list of routes,
 * and the dispatcher shows the line and then calls the handler bound to each route; the handlers
 * used here record their names, so the calls can be compared with the routes. A server PING takes
 * no route: the dispatcher answers it itself through the command roads and logs it unless the
 * settings hide that. The fixture registers a client first, so that there is a live link to answer
 * on.
 */
#include <gtest/gtest.h>

#include "session/Dispatcher.h"
#include "support/RecordingHandlers.h"
#include "support/TestClient.h"

class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() {
        client.ApplyTestSettings();
        client.ConnectAndRegister();
    }
    // Empties the record first, so that the result names the handlers of this line alone, in the
    // order they were called.
    QStringList Dispatch(const QString& line) {
        handlers.calls.clear();
        dispatcher.DispatchServerLine(line);
        return handlers.calls;
    }
    // This and handlers must stay above dispatcher: members are built in the order they are
    // declared, and dispatcher's initializer uses both.
    TestClient client;
    RecordingHandlers handlers;
    // The client's own log and command roads, with recording handlers.
    Dispatcher dispatcher{client->log, client->commands, client->general.Settings, client.clock,
                          handlers.table};
};

namespace {

QStringList RouteNames(const QString& line) {
    QStringList names;
    for (const LineRoute route : RoutesOf(line)) {
        names << RouteName(route);
    }
    return names;
}

}  // namespace

// The routes of a line follow from its words alone: no client is needed to see them.
TEST(LineRoutes, EveryRoutingRowGivesItsRoutes) {
    struct Row {
        QString line;
        QStringList handlers;
    };
    const QString s = QStringLiteral(":irc.test ");
    const QString u = QStringLiteral(":Bot!b@h ");
    // A line gets the route of its command and then, for a PRIVMSG or a line no row takes, one
    // from the CTCP table if its fourth word matches. VERSION in delimiters thus gives
    // HandleBotMessage, then ReplyCtcpVersion. With "see" before the DCC SEND the fourth word is
    // ":see", so the line counts as a response but makes no offer. A NOTICE gets no CTCP route
    // even with the same text.
    const std::vector<Row> rows = {
        {"ERROR :Closing link", {"HandleServerError"}},
        {s + "001 Tester :Welcome", {"HandleWelcome"}},
        {s + "353 Tester = #lab :a b", {"HandleNamesReply"}},
        {s + "473 Tester #lab :x", {"HandleJoinResult"}},
        {s + "461 Tester #lab :x", {"HandleJoinResult"}},
        {s + "475 Tester #lab :x", {"HandleJoinResult"}},
        {s + "471 Tester #lab :x", {"HandleJoinResult"}},
        {s + "476 Tester #lab :x", {"HandleJoinResult"}},
        {s + "403 Tester #lab :x", {"HandleJoinResult"}},
        {s + "405 Tester #lab :x", {"HandleJoinResult"}},
        {s + "474 Tester #lab :x", {"HandleJoinResult"}},
        {s + "366 Tester #lab :End", {"HandleJoinResult"}},
        {s + "433 * Tester :in use", {"ReportNickProblem"}},
        {s + "436 * Tester :collision", {"ReportNickProblem"}},
        {s + "432 * Tester :bad", {"ReportNickProblem"}},
        {s + "401 Tester Friend :No such nick", {"HandleNoSuchNick"}},
        {s + "311 Tester Friend u h * :real", {"HandleWhoisUser"}},
        {s + "513 Tester :To connect type /QUOTE PONG 123", {"HandleBadPing"}},
        {u + "NOTICE Tester :hello", {"HandleBotMessage"}},
        {u + "PART #lab", {"HandlePart"}},
        {u + "KICK #lab Other :out", {"HandleKick"}},
        {u + "JOIN :#lab", {"HandleJoin"}},
        {s + "439 Tester :Please wait", {"HandlePassiveWarning"}},
        {s + "332 Tester #lab :topic", {"HandleTopicReply"}},
        {u + "TOPIC #lab :new topic", {"HandleTopicChange"}},
        {u + "QUIT :gone", {"HandleQuit"}},
        {u + "PRIVMSG Tester :hello", {"HandleBotMessage"}},
        {u + "PRIVMSG Tester :" + C1 + "VERSION" + C1, {"HandleBotMessage", "ReplyCtcpVersion"}},
        {u + "PRIVMSG Tester :" + C1 + "FINGER" + C1, {"HandleBotMessage", "ReplyCtcpFinger"}},
        {u + "PRIVMSG Tester :" + C1 + "USERINFO" + C1, {"HandleBotMessage", "ReplyCtcpUserinfo"}},
        {u + "PRIVMSG Tester :" + C1 + "TIME" + C1, {"HandleBotMessage", "ReplyCtcpTime"}},
        {u + "PRIVMSG Tester :" + C1 + "PING 12345" + C1, {"HandleBotMessage", "ReplyCtcpPing"}},
        // A line carrying a CTCP DCC message, in any case and anywhere in its text, is no bot
        // notice: it only counts as the sender's response, and an offer goes to the DCC handler.
        {u + "PRIVMSG Tester :" + C1 + "DCC SEND f 1 2 3" + C1, {"NoteBotResponse", "RequestSend"}},
        {u + "PRIVMSG Tester :" + C1 + "dcc accept f 1 2" + C1, {"NoteBotResponse"}},
        {u + "PRIVMSG Tester :see " + C1 + "Dcc SEND f 1 2 3" + C1, {"NoteBotResponse"}},
        {u + "NOTICE Tester :" + C1 + "DCC SEND f 1 2 3" + C1, {"NoteBotResponse"}},
        {u + "NOTICE Tester :DCC SEND without delimiters", {"HandleBotMessage"}},
        {s + "999 Tester :" + C1 + "DCC SEND f 1 2 3" + C1, {"RequestSend"}},
        {s + "CAP * LS :multi-prefix sasl", {"HandleCap"}},
        {"AUTHENTICATE +", {"HandleAuthenticate"}},
        {s + "421 Tester CAP :Unknown command", {"HandleCommandRefused"}},
        {s + "451 * CAP :You have not registered", {"HandleCommandRefused"}},
        {s + "900 Tester Tester!u@h labuser :You are now logged in", {"HandleSaslReply"}},
        {s + "902 Tester :You must use a nick assigned to you", {"HandleSaslReply"}},
        {s + "903 Tester :SASL authentication successful", {"HandleSaslReply"}},
        {s + "904 Tester :SASL authentication failed", {"HandleSaslReply"}},
        {s + "905 Tester :SASL message too long", {"HandleSaslReply"}},
        {s + "906 Tester :SASL authentication aborted", {"HandleSaslReply"}},
        {s + "907 Tester :You have already authenticated", {"HandleSaslReply"}},
        {s + "908 Tester PLAIN :are available SASL mechanisms", {"HandleSaslReply"}},
        // Any line that no row takes is still looked up in the CTCP table.
        {s + "999 Tester :" + C1 + "VERSION" + C1, {"ReplyCtcpVersion"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RouteNames(row.line), row.handlers) << row.line.toStdString();
    }
}

// Each line is shown in the Server Window, then handed to its routes' handlers in their order.
TEST_F(DispatcherTest, ALineIsShownThenHandedToEachOfItsRoutes) {
    // The 372 line has no route: it checks that a line is shown even when no handler is called.
    const QStringList lines = {
        ":irc.test 001 Tester :Welcome",
        ":Bot!b@h PRIVMSG Tester :" + C1 + "VERSION" + C1,
        ":irc.test 372 Tester :- motd",
    };
    for (const QString& line : lines) {
        EXPECT_EQ(Dispatch(line), RouteNames(line)) << line.toStdString();
        EXPECT_EQ(client->log.ServerWindowLines()[32], line);
    }
}

// The running client binds every route: a route without a handler would drop its lines unseen.
TEST(LineRoutes, TheClientBindsEveryRoute) {
    TestClient client;
    // Walks the routes as numbers from 0, so LineRoute must stay numbered without gaps, and
    // kLineRouteCount must grow with it: a route beyond the count would go unchecked.
    for (int i = 0; i < kLineRouteCount; ++i) {
        EXPECT_TRUE(client->LineHandlers()[static_cast<size_t>(i)])
            << RouteName(static_cast<LineRoute>(i)).toStdString();
    }
}

TEST_F(DispatcherTest, LinesNoRowTakesGoNowhere) {
    const QString u = QStringLiteral(":Bot!b@h ");
    // In "VERSION now" the fourth word lacks the closing delimiter that the VERSION row needs; in
    // the PING without an argument it ends with one, which the PING row does not take. Neither
    // gets a reply route.
    const QStringList lines = {
        "",
        ":irc.test notice Tester :lower-case commands are not routed",
        ":irc.test 372 Tester :- motd",
        ":irc.test 901 Tester Tester!u@h :You are now logged out",
        u + "NOTICE Tester :" + C1 + "VERSION" + C1,  // NOTICE takes CTCP text first
        u + "PRIVMSG Tester :" + C1 + "PING" + C1,    // PING without an argument
        u + "PRIVMSG Tester :" + C1 + "VERSION now" + C1,
        "ping :irc.test",
    };
    for (const QString& line : lines) {
        const QStringList calls = Dispatch(line);
        // NOTICE and PRIVMSG in capitals have rows of their own, so their lines still reach the
        // bot handler; what counts for them is that no CTCP reply follows.
        const QStringList expected =
            line.contains(QLatin1String(" NOTICE ")) || line.contains(QLatin1String(" PRIVMSG "))
                ? QStringList{"HandleBotMessage"}
                : QStringList{};
        EXPECT_EQ(calls, expected) << line.toStdString();
    }
    EXPECT_EQ(client->log.ServerWindowLines()[32], "ping :irc.test");
    EXPECT_TRUE(client.TakeSent().isEmpty());
}

// Here the delimiter closes before the space, so the fourth word is complete and the word after it
// makes no difference.
TEST_F(DispatcherTest, CtcpTableLooksOnlyAtTheFourthWord) {
    const QString u = QStringLiteral(":Bot!b@h ");
    // A lower-case command is no PRIVMSG for the bot handler, but its fourth word still counts.
    EXPECT_EQ(Dispatch(u + "privmsg Tester :" + C1 + "VERSION" + C1 + " extra"),
              QStringList{"ReplyCtcpVersion"});
}

TEST_F(DispatcherTest, ServerPingIsAnsweredWithItsOwnParameter) {
    client->general.Settings.hidepingpong = false;
    EXPECT_TRUE(Dispatch(QStringLiteral("PING :abc")).isEmpty());
    EXPECT_EQ(client.TakeSent(), QStringList{"PONG :abc"});
    EXPECT_TRUE(client.LogMessages().last().startsWith("Ping? Pong! "));
    // The incoming line is shown before the answer goes out, so it stands one place above the
    // echo.
    EXPECT_EQ(client->log.ServerWindowLines()[31], "PING :abc");
    EXPECT_EQ(client->log.ServerWindowLines()[32], "* PONG :abc");

    // A cookie comes back as the server wrote it; only a PING without one gets the server's name.
    const std::pair<QString, QString> cases[] = {
        {"PING :12345", "PONG :12345"},
        {"PING 12345", "PONG 12345"},
        {"PING :irc.lab.local", "PONG :irc.lab.local"},
        {"PING", "PONG irc.test"},
        {"PING :", "PONG irc.test"},
    };
    // Hiding affects the log line alone; the PONG still goes out. An empty parameter, as in "PING
    // :", counts as none and gets the server's name.
    client->general.Settings.hidepingpong = true;
    const qsizetype logged = client->view.LogList.Count();
    for (const auto& [ping, pong] : cases) {
        Dispatch(ping);
        EXPECT_EQ(client.TakeSent(), QStringList{pong}) << ping;
    }
    EXPECT_EQ(client->view.LogList.Count(), logged) << "hidden";
}

// The time keeps its seconds in the locale's own form, whatever the locale.
TEST_F(DispatcherTest, PingPongLineShowsTheLocalesDateAndTimeWithSeconds) {
    client->general.Settings.hidepingpong = false;
    struct Case {
        const char* locale;
        QString shown;
    };
    // The moment shown is the one the test clock holds after the client's setup, as this test does
    // not set it. The strings rest on the locale data built into Qt, so another Qt release may
    // format them differently: fi_FI has dots between the parts of the time, en_US puts PM after
    // the seconds.
    const Case cases[] = {
        {"C", "15 Dec 2026 13:05:09"},
        {"en_US", "12/15/26 1:05:09 PM"},
        {"fi_FI", "15.12.2026 13.05.09"},
        {"da_DK", "15.12.2026 13.05.09"},
        {"zh_CN", "2026/12/15 13:05:09"},
        {"es_ES", "15/12/26 13:05:09"},
        {"sq_AL", "15.12.26 1:05:09 E PASDITES"},
    };
    // The default locale belongs to the whole process, so it is put back at the end; later tests
    // would otherwise run under the last one set, sq_AL. EXPECT_EQ lets the loop go on after a
    // failure, whereas an ASSERT in its place would return before the locale is restored.
    const QLocale before;
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(QLatin1String(c.locale)));
        Dispatch(QStringLiteral("PING :x"));
        EXPECT_EQ(client.LogMessages().last(), "Ping? Pong! " + c.shown) << c.locale;
    }
    QLocale::setDefault(before);
}
