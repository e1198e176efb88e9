#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/FileWriter.h"
#include "platform/OutputFile.h"
#include "platform/TcpSocket.h"
#include "transfers/TransferRecord.h"
#include "transfers/TransferView.h"

class BackgroundPools;
class Clock;
class DownloadRecord;
class OutputSteps;
struct Settings;

// A transfer as its window's buttons and answers name it: the slot and which transfer of that
// slot. The slot is reused; the serial is not.
struct TransferTicket {
    int Index = 0;
    quint64 Serial = 0;
};

// Where a transfer stands.
enum class TransferPhase {
    Free,
    // A resume was asked for; the bot's ACCEPT is awaited.
    AwaitingAccept,
    Connecting,
    // Passive DCC: the client listens for the bot.
    Listening,
    Receiving,
    // Every byte is in and written: the file is being flushed to the disk.
    Flushing,
    // The file is whole on the disk and closed; the window shows it out its wait after the last
    // byte, so that the sender also sees the last acknowledgement.
    Complete,
    // The connection broke after data; the window shows the error.
    Broken,
};

// What a transfer begins with: the bot's offer as the client takes it. Every member has its
// default, so that a start names only what it has.
struct TransferStart {
    QString Nick{};
    QString OfferedName{};
    // The local name: the offered one made safe, or the partial's that is resumed.
    QString FileName{};
    QString Folder{};
    QString Address{};
    int Port = 0;
    qint64 Size = 0;
    QString Token{};
    // The partial to resume and its length; empty for a fresh file.
    QString ResumePath{};
    qint64 ResumePosition = 0;
    // The partial is a file the user brought from elsewhere, not one this client wrote.
    bool ChosenPartial = false;
    int BotIndex = 0;
    int PackIndex = 0;
    QString PackName{};
    int QueueRow = 0;
    // Passive DCC: the address announced to the bot, and the bot's own when its host names it
    // (null when unknown).
    QHostAddress ListenAddress{};
    QHostAddress BotAddress{};
    bool Unrequested = false;
};

// One DCC receive, the object that runs its own life: it fills its record and window from the
// offer (Begin), connects or listens, creates or reopens its file, writes and acknowledges each
// block, and frees everything it holds in one place (Release). A slot is made on first use and
// afterwards reused, never destroyed, so nothing is deleted inside its own events. The endings
// that reach other subsystems (the queues grid, the log, sounds) are done where its signals lead.
class Transfer : public QObject {
    Q_OBJECT
public:
    // How many transfers are taking data now.
    using TakingCounter = std::function<int()>;
    Transfer(int index, const Clock& clock, const Settings& settings,
             const SocketFactory& makeSocket, DownloadRecord& downloads, WriteMode writes,
             BackgroundPools& pools, TakingCounter takingTransfers = {},
             std::shared_ptr<OutputSteps> fileSteps = nullptr);

    const int Index;
    // What the transfer holds and what its window shows; it alone writes them.
    const TransferRecord& Record() const { return record_; }
    const TransferView& View() const { return view_; }

    static constexpr int kTimeoutMs = 60000;
    static constexpr int kCpsIntervalMs = 1000;
    static constexpr int kKickstartIntervalMs = 2000;
    static constexpr int kAutoResumeIntervalMs = 60000;
    // The wait after the last block before the window goes, so that the sender sees the last
    // acknowledgement. The file is finished without waiting for it.
    static constexpr int kFinishWaitMs = 5000;
    // How long a broken transfer keeps its file open for the bot's new offer before it gives up.
    static constexpr int kBrokenEndMs = 60000;
    // The blocks handed to the writer and not yet written, beyond which the socket is left to
    // fill and the network holds the sender back.
    static constexpr int kMostBlocksInFlight = 2;
    // The most taken in one read. A lone transfer reads large blocks, few reads at the speed of
    // the wire; transfers taking data at once share what all may take between two turns of the
    // event loop (every block in flight read again in one turn), so that the window keeps
    // turning and memory stays small, down to a floor below which reads would cost more than
    // they carry (from 16 transfers on, the share then grows with their number).
    static constexpr qint64 kMostReadBytes = 1024 * 1024;
    static constexpr qint64 kLeastReadBytes = 256 * 1024;
    static constexpr qint64 kAllInFlightBytes = 8 * 1024 * 1024;
    static qint64 ReadBytesFor(int takingTransfers);

    // The slot is taken for a new transfer, which the serial names; the rest waits for Begin.
    void Allocate(quint64 serial);
    // Takes the offer (the slot is already allocated): a resume waits for the bot's ACCEPT, a
    // fresh file connects, or listens for a passive bot, at once.
    void Begin(const TransferStart& start);
    // The bot accepted the resume.
    void Accept();
    // The transfer is not to go on; the line says why, for the log (as Failed).
    void Refuse(const QString& logLine) { emit Failed(*this, logLine); }
    // The broken transfer is left to the user: no automatic resume.
    void StopAutoResume() { tmrAutoResume_.stop(); }
    // Ends the transfer, whatever it was doing: connection, timers and file closed, window
    // hidden, counters and labels back to their start.
    void Release();

