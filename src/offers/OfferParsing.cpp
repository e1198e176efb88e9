/*
 * Sorts a bot's lines by fixed phrases and gathers their contents in the bot's record until the
 * closing line publishes them. SendingBot first ties a line to a BotTable index or drops it. Pack
 * lines only mark packs as new, while slots, request syntax and advertisement lines fill in the
 * fields shown beside them. The "Total Offered: " line then gives each new pack a grid row,
 * provided the request method is known by then. NextOfferRow and each pack's OfferRow must stay in
 * step with the grid, since later slots lines update rows through OfferRow.
 */
#include "offers/OfferParsing.h"

#include <QRegularExpression>

#include "offers/BeepGate.h"
#include "offers/ResetTables.h"
#include "offers/Tables.h"
#include "platform/NumberText.h"
#include "platform/TextTrim.h"
#include "session/EventSounds.h"
#include "session/General.h"
#include "session/GridColumns.h"
#include "session/LineParts.h"
#include "session/MainViewState.h"

namespace {

// A candidate counts when it is the shortest decimal form of its own value.
std::optional<double> QualifyingNumber(const QString& candidate) {
    // Allows up to 15 digits on each side of the point and no needless zeros: "12" and "1.5" pass,
    // "012" and "1.50" do not. "-0" fits the pattern, so the test below rules it out.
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
        // With no blank after this "#", no later "#" has one either. In "#a #12 x" the candidate
        // "a" fails and the next one gives 12.
        if (blank < 0) {
            return std::nullopt;
        }
        if (const auto number = QualifyingNumber(text.mid(p + 1, blank - p - 1))) {
            return number;
        }
    }
    return std::nullopt;
}

