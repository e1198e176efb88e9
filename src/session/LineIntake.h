#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

class AppLog;
class Dispatcher;
class TcpSocket;

// The intake of the server connection: received bytes cut into lines into the incoming-line queue
// ServerDataList, and ServerDataChecker handing one line per tick to the dispatcher.
class LineIntake : public QObject {
    Q_OBJECT
public:
    LineIntake(TcpSocket& serverConnection, AppLog& log, Dispatcher& dispatcher);

    // Longest line kept without a line feed; longer text is cut so that memory stays bounded.
    static constexpr qsizetype kMaxLineLength = 32767;

    // The socket's DataArrival event.
    void OnDataArrival(qint64 bytes);
    void ServerDataCheckerTick();
    void EnableServerDataChecker() { serverDataChecker_.start(); }

    // No line waits and none is being handled.
    bool AllLinesHandled() const { return serverDataList_.isEmpty() && !dispatching_; }
    const QByteArray& PartialServerLine() const { return partialServerLine_; }
    const QStringList& ServerDataList() const { return serverDataList_; }
    const QTimer& ServerDataChecker() const { return serverDataChecker_; }

private:
    void TakeLine(const QByteArray& bytes);

    TcpSocket& serverConnection_;
    AppLog& log_;
    Dispatcher& dispatcher_;
    QByteArray partialServerLine_;
    QStringList serverDataList_;
    QTimer serverDataChecker_;
    bool dispatching_ = false;
};
