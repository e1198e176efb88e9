#include "transfers/Transfer.h"

#include <QHostAddress>
#include <QtEndian>
#include <algorithm>
#include <limits>

#include "platform/Clock.h"
#include "platform/NumberText.h"
#include "platform/UniqueFileName.h"
#include "session/General.h"
#include "transfers/DownloadRecord.h"
#include "transfers/FileNames.h"

namespace {

// Names tried for a fresh file before giving up: others may be creating files there too.
constexpr int kMostNameAttempts = 100;
// Ports tried for a passive transfer.
constexpr int kMostListenAttempts = 200;

// The ports a passive transfer may listen on: "first-last", one port, or empty for any port
// the system gives.
std::pair<int, int> ListenPorts(const QString& setting) {
    // "5000-5010" gives {5000, 5010} and "5000" gives {5000, 5000}. "-5" splits into an empty
    // first part and "5", so it is refused like any other unreadable setting and gives {0, 0}.
    const QStringList parts = setting.trimmed().split(QLatin1Char('-'));
    bool firstRead = false;
    bool lastRead = false;
    const int first = parts.value(0).trimmed().toInt(&firstRead);
    const int last = parts.size() > 1 ? parts.value(1).trimmed().toInt(&lastRead) : first;
    lastRead = parts.size() > 1 ? lastRead : firstRead;
    if (!firstRead || !lastRead || parts.size() > 2 || first < 1 || last < first || last > 65535) {
        return {0, 0};
    }
    return {first, last};
}

}  // namespace

Transfer::Transfer(int index, const Clock& clock, const Settings& settings,
                   const SocketFactory& makeSocket, DownloadRecord& downloads, WriteMode writes,
                   BackgroundPools& pools, TakingCounter takingTransfers,
                   std::shared_ptr<OutputSteps> fileSteps)
    : Index(index),
      view_(index),
      clock_(clock),
      settings_(settings),
      makeSocket_(makeSocket),
      downloads_(downloads),
      writes_(writes),
      pools_(pools),
      takingTransfers_(std::move(takingTransfers)),
      fileSteps_(std::move(fileSteps)) {
    MakeTimer(receiveTimeoutTimer_, kTimeoutMs, &Transfer::ReceiveTimeoutTimerTick);
    MakeTimer(cpsTimer_, kCpsIntervalMs, &Transfer::CPSTimerTick);
    MakeTimer(kickstartTimer_, kKickstartIntervalMs, &Transfer::KickstartTimerTick);
    MakeTimer(tmrAutoResume_, kAutoResumeIntervalMs, &Transfer::tmrAutoResumeTick);
    MakeTimer(finishWait_, kFinishWaitMs, &Transfer::FinishWaitTick);
    finishWait_.setSingleShot(true);
    MakeTimer(brokenEnd_, kBrokenEndMs, &Transfer::BrokenEndTick);
    brokenEnd_.setSingleShot(true);
}

void Transfer::MakeTimer(QTimer& timer, int intervalMs, void (Transfer::*tick)()) {
    timer.setInterval(intervalMs);
    connect(&timer, &QTimer::timeout, this, tick);
}

bool Transfer::Live() const {
    return phase_ == TransferPhase::AwaitingAccept || phase_ == TransferPhase::Connecting ||
           phase_ == TransferPhase::Listening || phase_ == TransferPhase::Receiving;
}

bool Transfer::HoldsASlot() const {
    return Live() || phase_ == TransferPhase::Broken;
}

bool Transfer::TakingData() const {
    return phase_ == TransferPhase::Receiving || phase_ == TransferPhase::Complete ||
           phase_ == TransferPhase::Flushing;
}

int Transfer::SocketState() const {
    // The socket object outlives a connection, so socketLoaded_, not the pointer, tells whether it
    // belongs to the present one.
    return socketLoaded_ ? socket_->State() : TcpSocket::sckClosed;
}