// The description of the offer in this row: green with a free slot, blue without; a negative
// count leaves the colour.
void SetFreeSlotsColour(Grid& offers, int row, int freeSlots) {
    if (freeSlots >= 1) {
        offers.SetCellForeColor(row, OfferColumn::Description, OfferColours::Green);
    } else if (freeSlots == 0) {
        offers.SetCellForeColor(row, OfferColumn::Description, OfferColours::Blue);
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

// Lines framed by "**" that are instructions, not the bot's own words: how to request a file or
// its details, and any line quoting a command to type (iroffer-dinoex's "To stop this listing"
// line that opens a /msg list, and the lines of its "xdcc help").
bool IsInstructionLine(const QString& text) {
    return text.contains(QLatin1String("To request a file")) ||
           text.contains(QLatin1String("To request details")) ||
           text.contains(QLatin1String("\"/msg "), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("\"/ctcp "), Qt::CaseInsensitive);
}

bool IsAdvertisementLine(const QString& text) {
    return text.startsWith(QLatin1String("**")) && text.endsWith(QLatin1String("**")) &&
           !IsInstructionLine(text);
}

}  // namespace

OfferParsing::OfferParsing(OfferTables& tables, DebugViews& debug, GridViews& grids,
                           WindowTexts& window, const General& general, const BeepGate& beepGate,
                           SoundPlayer& sounds)
    : tables_(tables),
      debug_(debug),
      grids_(grids),
      window_(window),
      general_(general),
      beepGate_(beepGate),
      sounds_(sounds) {}

// Looks the nick up by exact case; a line without any "!" is looked up under the fixed name
// "%IRCAdmn%". The call has a side effect: for a bot without a stored user@host, FromTheBot stores
// this sender's, and later lines are measured against it.
int OfferParsing::SendingBot(const QString& line) {
    const QString sender =
        line.contains(QLatin1Char('!')) ? SenderNick(line) : QStringLiteral("%IRCAdmn%");
    if (sender.isEmpty()) {
        return 0;
    }
    BotTableType& bots = tables_.BotTable;
    const int b = bots.FindExact(sender);
    // Another holder of the nick is not the bot: neither its lists nor its notices count.
    return b != 0 && FromTheBot(bots[b], SenderUserHost(line)) ? b : 0;
}

void OfferParsing::NoteBotResponse(const QString& line) {
    if (const int b = SendingBot(line); b != 0) {
        NoteFirstResponse(b);
    }
}

void OfferParsing::HandleBotMessage(const QString& line) {
    const int b = SendingBot(line);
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
    // The order matters: a line framed by "**" that also holds " slots open" would pass as an
    // advertisement if that test came first, and would overwrite AdLine instead of updating the
    // slots.
    if (IsSlotsLine(text)) {
        HandleSlotsLine(b, text);
    } else if (text.contains(QLatin1String("** Bandwidth Usage ** Current: "))) {
        // Recognised only to be dropped; otherwise the line would end up as an advertisement or a
        // queue notice.
        return;
    } else if (IsRequestSyntaxLine(text)) {
        HandleRequestSyntaxLine(b, text);
    } else if (IsAdvertisementLine(text)) {
        HandleAdvertisementLine(b, text);
    } else if (text.contains(QLatin1String("Total Offered: "))) {
        HandleClosingLine(b);
    } else {
        emit QueueNoticeReceived(b, text);
    }
}

void OfferParsing::NoteFirstResponse(int b) {
    BotEntry& bot = tables_.BotTable[b];
    if (bot.Responded) {
        return;
    }
    debug_.RespondedBotsList.Append(bot.Nick);
    tables_.RespondedBotCount += 1;
    SetBotTotalsText(window_.StatusBar, tables_);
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
    // In "#5 3x [700M] Some file" the description starts two places after "]", past the blank, and
    // the size is the "700M" between the brackets. Without a "]" the description is everything
    // after "#", pack number included, and the size stays empty.
    const QString description = TrimLeadingBlanks(close >= 0 ? text.mid(close + 2) : text.mid(1));
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const QString size = (open >= 0 && close >= 0 && open < close)
                             ? TrimLeadingBlanks(text.mid(open + 1, close - open - 1))
                             : QString();

    BotEntry& bot = tables_.BotTable[b];
    if (bot.PacksUpperBound() < n) {
        bot.Packs.GrowTo(n);
    }
    PackEntry& pack = bot.Packs.Edit(n);
    // The same description again changes nothing, so a repeated listing adds no second row. A
    // different one marks the pack new, to get a row at the next closing line.
    if (pack.Description == description) {
        return;
    }
    pack.Description = description;
    pack.Number = static_cast<std::int16_t>(n);
    pack.Size = size;
    pack.NewOffer = true;
}

void OfferParsing::HandleSlotsLine(int b, const QString& text) {
    BotEntry& bot = tables_.BotTable[b];
    // In "** 12 packs ** 2 of 5 slots open" the fifth word is the free count 2 and the seventh the
    // total 5. A number that does not fit leaves the stored count as it was.
    if (const auto free = RoundToInt16(LeadingNumber(GetWord(text, 5)))) {
        bot.FreeSlots = static_cast<std::int16_t>(*free);
    }
    if (const auto total = RoundToInt16(LeadingNumber(GetWord(text, 7)))) {
        bot.TotalSlots = static_cast<std::int16_t>(*total);
    }
    Grid& offers = grids_.msgOffers;
    for (int p = 1; p <= bot.PacksUpperBound(); ++p) {
        const int row = bot.Packs[p].OfferRow;
        // Row 0 means the pack is not in the grid yet; HandleClosingLine writes the count when it
        // makes the row.
        if (row == 0 ||
            LeadingNumber(offers.CellText(row, OfferColumn::FreeSlots)) == bot.FreeSlots) {
            continue;
        }
        offers.WriteCell(row, OfferColumn::FreeSlots, QString::number(bot.FreeSlots));
        SetFreeSlotsColour(offers, row, bot.FreeSlots);
    }
}

void OfferParsing::HandleRequestSyntaxLine(int b, const QString& text) {
    // iroffer-dinoex writes the command in capitals ("/MSG").
    BotEntry& bot = tables_.BotTable[b];
    if (text.contains(QLatin1String("/msg"), Qt::CaseInsensitive)) {
        bot.RequestMethod = QStringLiteral("msg");
    }
    // Not an alternative to the test above: a line naming both commands ends up with "ctcp".
    if (text.contains(QLatin1String("/ctcp"), Qt::CaseInsensitive)) {
        bot.RequestMethod = QStringLiteral("ctcp");
    }
}

void OfferParsing::HandleAdvertisementLine(int b, const QString& text) {
    // Three characters come off each end, so "** Fast bot **" becomes "Fast bot". chopped() must
    // not be asked to remove more characters than are left, which six at the start guarantee.
    if (text.size() < 6) {
        return;
    }
    tables_.BotTable[b].AdLine = TrimBlanks(text.mid(3).chopped(3));
}

void OfferParsing::HandleClosingLine(int b) {
    BotEntry& bot = tables_.BotTable[b];
    // Nothing is published without a request method. The packs keep NewOffer, so a later closing
    // line can still add them once the method is known.
    if (bot.RequestMethod.isEmpty()) {
        return;
    }
    Grid& offers = grids_.msgOffers;
    for (int i = 1; i <= bot.PacksUpperBound(); ++i) {
        // Reading through operator[] stores nothing. Calling Edit for each number up to a bound
        // of, say, 32767 would fill the table with empty entries.
        if (!bot.Packs[i].NewOffer) {
            continue;
        }
        PackEntry& pack = bot.Packs.Edit(i);
        const int row = tables_.NextOfferRow;
        offers.SetRows(row + 1);
        offers.WriteCell(row, OfferColumn::Name, bot.Nick);
        offers.WriteCell(row, OfferColumn::Size, pack.Size);
        offers.WriteCell(row, OfferColumn::Description, pack.Description);
        SetFreeSlotsColour(offers, row, bot.FreeSlots);
        offers.WriteCell(row, OfferColumn::FreeSlots, QString::number(bot.FreeSlots));
        offers.WriteCell(row, OfferColumn::TotalSlots, QString::number(bot.TotalSlots));
        offers.WriteCell(row, OfferColumn::Channel, bot.Channel);
        offers.WriteCell(row, OfferColumn::AdLine, bot.AdLine);
        pack.OfferRow = row;
        tables_.NextOfferRow += 1;
        pack.NewOffer = false;
        // Tied to pack 1 so that a listing of many packs raises the serving counts by one, not by
        // one per pack.
        if (i == 1) {
            BecomeServing(b);
        }
    }
    ScrollToNewest(b);
}

void OfferParsing::BecomeServing(int b) {
    const BotEntry& bot = tables_.BotTable[b];
    const int c = FindChannel(tables_.ChannelTable, bot.Channel);
    // A channel that is not in the table (index 0) has no row to update; the overall count still
    // grows.
    if (c != 0) {
        ChannelEntry& channel = tables_.ChannelTable[c];
        channel.ServingBots += 1;
        grids_.msgChannels.WriteCell(channel.GridRow, ChannelColumn::ServingBots,
                                     QString::number(channel.ServingBots));
        grids_.msgChannels.WriteCell(channel.GridRow, ChannelColumn::PossibleBots,
                                     QString::number(channel.PossibleBots));
    }
    tables_.ServingBotCount += 1;
    SetBotTotalsText(window_.StatusBar, tables_);
    if (beepGate_.BeepAllowed()) {
        PlayEventSound(sounds_, general_, QStringLiteral("newbot.wav"));
    }
}

void OfferParsing::ScrollToNewest(int b) {
    Grid& offers = grids_.msgOffers;
    // When all the bot's packs were just added, r is the last row before them: with 5 packs in
    // rows 11 to 15, NextOfferRow is 16 and r is 10. The grid follows to row 15 only if row 10 was
    // in view, so a user reading further up is not moved. No answer about the row counts as in
    // view.
    const int r = tables_.NextOfferRow - tables_.BotTable[b].PacksUpperBound() - 1;
    const bool visible = offers.RowIsVisible(r).value_or(true);
    if (visible && offers.Tag != QLatin1String("don't scroll") && tables_.NextOfferRow > 1) {
        offers.SetTopRow(tables_.NextOfferRow - 1);
    }
}
