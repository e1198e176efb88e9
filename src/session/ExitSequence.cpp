#include "session/ExitSequence.h"

#include "platform/TextCodec.h"
#include "session/Client.h"

ExitSequence::ExitSequence(Client& client) : client_(client) {
    ExitWaitTimer.setInterval(10);
    connect(&ExitWaitTimer, &QTimer::timeout, this, &ExitSequence::ExitWaitTick);
}

QString ExitSequence::QuitLine() const {
    const General& general = client_.general;
    if (general.Settings.version.contains(general.AppName, Qt::CaseInsensitive)) {
        return QStringLiteral("QUIT :") + general.AppVersionText + QStringLiteral(" - ") +
               kWebAddress;
    }
    return QStringLiteral("QUIT :Leaving");
}

void ExitSequence::ExitButtonClick() {
    if (exiting_) {
        return;
    }
    TcpSocket& socket = client_.ServerConnection();
    if (socket.State() != TcpSocket::sckConnected) {
        End();
        return;
    }
    // Sent directly: neither echoed to the Server Window nor shown as an immediate command.
    socket.SendData(EncodeWireText(QuitLine()) + QByteArrayLiteral("\r\n"));
    client_.log.AddToLog(QStringLiteral("Logging off server. Please wait"));
    exiting_ = true;
    waitStarted_ = client_.clock.Now();
    ExitWaitTimer.start();
}

void ExitSequence::ExitWaitTick() {
    if (!exiting_) {
        return;
    }
    TcpSocket& socket = client_.ServerConnection();
    if (socket.State() == TcpSocket::sckClosed) {
        End();
        return;
    }
    // The server closed the link: done once the lines it sent before have been handled.
    if (socket.State() == TcpSocket::sckClosing && client_.server.ServerDataList.isEmpty()) {
        socket.Close();
        End();
        return;
    }
    if (waitStarted_.msecsTo(client_.clock.Now()) >= kLongestWaitMs) {
        socket.Close();
        End();
    }
}

void ExitSequence::End() {
    ExitWaitTimer.stop();
    if (ended_) {
        return;
    }
    ended_ = true;
    emit ProgramEnded();
}
