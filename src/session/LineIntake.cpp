#include "session/LineIntake.h"

#include "platform/TcpSocket.h"
#include "platform/TextCodec.h"
#include "session/AppLog.h"
#include "session/Dispatcher.h"
#include "session/StripFormatting.h"

LineIntake::LineIntake(TcpSocket& serverConnection, AppLog& log, Dispatcher& dispatcher)
    : serverConnection_(serverConnection), log_(log), dispatcher_(dispatcher) {
    serverDataChecker_.setInterval(10);
    connect(&serverDataChecker_, &QTimer::timeout, this, &LineIntake::ServerDataCheckerTick);
}

void LineIntake::OnDataArrival(qint64) {
    if (serverConnection_.State() != TcpSocket::sckConnected) {
        log_.AddToLog(QStringLiteral("Disconnected"));
        return;
    }
    const QByteArray received = serverConnection_.GetData();
    if (received.isEmpty()) {
        return;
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

void LineIntake::TakeLine(const QByteArray& bytes) {
    // A CR ends the line too: anything between it and the LF is dropped.
    const qsizetype cr = bytes.indexOf('\r');
    serverDataList_.append(DecodeWireText(cr >= 0 ? bytes.left(cr) : bytes));
}

void LineIntake::ServerDataCheckerTick() {
    // A tick that comes while a line is being handled (an event loop run inside a handler) waits:
    // lines are handled one at a time and in order.
    if (dispatching_ || serverDataList_.isEmpty()) {
        return;
    }
    // Taken off the queue first, so that nothing run inside the handler can see it again.
    const QString line = serverDataList_.takeFirst();
    dispatching_ = true;
    dispatcher_.DispatchServerLine(StripFormatting(line));
    dispatching_ = false;
}
