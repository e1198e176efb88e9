#include "transfers/Transfer.h"

#include <QHostAddress>
#include <QLocale>
#include <QtEndian>

#include "platform/Clock.h"
#include "platform/UniqueFileName.h"
#include "session/General.h"
#include "transfers/DiskSpace.h"
#include "transfers/FileNames.h"

namespace {

constexpr qint64 kFastCps = 100000;

QString WithThousands(qint64 value) {
    // Thousands grouped, and 0 shown as nothing.
    if (value == 0) {
        return {};
    }
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

}  // namespace

Transfer::Transfer(int index, const Clock& clock, const Settings& settings,
                   const SocketFactory& makeSocket)
    : Index(index), View(index), clock_(clock), settings_(settings), makeSocket_(makeSocket) {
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

QDateTime Transfer::Now() const {
    return clock_.Now();
}

int Transfer::SocketState() const {
    return socketLoaded_ ? socket_->State() : TcpSocket::sckClosed;
}

void Transfer::ConnectTransfer(const QString& address, int port) {
    const QHostAddress host(address);
    if (socketLoaded_ || host.isNull() || port < 1 || port > 65535) {
        for (ViewText* label : {&View.InfoTimeRemaining, &View.InfoReceivedBytes, &View.InfoCPS}) {
            label->SetText(QStringLiteral("Bad Details!"));
        }
        return;
    }
    if (!socket_) {
        socket_ = makeSocket_ ? makeSocket_() : std::make_unique<TcpSocket>();
        connect(socket_.get(), &TcpSocket::Connected, this, &Transfer::OnConnect);
        connect(socket_.get(), &TcpSocket::DataArrival, this, &Transfer::OnDataArrival);
        connect(socket_.get(), &TcpSocket::Closed, this, &Transfer::OnClose);
    }
    socketLoaded_ = true;
    receiveTimeoutTimer_.start();
    socket_->RemoteHost = host.toString();
    socket_->RemotePort = static_cast<quint16>(port);
    socket_->Connect();
}

void Transfer::OnConnect() {
    TransferSlot& slot = Slot;
    slot.StartTime = clock_.Now();
    if (!slot.Resuming) {
        slot.FileName = MakeUniqueFileName(settings_.path, slot.FileName);
    }
    View.Caption.SetText(QStringLiteral("0% ") + slot.FileName + QStringLiteral(" (") +
                         slot.SizeText + QLatin1Char(')'));
    cpsTimer_.start();
    kickstartTimer_.start();
    View.StatusBar1.SetText(
        QStringLiteral("Download from ") + slot.Nick +
        (slot.Resuming ? QStringLiteral(" resumed at ") : QStringLiteral(" initiated at ")) +
        QLocale().toString(slot.StartTime, QLocale::ShortFormat));
    // The name came from the bot: it is opened only where it lies inside the download folder.
    const QString path = PathInsideFolder(settings_.path, slot.FileName);
    if (path.isEmpty()) {
        emit WriteFailed(Index, QStringLiteral("the name leads outside the download folder"));
        return;
    }
    file_.setFileName(path);
    // Opened for writing without truncating what a resumed file already holds.
    if (!file_.open(QIODevice::ReadWrite)) {
        emit WriteFailed(Index, file_.errorString());
    }
}

void Transfer::OnDataArrival(qint64) {
    if (!socketLoaded_) {
        return;
    }
    const QByteArray block = socket_->GetData();
    if (block.isEmpty()) {
        return;
    }
    TransferSlot& slot = Slot;
    if (!file_.isOpen() || !file_.seek(slot.Position) || file_.write(block) != block.size()) {
        emit WriteFailed(
            Index, file_.isOpen() ? file_.errorString() : QStringLiteral("the file is not open"));
        return;
    }
    slot.Position += block.size();
    slot.ConnectionBytes += block.size();
    slot.LastDataTime = clock_.Now();
    View.SetProgress(std::max(View.ProgressMax(), slot.Position), slot.Position);
    View.InfoReceivedBytes.SetText(FormatSize(slot.Position));
    socket_->SendData(Acknowledgement());
    if (slot.Position == slot.FileSize && !finishWait_.isActive()) {
        finishWait_.start();
    }
}

QByteArray Transfer::Acknowledgement() const {
    // The file's length, most significant byte first; from 4 GiB on it wraps around, as the
    // senders expect.
    const quint32 length = qToBigEndian(static_cast<quint32>(file_.size() & 0xFFFFFFFFu));
    return QByteArray(reinterpret_cast<const char*>(&length), sizeof length);
}

void Transfer::OnClose() {
    if (socketLoaded_) {
        socket_->Close();
    }
}

void Transfer::FinishWaitTick() {
    if (Slot.InUse) {
        emit Completed(Index);
    }
}

void Transfer::CPSTimerTick() {
    TransferSlot& slot = Slot;
    if (slot.Position > 0) {
        const qint64 elapsed = slot.StartTime.secsTo(clock_.Now());
        slot.CPS = static_cast<std::int32_t>(slot.ConnectionBytes / (elapsed + 1));
        ShowSpeed(slot.CPS);
        const qint64 percent = slot.FileSize > 0 ? slot.Position * 100 / slot.FileSize : 0;
        View.Caption.SetText(QString::number(percent) + QStringLiteral("% ") + slot.FileName +
                             QStringLiteral(" (") + slot.SizeText + QLatin1Char(')'));
        ShowTimeLeft(slot.CPS);
    }
    const bool broken = slot.Position != slot.FileSize && slot.InUse && slot.Position > 0 &&
                        SocketState() != TcpSocket::sckConnected;
    if (!broken) {
        return;
    }
    cpsTimer_.stop();
    ShowBroken();
    if (settings_.autoresume == 1) {
        tmrAutoResume_.start();
    }
    emit Broken(Index);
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
    const qint64 secs = cps >= 1 ? (Slot.FileSize - Slot.Position) / cps : 0;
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
    const TransferSlot& slot = Slot;
    const qint64 quiet = slot.LastDataTime.isValid() ? slot.LastDataTime.secsTo(clock_.Now()) : 0;
    if (slot.Position <= 0 || quiet <= 2) {
        return;
    }
    View.KickstartDot.SetText(View.KickstartDot.Text() == QLatin1String(".") ? QStringLiteral(" ")
                                                                             : QStringLiteral("."));
    // A silent sender is reminded of the last acknowledgement.
    if (SocketState() == TcpSocket::sckConnected) {
        socket_->SendData(Acknowledgement());
    }
}

void Transfer::ReceiveTimeoutTimerTick() {
    receiveTimeoutTimer_.stop();
    if (Slot.ConnectionBytes != 0) {
        return;
    }
    emit TimedOut(Index);
}

void Transfer::tmrAutoResumeTick() {
    emit AutoResumeDue(Index);
}

void Transfer::CloseConnection() {
    if (socketLoaded_) {
        socket_->Close();
    }
    socketLoaded_ = false;
    receiveTimeoutTimer_.stop();
}

void Transfer::StopWindowTimers() {
    cpsTimer_.stop();
    kickstartTimer_.stop();
    finishWait_.stop();
}

void Transfer::ResetCounters() {
    Slot.CPS = 0;
    Slot.Position = 0;
    Slot.ConnectionBytes = 0;
    Slot.Resuming = false;
}

void Transfer::ResetLabels() {
    View.InfoTimeRemaining.SetText(QStringLiteral("Unknown"));
    View.InfoReceivedBytes.SetText(QStringLiteral("0"));
    View.InfoCPS.SetText(QStringLiteral("Unknown"));
    View.SetProgress(View.ProgressMax(), 0);
}
