#include "session/LineIntake.h"

#include <algorithm>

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
    serverConnection_.SetSystemReceiveBufferSize(kSystemBufferBytes);
}

namespace {

// The line [from, end) of the bytes as it is handled: ended by a CR too (anything between it
// and the LF is dropped), without its message tags (the handlers read the line as it was before
// server-time).
QByteArray LineBytes(const QByteArray& bytes, qsizetype from, qsizetype end) {
    const qsizetype cr = bytes.indexOf('\r', from);
    if (cr >= 0 && cr < end) {
        end = cr;
    }
    return WithoutMessageTags(bytes.mid(from, end - from));
}

// Only a line starting so can be a PING, tagged or not: others are passed over uncopied.
bool MayBePing(const QByteArray& bytes, qsizetype from) {
    return from < bytes.size() && (bytes[from] == 'P' || bytes[from] == '@');
}

}  // namespace

void LineIntake::OnConnected() {
    // Nothing of an ended connection carries over to the bytes of this one: neither the end of a
    // line it cut off nor a pause for the bytes it left unread.
    partialServerLine_.clear();
    readingPaused_ = false;
    lookedAheadTo_ = takenBytes_ = 0;
    answeredAhead_.clear();
}

void LineIntake::OnDataArrival(qint64) {
    if (serverConnection_.State() != TcpSocket::sckConnected) {
        log_.AddToLog(QStringLiteral("Disconnected"));
        return;
    }
    if (readingPaused_) {
        AnswerPingsAhead();  // the socket holds the bytes until the queue has drained
        return;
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
        takenBytes_ += received.size();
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
    if (readingPaused_) {
        AnswerPingsAhead();
    }
    if (waitingLineCount_ > 0 && !serverDataChecker_.isActive()) {
        serverDataChecker_.start();
    }
}

void LineIntake::TakeLine(qsizetype from, qsizetype end) {
    const QByteArray line = LineBytes(partialServerLine_, from, end);
    if (Dispatcher::IsServerPing(line)) {
        const QString ping = StripFormatting(DecodeWireText(line));
        if (!AnsweredAhead(takenBytes_ - partialServerLine_.size() + from)) {
            dispatcher_.SendPong(ping);
        }
        answeredPings_.push_back({queuedLines_, ping});
    }
    waitingLines_ += line;
    waitingLines_ += '\n';
    ++waitingLineCount_;
    ++queuedLines_;
}

void LineIntake::AnswerPingsAhead() {
    if (serverConnection_.State() != TcpSocket::sckConnected) {
        return;
    }
    // The socket's bytes follow the partial line: its rest is looked at when it is taken.
    const QByteArray ahead = serverConnection_.Peek(kMostWaitingBytes);
    qsizetype at = lookedAheadTo_ - takenBytes_;
    if (at < 0 && !partialServerLine_.isEmpty()) {
        at = ahead.indexOf('\n') + 1;
        if (at == 0) {
            return;  // the partial line goes on past all that has arrived
        }
    }
    at = std::max<qsizetype>(at, 0);
    for (qsizetype lf = ahead.indexOf('\n', at); lf >= 0; lf = ahead.indexOf('\n', at)) {
        // A line too long is cut into several when taken, and looked at then.
        if (lf - at <= kMaxLineLength && MayBePing(ahead, at)) {
            const QByteArray line = LineBytes(ahead, at, lf);
            if (Dispatcher::IsServerPing(line)) {
                dispatcher_.SendPong(StripFormatting(DecodeWireText(line)));
                answeredAhead_.push_back(takenBytes_ + at);
            }
        }
        at = lf + 1;
    }
    lookedAheadTo_ = takenBytes_ + at;
}

bool LineIntake::AnsweredAhead(qint64 at) {
    while (!answeredAhead_.empty() && answeredAhead_.front() < at) {
        answeredAhead_.pop_front();
    }
    if (answeredAhead_.empty() || answeredAhead_.front() != at) {
        return false;
    }
    answeredAhead_.pop_front();
    return true;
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
    } else if (TooMuchWaits()) {
        AnswerPingsAhead();
    }
    if (waitingLineCount_ == 0) {
        serverDataChecker_.stop();
    } else if (!serverDataChecker_.isActive()) {
        serverDataChecker_.start();
    }
}
