#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/FileReplacer.h"
#include "platform/FileWriter.h"

class BackgroundPools;
class ReplaceSteps;

// One download this client began: where it writes, what the bot offered, whether it finished.
struct DownloadEntry {
    QString LocalPath;
    QString Bot;
    QString OfferedName;
    qint64 Size = 0;
    bool Finished = false;
};

// The downloads this client began, kept in the data folder across restarts ("downloads.json"),
// so that a re-offer resumes the partial it wrote whatever it is called, and a file it finished
// is never appended to. Every change is written at once (a client killed mid-file still finds
// its partial), whole or not at all, on the pools' writes unless told to write at once (tests);
// the last good copy is kept beside it and read when the record is missing or damaged. It is read
// whole whatever its size; what bounds it is the number of entries of each bot. Without a data
// folder it is kept in memory only.
class DownloadRecord {
public:
    static constexpr int kMostPerBot = 1000;

    DownloadRecord(const QString& dataFolder, WriteMode mode, BackgroundPools& pools,
                   int mostPerBot = kMostPerBot, std::shared_ptr<ReplaceSteps> steps = nullptr);
    ~DownloadRecord();

    // The unfinished download of that bot (any case), offered name and size; null when none.
    const DownloadEntry* FindUnfinished(const QString& bot, const QString& offeredName,
                                        qint64 size) const;
    // The download writing that path; null when none.
    const DownloadEntry* FindByPath(const QString& path) const;

    // A download has begun writing the entry's path (replacing what was said of that path).
    // Told, when asked, whether the change reached the disk: an empty error when it did (or
    // when there is no file to keep it in).
    using Saved = FileReplacer::Done;
    void Began(const DownloadEntry& entry, Saved saved = {});
    void Finished(const QString& path, Saved saved = {});
    // The file is gone: nothing is said of it any more.
    void Forget(const QString& path);

    const std::vector<DownloadEntry>& Entries() const { return entries_; }
    // Why the record could not be read or written last, or what it had to give up; empty when
    // all went well.
    QString Error() const;

private:
    void Load();
    bool LoadLastGoodCopy();
    void KeepBotWithinBound(const QString& bot);
    void Save(Saved saved = {});
    DownloadEntry* FindPath(const QString& path);
    bool Erase(const QString& path);

    QString file_;
    const int mostPerBot_;
    std::vector<DownloadEntry> entries_;
    QString error_;
    std::unique_ptr<FileReplacer> replacer_;
};
