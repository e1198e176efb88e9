#include "transfers/DccOffers.h"

#include <QFileInfo>
#include <QStringList>
#include <cmath>

#include "offers/Tables.h"
#include "platform/FileProbes.h"
#include "platform/NumberText.h"
#include "queues/QueueTable.h"
#include "session/AppLog.h"
#include "session/CommandRoads.h"
#include "session/General.h"
#include "session/GetWord.h"
#include "session/LineParts.h"
#include "transfers/DiskSpace.h"
#include "transfers/FileNames.h"
#include "transfers/TransferTable.h"

namespace {

// A port as a rounded leading number; 0 when it does not fit.
int PortOf(const QString& word) {
    const double value = std::nearbyint(LeadingNumber(word));
    return value >= 0 && value <= 2147483647.0 ? static_cast<int>(value) : 0;
}

// A size as a whole byte count; anything that is no size reads as 0.
qint64 SizeOf(const QString& word) {
    const double value = LeadingNumber(word);
    return value >= 0 && value < 9.2e18 ? static_cast<qint64>(value) : 0;
}

qint64 LengthOf(const QString& path) {
    return QFileInfo(path).size();
}

}  // namespace

QString NumberToDottedAddress(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    // Worked in floating point as the number is read: a dotted address given in its place reads
    // as "1.2" and keeps its fraction in the last part, so it names no host and is not reached.
    double n = LeadingNumber(digits);
    const double a = std::trunc(n / 16777216);
    n -= a * 16777216;
    const double b = std::trunc(n / 65536);
    n -= b * 65536;
    const double c = std::trunc(n / 256);
    const double d = n - c * 256;
    return QStringList{QString::number(a, 'g', 16), QString::number(b, 'g', 16),
                       QString::number(c, 'g', 16), QString::number(d, 'g', 16)}
        .join(QLatin1Char('.'));
}

DccOffers::DccOffers(AppLog& log, CommandRoads& commands, const General& general,
                     OfferTables& tables, TransferTable& transfers, DiskSpaceWarning& diskSpace)
    : log_(log),
      commands_(commands),
      general_(general),
      tables_(tables),
      transfers_(transfers),
      diskSpace_(diskSpace) {}

void DccOffers::RequestSend(const QString& line) {
    QString fileName;
    if (!line.contains(QLatin1Char('!'))) {
        log_.AddToLog(QStringLiteral("Error in RequestSend - (") + fileName +
                      QStringLiteral(") \"the line names no sender\""));
    }
    const QString nick = SenderNick(line);
    if (nick.isEmpty() || FindBot(tables_.BotTable, nick) == 0) {
        log_.AddToLog(QStringLiteral("Unauthorised DCC send detected from ") + nick);
        return;
    }
    const QString type = GetWord(line, 5).toUpper();
    if (type == QLatin1String("SEND")) {
        TakeOffer(nick, line, fileName);
    } else if (type == QLatin1String("ACCEPT")) {
        Accept(nick, line);
    } else if (type == QLatin1String("CHAT")) {
        log_.AddToLog(QStringLiteral("Unauthorised DCC chat detected from ") + nick);
    } else {
        log_.AddToLog(QStringLiteral("DCC Error from ") + nick);
    }
}

