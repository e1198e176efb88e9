#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

class AppLog;
class Clock;
class Dispatcher;
class TcpSocket;

// The intake of the server connection: received bytes cut into lines into the incoming-line queue
// ServerDataList, and ServerDataChecker handing the lines to the dispatcher in order, one at a
// time. A tick works until the queue is empty or its time budget is spent, so that bursts (long
// pack lists of many bots) are worked off quickly while the window stays responsive; the timer
// runs only while lines wait. While many lines wait, no more bytes are taken from the socket, so
// that the sender is held back by the network's flow control instead of filling memory.
class LineIntake : public QObject {
    Q_OBJECT
public:
    LineIntake(TcpSocket& serverConnection, AppLog& log, Dispatcher& dispatcher,
               const Clock& clock);

    // Longest line kept without a line feed; longer text is cut so that memory stays bounded.
    static constexpr qsizetype kMaxLineLength = 32767;
    // A tick hands lines on until this much time has passed.
    static constexpr qint64 kTickBudgetMs = 8;
    // Above this many waiting lines, or characters in them, no more bytes are taken until the
    // queue has drained.
    static constexpr qsizetype kMostWaitingLines = 5000;
    static constexpr qsizetype kMostWaitingCharacters = 2 * 1024 * 1024;
    // Bytes taken from the socket at a time, and what the socket may hold itself.
    static constexpr qint64 kReadChunkBytes = 64 * 1024;
    static constexpr qint64 kSocketBufferBytes = 1024 * 1024;

    // The socket's DataArrival event.
    void OnDataArrival(qint64 bytes);
    // The socket's Close event, before the link's: what the socket still holds of the ended
    // connection is taken, so that its lines are handled too.
    void OnClose();
    void ServerDataCheckerTick();

    // No line waits and none is being handled.
    bool AllLinesHandled() const { return serverDataList_.isEmpty() && !dispatching_; }
    // Bytes are left with the socket until the queue has drained.
    bool ReadingPaused() const { return readingPaused_; }
    const QByteArray& PartialServerLine() const { return partialServerLine_; }
    const QStringList& ServerDataList() const { return serverDataList_; }
    const QTimer& ServerDataChecker() const { return serverDataChecker_; }

private:
    // Takes bytes until nothing is left or, unless told otherwise, too many lines wait.
    void TakeReceivedData(bool bounded = true);
    void TakeLine(const QByteArray& bytes);
    bool TooMuchWaits() const;

    TcpSocket& serverConnection_;
    AppLog& log_;
    Dispatcher& dispatcher_;
    const Clock& clock_;
    QByteArray partialServerLine_;
    QStringList serverDataList_;
    qsizetype waitingCharacters_ = 0;
    QTimer serverDataChecker_;
    bool dispatching_ = false;
    bool readingPaused_ = false;
};
