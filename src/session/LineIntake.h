#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>

class AppLog;
class Clock;
class Dispatcher;
class TcpSocket;

// The intake of the server connection: received bytes cut into lines into the incoming-line queue
// ServerDataList, and ServerDataChecker handing the lines to the dispatcher in order, one at a
// time. A tick works until the queue is empty or its time budget is spent, so that bursts (long
// pack lists of many bots) are worked off quickly while the window stays responsive; the timer
// runs only while lines wait. The queue keeps the lines as they came, bytes in one buffer, and
// is decoded line by line as it is worked off: reading ahead of the handling costs little, and a
// server PING is answered as soon as its line is read, ahead of the lines waiting before it (a
// server closes a link whose PONG comes late); it is recognised and decoded then, once, and only
// shown in its turn. Beyond a bound of waiting bytes nothing more is
// taken from the socket, so that the sender is held back by the network's flow control instead
// of filling memory; what the socket holds meanwhile is looked through for PINGs, answered at
// once however much waits before them, and not again when their lines are taken.
class LineIntake : public QObject {
    Q_OBJECT
public:
    LineIntake(TcpSocket& serverConnection, AppLog& log, Dispatcher& dispatcher,
               const Clock& clock);

    // Longest line kept without a line feed; longer text is cut so that memory stays bounded.
    static constexpr qsizetype kMaxLineLength = 32767;
    // A tick hands lines on until this much time has passed.
    static constexpr qint64 kTickBudgetMs = 8;
    // Above this many waiting bytes no more are taken until the queue is below it again. A
    // burst of 100,000 list lines fits, so that its PINGs are read while they are fresh.
    static constexpr qsizetype kMostWaitingBytes = 16 * 1024 * 1024;
    // Bytes taken from the socket at a time, what the socket may hold itself, and the most taken
    // at one event or tick, so that a full socket never holds the window up for long.
    static constexpr qint64 kReadChunkBytes = 64 * 1024;
    static constexpr qint64 kSocketBufferBytes = 1024 * 1024;
    static constexpr qint64 kMostBytesTakenAtOnce = kSocketBufferBytes;
    // What the system may hold beyond the socket's buffer, out of sight of the look for PINGs: a
    // PING behind it waits until it is worked through. Still some megabytes a second at a long
    // round trip, more than a server sends.
    static constexpr qint64 kSystemBufferBytes = 256 * 1024;

    // The socket's Connected event: its bytes are read and counted from here.
    void OnConnected();
    // The socket's DataArrival event.
    void OnDataArrival(qint64 bytes);
    // The socket's Close event, before the link's: what the socket still holds of the ended
    // connection is taken, so that its lines are handled too.
    void OnClose();
    void ServerDataCheckerTick();

    // No line waits and none is being handled.
    bool AllLinesHandled() const { return waitingLineCount_ == 0 && !dispatching_; }
    // Bytes are left with the socket until the queue is below its bound again.
    bool ReadingPaused() const { return readingPaused_; }
    const QByteArray& PartialServerLine() const { return partialServerLine_; }
    // The waiting lines, decoded (a copy: for looking at, not for working off).
    QStringList ServerDataList() const;
    qsizetype WaitingLineCount() const { return waitingLineCount_; }
    // Bytes held: the waiting lines and the partial line.
    qsizetype WaitingBytes() const;
    const QTimer& ServerDataChecker() const { return serverDataChecker_; }

private:
    // Takes bytes until nothing is left or, unless told otherwise, the bound is reached or
    // enough was taken for once.
    void TakeReceivedData(bool bounded = true);
    // Takes the line of bytes [from, end) of the partial line into the queue.
    void TakeLine(qsizetype from, qsizetype end);
    // Answers the PINGs among the bytes the socket holds while reading waits for the queue.
    void AnswerPingsAhead();
    // The PING starting at this place of the stream was answered ahead; forgets it.
    bool AnsweredAhead(qint64 at);
    // The next waiting line's bytes, taken off the queue.
    QByteArray TakeFirstLine();
    // Takes the next waiting line off the queue and hands it to the dispatcher.
    void HandNextLine();
    bool TooMuchWaits() const;

    TcpSocket& serverConnection_;
    AppLog& log_;
    Dispatcher& dispatcher_;
    const Clock& clock_;
    QByteArray partialServerLine_;
    // The waiting lines, each ended by a line feed, from waitingStart_ on.
    QByteArray waitingLines_;
    qsizetype waitingStart_ = 0;
    qsizetype waitingLineCount_ = 0;
    // Lines queued and lines handed on since the start, which number the lines in between.
    qint64 queuedLines_ = 0;
    qint64 handedLines_ = 0;
    // The server PINGs among the waiting lines, answered as read: their numbers and texts.
    struct AnsweredPing {
        qint64 number;
        QString text;
    };
    std::deque<AnsweredPing> answeredPings_;
    // Bytes taken from the socket since the connection opened; the socket's bytes up to
    // lookedAheadTo_ have been looked through; the places in the stream of PINGs answered ahead.
    qint64 takenBytes_ = 0;
    qint64 lookedAheadTo_ = 0;
    std::deque<qint64> answeredAhead_;
    QTimer serverDataChecker_;
    bool dispatching_ = false;
    bool readingPaused_ = false;
};