void DccOffers::TakeOffer(const QString& nick, const QString& line, QString& fileName) {
    const Settings& settings = general_.Settings;
    fileName = SanitisedFileName(GetWord(line, 6));
    const QString address = NumberToDottedAddress(GetWord(line, 7));
    const int port = PortOf(GetWord(line, 8));
    qint64 size = SizeOf(GetWord(line, 9));
    if (size == 0) {
        size = 1;
    }
    if (settings.dccrelay == 1) {
        Relay(nick, fileName, line);
        return;
    }

    const int i = transfers_.AllocateTransferSlot();
    Transfer& transfer = transfers_.Slot(i);
    TransferSlot& slot = transfer.Slot;
    slot.Nick = nick;
    slot.FileName = fileName;
    slot.Address = address;
    slot.Port = port;
    slot.FileSize = size;
    slot.InUse = true;
    slot.StartTime = transfer.Now();
    slot.BotIndex = FindBot(tables_.BotTable, nick);
    const BotEntry& bot = tables_.BotTable[slot.BotIndex];
    slot.PackIndex = static_cast<std::int16_t>(FindQueuedPack(bot));
    slot.PackName = bot.Packs[static_cast<size_t>(slot.PackIndex)].Description;
    slot.QueueRow = bot.Packs[static_cast<size_t>(slot.PackIndex)].QueueRow;

    const QString path = settings.path + slot.FileName;
    if (FileExists(path) && settings.dccresume == 1 && LengthOf(path) < slot.FileSize) {
        log_.AddToLog(QStringLiteral("Requesting resume of ") + slot.FileName);
        const qint64 length = LengthOf(path);
        commands_.SendServerCommand(QStringLiteral("PRIVMSG ") + nick + QStringLiteral(" :") +
                                    CtcpQuoted(QStringLiteral("DCC RESUME %1 %2 %3")
                                                   .arg(slot.FileName)
                                                   .arg(slot.Port)
                                                   .arg(length)));
        slot.Resuming = true;
        if (!FileExists(path)) {
            log_.AddToLog(slot.FileName + QStringLiteral(" does not exist to be resumed."));
            return;
        }
        slot.Position = length;
        slot.ConnectionBytes = 0;
    } else {
        slot.Resuming = false;
        slot.Position = 0;
        slot.ConnectionBytes = 0;
    }

    TransferView& view = transfer.View;
    slot.SizeText = FormatSize(slot.FileSize);
    view.Caption.SetText(QStringLiteral("0% ") + slot.FileName + QStringLiteral(" (") +
                         slot.SizeText + QLatin1Char(')'));
    view.SetProgress(slot.FileSize > 0 ? slot.FileSize : 1000000, view.ProgressValue());
    view.InfoReceivedBytes.SetText(FormatSize(slot.Position));
    view.StatusBar1.SetText(QStringLiteral("Requesting connection..."));

    const qint64 outstanding = transfers_.OutstandingBytes();
    const qint64 freeSpace = GetFreeDiskSpace(settings.path);
    if (outstanding > freeSpace) {
        diskSpace_.Show(outstanding, freeSpace);
    }
    if (slot.Resuming) {
        return;  // the bot's ACCEPT connects it
    }
    view.Show();
    transfer.ConnectTransfer(slot.Address, slot.Port);
}

void DccOffers::Relay(const QString& nick, const QString& fileName, const QString& line) {
    const QString& relayNick = general_.Settings.dccrelaynick;
    commands_.SendServerCommand(QStringLiteral("PRIVMSG ") + relayNick + QStringLiteral(" :") +
                                kCtcpDelimiter + QStringLiteral("DCC SEND ") + fileName +
                                QLatin1Char(' ') + GetWord(line, 7) + QLatin1Char(' ') +
                                GetWord(line, 8) + QLatin1Char(' ') + GetWord(line, 9));
    commands_.SendServerCommand(QStringLiteral("notice ") + relayNick +
                                QStringLiteral(" :DCC relaying from ") + nick);
    log_.AddToLog(fileName + QStringLiteral(" from ") + nick +
                  QStringLiteral(" auto-forwarded to ") + relayNick);
}

void DccOffers::Accept(const QString& nick, const QString& line) {
    const QString fileName = GetWord(line, 6);
    const int port = PortOf(GetWord(line, 7));
    for (int i = TransferTable::kFirstSlot; i <= transfers_.UpperBound(); ++i) {
        Transfer& transfer = transfers_.Slot(i);
        const TransferSlot& slot = transfer.Slot;
        // Only a slot that asked for this resume and waits for its answer may be connected.
        const bool waiting = slot.InUse && slot.Resuming && !transfer.SocketLoaded();
        if (waiting && slot.Nick == nick && slot.FileName == fileName && slot.Port == port) {
            transfer.View.Show();
            transfer.ConnectTransfer(slot.Address, slot.Port);
            return;
        }
    }
}
