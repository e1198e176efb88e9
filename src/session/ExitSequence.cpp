/*
 * Takes the program from the exit click to its end signal. With a connected link it sends QUIT and
 * then polls every 10 ms until the link is down or the wait runs out; without one it ends at once.
 * Each path finishes in End, which stops the polling.
 */
#include "session/ExitSequence.h"

#include "platform/Clock.h"
#include "platform/TcpSocket.h"
#include "platform/TextCodec.h"
#include "session/AppLog.h"
#include "session/General.h"
#include "session/LineIntake.h"
#include "session/ProductNames.h"

ExitSequence::ExitSequence(TcpSocket& serverConnection, const General& general, AppLog& log,
                           const Clock& clock, const LineIntake& intake, const WebAddresses& web)
    : serverConnection_(serverConnection),
      general_(general),
      log_(log),
      clock_(clock),
      intake_(intake),
      web_(web) {
    exitWaitTimer_.setInterval(10);
    connect(&exitWaitTimer_, &QTimer::timeout, this, &ExitSequence::ExitWaitTick);
}

QString ExitSequence::QuitLine() const {
    // The product text and web page go out only when the version setting contains the program's
    // name, in any letter case.
    if (general_.Settings.version.contains(general_.AppName, Qt::CaseInsensitive)) {
        return QStringLiteral("QUIT :") + general_.AppVersionText + QStringLiteral(" - ") +
               web_.WebPage();
    }
    return QStringLiteral("QUIT :Leaving");
}

void ExitSequence::ExitButtonClick() {
    if (exiting_) {
        return;
    }
    // A link still being made counts as not connected, so it gets no QUIT and no wait.
    if (serverConnection_.State() != TcpSocket::sckConnected) {
        End();
        return;
    }
    // Sent directly: neither echoed to the Server Window nor shown as an immediate command.
    serverConnection_.SendData(WireLine(QuitLine()));
    log_.AddToLog(QStringLiteral("Logging off server. Please wait"));
    exiting_ = true;
    emit Leaving();
    waitStartedMs_ = clock_.MonotonicMs();
    exitWaitTimer_.start();
}

void ExitSequence::ExitWaitTick() {
    if (!exiting_) {
        return;
    }
    if (serverConnection_.State() == TcpSocket::sckClosed) {
        End();
        return;
    }
    // The server closed the link: done once the lines it sent before have been handled.
    if (serverConnection_.State() == TcpSocket::sckClosing && intake_.AllLinesHandled()) {
        serverConnection_.Close();
        End();
        return;
    }
    // Bounds the wait when the server never closes the link or received lines stay unhandled.
    if (clock_.MonotonicMs() - waitStartedMs_ >= kLongestWaitMs) {
        serverConnection_.Close();
        End();
    }
}

void ExitSequence::End() {
    exitWaitTimer_.stop();
    // A repeated call emits nothing, so ProgramEnded goes out once.
    if (ended_) {
        return;
    }
    ended_ = true;
    emit ProgramEnded();
}