    // Tick handlers.
    void CPSTimerTick();
    void KickstartTimerTick();
    void ReceiveTimeoutTimerTick();
    void tmrAutoResumeTick();
    void FinishWaitTick();
    void BrokenEndTick();

    TransferPhase Phase() const { return phase_; }
    // Connecting, waiting for ACCEPT, listening or receiving.
    bool Live() const;
    // What counts against the limits of transfers: the live ones and the broken ones, which
    // still hold their slot.
    bool HoldsASlot() const;
    // Receiving, or taking the last bytes the sender sent before its close.
    bool TakingData() const;
    TransferTicket Ticket() const { return {Index, record_.Serial}; }
    int SocketState() const;
    // The port a passive transfer listens on; 0 when it does not.
    quint16 ListeningPort() const;
    // The file this transfer created or reopened; unknown before it did.
    FileIdentity WrittenFile() const;
    // It continues a file the user brought from elsewhere: that file is the user's to delete.
    bool ContinuesAChosenFile() const { return chosenPartial_; }
    const QTimer& CPSTimer() const { return cpsTimer_; }
    const QTimer& KickstartTimer() const { return kickstartTimer_; }
    const QTimer& ReceiveTimeoutTimer() const { return receiveTimeoutTimer_; }
    const QTimer& tmrAutoResume() const { return tmrAutoResume_; }
    const QTimer& FinishWait() const { return finishWait_; }
    const QTimer& BrokenEnd() const { return brokenEnd_; }

signals:
    // The offer is taken, the connection made and the file open, or more of it has come.
    void Progressed(Transfer& transfer);
    // The file is complete, flushed to the disk and as long as offered, and closed: the
    // finishing steps are due at once, whatever the window still shows.
    void Completed(Transfer& transfer);
    // The completed transfer's wait after its last byte is over: it may end.
    void WaitOver(Transfer& transfer);
    // The speed timer found the connection broken after data.
    void Broken(Transfer& transfer);
    // The time-out found no data over the connection.
    void TimedOut(Transfer& transfer);
    void AutoResumeDue(Transfer& transfer);
    // The transfer has been broken for kBrokenEndMs: its file is closed, its partial kept.
    void GaveUp(Transfer& transfer);
    // The transfer cannot go on (its file could not be written, the bot sent more than it
    // offered, the partial changed); the line says why, for the log.
    void Failed(Transfer& transfer, const QString& logLine);

private:
    void MakeTimer(QTimer& timer, int intervalMs, void (Transfer::*tick)());
    TcpSocket& Socket();
    void StartConnection();
    bool Listen();
    void OnConnect();
    void OnConnectionRequest();
    // A connection to the listener comes from the bot, or from anyone when its address is unknown.
    bool FromTheBot(const QHostAddress& peer) const;
    void OnDataArrival(qint64 bytes);
    // Takes what has come while the writer keeps up; all of it when the sender has closed.
    void ReadWaiting(bool all = false);
    void StartBlock(qint64 size);
    bool TakeRead(qint64 size);
    QByteArray TakeGathered(qint64& offset);
    bool HandOver();
    void HandOverTheRest();
    void OnWritten(WriteReport report);
    bool Written(WriteReport& report);
    void FlushTheWholeFile();
    void OnFlushed(const WriteReport& report);
    void UpdateSpeed();
    void OnClose();
    bool OpenFile();
    bool CreateFreshFile();
    // The record's write of the download's start is done: a failure ends the transfer.
    void Recorded(quint64 serial, const QString& error);
    void FailRecording();
    void Fail(const QString& logLine);
    // "Error writing NAME: reason".
    void FailWriting(const QString& fileName, const QString& reason);
    void SendAcknowledgement();
    void CloseConnection();
    void ResetCounters();

    TransferRecord record_;
    TransferView view_;
    const Clock& clock_;
    const Settings& settings_;
    const SocketFactory& makeSocket_;
    DownloadRecord& downloads_;
    TransferPhase phase_ = TransferPhase::Free;
    std::unique_ptr<TcpSocket> socket_;
    bool socketLoaded_ = false;
    const WriteMode writes_;
    BackgroundPools& pools_;
    const TakingCounter takingTransfers_;
    // How its files are opened and written: the disk's unless a test gives its own.
    const std::shared_ptr<OutputSteps> fileSteps_;
    std::shared_ptr<OutputFile> file_;
    // Writes the file beside the event loop; it owns the file with this transfer.
    std::unique_ptr<FileWriter> writer_;
    FileIdentity writtenFile_;
    // Between the record's write of the start and its report, when that comes at once.
    bool opening_ = false;
    QString recordError_;
    bool chosenPartial_ = false;
    // Where the written data ends: what is acknowledged.
    qint64 written_ = 0;
    // Blocks the writer is done with, to be read into again.
    std::vector<QByteArray> spareBlocks_;
    // The block reads gather into, and how much of it they have filled.
    QByteArray gathering_;
    qint64 gathered_ = 0;
    bool reading_ = false;
    // The wait after the last byte ended while the file was still being flushed.
    bool waitOver_ = false;
    QTimer receiveTimeoutTimer_;
    QTimer cpsTimer_;
    QTimer kickstartTimer_;
    QTimer tmrAutoResume_;
    QTimer finishWait_;
    QTimer brokenEnd_;
};
