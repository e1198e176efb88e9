#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "platform/FileWriter.h"

class BackgroundPools;
class Clock;
class FileReplacer;
class ReplaceSteps;

// A request of a pack that was under way: asked of the bot, queued there or here, or being
// resumed.
struct KeptRequest {
    // The server the request went to: a bot's nick means nothing on another.
    QString Server;
    QString Bot;
    // The bot's user@host when the request was made; empty when it was not known.
    QString UserHost;
    int PackNumber = 0;
    // The pack's description, which a bot's list shows as the file's name.
    QString Name;
    QDateTime Asked;
};

// The requests under way, kept in the data folder across restarts ("requests.json"), so that a
// bot that sends a pack asked for before the user restarted is still known to be answering a
// request of ours. Bounded by design: at most kMost entries, each forgotten a day after it was
// last asked or heard of; forgetting one only means the bot's offer is asked about. Written whole
// through the file replacer (the user's alone, the last good copy beside it); read whole, a damaged
// file read as none. Without a data folder (or while another program holds it) it is kept in
// memory.
class KeptRequests {
public:
    static constexpr int kMost = 200;
    static constexpr qint64 kKeptSecs = 24 * 60 * 60;
    // A request still under way is kept as asked anew this long after it was last written.
    static constexpr qint64 kRenewSecs = 60 * 60;

    KeptRequests(const QString& dataFolder, const Clock& clock, WriteMode mode,
                 BackgroundPools& pools, std::shared_ptr<ReplaceSteps> steps = nullptr);
    ~KeptRequests();
    KeptRequests(const KeptRequests&) = delete;
    KeptRequests& operator=(const KeptRequests&) = delete;

    // The request stays kept, asked now, replacing what was kept of that server, bot and pack.
    void Keep(KeptRequest request);
    // That request (server, bot in any case, pack) is over.
    void End(const QString& server, const QString& bot, int packNumber);
    // The bot's request of that name is over, whatever its pack.
    void EndNamed(const QString& server, const QString& bot, const QString& name);

    // A kept request, not yet expired, of that server and bot (its user@host the kept one when
    // one was kept) whose name is the offered one; null when none.
    const KeptRequest* Find(const QString& server, const QString& bot, const QString& userHost,
                            const QString& offeredName) const;

    const std::vector<KeptRequest>& Entries() const { return entries_; }
    // Why the file could not be read or written last; empty when all went well.
    QString Error() const;
    static QString FileIn(const QString& dataFolder);

private:
    void Load();
    // Whether the file was read.
    bool Read(const QString& path);
    bool Live(const KeptRequest& request) const;
    void DropExpired();
    // Whether any was erased.
    template <typename Predicate>
    bool EraseIf(Predicate ended);
    void Save();

    QString file_;
    const Clock& clock_;
    std::vector<KeptRequest> entries_;
    QString error_;
    std::unique_ptr<FileReplacer> replacer_;
};