quint16 Transfer::ListeningPort() const {
    return phase_ == TransferPhase::Listening && socketLoaded_ ? socket_->LocalPort() : 0;
}

FileIdentity Transfer::WrittenFile() const {
    return writtenFile_;
}

TcpSocket& Transfer::Socket() {
    if (!socket_) {
        socket_ = makeSocket_ ? makeSocket_() : std::make_unique<TcpSocket>();
        connect(socket_.get(), &TcpSocket::Connected, this, &Transfer::OnConnect);
        connect(socket_.get(), &TcpSocket::ConnectionRequest, this, &Transfer::OnConnectionRequest);
        connect(socket_.get(), &TcpSocket::DataArrival, this, &Transfer::OnDataArrival);
        connect(socket_.get(), &TcpSocket::Closed, this, &Transfer::OnClose);
        socket_->SetReadBufferSize(kMostReadBytes);
        // Received blocks are taken into the transfer's own buffers: nothing gains from a copy
        // in the socket's buffer on the way.
        socket_->DirectReads = true;
    }
    return *socket_;
}

void Transfer::Allocate(quint64 serial) {
    record_.InUse = true;
    record_.Serial = serial;
}

void Transfer::Begin(const TransferStart& start) {
    TransferRecord& r = record_;
    r.Nick = start.Nick;
    r.OfferedName = start.OfferedName;
    r.FileName = start.FileName;
    r.Folder = start.Folder;
    r.Address = start.Address;
    r.Port = start.Port;
    r.FileSize = start.Size;
    r.Token = start.Token;
    r.StartTime = clock_.Now();
    r.BotIndex = start.BotIndex;
    r.PackIndex = static_cast<std::int16_t>(start.PackIndex);
    r.PackName = start.PackName;
    r.QueueRow = start.QueueRow;
    r.Unrequested = start.Unrequested;
    r.ListenAddress = start.ListenAddress.toString();
    r.BotAddress = start.BotAddress.toString();
    r.Resuming = !start.ResumePath.isEmpty();
    r.LocalPath = start.ResumePath;
    r.ResumePosition = start.ResumePosition;
    r.Position = r.Resuming ? start.ResumePosition : 0;
    r.ConnectionBytes = 0;
    r.SizeText = FormatSize(r.FileSize);
    writer_.reset();
    file_.reset();
    writtenFile_ = {};
    chosenPartial_ = start.ChosenPartial;

    view_.ShowStart(r.FileName, r.FileSize, r.Position);
    emit Progressed(*this);
    if (r.Resuming) {
        // A bot that never answers ends as a non-starter, like one that never connects.
        phase_ = TransferPhase::AwaitingAccept;
        receiveTimeoutTimer_.start();
        return;
    }
    StartConnection();
}

void Transfer::Accept() {
    // An answer that comes late or twice finds another phase and opens no second connection.
    if (phase_ == TransferPhase::AwaitingAccept) {
        StartConnection();
    }
}

// Unusable details are shown; the time-out, already running, ends such a transfer as a
// non-starter.
void Transfer::StartConnection() {
    receiveTimeoutTimer_.start();
    if (!record_.Token.isEmpty()) {
        Listen();
        return;
    }
    phase_ = TransferPhase::Connecting;
    const QHostAddress host(record_.Address);
    if (socketLoaded_ || host.isNull() || record_.Port < 1 || record_.Port > 65535) {
        view_.ShowBadDetails();
        return;
    }
    TcpSocket& socket = Socket();
    socketLoaded_ = true;
    socket.RemoteHost = host.toString();
    socket.RemotePort = static_cast<quint16>(record_.Port);
    socket.Connect();
}

