/*
 * Turns a transfer's raw figures into the texts, progress values and flags that its window
 * displays. ShowStart sets the file name and size text that later captions reuse, so it has to
 * come before ShowConnected and ShowProgress. Received blocks move the bar and the byte label,
 * while the speed tick updates speed, percentage and time left. Progress and flag changes are
 * announced through Changed, and showing or hiding through signals of their own.
 */
#include "transfers/TransferView.h"

#include <QLocale>
#include <algorithm>

#include "platform/NumberText.h"

namespace {

constexpr qint64 kFastCps = 100000;

// Thousands grouped, and 0 shown as nothing.
QString WithThousands(qint64 value) {
    if (value == 0) {
        return {};
    }
    QLocale locale;
    // Clears the omit flag on this local copy, so digits are grouped even if the default locale
    // leaves separators out; 1234567 becomes 1,234,567 in an English locale.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

}  // namespace

void TransferView::ShowStart(const QString& fileName, qint64 size, qint64 position) {
    fileName_ = fileName;
    sizeText_ = FormatSize(size);
    // Reads fileName_ and sizeText_, so both are set first.
    ShowCaption(0);
    // The bar begins at 0 for a resumed file too; the label below shows the starting position, and
    // ShowReceived moves the bar on.
    SetProgress(size, 0);
    InfoReceivedBytes.SetText(FormatSize(position));
    StatusBar1.SetText(QStringLiteral("Requesting connection..."));
    // Set before the signal, so a handler that asks Visible() gets the new state.
    visible_ = true;
    emit ShowRequested();
}

void TransferView::ShowListening(bool botUnknown) {
    StatusBar1.SetText(botUnknown
                           ? QStringLiteral("Waiting for the bot (its address is unknown: the "
                                            "first connection is taken)")
                           : QStringLiteral("Waiting for the bot to connect..."));
}

void TransferView::ShowRefusedPeer(const QString& address) {
    StatusBar1.SetText(QStringLiteral("Refused a connection from ") + address +
                       QStringLiteral(", not the bot's address; waiting for the bot..."));
}

void TransferView::ShowBadDetails() {
    for (ViewText* label : {&InfoTimeRemaining, &InfoReceivedBytes, &InfoCPS}) {
        label->SetText(QStringLiteral("Bad Details!"));
    }
}

void TransferView::ShowConnected(const QString& fileName, const QString& nick, bool resumed,
                                 const QDateTime& at) {
    // The name is replaced by that of the opened file, while the size text from ShowStart is kept.
    fileName_ = fileName;
    ShowCaption(0);
    StatusBar1.SetText(
        QStringLiteral("Download from ") + nick +
        (resumed ? QStringLiteral(" resumed at ") : QStringLiteral(" initiated at ")) +
        QLocale().toString(at, QLocale::ShortFormat));
}

void TransferView::ShowReceived(qint64 position) {
    // The maximum grows when more arrives than was announced, so the value never exceeds it: 1200
    // bytes against a maximum of 1000 give 1200 of 1200.
    SetProgress(std::max(progressMax_, position), position);
    InfoReceivedBytes.SetText(FormatSize(position));
}

void TransferView::ShowProgress(qint64 position, qint64 size, qint64 cps) {
    ShowSpeed(cps);
    // Whole-number division rounds down, so 999 of 1000 bytes shows 99% and 100% waits for the
    // last byte. An unknown size of 0 shows 0% instead of dividing by zero.
    ShowCaption(size > 0 ? position * 100 / size : 0);
    ShowTimeLeft(size - position, cps);
}

void TransferView::ShowCaption(qint64 percent) {
    Caption.SetText(QString::number(percent) + QStringLiteral("% ") + fileName_ +
                    QStringLiteral(" (") + sizeText_ + QLatin1Char(')'));
}

void TransferView::ShowSpeed(qint64 cps) {
    InfoCPS.SetText(WithThousands(cps));
    // The flag changes, and Changed is emitted, just when the speed crosses the limit. A speed of
    // exactly 100000 leaves it as it was.
    if (cps > kFastCps && !cpsFast_) {
        SetCpsFast(true);
    } else if (cps < kFastCps && cpsFast_) {
        SetCpsFast(false);
    }
}

void TransferView::ShowTimeLeft(qint64 bytesLeft, qint64 cps) {
    // A speed below 1 gives 0 seconds, which avoids a division by zero and shows "0m 0s".
    const qint64 secs = cps >= 1 ? bytesLeft / cps : 0;
    const qint64 hours = secs / 3600;
    if (hours < 1) {
        // Seconds are shown below one hour only: 125 seconds give "2m 5s", while 3725 give "1h 2m
        // ".
        InfoTimeRemaining.SetText(QStringLiteral("%1m %2s").arg(secs / 60).arg(secs % 60));
    } else {
        InfoTimeRemaining.SetText(QStringLiteral("%1h %2m ").arg(hours).arg(secs / 60 % 60));
    }
}

void TransferView::ShowBroken() {
    InfoTimeRemaining.SetText(QStringLiteral("Unknown"));
    InfoCPS.SetText(QStringLiteral("Error!"));
    SetColours(true);
}

void TransferView::ShowKickstart() {
    // Alternates between a dot and a space; any text other than a dot becomes a dot, so the first
    // reminder shows one.
    KickstartDot.SetText(KickstartDot.Text() == QLatin1String(".") ? QStringLiteral(" ")
                                                                   : QStringLiteral("."));
}

void TransferView::Reset() {
    SetColours(false);
    visible_ = false;
    emit HideRequested();
    InfoTimeRemaining.SetText(QStringLiteral("Unknown"));
    InfoReceivedBytes.SetText(QStringLiteral("0"));
    InfoCPS.SetText(QStringLiteral("Unknown"));
    // Empties the bar but keeps its maximum, which the next ShowStart replaces.
    SetProgress(progressMax_, 0);
}

void TransferView::SetProgress(qint64 max, qint64 value) {
    progressMax_ = max;
    progressValue_ = value;
    emit Changed();
}

void TransferView::SetCpsFast(bool fast) {
    cpsFast_ = fast;
    emit Changed();
}

void TransferView::SetColours(bool error) {
    errorColours_ = error;
    emit Changed();
}
