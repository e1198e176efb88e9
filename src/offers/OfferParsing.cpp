#include "offers/OfferParsing.h"

#include <QRegularExpression>

#include "offers/ResetTables.h"
#include "platform/NumberText.h"
#include "session/Client.h"
#include "session/GetWord.h"
#include "session/LineParts.h"
#include "shell/Sounds.h"

namespace {

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) {
        ++first;
    }
    while (last > first && text[last - 1] == QLatin1Char(' ')) {
        --last;
    }
    return text.mid(first, last - first);
}

QString TrimLeadingBlanks(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && text[first] == QLatin1Char(' ')) {
        ++first;
    }
    return text.mid(first);
}

// A candidate counts when it is the shortest decimal form of its own value.
std::optional<double> QualifyingNumber(const QString& candidate) {
    static const QRegularExpression shortest(
        QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]{0,14}[1-9])?$"));
    if (!shortest.match(candidate).hasMatch() || candidate == QLatin1String("-0")) {
        return std::nullopt;
    }
    return candidate.toDouble();
}

// The number after the first "#" that is followed, before the next blank, by a number written
// in its shortest decimal form.
std::optional<double> PackNumberOf(const QString& text) {
    for (qsizetype p = text.indexOf(QLatin1Char('#')); p >= 0;
         p = text.indexOf(QLatin1Char('#'), p + 1)) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '), p);
        if (blank < 0) {
            return std::nullopt;
        }
        if (const auto number = QualifyingNumber(text.mid(p + 1, blank - p - 1))) {
            return number;
        }
    }
    return std::nullopt;
}

// Green with a free slot, blue without; a negative count leaves the colour.
void SetFreeSlotsColour(Grid& grid, int freeSlots) {
    if (freeSlots >= 1) {
        grid.SetCellForeColor(OfferColours::Green);
    } else if (freeSlots == 0) {
        grid.SetCellForeColor(OfferColours::Blue);
    }
}

bool IsSlotsLine(const QString& text) {
    // Bots with a single slot say "1 of 1 slot open".
    return text.contains(QLatin1String(" slots open")) ||
           text.contains(QLatin1String(" slot open"));
}

bool IsRequestSyntaxLine(const QString& text) {
    return text.contains(QLatin1String("** To request a file type: ")) ||
           text.contains(QLatin1String("** To request a file, type "));
}

bool IsAdvertisementLine(const QString& text) {
    return text.startsWith(QLatin1String("**")) && text.endsWith(QLatin1String("**")) &&
           !text.contains(QLatin1String("To request a file")) &&
           !text.contains(QLatin1String("To request details"));
}

}  // namespace

void OfferParsing::HandleBotMessage(const QString& line) {
    const QString sender =
        line.contains(QLatin1Char('!')) ? SenderNick(line) : QStringLiteral("%IRCAdmn%");
    if (sender.isEmpty()) {
        return;
    }
    BotTableType& bots = client_.general.Tables.BotTable;
    int b = 0;
    for (int i = 0; i <= bots.UpperBound(); ++i) {
        if (bots[i].Nick == sender) {
            b = i;
        }
    }
    if (b == 0) {
        return;
    }
    NoteFirstResponse(b);

    const QString text = TrimBlanks(TrailingText(line));
    if (text.startsWith(QLatin1Char('#'))) {
        if (const auto number = PackNumberOf(text)) {
            HandlePackLine(b, *number, text);
            return;
        }
    }
    if (IsSlotsLine(text)) {
        HandleSlotsLine(b, text);
    } else if (text.contains(QLatin1String("** Bandwidth Usage ** Current: "))) {
        return;
    } else if (IsRequestSyntaxLine(text)) {
        HandleRequestSyntaxLine(b, text);
    } else if (IsAdvertisementLine(text)) {
        HandleAdvertisementLine(b, text);
    } else if (text.contains(QLatin1String("Total Offered: "))) {
        HandleClosingLine(b);
    } else {
        client_.queueNotices.HandleQueueNotice(b, text);
    }
}

void OfferParsing::NoteFirstResponse(int b) {
    BotEntry& bot = client_.general.Tables.BotTable[b];
    if (bot.Responded) {
        return;
    }
    client_.view.RespondedBotsList.Append(bot.Nick);
    client_.general.Tables.RespondedBotCount += 1;
    SetBotTotalsText(client_);
    bot.Responded = true;
}

void OfferParsing::HandlePackLine(int b, double number, const QString& text) {
    const auto rounded = RoundToInt16(number);
    // Negative numbers and numbers beyond what the tables hold have no effect.
    if (!rounded || *rounded < 0) {
        return;
    }
    const int n = *rounded;
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    const QString description = TrimLeadingBlanks(close >= 0 ? text.mid(close + 2) : text.mid(1));
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const QString size = (open >= 0 && close >= 0 && open < close)
                             ? TrimLeadingBlanks(text.mid(open + 1, close - open - 1))
                             : QString();

    BotEntry& bot = client_.general.Tables.BotTable[b];
    if (bot.PacksUpperBound() < n) {
        bot.Packs.resize(static_cast<size_t>(n) + 1);
    }
    PackEntry& pack = bot.Packs[static_cast<size_t>(n)];
    if (pack.Description == description) {
        return;
    }
    pack.Description = description;
    pack.Number = static_cast<std::int16_t>(n);
    pack.Size = size;
    pack.NewOffer = true;
}

