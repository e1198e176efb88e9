// The record of downloads read from a damaged or hostile data folder. The input's first byte says
// which files it becomes (the record, its last good copy, or both, split where the second byte
// says) and how many entries a bot may have; the rest is their content. The record is read, each
// entry it holds is looked up, downloads begin, finish and are forgotten, and the record is read
// again from what it saved. What it holds is always usable (a path and a size), a lookup finds
// only what it was asked for, a bot never has more entries than its bound after it begins one,
// and what was saved reads back the same.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCore.h"
#include "FuzzReader.h"
#include "platform/BackgroundPools.h"
#include "platform/FileReplacer.h"
#include "transfers/DownloadRecord.h"

namespace {

enum Flag : uint8_t {
    kRecord = 1,
    kLastGoodCopy = 2,
    // Three bits: the most entries of each bot, less one.
    kBoundShift = 2,
};

constexpr int kMostLookups = 16;
const QString kNewBot = QStringLiteral("New|Bot");
constexpr qint64 kAgainSize = 4096;

struct Rig {
    QTemporaryDir folder{FuzzFolderTemplate()};
    BackgroundPools pools;
    QString RecordPath() const { return folder.filePath(QStringLiteral("downloads.json")); }
};

Rig& SharedRig() {
    FuzzCore::MakeApplication();
    static Rig rig;
    return rig;
}

bool SameEntries(const std::vector<DownloadEntry>& a, const std::vector<DownloadEntry>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const DownloadEntry& x, const DownloadEntry& y) {
            return x.LocalPath == y.LocalPath && x.Bot == y.Bot && x.OfferedName == y.OfferedName &&
                   x.Size == y.Size && x.Finished == y.Finished;
        });
}

// The nick in another case, as IRC knows it: ASCII letters only, since a full case change can
// change a string's length ("ß" is "SS") and a nick's letters are ASCII.
QString OtherCase(const QString& nick) {
    QString other = nick;
    for (QChar& c : other) {
        if (c.unicode() < 128) {
            c = c.isUpper() ? c.toLower() : c.toUpper();
        }
    }
    return other;
}

qsizetype EntriesOf(const DownloadRecord& record, const QString& bot) {
    return std::count_if(
        record.Entries().begin(), record.Entries().end(),
        [&bot](const DownloadEntry& e) { return e.Bot.compare(bot, Qt::CaseInsensitive) == 0; });
}

void WriteFiles(const Rig& rig, uint8_t flags, FuzzReader& in) {
    const uint8_t cut = in.Byte();
    QByteArray content = in.Bytes(SIZE_MAX);
    const qsizetype at = (flags & kRecord) != 0 && (flags & kLastGoodCopy) != 0
                             ? content.size() * cut / 256
                             : content.size();
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    };
    if ((flags & kRecord) != 0) {
        write(rig.RecordPath(), content.left(at));
    }
    if ((flags & kLastGoodCopy) != 0) {
        write(FileReplacer::LastGoodCopy(rig.RecordPath()),
              (flags & kRecord) != 0 ? content.mid(at) : content);
    }
}

// What was read is usable, and each entry is found as what it is.
void CheckRead(const DownloadRecord& record) {
    int lookups = 0;
    for (const DownloadEntry& entry : record.Entries()) {
        FuzzRequire(!entry.LocalPath.isEmpty() && entry.Size > 0, "an entry has a path and a size");
        if (++lookups > kMostLookups) {
            continue;
        }
        const DownloadEntry* byPath = record.FindByPath(entry.LocalPath);
        FuzzRequire(byPath != nullptr && byPath->LocalPath == entry.LocalPath,
                    "an entry is found by its path");
        const DownloadEntry* unfinished =
            record.FindUnfinished(OtherCase(entry.Bot), entry.OfferedName, entry.Size);
        FuzzRequire(unfinished != nullptr || entry.Finished, "an unfinished entry is found");
        if (unfinished != nullptr) {
            FuzzRequire(!unfinished->Finished && unfinished->Size == entry.Size &&
                            unfinished->OfferedName == entry.OfferedName &&
                            unfinished->Bot.compare(entry.Bot, Qt::CaseInsensitive) == 0,
                        "a lookup finds what it was asked for");
        }
    }
}

// Downloads begin (one of a bot the record holds, taking over a path it holds, and one of a new
// bot), one finishes and one is forgotten, as transfers do.
void Change(DownloadRecord& record, int bound) {
    const std::vector<DownloadEntry> before = record.Entries();
    const QString folder = SharedRig().folder.path();
    if (!before.empty()) {
        const DownloadEntry& first = before.front();
        const QString again = first.OfferedName + QStringLiteral(".again");
        record.Began({first.LocalPath, first.Bot, again, kAgainSize, false});
        FuzzRequire(EntriesOf(record, first.Bot) <= bound, "a bot keeps within its bound");
        const DownloadEntry* begun = record.FindUnfinished(first.Bot, again, kAgainSize);
        FuzzRequire(begun != nullptr && begun->LocalPath == first.LocalPath,
                    "the download begun is found");
        record.Finished(before.back().LocalPath);
    }
    record.Began(
        {folder + QStringLiteral("/new.bin"), kNewBot, QStringLiteral("new.bin"), 1024, false});
    FuzzRequire(EntriesOf(record, kNewBot) <= bound, "a new bot keeps within its bound");
    if (before.size() > 1) {
        record.Forget(before[before.size() / 2].LocalPath);
    }
}

void CleanUp(const Rig& rig) {
    const QDir folder(rig.folder.path());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::remove(rig.folder.path() + QLatin1Char('/') + name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Rig& rig = SharedRig();
    FuzzReader in(data, size);
    const uint8_t flags = in.Byte();
    const int bound = 1 + ((flags >> kBoundShift) & 7);
    WriteFiles(rig, flags, in);
    {
        DownloadRecord record(rig.folder.path(), WriteMode::Inline, rig.pools, bound);
        CheckRead(record);
        Change(record, bound);
        const DownloadRecord reread(rig.folder.path(), WriteMode::Inline, rig.pools, bound);
        FuzzRequire(reread.Error().isEmpty(), "what was saved reads without a complaint");
        FuzzRequire(SameEntries(reread.Entries(), record.Entries()),
                    "what was saved reads back the same");
    }
    CleanUp(rig);
    return 0;
}