// Only the announced address is listened on: a listener on every address would take
// connections from networks the bot is not on.
bool Transfer::Listen() {
    phase_ = TransferPhase::Listening;
    const QHostAddress address(record_.ListenAddress);
    const auto [first, last] = ListenPorts(settings_.dccports);
    if (!address.isNull()) {
        TcpSocket& socket = Socket();
        socket.ListenAddress = address;
        for (int port = first, attempt = 0; port <= last && attempt < kMostListenAttempts;
             ++port, ++attempt) {
            socket.SetLocalPort(static_cast<quint16>(port));
            if (socket.Listen() == 0) {
                socketLoaded_ = true;
                view_.ShowListening(record_.BotAddress.isEmpty());
                return true;
            }
        }
    }
    view_.ShowBadDetails();
    return false;
}

// Anyone may connect to an open port, and the first to do so would write the bot's file:
// another source is turned away and the listener waits on for the bot.
void Transfer::OnConnectionRequest() {
    if (phase_ != TransferPhase::Listening) {
        return;
    }
    const QHostAddress peer = socket_->PeerAddress();
    if (!FromTheBot(peer)) {
        socket_->RefusePending();
        view_.ShowRefusedPeer(peer.toString());
        return;
    }
    if (socket_->Accept()) {
        OnConnect();
    }
}

bool Transfer::FromTheBot(const QHostAddress& peer) const {
    return record_.BotAddress.isEmpty() ||
           peer.isEqual(QHostAddress(record_.BotAddress), QHostAddress::ConvertV4MappedToIPv4);
}

void Transfer::OnConnect() {
    if (phase_ != TransferPhase::Connecting && phase_ != TransferPhase::Listening) {
        return;
    }
    TransferRecord& r = record_;
    r.StartTime = clock_.Now();
    r.StartMs = clock_.MonotonicMs();
    if (!OpenFile()) {
        return;
    }
    phase_ = TransferPhase::Receiving;
    cpsTimer_.start();
    kickstartTimer_.start();
    view_.ShowConnected(r.FileName, r.Nick, r.Resuming, r.StartTime);
    emit Progressed(*this);
}

bool Transfer::OpenFile() {
    TransferRecord& r = record_;
    file_ = std::make_shared<OutputFile>(fileSteps_);
    if (r.Resuming) {
        // The partial is checked again now: it must still be the file of the length asked for.
        if (!file_->OpenPartial(r.LocalPath, r.ResumePosition)) {
            Fail(QStringLiteral("Resume of ") + r.FileName + QStringLiteral(" refused: ") +
                 file_->ErrorString());
            return false;
        }
    } else if (!CreateFreshFile()) {
        return false;
    }
    writtenFile_ = file_->Identity();
    written_ = r.Position;
    writer_ = std::make_unique<FileWriter>(
        file_, writes_, pools_, [this](WriteReport done) { OnWritten(std::move(done)); });
    // A download the record cannot hold would not be protected nor resumed: it ends, at once
    // when the record is written at once, else when the write is reported.
    recordError_.clear();
    opening_ = true;
    downloads_.Began({r.LocalPath, r.Nick, r.OfferedName, r.FileSize, false},
                     [this, serial = r.Serial](const QString& error) { Recorded(serial, error); });
    opening_ = false;
    if (!recordError_.isEmpty()) {
        FailRecording();
        return false;
    }
    return true;
}

void Transfer::Recorded(quint64 serial, const QString& error) {
    if (error.isEmpty() || serial != record_.Serial || phase_ == TransferPhase::Free) {
        return;
    }
    recordError_ = error;
    if (!opening_) {
        FailRecording();
    }
}

void Transfer::FailRecording() {
    Fail(QStringLiteral("Error writing the record of downloads: ") + recordError_);
}