void OfferParsing::HandleSlotsLine(int b, const QString& text) {
    BotEntry& bot = client_.general.Tables.BotTable[b];
    if (const auto free = RoundToInt16(LeadingNumber(GetWord(text, 5)))) {
        bot.FreeSlots = static_cast<std::int16_t>(*free);
    }
    if (const auto total = RoundToInt16(LeadingNumber(GetWord(text, 7)))) {
        bot.TotalSlots = static_cast<std::int16_t>(*total);
    }
    Grid& grid = client_.view.msgOffers;
    for (int p = 1; p <= bot.PacksUpperBound(); ++p) {
        const int row = bot.Packs[static_cast<size_t>(p)].OfferRow;
        if (row == 0 || LeadingNumber(grid.CellText(row, 3)) == bot.FreeSlots) {
            continue;
        }
        grid.WriteCell(row, 3, QString::number(bot.FreeSlots));
        grid.SetCol(2);
        SetFreeSlotsColour(grid, bot.FreeSlots);
    }
}

void OfferParsing::HandleRequestSyntaxLine(int b, const QString& text) {
    BotEntry& bot = client_.general.Tables.BotTable[b];
    if (text.contains(QLatin1String("/msg"))) {
        bot.RequestMethod = QStringLiteral("msg");
    }
    if (text.contains(QLatin1String("/ctcp"))) {
        bot.RequestMethod = QStringLiteral("ctcp");
    }
}

void OfferParsing::HandleAdvertisementLine(int b, const QString& text) {
    if (text.size() < 6) {
        return;
    }
    client_.general.Tables.BotTable[b].AdLine = TrimBlanks(text.mid(3).chopped(3));
}

void OfferParsing::HandleClosingLine(int b) {
    OfferTables& tables = client_.general.Tables;
    BotEntry& bot = tables.BotTable[b];
    if (bot.RequestMethod.isEmpty()) {
        return;
    }
    Grid& grid = client_.view.msgOffers;
    for (int i = 1; i <= bot.PacksUpperBound(); ++i) {
        PackEntry& pack = bot.Packs[static_cast<size_t>(i)];
        if (!pack.NewOffer) {
            continue;
        }
        const int row = tables.NextOfferRow;
        grid.SetRows(row + 1);
        grid.WriteCell(row, 0, bot.Nick);
        grid.WriteCell(row, 1, pack.Size);
        grid.WriteCell(row, 2, pack.Description);
        SetFreeSlotsColour(grid, bot.FreeSlots);
        grid.WriteCell(row, 3, QString::number(bot.FreeSlots));
        grid.WriteCell(row, 4, QString::number(bot.TotalSlots));
        grid.WriteCell(row, 5, bot.Channel);
        grid.WriteCell(row, 6, bot.AdLine);
        pack.OfferRow = row;
        tables.NextOfferRow += 1;
        pack.NewOffer = false;
        if (i == 1) {
            BecomeServing(b);
        }
    }
    ScrollToNewest(b);
}

void OfferParsing::BecomeServing(int b) {
    OfferTables& tables = client_.general.Tables;
    const BotEntry& bot = tables.BotTable[b];
    const int c = FindChannel(tables.ChannelTable, bot.Channel);
    if (c != 0) {
        ChannelEntry& channel = tables.ChannelTable[c];
        channel.ServingBots += 1;
        client_.view.msgChannels.WriteCell(channel.GridRow, 2,
                                           QString::number(channel.ServingBots));
        client_.view.msgChannels.WriteCell(channel.GridRow, 3,
                                           QString::number(channel.PossibleBots));
    }
    tables.ServingBotCount += 1;
    SetBotTotalsText(client_);
    if (client_.general.BeepAllowed && client_.general.Settings.sounds == 1) {
        PlaySoundFile(SoundFilePath(client_.general.DataFolder, QStringLiteral("newbot.wav")));
    }
}

void OfferParsing::ScrollToNewest(int b) {
    const OfferTables& tables = client_.general.Tables;
    Grid& grid = client_.view.msgOffers;
    const int r = tables.NextOfferRow - tables.BotTable[b].PacksUpperBound() - 1;
    const bool visible = grid.RowIsVisible(r).value_or(true);
    if (visible && grid.Tag != QLatin1String("don't scroll") && tables.NextOfferRow > 1) {
        grid.SetTopRow(tables.NextOfferRow - 1);
    }
}
