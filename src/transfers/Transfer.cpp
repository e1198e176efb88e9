#include "transfers/Transfer.h"

#include <QHostAddress>
#include <QLocale>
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

constexpr qint64 kFastCps = 100000;
// Names tried for a fresh file before giving up: others may be creating files there too.
constexpr int kMostNameAttempts = 100;
// Ports tried for a passive transfer.
constexpr int kMostListenAttempts = 200;

QString WithThousands(qint64 value) {
    // Thousands grouped, and 0 shown as nothing.
    if (value == 0) {
        return {};
    }
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

// The ports a passive transfer may listen on: "first-last", one port, or empty for any port
// the system gives.
std::pair<int, int> ListenPorts(const QString& setting) {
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
                   BackgroundPools& pools, TakingCounter takingTransfers)
    : Index(index),
      View(index),
      clock_(clock),
      settings_(settings),
      makeSocket_(makeSocket),
      downloads_(downloads),
      writes_(writes),
      pools_(pools),
      takingTransfers_(std::move(takingTransfers)) {
    MakeTimer(receiveTimeoutTimer_, kTimeoutMs, &Transfer::ReceiveTimeoutTimerTick);
    MakeTimer(cpsTimer_, kCpsIntervalMs, &Transfer::CPSTimerTick);
    MakeTimer(kickstartTimer_, kKickstartIntervalMs, &Transfer::KickstartTimerTick);
    MakeTimer(tmrAutoResume_, kAutoResumeIntervalMs, &Transfer::tmrAutoResumeTick);
    MakeTimer(finishWait_, kFinishWaitMs, &Transfer::FinishWaitTick);
    finishWait_.setSingleShot(true);
}

void Transfer::MakeTimer(QTimer& timer, int intervalMs, void (Transfer::*tick)()) {
    timer.setInterval(intervalMs);
    connect(&timer, &QTimer::timeout, this, tick);
}

bool Transfer::Live() const {
    return phase_ == TransferPhase::AwaitingAccept || phase_ == TransferPhase::Connecting ||
           phase_ == TransferPhase::Listening || phase_ == TransferPhase::Receiving;
}

bool Transfer::TakingData() const {
    return phase_ == TransferPhase::Receiving || phase_ == TransferPhase::Complete ||
           phase_ == TransferPhase::Flushing;
}

int Transfer::SocketState() const {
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

void Transfer::Begin(const TransferStart& start) {
    TransferRecord& r = Record;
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
    r.Resuming = !start.ResumePath.isEmpty();
    r.LocalPath = start.ResumePath;
    r.ResumePosition = start.ResumePosition;
    r.Position = r.Resuming ? start.ResumePosition : 0;
    r.ConnectionBytes = 0;
    r.BotMd5.clear();
    r.SizeText = FormatSize(r.FileSize);
    writer_.reset();
    file_.reset();
    writtenFile_ = {};

    ShowCaption(0);
    View.SetProgress(r.FileSize, 0);
    View.InfoReceivedBytes.SetText(FormatSize(r.Position));
    View.StatusBar1.SetText(QStringLiteral("Requesting connection..."));
    View.Show();
    if (r.Resuming) {
        // A bot that never answers ends as a non-starter, like one that never connects.
        phase_ = TransferPhase::AwaitingAccept;
        receiveTimeoutTimer_.start();
        return;
    }
    StartConnection();
}

void Transfer::Accept() {
    if (phase_ == TransferPhase::AwaitingAccept) {
        StartConnection();
    }
}

void Transfer::StartConnection() {
    receiveTimeoutTimer_.start();
    if (!Record.Token.isEmpty()) {
        Listen();
        return;
    }
    phase_ = TransferPhase::Connecting;
    const QHostAddress host(Record.Address);
    if (socketLoaded_ || host.isNull() || Record.Port < 1 || Record.Port > 65535) {
        ShowBadDetails();
        return;
    }
    TcpSocket& socket = Socket();
    socketLoaded_ = true;
    socket.RemoteHost = host.toString();
    socket.RemotePort = static_cast<quint16>(Record.Port);
    socket.Connect();
}

bool Transfer::Listen() {
    phase_ = TransferPhase::Listening;
    const auto [first, last] = ListenPorts(settings_.dccports);
    TcpSocket& socket = Socket();
    socket.ListenAddress = QHostAddress::Any;
    for (int port = first, attempt = 0; port <= last && attempt < kMostListenAttempts;
         ++port, ++attempt) {
        socket.SetLocalPort(static_cast<quint16>(port));
        if (socket.Listen() == 0) {
            socketLoaded_ = true;
            return true;
        }
    }
    ShowBadDetails();
    return false;
}

// The time-out, already running, ends such a transfer as a non-starter.
void Transfer::ShowBadDetails() {
    for (ViewText* label : {&View.InfoTimeRemaining, &View.InfoReceivedBytes, &View.InfoCPS}) {
        label->SetText(QStringLiteral("Bad Details!"));
    }
}

void Transfer::OnConnectionRequest() {
    if (phase_ == TransferPhase::Listening && socket_->Accept()) {
        OnConnect();
    }
}

void Transfer::OnConnect() {
    if (phase_ != TransferPhase::Connecting && phase_ != TransferPhase::Listening) {
        return;
    }
    TransferRecord& r = Record;
    r.StartTime = clock_.Now();
    r.StartMs = clock_.MonotonicMs();
    if (!OpenFile()) {
        return;
    }
    phase_ = TransferPhase::Receiving;
    ShowCaption(0);
    cpsTimer_.start();
    kickstartTimer_.start();
    View.StatusBar1.SetText(
        QStringLiteral("Download from ") + r.Nick +
        (r.Resuming ? QStringLiteral(" resumed at ") : QStringLiteral(" initiated at ")) +
        QLocale().toString(r.StartTime, QLocale::ShortFormat));
}

bool Transfer::OpenFile() {
    TransferRecord& r = Record;
    file_ = std::make_shared<OutputFile>();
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
    downloads_.Began({r.LocalPath, r.Nick, r.OfferedName, r.FileSize, false});
    return true;
}

bool Transfer::CreateFreshFile() {
    TransferRecord& r = Record;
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

// Takes what has come, as long as the writer keeps up; what it leaves waits in the socket.
void Transfer::ReadWaiting(bool all) {
    if (!socketLoaded_ || !TakingData() || reading_) {
        return;
    }
    reading_ = true;
    const qint64 readBytes = ReadBytesFor(takingTransfers_ ? takingTransfers_() : 1);
    qint64 taken = 0;
    while (writer_ && (all || writer_->InFlight() < kMostBlocksInFlight)) {
        QByteArray block;
        if (!spareBlocks_.empty()) {
            block = std::move(spareBlocks_.back());
            spareBlocks_.pop_back();
        }
        block.resize(readBytes);
        const qint64 read = socket_->Read(block.data(), block.size());
        if (read <= 0) {
            spareBlocks_.push_back(std::move(block));
            break;
        }
        block.resize(read);
        if (!TakeBlock(std::move(block))) {
            reading_ = false;
            return;  // the transfer has ended
        }
        taken += read;
    }
    reading_ = false;
    if (taken > 0) {
        TransferRecord& r = Record;
        r.LastDataTime = clock_.MonotonicMs();
        View.SetProgress(std::max(View.ProgressMax(), r.Position), r.Position);
        View.InfoReceivedBytes.SetText(FormatSize(r.Position));
    }
}

bool Transfer::TakeBlock(QByteArray block) {
    TransferRecord& r = Record;
    const qint64 size = block.size();
    // Nothing is written past the offered size: such a bot sends something else than it offered.
    if (size > r.FileSize - r.Position) {
        Fail(r.Nick + QStringLiteral(" sent more than the offered ") + QString::number(r.FileSize) +
             QStringLiteral(" bytes of ") + r.FileName +
             QStringLiteral("; the transfer is closed"));
        return false;
    }
    std::optional<WriteReport> done = writer_->Write(std::move(block), r.Position);
    r.Position += size;
    r.ConnectionBytes += size;
    return !done || Written(*done);
}

// A report of the writer in the background.
void Transfer::OnWritten(WriteReport report) {
    if (report.Flushed) {
        OnFlushed(report);
    } else if (Written(report)) {
        ReadWaiting();
    }
}

// The position written is acknowledged; false when the write failed and the transfer ended.
bool Transfer::Written(WriteReport& report) {
    if (!report.Failure.isEmpty()) {
        FailWriting(Record.FileName, report.Failure);
        return false;
    }
    written_ = report.WrittenTo;
    if (report.Spent.capacity() > 0 && spareBlocks_.empty()) {
        spareBlocks_.push_back(std::move(report.Spent));
    }
    SendAcknowledgement();
    if (written_ == Record.FileSize && phase_ == TransferPhase::Receiving) {
        phase_ = TransferPhase::Complete;
        Record.CompleteMs = clock_.MonotonicMs();
        finishWait_.start();
    }
    return true;
}

// What has been written, most significant byte first; from 4 GiB on it wraps around, as the
// senders expect.
void Transfer::SendAcknowledgement() {
    const quint32 length = qToBigEndian(static_cast<quint32>(written_ & 0xFFFFFFFFu));
    socket_->SendData(QByteArray(reinterpret_cast<const char*>(&length), sizeof length));
}

// What the sender sent before it closed is taken first: closing the socket drops it.
void Transfer::OnClose() {
    ReadWaiting(true);
    if (socketLoaded_) {
        socket_->Close();
    }
}

void Transfer::FinishWaitTick() {
    if (phase_ != TransferPhase::Complete) {
        return;
    }
    phase_ = TransferPhase::Flushing;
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
        FailWriting(Record.FileName, report.Failure);
        return;
    }
    if (report.Length != Record.FileSize) {
        FailWriting(Record.FileName, QStringLiteral("the file holds %1 bytes, not the %2 offered")
                                         .arg(report.Length)
                                         .arg(Record.FileSize));
        return;
    }
    emit Completed(*this);
}

void Transfer::CPSTimerTick() {
    TransferRecord& r = Record;
    if (r.Position > 0) {
        // Counted on the monotonic clock: a wall clock set back changes nothing here.
        const qint64 elapsed = std::max<qint64>(0, (clock_.MonotonicMs() - r.StartMs) / 1000);
        r.CPS = static_cast<std::int32_t>(std::min<qint64>(r.ConnectionBytes / (elapsed + 1),
                                                           std::numeric_limits<qint32>::max()));
        ShowSpeed(r.CPS);
        ShowCaption(r.FileSize > 0 ? r.Position * 100 / r.FileSize : 0);
        ShowTimeLeft(r.CPS);
    }
    const bool broken = phase_ == TransferPhase::Receiving && r.Position != r.FileSize &&
                        r.Position > 0 && SocketState() != TcpSocket::sckConnected;
    if (!broken) {
        return;
    }
    phase_ = TransferPhase::Broken;
    cpsTimer_.stop();
    ShowBroken();
    if (settings_.autoresume == 1) {
        tmrAutoResume_.start();
    }
    emit Broken(*this);
}

void Transfer::ShowCaption(qint64 percent) {
    View.Caption.SetText(QString::number(percent) + QStringLiteral("% ") + Record.FileName +
                         QStringLiteral(" (") + Record.SizeText + QLatin1Char(')'));
}

void Transfer::ShowSpeed(qint64 cps) {
    View.InfoCPS.SetText(WithThousands(cps));
    if (cps > kFastCps && !View.CpsFast()) {
        View.SetCpsFast(true);
    } else if (cps < kFastCps && View.CpsFast()) {
        View.SetCpsFast(false);
    }
}

void Transfer::ShowTimeLeft(qint64 cps) {
    const qint64 secs = cps >= 1 ? (Record.FileSize - Record.Position) / cps : 0;
    const qint64 hours = secs / 3600;
    if (hours < 1) {
        View.InfoTimeRemaining.SetText(QStringLiteral("%1m %2s").arg(secs / 60).arg(secs % 60));
    } else {
        View.InfoTimeRemaining.SetText(QStringLiteral("%1h %2m ").arg(hours).arg(secs / 60 % 60));
    }
}

void Transfer::ShowBroken() {
    View.InfoTimeRemaining.SetText(QStringLiteral("Unknown"));
    View.InfoCPS.SetText(QStringLiteral("Error!"));
    View.SetColours(true);
}

void Transfer::KickstartTimerTick() {
    const TransferRecord& r = Record;
    const qint64 quiet = r.LastDataTime != 0 ? (clock_.MonotonicMs() - r.LastDataTime) / 1000 : 0;
    if (r.Position <= 0 || quiet <= 2) {
        return;
    }
    View.KickstartDot.SetText(View.KickstartDot.Text() == QLatin1String(".") ? QStringLiteral(" ")
                                                                             : QStringLiteral("."));
    // A silent sender is reminded of the last acknowledgement.
    if (SocketState() == TcpSocket::sckConnected) {
        SendAcknowledgement();
    }
}

void Transfer::ReceiveTimeoutTimerTick() {
    receiveTimeoutTimer_.stop();
    if (Record.ConnectionBytes != 0) {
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
    socketLoaded_ = false;
    receiveTimeoutTimer_.stop();
}

void Transfer::ResetCounters() {
    Record.CPS = 0;
    Record.Position = 0;
    Record.ConnectionBytes = 0;
    Record.Resuming = false;
}

void Transfer::ResetLabels() {
    View.InfoTimeRemaining.SetText(QStringLiteral("Unknown"));
    View.InfoReceivedBytes.SetText(QStringLiteral("0"));
    View.InfoCPS.SetText(QStringLiteral("Unknown"));
    View.SetProgress(View.ProgressMax(), 0);
}

void Transfer::Release() {
    CloseConnection();
    cpsTimer_.stop();
    kickstartTimer_.stop();
    finishWait_.stop();
    // A resume waiting on this transfer has nothing left to act on.
    tmrAutoResume_.stop();
    // What was handed to the writer is still written; the file is closed after it.
    writer_.reset();
    file_.reset();
    spareBlocks_.clear();
    View.SetColours(false);
    View.Hide();
    ResetCounters();
    ResetLabels();
    Record.InUse = false;
    phase_ = TransferPhase::Free;
}
