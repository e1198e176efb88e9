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
    return WaitingBytes() > kMostWaitingBytes;
}

qsizetype LineIntake::WaitingBytes() const {
    return waitingLines_.size() - waitingStart_ + partialServerLine_.size();
}

void LineIntake::TakeReceivedData(bool bounded) {
    qint64 taken = 0;
    while (!bounded || (!TooMuchWaits() && taken < kMostBytesTakenAtOnce)) {
        const QByteArray received = serverConnection_.GetData(kReadChunkBytes);
        if (received.isEmpty()) {
            break;
        }
        taken += received.size();
        partialServerLine_ += received;
        qsizetype from = 0;
        for (;;) {
            const qsizetype lf = partialServerLine_.indexOf('\n', from);
            if (lf >= 0 && lf - from <= kMaxLineLength) {
                TakeLine(from, lf);
                from = lf + 1;
            } else if (partialServerLine_.size() - from > kMaxLineLength) {
                TakeLine(from, from + kMaxLineLength);
                from += kMaxLineLength;
            } else {
                break;
            }
        }
        partialServerLine_.remove(0, from);
    }
    readingPaused_ = TooMuchWaits();
    if (waitingLineCount_ > 0 && !serverDataChecker_.isActive()) {
        serverDataChecker_.start();
    }
}

void LineIntake::TakeLine(qsizetype from, qsizetype end) {
    // A CR ends the line too: anything between it and the LF is dropped.
    const qsizetype cr = partialServerLine_.indexOf('\r', from);
    if (cr >= 0 && cr < end) {
        end = cr;
    }
    // Message tags (server-time) go first: the handlers read the line as it was before them.
    const QByteArray line = WithoutMessageTags(partialServerLine_.mid(from, end - from));
    if (Dispatcher::IsServerPing(line)) {
        const QString ping = StripFormatting(DecodeWireText(line));
        dispatcher_.SendPong(ping);
        answeredPings_.push_back({queuedLines_, ping});
    }
    waitingLines_ += line;
    waitingLines_ += '\n';
    ++waitingLineCount_;
    ++queuedLines_;
}

QByteArray LineIntake::TakeFirstLine() {
    const qsizetype lf = waitingLines_.indexOf('\n', waitingStart_);
    QByteArray line = waitingLines_.mid(waitingStart_, lf - waitingStart_);
    waitingStart_ = lf + 1;
    --waitingLineCount_;
    // What has been worked off goes once it is all of the buffer or a good part of it.
    if (waitingLineCount_ == 0) {
        waitingLines_.clear();
        waitingStart_ = 0;
    } else if (waitingStart_ > kReadChunkBytes && waitingStart_ > waitingLines_.size() / 2) {
        waitingLines_.remove(0, waitingStart_);
        waitingStart_ = 0;
    }
    return line;
}

void LineIntake::HandNextLine() {
    // Taken off the queue first, so that nothing run inside the handler can see it again.
    const qint64 number = handedLines_++;
    const QByteArray bytes = TakeFirstLine();
    dispatching_ = true;
    if (!answeredPings_.empty() && answeredPings_.front().number == number) {
        const QString ping = std::move(answeredPings_.front().text);
        answeredPings_.pop_front();
        dispatcher_.ShowAnsweredPing(ping);
    } else {
        dispatcher_.DispatchServerLine(StripFormatting(DecodeWireText(bytes)));
    }
    dispatching_ = false;
}

QStringList LineIntake::ServerDataList() const {
    QStringList lines;
    for (qsizetype at = waitingStart_; at < waitingLines_.size();) {
        const qsizetype lf = waitingLines_.indexOf('\n', at);
        lines << DecodeWireText(waitingLines_.mid(at, lf - at));
        at = lf + 1;
    }
    return lines;
}

void LineIntake::ServerDataCheckerTick() {
    // A tick that comes while a line is being handled (an event loop run inside a handler) waits:
    // lines are handled one at a time and in order.
    if (dispatching_) {
        serverDataChecker_.stop();  // the tick under way starts it again if lines are left
        return;
    }
    const qint64 started = clock_.MonotonicMs();
    while (waitingLineCount_ > 0 && clock_.MonotonicMs() - started < kTickBudgetMs) {
        HandNextLine();
    }
    // What the socket holds is taken as the queue has room: bytes left from an event that took
    // its most, or held back while the queue was full.
    if (serverConnection_.State() == TcpSocket::sckConnected && !TooMuchWaits()) {
        TakeReceivedData();
    }
    if (waitingLineCount_ == 0) {
        serverDataChecker_.stop();
    } else if (!serverDataChecker_.isActive()) {
        serverDataChecker_.start();
    }
}
