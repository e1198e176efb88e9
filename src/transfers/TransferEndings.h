#pragma once

#include <QObject>
#include <QString>

class AppLog;
class QueueTable;
class SoundPlayer;
class TransferTable;
struct General;
struct OfferTables;

// How a transfer ends on its own: completed, timed out without data, broken after data, or
// unable to write its file. Each ending frees what the slot held and tells the queues grid and
// the log.
class TransferEndings : public QObject {
    Q_OBJECT
public:
    TransferEndings(AppLog& log, const General& general, OfferTables& tables,
                    QueueTable& queueTable, TransferTable& transfers, SoundPlayer& sounds);

    // The finishing steps of a completed file, after the wait that follows its last block.
    void FinishTransfer(int i);
    // The time-out found no data over the connection: a non-starter.
    void HandleTimeout(int i);
    // The speed timer found the connection broken after data.
    void HandleBroken(int i);
    // The output file could not be opened or written: the transfer ends, the others go on.
    void HandleWriteFailure(int i, const QString& reason);

signals:
    // The main window should come to the front.
    void MainWindowWanted();

private:
    void PlaySound(const QString& fileName);
    void EndSlot(int i);

    AppLog& log_;
    const General& general_;
    OfferTables& tables_;
    QueueTable& queueTable_;
    TransferTable& transfers_;
    SoundPlayer& sounds_;
};