bool Transfer::CreateFreshFile() {
    TransferRecord& r = record_;
    for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
        const QString name = MakeUniqueFileName(r.Folder, r.FileName);
        const QString path = PathInsideFolder(r.Folder, name);
        if (path.isEmpty()) {
            FailWriting(name, FolderProblem(r.Folder));
            return false;
        }
        switch (file_->CreateNew(path)) {
            case OutputFile::Created::Yes:
                r.FileName = name;
                r.LocalPath = path;
                return true;
            case OutputFile::Created::NameTaken:
                continue;  // made meanwhile: the next name
            case OutputFile::Created::Failed:
                FailWriting(name, file_->ErrorString());
                return false;
        }
    }
    FailWriting(r.FileName, QStringLiteral("no free name for it in the download folder"));
    return false;
}

void Transfer::Fail(const QString& logLine) {
    // Changes no state itself; what follows is up to the receivers of the signal. Callers must
    // return at once, since a receiver may already have called Release.
    emit Failed(*this, logLine);
}

void Transfer::FailWriting(const QString& fileName, const QString& reason) {
    Fail(QStringLiteral("Error writing ") + fileName + QStringLiteral(": ") + reason);
}

void Transfer::OnDataArrival(qint64) {
    ReadWaiting();
}

qint64 Transfer::ReadBytesFor(int takingTransfers) {
    const qint64 share = kAllInFlightBytes / (std::max(1, takingTransfers) * kMostBlocksInFlight);
    return std::clamp(share, kLeastReadBytes, kMostReadBytes);
}

// Takes what has come, as long as the writer keeps up; what it leaves waits in the socket. Each
// read is acknowledged as it is taken, so that a bot that sends its next burst on an
// acknowledgement keeps sending while the writer works. Reads gather into one block, handed to
// the writer when it is full, when the file is whole, or when the writer has nothing to do: a
// fast sender's file reaches the writer in few large blocks, a slow one's at once.
void Transfer::ReadWaiting(bool all) {
    if (!socketLoaded_ || !TakingData() || reading_) {
        return;
    }
    reading_ = true;
    const qint64 readBytes = ReadBytesFor(takingTransfers_ ? takingTransfers_() : 1);
    qint64 taken = 0;
    bool going = true;
    while (going && writer_ && (all || writer_->InFlight() < kMostBlocksInFlight)) {
        if (gathered_ == 0) {
            StartBlock(readBytes);
        }
        const qint64 read =
            socket_->Read(gathering_.data() + gathered_, gathering_.size() - gathered_);
        if (read <= 0) {
            break;
        }
        going = TakeRead(read);
        taken += going ? read : 0;
        if (going && (gathered_ == gathering_.size() || record_.Position == record_.FileSize)) {
            going = HandOver();
        }
    }
    if (going && gathered_ > 0 && writer_ && (all || writer_->InFlight() == 0)) {
        going = HandOver();
    }
    reading_ = false;
    if (going && taken > 0) {
        record_.LastDataTime = clock_.MonotonicMs();
        view_.ShowReceived(record_.Position);
        emit Progressed(*this);
    }
}

// The block a turn found nothing for is kept for the next: a block dropped and another taken
// each turn would cost the memory's mapping and zeroing every time.
void Transfer::StartBlock(qint64 size) {
    if (gathering_.capacity() == 0 && !spareBlocks_.empty()) {
        gathering_ = std::move(spareBlocks_.back());
        spareBlocks_.pop_back();
    }
    gathering_.resize(size);
}

// Counts the read in and acknowledges it; false when the transfer has ended.
bool Transfer::TakeRead(qint64 size) {
    TransferRecord& r = record_;
    // Nothing is written past the offered size: such a bot sends something else than it offered.
    if (size > r.FileSize - r.Position) {
        Fail(r.Nick + QStringLiteral(" sent more than the offered ") + QString::number(r.FileSize) +
             QStringLiteral(" bytes of ") + r.FileName +
             QStringLiteral("; the transfer is closed"));
        return false;
    }
    gathered_ += size;
    r.Position += size;
    r.ConnectionBytes += size;
    SendAcknowledgement();
    return true;
}

