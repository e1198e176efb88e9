/*
 * Runs TcpSocket over real loopback connections, first alone and then as the server connection of
 * a whole client. An in-test server plays the far end, and its newest connection is what the tests
 * read, write, close or reset. Results come through the event loop, so the tests wait, up to a
 * limit, for a signal count, a state or a log line before they check anything that follows from
 * it. The client tests press the connect button and judge by the log, the button's caption and the
 * recorded notices. The reconnect fixture connects in its constructor, and its tests end by firing
 * the reconnect timer by hand.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "client/Client.h"
#include "platform/TcpSocket.h"
#include "session/LineIntake.h"
#include "support/Peers.h"
#include "support/RealClient.h"

namespace {

constexpr int kWaitMs = 5000;

// An in-test server on 127.0.0.1; peer is the latest connection it got.
struct LoopbackServer {
    // Port 0 lets the system choose a free port, which the tests then ask for with serverPort().
    // The handler captures this object, so it must stay where it was built.
    LoopbackServer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // The server owns the socket it hands out, so nobody here deletes it. A later
            // connection replaces the pointer, and a test that still needs the earlier one has to
            // keep its own copy.
            peer = server.nextPendingConnection();
            ++connections;
        });
    }
    // Answers for the first connection only: peer is not cleared afterwards, so a reconnect has to
    // be awaited by count.
    bool WaitForPeer() {
        return WaitUntil([this] { return peer != nullptr; }, kWaitMs);
    }
    bool WaitForConnections(int count) {
        return WaitUntil([this, count] { return connections >= count; }, kWaitMs);
    }
    // Ends the connection with a reset instead of an orderly close.
    void ResetPeer() {
        // Lingering switched on with a time of zero makes the close drop unsent data and send a
        // reset. It must be set before abort(), which closes the descriptor.
        const linger abortive{1, 0};
        setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                   sizeof abortive);
        peer->abort();
    }
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    int connections = 0;
};

// A loopback port that refuses connections for as long as this lives: bound, never listening,
// so no other test can take it meanwhile.
struct RefusingPort {
    RefusingPort() { holder.bind(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return holder.localPort(); }
    QTcpSocket holder;
};

// Returns without waiting for the outcome, which the caller learns from the signals or the state.
void ConnectTo(TcpSocket& socket, quint16 port) {
    socket.RemoteHost = QStringLiteral("127.0.0.1");
    socket.RemotePort = port;
    socket.Connect();
}

}  // namespace

TEST(TcpSocket, ConnectsSendsAndReceives) {
    LoopbackServer loopback;
    TcpSocket socket;
    // The spy is attached before connecting, so that no signal can slip by unseen.
    QSignalSpy connected(&socket, &TcpSocket::Connected);
    ConnectTo(socket, loopback.server.serverPort());
    EXPECT_NE(socket.State(), TcpSocket::sckClosed);
    ASSERT_TRUE(WaitUntil([&] { return connected.count() == 1; }, kWaitMs));
    EXPECT_EQ(socket.State(), TcpSocket::sckConnected);
    // Waited for separately, because the system can complete the connection for the client before
    // the server's event loop has accepted it.
    ASSERT_TRUE(loopback.WaitForPeer());

    socket.SendData("hello\r\n");
    // Seven bytes are "hello" and the line end. TCP may deliver them in pieces, so the test waits
    // for the whole amount.
    ASSERT_TRUE(WaitUntil([&] { return loopback.peer->bytesAvailable() >= 7; }, kWaitMs));
    EXPECT_EQ(loopback.peer->readAll(), QByteArray("hello\r\n"));

    QSignalSpy arrival(&socket, &TcpSocket::DataArrival);
    loopback.peer->write("reply");
    ASSERT_TRUE(WaitUntil([&] { return arrival.count() > 0; }, kWaitMs));
    EXPECT_EQ(arrival.at(0).at(0).toLongLong(), 5);
    EXPECT_EQ(socket.GetData(), QByteArray("reply"));
}

// A look at what has arrived leaves it for the next read.
TEST(TcpSocket, PeekLeavesTheBytesForTheNextRead) {
    LoopbackServer loopback;
    TcpSocket socket;
    QSignalSpy connected(&socket, &TcpSocket::Connected);
    ConnectTo(socket, loopback.server.serverPort());
    ASSERT_TRUE(WaitUntil([&] { return connected.count() == 1; }, kWaitMs));
    ASSERT_TRUE(loopback.WaitForPeer());
    QSignalSpy arrival(&socket, &TcpSocket::DataArrival);
    loopback.peer->write("reply");
    ASSERT_TRUE(WaitUntil([&] { return arrival.count() > 0; }, kWaitMs));
    // The number is an upper limit: 3 gives "rep", 100 gives the five bytes there are, and after
    // GetData has taken them a peek gives nothing.
    EXPECT_EQ(socket.Peek(3), QByteArray("rep"));
    EXPECT_EQ(socket.Peek(100), QByteArray("reply"));
    EXPECT_EQ(socket.GetData(), QByteArray("reply"));
    EXPECT_EQ(socket.Peek(100), QByteArray());
}

// Asked to, the system keeps less for a connection than it would by itself.
TEST(TcpSocket, TheSystemsReceiveBufferIsBoundedWhenAsked) {
    constexpr qint64 kBound = 16 * 1024;
    LoopbackServer loopback;
    TcpSocket bounded;
    TcpSocket unbounded;
    // Asked before connecting, as the scale of TCP's receive window is settled when the connection
    // is made.
    bounded.SetSystemReceiveBufferSize(kBound);
    QSignalSpy boundedUp(&bounded, &TcpSocket::Connected);
    QSignalSpy unboundedUp(&unbounded, &TcpSocket::Connected);
    ConnectTo(bounded, loopback.server.serverPort());
    ConnectTo(unbounded, loopback.server.serverPort());
    ASSERT_TRUE(
        WaitUntil([&] { return boundedUp.count() == 1 && unboundedUp.count() == 1; }, kWaitMs));
    // The system counts its bookkeeping too: Linux reports twice what it was asked.
    EXPECT_GT(bounded.SystemReceiveBufferSize(), 0);
    // 16 KiB asked for may show as up to 32 KiB. The unbounded socket must exceed that same
    // figure, which shows that the request made the difference.
    EXPECT_LE(bounded.SystemReceiveBufferSize(), 2 * kBound);
    EXPECT_GT(unbounded.SystemReceiveBufferSize(), 2 * kBound);
}

TEST(TcpSocket, StateStaysNonZeroAfterPeerCloseUntilClose) {
    LoopbackServer loopback;
    TcpSocket socket;
    QSignalSpy closed(&socket, &TcpSocket::Closed);
    ConnectTo(socket, loopback.server.serverPort());
    ASSERT_TRUE(loopback.WaitForPeer());
    ASSERT_TRUE(WaitUntil([&] { return socket.State() == TcpSocket::sckConnected; }, kWaitMs));
    loopback.peer->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return closed.count() == 1; }, kWaitMs));
    // One more turn of the event loop, so that anything still pending after the close would show
    // if it changed the state.
    QCoreApplication::processEvents();
    EXPECT_NE(socket.State(), TcpSocket::sckClosed);
    socket.Close();
    EXPECT_EQ(socket.State(), TcpSocket::sckClosed);
}

// Through the socket's own buffer or straight into the reader's, every byte comes in order and
// the peer's close is reported once, after the last byte was read.
TEST(TcpSocket, EveryByteThenOneCloseWithOrWithoutTheSocketsBuffer) {
    // Counting numbers, "0 1 2 ...", so that a lost, repeated or swapped stretch cannot compare
    // equal. At 3 MiB it is six times the read buffer set below, so it cannot all wait there at
    // once.
    QByteArray sent;
    for (int i = 0; sent.size() < 3 * 1024 * 1024; ++i) {
        sent += QByteArray::number(i) + ' ';
    }
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "buffered");
        LoopbackServer loopback;
        TcpSocket socket;
        socket.DirectReads = direct;
        socket.SetReadBufferSize(512 * 1024);
        QByteArray received;
        int closes = 0;
        // Minus one stands for no close seen yet, which no real size can equal.
        qsizetype receivedAtClose = -1;
        QObject::connect(&socket, &TcpSocket::DataArrival, [&] {
            char buffer[64 * 1024];
            // Reads until nothing is left, in pieces of at most 64 KiB; zero or a negative result
            // ends the loop.
            for (qint64 n = 0; (n = socket.Read(buffer, sizeof buffer)) > 0;) {
                received.append(buffer, n);
            }
        });
        QObject::connect(&socket, &TcpSocket::Closed, [&] {
            ++closes;
            receivedAtClose = received.size();
        });
        ConnectTo(socket, loopback.server.serverPort());
        ASSERT_TRUE(loopback.WaitForPeer());
        loopback.peer->write(sent);
        // Qt sends what is still waiting to be written before it closes, so this does not cut the
        // data short.
        loopback.peer->disconnectFromHost();
        ASSERT_TRUE(WaitUntil([&] { return closes > 0; }, kWaitMs));
        // Gives a second close signal the chance to arrive before they are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(closes, 1);
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not megabytes of
        // content.
        EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size();
        EXPECT_EQ(receivedAtClose, sent.size());
        EXPECT_NE(socket.State(), TcpSocket::sckClosed) << "until Close";
        socket.SendData("late ack");  // to a connection that has ended: nothing happens
        socket.Close();
        EXPECT_EQ(socket.State(), TcpSocket::sckClosed);
    }
}

TEST(TcpSocket, RefusedConnectionRaisesErrorAndStaysInErrorState) {
    const RefusingPort refusing;
    TcpSocket socket;
    QSignalSpy error(&socket, &TcpSocket::Error);
    ConnectTo(socket, refusing.Port());
    ASSERT_TRUE(WaitUntil([&] { return error.count() == 1; }, kWaitMs));
    EXPECT_EQ(error.at(0).at(0).toInt(), TcpSocket::kConnectionRefused);
    EXPECT_FALSE(error.at(0).at(1).toString().isEmpty());
    EXPECT_EQ(socket.State(), TcpSocket::sckError);
    socket.Close();
    EXPECT_EQ(socket.State(), TcpSocket::sckClosed);
}

TEST(TcpSocket, SourceAddressThatCannotBeBoundIsReportedAsAnError) {
    LoopbackServer loopback;
    TcpSocket socket;
    // The address is from a block reserved for documentation, so binding to it fails and the
    // attempt must end before the server sees any connection.
    socket.BindAddress = QHostAddress(QStringLiteral("192.0.2.1"));  // not an address of ours
    QSignalSpy error(&socket, &TcpSocket::Error);
    QSignalSpy connected(&socket, &TcpSocket::Connected);
    ConnectTo(socket, loopback.server.serverPort());
    EXPECT_EQ(error.count(), 0) << "reported from the event loop, after Connect returns";
    ASSERT_TRUE(WaitUntil([&] { return error.count() == 1; }, kWaitMs));
    EXPECT_FALSE(error.at(0).at(1).toString().isEmpty());
    EXPECT_EQ(socket.State(), TcpSocket::sckError);
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(loopback.connections, 0);
}

TEST(TcpSocket, ListenReportsAddressInUseAndAcceptsOnTheSameSocket) {
    LoopbackServer taken;
    TcpSocket busy;
    busy.ListenAddress = QHostAddress::LocalHost;
    // The other server already listens on this port. Listen says so in its return value, and the
    // socket stays closed instead of going to the error state.
    busy.SetLocalPort(taken.server.serverPort());
    EXPECT_EQ(busy.Listen(), TcpSocket::kAddressInUse);
    EXPECT_EQ(busy.State(), TcpSocket::sckClosed);

    TcpSocket listener;
    listener.ListenAddress = QHostAddress::LocalHost;
    ASSERT_EQ(listener.Listen(), 0);  // on a port the system chooses
    ASSERT_NE(listener.LocalPort(), 0);
    EXPECT_EQ(listener.State(), TcpSocket::sckListening);
    QSignalSpy request(&listener, &TcpSocket::ConnectionRequest);
    QTcpSocket caller;
    caller.connectToHost(QStringLiteral("127.0.0.1"), listener.LocalPort());
    ASSERT_TRUE(WaitUntil([&] { return request.count() == 1; }, kWaitMs));
    // The listener is closed while the caller still waits. The waiting connection has to survive
    // that, because Accept then turns this same object from listener into connection.
    listener.Close();
    ASSERT_TRUE(listener.Accept());
    EXPECT_EQ(listener.State(), TcpSocket::sckConnected);
    QSignalSpy arrival(&listener, &TcpSocket::DataArrival);
    caller.write("1025, 6667\r\n");
    ASSERT_TRUE(WaitUntil([&] { return arrival.count() > 0; }, kWaitMs));
    EXPECT_EQ(listener.GetData(), QByteArray("1025, 6667\r\n"));
}

// The server connection of a whole client over a real socket.
class RealSocketClient : public ::testing::Test {
protected:
    RealClient real{QStringLiteral("Tester"), 0};
    // Initialised from the member above it, so the order of the two declarations matters.
    Client* client = real.client.get();
    RecordingNotifier& notifier = real.notifier;
};

TEST_F(RealSocketClient, SendsTheRegistrationLinesOnConnect) {
    LoopbackServer loopback;
    client->general.Settings.port = loopback.server.serverPort();
    client->link.ConnectButtonClick();
    ASSERT_TRUE(loopback.WaitForPeer());
    QByteArray received;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The lines may come in several pieces, so they are gathered across calls until three
            // line ends, one for each expected line, are in.
            received += loopback.peer->readAll();
            return received.count("\r\n") >= 3;
        },
        kWaitMs));
    // Taken from the connection itself, so that the expected text fits whatever machine runs the
    // test.
    const QString host = client->ServerConnection().LocalHostName();
    const QString version = client->general.AppVersionText;
    EXPECT_EQ(received, ("CAP LS 302\r\nnick Tester\r\nuser Tester " + host +
                         " 127.0.0.1 :" + version + "\r\n")
                            .toUtf8());
    EXPECT_EQ(client->general.CurrentNick, "Tester");
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");
}

TEST_F(RealSocketClient, ImmediateFailureStillEndsIdle) {
    // A failure the system reports at once must not be overtaken by the rest of the connect.
    client->general.Settings.server = QStringLiteral("255.255.255.255");
    // The address set above is the broadcast address, to which no TCP connection can be made.
    client->general.Settings.port = 1;
    client->link.ConnectButtonClick();
    // The click has returned and the caption still says "Disconnect": the failure is handled
    // later, from the event loop, and only then does the caption go back.
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");
    ASSERT_TRUE(WaitUntil([&] { return !notifier.shown.empty(); }, kWaitMs));
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
    EXPECT_EQ(client->ServerConnection().State(), TcpSocket::sckClosed);
}

TEST_F(RealSocketClient, RefusedConnectionShowsTheErrorAndEndsIdle) {
    const RefusingPort refusing;
    client->general.Settings.port = refusing.Port();
    client->link.ConnectButtonClick();
    ASSERT_TRUE(WaitUntil([&] { return !notifier.shown.empty(); }, kWaitMs));
    const auto& box = notifier.shown.front();
    // 10061 is the Windows sockets number for a refused connection, expected here whatever the
    // platform's own number is.
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error #10061\r\n"))) << box.text.toStdString();
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.icon, MessageIcon::Information);
    // Everything after the first line end, so the "Error #10061" line is dropped and the
    // description alone is compared with the log.
    const QString description = box.text.section(QStringLiteral("\r\n"), 1);
    QStringList log;
    for (const QString& line : client->view.LogList.Items()) {
        // Leaves out the first six characters of each log line, so that the comparisons see only
        // the message.
        log << line.mid(6);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Error: ") + description))
        << log.join('|').toStdString();
    EXPECT_EQ(log.last(), "Manually disconnected from server");
    // Unlike the bare socket, which stays in its error state until Close, the client has closed
    // its own by now.
    EXPECT_EQ(client->ServerConnection().State(), TcpSocket::sckClosed);
    EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Connect");
}

// The automatic reconnect over a real socket.
class RealSocketReconnect : public ::testing::Test {
protected:
    // Runs after the members below are initialised, so the server already listens when the button
    // is pressed. Each test starts with the connection under way and has to wait for the peer
    // itself.
    RealSocketReconnect() {
        client->general.Settings.port = loopback.server.serverPort();
        client->general.Settings.reconnect = true;
        client->link.ConnectButtonClick();
    }
    QStringList Log() const {
        QStringList log;
        for (const QString& line : client->view.LogList.Items()) {
            log << line.mid(6);
        }
        return log;
    }
    // Matches a whole log line, less its first six characters, not a part of one.
    bool Logged(const QString& text) {
        return WaitUntil([this, &text] { return Log().contains(text); }, kWaitMs);
    }
    // The reconnect that waits is made, and reaches the server again.
    void ExpectReconnect() {
        ASSERT_TRUE(client->link.ReconnectPending());
        EXPECT_EQ(client->view.ConnectButtonCaption.Text(), "Disconnect");
        EXPECT_TRUE(real.notifier.shown.empty());
        // Fired by hand, so the test does not sit through the real delay.
        client->link.ReconnectTimerTick();
        // Two counts the first connection and the reconnect.
        EXPECT_TRUE(loopback.WaitForConnections(2));
    }
    // Declared before the client and so destroyed after it: the server outlives the client's
    // connection.
    LoopbackServer loopback;
    RealClient real{QStringLiteral("Tester"), 0};
    Client* client = real.client.get();
};

// Many lines before the ERROR line keep it waiting in the queue while the close is seen: the
// intake takes what is left of the connection at the close, and handles the line afterwards.
TEST_F(RealSocketReconnect, ErrorLineHandledAfterTheCloseWasSeen) {
    ASSERT_TRUE(loopback.WaitForPeer());
    QByteArray burst;
    // 20000 lines of 30 bytes put 600000 bytes ahead of the ERROR line.
    for (int i = 0; i < 20000; ++i) {
        burst += ":irc.test 372 Tester :- line\r\n";
    }
    loopback.peer->write(burst + "ERROR :Closing Link: Tester[127.0.0.1] (Ping timeout)\r\n");
    loopback.peer->disconnectFromHost();
    ASSERT_TRUE(Logged("Disconnected: Ping timeout"));
    const QStringList log = Log();
    const qsizetype closeSeen = log.indexOf("Disconnected from server");
    // A missing line has index -1, which would pass the comparison below, so its presence is
    // checked first.
    ASSERT_GE(closeSeen, 0) << log.join('|');
    EXPECT_LT(closeSeen, log.indexOf("Disconnected: Ping timeout")) << log.join('|');
    ExpectReconnect();
}

TEST_F(RealSocketReconnect, ErrorLineHandledBeforeTheCloseIsSeen) {
    ASSERT_TRUE(loopback.WaitForPeer());
    // Kept because the reconnect puts another socket in loopback.peer, while the end of this one
    // is still to be checked.
    QTcpSocket* first = loopback.peer;
    first->write("ERROR :Closing Link: Tester[127.0.0.1] (Ping timeout)\r\n");
    ASSERT_TRUE(Logged("Auto-Reconnect enabled - attempting to reconnect ..."));
    EXPECT_EQ(client->ServerConnection().State(), TcpSocket::sckClosed);
    EXPECT_EQ(Log().mid(Log().size() - 2),
              (QStringList{"Disconnected: Ping timeout",
                           "Auto-Reconnect enabled - attempting to reconnect ..."}));
    EXPECT_FALSE(Log().contains("Disconnected from server")) << "the close came later";
    // The server never closed this connection, so its end seen from here is the client's own
    // doing.
    EXPECT_TRUE(WaitUntil([first] { return first->state() == QAbstractSocket::UnconnectedState; },
                          kWaitMs));
    ExpectReconnect();
}

TEST_F(RealSocketReconnect, ConnectionResetByTheServer) {
    ASSERT_TRUE(loopback.WaitForPeer());
    // The server may have accepted before the client has noticed that it is connected. A reset in
    // that gap could count as a failed attempt instead of a lost connection.
    ASSERT_TRUE(WaitUntil(
        [this] { return client->ServerConnection().State() == TcpSocket::sckConnected; }, kWaitMs));
    loopback.ResetPeer();
    ASSERT_TRUE(WaitUntil([this] { return client->link.ReconnectPending(); }, kWaitMs));
    EXPECT_EQ(Log().mid(Log().size() - 2),
              (QStringList{"Disconnected from server",
                           "Auto-Reconnect enabled - attempting to reconnect ..."}));
    ExpectReconnect();
}

// A server that floods the client: what waits in the client stays bounded (whatever the client
// cannot keep up with is held back by the network), and every line is handled, in order. (When
// the reading pauses and resumes depends on how fast this machine handles lines; the scripted
// socket's tests show that.)
TEST_F(RealSocketClient, AFloodWaitsAtTheSenderNotInTheClient) {
    LoopbackServer loopback;
    client->general.Settings.port = loopback.server.serverPort();
    client->link.ConnectButtonClick();
    ASSERT_TRUE(loopback.WaitForPeer());
    const QByteArray filler(4000, 'x');
    // Each line is longer than its 4000 bytes of filler, so the flood is over three times what may
    // wait in the client and cannot simply be stored there.
    constexpr int kLines = 3 * LineIntake::kMostWaitingBytes / 4000;  // 48 MB
    int written = 0;
    qsizetype mostWaiting = 0;
    const auto step = [&] {
        // Written as a sender would, as fast as the network takes it.
        while (written < kLines && loopback.peer->bytesToWrite() < 256 * 1024) {
            loopback.peer->write(":irc.test 372 Tester :- " + QByteArray::number(++written) + " " +
                                 filler + "\r\n");
        }
        // Sampled at each call of the step, so the peak is the highest value seen between turns of
        // the event loop.
        mostWaiting = std::max(mostWaiting, client->intake.WaitingBytes());
        return written == kLines && real.ServerWindowHas(":- " + QString::number(kLines) + " ");
    };
    ASSERT_TRUE(WaitUntil(step, 60000));
    // One read chunk is allowed on top, since a read begun just below the limit may pass it by
    // that much.
    EXPECT_LE(mostWaiting, LineIntake::kMostWaitingBytes + LineIntake::kReadChunkBytes);
    EXPECT_TRUE(real.ServerWindowHas(":- " + QString::number(kLines - 1) + " ")) << "in order";
}
