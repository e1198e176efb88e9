#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

#include "offers/PackTable.h"

struct ChannelEntry {
    QString Name;
    QString Topic;
    QString Status;
    std::int32_t GridRow = 0;
    std::int16_t ServingBots = 0;
    std::int16_t PossibleBots = 0;
};

struct BotEntry {
    QString Nick;
    std::int16_t TotalSlots = 0;
    std::int16_t FreeSlots = 0;
    QString RequestMethod;
    QString AdLine;
    QString Channel;
    bool Responded = false;
    bool Requested = false;
    bool Present = false;
    // On WaitBotsList, to be asked for its list again when the wait ends: a look at the bot
    // instead of a search of the list for every returning nick.
    bool WaitsToBeAsked = false;
    // The user and host it had when first heard from: lines and offers from another are not the
    // bot's (an impostor took the nick after it left). Empty until then.
    QString UserHost;
    PackTable Packs;

    int PacksUpperBound() const { return Packs.UpperBound(); }
};

// A table whose element 0 is never used, live entries are 1..n and element n+1 is an empty
// spare. Appending fills the spare and adds a new one.
template <typename Entry>
class SpareTable {
public:
    SpareTable() { Reset(); }
    void Reset() { entries_.assign(2, Entry{}); }
    int UpperBound() const { return static_cast<int>(entries_.size()) - 1; }
    int LiveCount() const { return UpperBound() - 1; }
    Entry& operator[](int i) { return entries_[static_cast<size_t>(i)]; }
    const Entry& operator[](int i) const { return entries_[static_cast<size_t>(i)]; }
    Entry& Spare() { return entries_.back(); }
    // Call after filling Spare(): keeps it and grows the table by one; returns its index.
    int CommitSpare() {
        entries_.emplace_back();
        return UpperBound() - 1;
    }

private:
    std::vector<Entry> entries_;
};

using ChannelTableType = SpareTable<ChannelEntry>;

// The bot table, its rows numbered as in any SpareTable, with the nicks indexed beside it so that
// a bot is found at once among thousands. Bots enter only through Spare() and CommitSpare() and
// leave only all together through Reset(), the only changes the index follows: a row's Nick is
// never written once committed.
class BotTableType {
public:
    void Reset();
    int UpperBound() const { return rows_.UpperBound(); }
    int LiveCount() const { return rows_.LiveCount(); }
    BotEntry& operator[](int i) { return rows_[i]; }
    const BotEntry& operator[](int i) const { return rows_[i]; }
    BotEntry& Spare() { return rows_.Spare(); }
    // Keeps the filled spare, its nick indexed; returns its index.
    int CommitSpare();
    // The last bot whose nick equals the given one ignoring case, or 0.
    int FindIgnoringCase(const QString& nick) const { return byFoldedNick_.value(Folded(nick)); }
    // The last bot whose nick equals the given one exactly, or 0.
    int FindExact(const QString& nick) const { return byNick_.value(nick); }

private:
    static QString Folded(const QString& nick) { return nick.toCaseFolded(); }

    SpareTable<BotEntry> rows_;
    QHash<QString, int> byFoldedNick_;
    QHash<QString, int> byNick_;
};

// Text colours of an offer's description cell.
namespace OfferColours {
inline const QColor Green(16, 115, 48);
inline const QColor Blue(0, 51, 153);
inline const QColor SlateGrey(112, 128, 144);
}  // namespace OfferColours

// Per-connection tables and counters.
struct OfferTables {
    ChannelTableType ChannelTable;
    BotTableType BotTable;
    std::int32_t ChannelRowCount = 0;
    std::int32_t NextOfferRow = 1;
    std::int32_t PossibleBotCount = 0;
    std::int32_t RespondedBotCount = 0;
    std::int32_t ServingBotCount = 0;
};

// Index of the bot whose nick equals the given one ignoring case (the last match), or 0.
int FindBot(const BotTableType& bots, const QString& nick);
// Index of the channel whose name equals the given one ignoring case (the last match), or 0.
int FindChannel(const ChannelTableType& channels, const QString& name);
// The sender (its user@host) is the bot as it was first heard from; the first one heard gives
// the bot its user@host.
bool FromTheBot(BotEntry& bot, const QString& userHost);