// The gathered block, cut to what the reads filled; where it goes in the file.
QByteArray Transfer::TakeGathered(qint64& offset) {
    QByteArray block = std::move(gathering_);
    block.resize(gathered_);
    offset = record_.Position - gathered_;
    gathered_ = 0;
    gathering_ = QByteArray();
    return block;
}

// The gathered block goes to the writer; false when the write failed and the transfer ended.
bool Transfer::HandOver() {
    qint64 offset = 0;
    QByteArray block = TakeGathered(offset);
    std::optional<WriteReport> done = writer_->Write(std::move(block), offset);
    return !done || Written(*done);
}

// Acknowledged bytes that wait for a full block still go to the file before it is closed; the
// transfer is ending, so the report is nobody's.
void Transfer::HandOverTheRest() {
    qint64 offset = 0;
    QByteArray block = TakeGathered(offset);
    if (writer_ && !block.isEmpty()) {
        writer_->Write(std::move(block), offset);
    }
}

// A report of the writer in the background.
void Transfer::OnWritten(WriteReport report) {
    if (report.Flushed) {
        OnFlushed(report);
    } else if (Written(report)) {
        // A finished block makes room for another, so reading takes up what was left in the socket
        // when the limit was reached.
        ReadWaiting();
    }
}

// The position written is acknowledged; false when the write failed and the transfer ended.
bool Transfer::Written(WriteReport& report) {
    if (!report.Failure.isEmpty()) {
        FailWriting(record_.FileName, report.Failure);
        return false;
    }
    written_ = report.WrittenTo;
    if (report.Spent.capacity() > 0 && spareBlocks_.empty()) {
        spareBlocks_.push_back(std::move(report.Spent));
    }
    if (written_ == record_.FileSize && phase_ == TransferPhase::Receiving) {
        FlushTheWholeFile();
    }
    return true;
}

// What has been received, most significant byte first (never more than offered: more ends the
// transfer first); from 4 GiB on it wraps around, as the senders expect.
void Transfer::SendAcknowledgement() {
    const quint32 length = qToBigEndian(static_cast<quint32>(record_.Position & 0xFFFFFFFFu));
    socket_->SendData(QByteArray(reinterpret_cast<const char*>(&length), sizeof length));
}

// What the sender sent before it closed is taken first: closing the socket drops it.
void Transfer::OnClose() {
    ReadWaiting(true);
    // Asked again because ReadWaiting may have ended the transfer, and Release would then have
    // closed the socket already. socketLoaded_ stays set here; the next CPSTimerTick sees the
    // closed state and decides whether the transfer is broken.
    if (socketLoaded_) {
        socket_->Close();
    }
}

void Transfer::FinishWaitTick() {
    if (phase_ == TransferPhase::Flushing) {
        waitOver_ = true;  // the flush's end ends the transfer too
        return;
    }
    if (phase_ == TransferPhase::Complete) {
        emit WaitOver(*this);
    }
}

// The last byte is written: the file is flushed at once, while the window waits.
void Transfer::FlushTheWholeFile() {
    phase_ = TransferPhase::Flushing;
    record_.CompleteMs = clock_.MonotonicMs();
    UpdateSpeed();
    cpsTimer_.stop();
    finishWait_.start();
    if (const std::optional<WriteReport> done = writer_->Flush()) {
        OnFlushed(*done);
    }
}

// The flush waits for the disk: the writer does it in the background, and its report comes back
// to a transfer that may have been ended meanwhile (the writer then tells nobody).
void Transfer::OnFlushed(const WriteReport& report) {
    if (phase_ != TransferPhase::Flushing) {
        return;
    }
    if (!report.Failure.isEmpty()) {
        FailWriting(record_.FileName, report.Failure);
        return;
    }
    if (report.Length != record_.FileSize) {
        FailWriting(record_.FileName, QStringLiteral("the file holds %1 bytes, not the %2 offered")
                                          .arg(report.Length)
                                          .arg(record_.FileSize));
        return;
    }
    phase_ = TransferPhase::Complete;
    writer_.reset();
    file_.reset();
    spareBlocks_.clear();
    emit Completed(*this);
    if (waitOver_ && phase_ == TransferPhase::Complete) {
        emit WaitOver(*this);
    }
}

