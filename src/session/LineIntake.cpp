#include "session/LineIntake.h"

#include "platform/Clock.h"
#include "platform/TcpSocket.h"
#include "platform/TextCodec.h"
#include "session/AppLog.h"
#include "session/Dispatcher.h"
#include "session/LineParts.h"
#include "session/StripFormatting.h"

LineIntake::LineIntake(TcpSocket& serverConnection, AppLog& log, Dispatcher& dispatcher,
                       const Clock& clock)
    : serverConnection_(serverConnection), log_(log), dispatcher_(dispatcher), clock_(clock) {
    // While lines wait, the next tick comes as soon as the window's own events are handled.
    serverDataChecker_.setInterval(0);
    connect(&serverDataChecker_, &QTimer::timeout, this, &LineIntake::ServerDataCheckerTick);
    serverConnection_.SetReadBufferSize(kSocketBufferBytes);
}

void LineIntake::OnDataArrival(qint64) {
    if (serverConnection_.State() != TcpSocket::sckConnected) {
        log_.AddToLog(QStringLiteral("Disconnected"));
        return;
    }
    if (readingPaused_) {
        return;  // the socket holds the bytes until the queue has drained
    }
    TakeReceivedData();
}

void LineIntake::OnClose() {
    TakeReceivedData(false);
}

bool LineIntake::TooMuchWaits() const {
    return serverDataList_.size() > kMostWaitingLines ||
           waitingCharacters_ > kMostWaitingCharacters;
}

void LineIntake::TakeReceivedData(bool bounded) {
    while (!bounded || !TooMuchWaits()) {
        const QByteArray received = serverConnection_.GetData(kReadChunkBytes);
        if (received.isEmpty()) {
            break;
        }
        partialServerLine_ += received;
        for (;;) {
            const qsizetype lf = partialServerLine_.indexOf('\n');
            if (lf >= 0 && lf <= kMaxLineLength) {
                TakeLine(partialServerLine_.left(lf));
                partialServerLine_.remove(0, lf + 1);
            } else if (partialServerLine_.size() > kMaxLineLength) {
                TakeLine(partialServerLine_.left(kMaxLineLength));
                partialServerLine_.remove(0, kMaxLineLength);
            } else {
                break;
            }
        }
    }
    readingPaused_ = TooMuchWaits();
    if (!serverDataList_.isEmpty() && !serverDataChecker_.isActive()) {
        serverDataChecker_.start();
    }
}

void LineIntake::TakeLine(const QByteArray& bytes) {
    // A CR ends the line too: anything between it and the LF is dropped.
    const qsizetype cr = bytes.indexOf('\r');
    serverDataList_.append(WithoutMessageTags(DecodeWireText(cr >= 0 ? bytes.left(cr) : bytes)));
    waitingCharacters_ += serverDataList_.last().size();
}

void LineIntake::ServerDataCheckerTick() {
    // A tick that comes while a line is being handled (an event loop run inside a handler) waits:
    // lines are handled one at a time and in order.
    if (dispatching_) {
        serverDataChecker_.stop();  // the tick under way starts it again if lines are left
        return;
    }
    const qint64 started = clock_.MonotonicMs();
    while (!serverDataList_.isEmpty() && clock_.MonotonicMs() - started < kTickBudgetMs) {
        // Taken off the queue first, so that nothing run inside the handler can see it again.
        const QString line = serverDataList_.takeFirst();
        waitingCharacters_ -= line.size();
        dispatching_ = true;
        dispatcher_.DispatchServerLine(StripFormatting(line));
        dispatching_ = false;
    }
    if (serverDataList_.isEmpty() && readingPaused_) {
        readingPaused_ = false;
        TakeReceivedData();
    }
    if (serverDataList_.isEmpty()) {
        serverDataChecker_.stop();
    } else if (!serverDataChecker_.isActive()) {
        serverDataChecker_.start();
    }
}
