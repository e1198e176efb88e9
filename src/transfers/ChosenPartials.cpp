/*
 * Remembers which partial file the user picked for a bot's pack until that pack is offered.
 * ResumeFromFile turns a queues row into a bot and pack and stores the choice; Take hands it out
 * once, when the offer comes, and ChosenFor only looks. The file is checked both times, as it may
 * have changed in between. Choices live in memory, at most one for each bot and pack.
 */
#include "transfers/ChosenPartials.h"

#include <QFileInfo>
#include <algorithm>

#include "offers/Tables.h"
#include "platform/Grid.h"
#include "platform/OutputFile.h"
#include "queues/QueueColumns.h"
#include "session/AppLog.h"

namespace {

// The pack whose request the queues row shows; 0 when none.
int PackOfQueueRow(const BotEntry& bot, int row) {
    // Packs count from 1, which leaves 0 free for "none": with packs 1 to 3 on rows 0, 7 and 0,
    // row 7 gives pack 2.
    for (int p = 1; p <= bot.PacksUpperBound(); ++p) {
        if (bot.Packs[p].QueueRow == row) {
            return p;
        }
    }
    return 0;
}

// The choice is for the bot (any case) and pack.
auto ChoiceFor(const QString& nick, int pack) {
    // The nick is captured by reference, so the predicate must not outlive the caller's string.
    return [&nick, pack](const PartialChoice& c) {
        return c.Pack == pack && c.Bot.compare(nick, Qt::CaseInsensitive) == 0;
    };
}

}  // namespace

ChosenPartials::ChosenPartials(AppLog& log, const OfferTables& tables, const Grid& msgQueues,
                               const DownloadRecord& downloads, const TransferTable& transfers)
    : log_(log),
      tables_(tables),
      msgQueues_(msgQueues),
      downloads_(downloads),
      transfers_(transfers) {}

bool ChosenPartials::ResumeFromFile(int row, const QString& path) {
    // Each lookup yields empty or 0 on failure and the next passes that on, so one test of p
    // covers them all. Row 0 is kept out because a pack without a row has QueueRow 0 and would
    // match.
    const QString nick = row > 0 ? msgQueues_.CellText(row, QueueColumn::Name) : QString();
    const int b = nick.isEmpty() ? 0 : FindBot(tables_.BotTable, nick);
    const int p = b == 0 ? 0 : PackOfQueueRow(tables_.BotTable[b], row);
    if (p == 0) {
        log_.AddToLog(QStringLiteral("Error finding queue entry"));
        return false;
    }
    const BotEntry& bot = tables_.BotTable[b];
    const QString chosen = ChosenFilePath(path);
    // The offer's size is not known yet, so 0 is passed; Take repeats the check with the real
    // size.
    const QString problem = chosen.isEmpty()
                                ? QStringLiteral("there is no such file")
                                : ChosenPartialProblem(chosen, bot.Nick, 0, downloads_, transfers_);
    if (!problem.isEmpty()) {
        Refuse(path, problem);
        return false;
    }
    // A new choice replaces the earlier one, but only after passing its check: a refused file
    // leaves the old choice standing.
    if (const auto found = Find(bot.Nick, p); found != choices_.end()) {
        choices_.erase(found);
    }
    choices_.push_back({bot.Nick, p, chosen});
    log_.AddToLog(QStringLiteral("The next offer of ") + bot.Packs[p].Description +
                  QStringLiteral(" from ") + bot.Nick + QStringLiteral(" resumes ") + chosen);
    return true;
}

std::optional<ResumableFile> ChosenPartials::Take(const QString& nick, int pack, qint64 size) {
    const auto found = Find(nick, pack);
    if (found == choices_.end()) {
        return std::nullopt;
    }
    // Copied before the erase, which invalidates the iterator. The choice is spent even if the
    // check below refuses it, so a later offer does not meet it again.
    const QString path = found->Path;
    choices_.erase(found);
    if (const QString problem = ChosenPartialProblem(path, nick, size, downloads_, transfers_);
        !problem.isEmpty()) {
        Refuse(path, problem);
        return std::nullopt;
    }
    // The length is read now, not when the file was chosen, so the resume starts from its present
    // size.
    return ResumableFile{QFileInfo(path).fileName(), path, FactsOf(path).Length};
}

QString ChosenPartials::ChosenFor(const QString& nick, int pack) const {
    const auto found = std::find_if(choices_.begin(), choices_.end(), ChoiceFor(nick, pack));
    return found == choices_.end() ? QString() : found->Path;
}

std::vector<PartialChoice>::iterator ChosenPartials::Find(const QString& nick, int pack) {
    return std::find_if(choices_.begin(), choices_.end(), ChoiceFor(nick, pack));
}

void ChosenPartials::Refuse(const QString& path, const QString& reason) {
    log_.AddToLog(QStringLiteral("Resume from ") + path + QStringLiteral(" refused: ") + reason);
}