// The speed of the data: counted on the monotonic clock (a wall clock set back changes nothing
// here), up to the last byte once every byte is in.
void Transfer::UpdateSpeed() {
    TransferRecord& r = record_;
    if (r.Position <= 0) {
        return;
    }
    const qint64 until = r.CompleteMs != 0 ? r.CompleteMs : clock_.MonotonicMs();
    const qint64 elapsed = std::max<qint64>(0, (until - r.StartMs) / 1000);
    r.CPS = static_cast<std::int32_t>(
        std::min<qint64>(r.ConnectionBytes / (elapsed + 1), std::numeric_limits<qint32>::max()));
    view_.ShowProgress(r.Position, r.FileSize, r.CPS);
}

void Transfer::CPSTimerTick() {
    TransferRecord& r = record_;
    UpdateSpeed();
    const bool broken = phase_ == TransferPhase::Receiving && r.Position != r.FileSize &&
                        r.Position > 0 && SocketState() != TcpSocket::sckConnected;
    if (!broken) {
        return;
    }
    phase_ = TransferPhase::Broken;
    cpsTimer_.stop();
    view_.ShowBroken();
    if (settings_.autoresume == 1) {
        tmrAutoResume_.start();
    }
    brokenEnd_.start();
    emit Broken(*this);
}

// A sender that breaks off and never offers again must not hold a descriptor for ever: what was
// handed to the writer is still written, then the file is closed, and the partial stays for a
// later resume.
void Transfer::BrokenEndTick() {
    if (phase_ != TransferPhase::Broken) {
        return;
    }
    HandOverTheRest();
    writer_.reset();
    file_.reset();
    spareBlocks_.clear();
    emit GaveUp(*this);
}

void Transfer::KickstartTimerTick() {
    const TransferRecord& r = record_;
    const qint64 quiet = r.LastDataTime != 0 ? (clock_.MonotonicMs() - r.LastDataTime) / 1000 : 0;
    if (r.Position <= 0 || quiet <= 2) {
        return;
    }
    view_.ShowKickstart();
    // A silent sender is reminded of the last acknowledgement.
    if (SocketState() == TcpSocket::sckConnected) {
        SendAcknowledgement();
    }
}

void Transfer::ReceiveTimeoutTimerTick() {
    receiveTimeoutTimer_.stop();
    if (record_.ConnectionBytes != 0) {
        return;
    }
    emit TimedOut(*this);
}

void Transfer::tmrAutoResumeTick() {
    emit AutoResumeDue(*this);
}

void Transfer::CloseConnection() {
    if (socketLoaded_) {
        socket_->Close();
    }
    // From here SocketState reports closed, and StartConnection may use the kept socket object
    // again.
    socketLoaded_ = false;
    receiveTimeoutTimer_.stop();
}

void Transfer::ResetCounters() {
    record_.CPS = 0;
    record_.Position = 0;
    record_.ConnectionBytes = 0;
    record_.CompleteMs = 0;
    record_.Resuming = false;
}

void Transfer::Release() {
    CloseConnection();
    cpsTimer_.stop();
    kickstartTimer_.stop();
    finishWait_.stop();
    brokenEnd_.stop();
    // A resume waiting on this transfer has nothing left to act on.
    tmrAutoResume_.stop();
    // What was handed to the writer is still written; the file is closed after it.
    HandOverTheRest();
    writer_.reset();
    file_.reset();
    spareBlocks_.clear();
    waitOver_ = false;
    view_.Reset();
    ResetCounters();
    record_.InUse = false;
    phase_ = TransferPhase::Free;
}
