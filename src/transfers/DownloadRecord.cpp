#include "transfers/DownloadRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "platform/FileReplacer.h"

namespace {

QJsonObject ToJson(const DownloadEntry& entry) {
    return {{QStringLiteral("path"), entry.LocalPath},
            {QStringLiteral("bot"), entry.Bot},
            {QStringLiteral("name"), entry.OfferedName},
            {QStringLiteral("size"), QString::number(entry.Size)},
            {QStringLiteral("finished"), entry.Finished}};
}

DownloadEntry FromJson(const QJsonObject& object) {
    DownloadEntry entry;
    entry.LocalPath = object.value(QStringLiteral("path")).toString();
    entry.Bot = object.value(QStringLiteral("bot")).toString();
    entry.OfferedName = object.value(QStringLiteral("name")).toString();
    entry.Size = object.value(QStringLiteral("size")).toString().toLongLong();
    entry.Finished = object.value(QStringLiteral("finished")).toBool();
    return entry;
}

enum class FileState { Missing, Unreadable, Damaged, Read };

struct ReadRecord {
    FileState State = FileState::Missing;
    std::vector<DownloadEntry> Entries;
};

// Read whole: a cut would drop what the rest says of the user's files.
ReadRecord ReadFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {FileState::Unreadable, {}};
    }
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isArray()) {
        return {FileState::Damaged, {}};
    }
    ReadRecord read{FileState::Read, {}};
    for (const QJsonValue value : document.array()) {
        DownloadEntry entry = FromJson(value.toObject());
        if (!entry.LocalPath.isEmpty() && entry.Size > 0) {
            read.Entries.push_back(std::move(entry));
        }
    }
    return read;
}

void Note(QString& notes, const QString& note) {
    notes += (notes.isEmpty() ? QString() : QStringLiteral("; ")) + note;
}

}  // namespace

DownloadRecord::DownloadRecord(const QString& dataFolder, WriteMode mode, BackgroundPools& pools,
                               int mostPerBot, std::shared_ptr<ReplaceSteps> steps)
    : file_(dataFolder.isEmpty() ? QString()
                                 : QDir(dataFolder).filePath(QStringLiteral("downloads.json"))),
      mostPerBot_(std::max(1, mostPerBot)) {
    Load();
    if (!file_.isEmpty()) {
        replacer_ = std::make_unique<FileReplacer>(file_, mode, pools, std::move(steps));
    }
}

DownloadRecord::~DownloadRecord() = default;

QString DownloadRecord::Error() const {
    if (!error_.isEmpty() || !replacer_) {
        return error_;
    }
    return replacer_->Error();
}

void DownloadRecord::Load() {
    if (file_.isEmpty()) {
        return;
    }
    ReadRecord read = ReadFile(file_);
    switch (read.State) {
        case FileState::Read:
            entries_ = std::move(read.Entries);
            return;
        case FileState::Unreadable:
            error_ = QStringLiteral("cannot read ") + file_;
            // Saving over it would lose what it says.
            file_.clear();
            return;
        case FileState::Damaged: {
            // Kept aside rather than written over: what it says may still be read by a person.
            const QString aside = file_ + QStringLiteral(".damaged");
            QFile::remove(aside);
            QFile::rename(file_, aside);
            error_ = file_ + QStringLiteral(" was damaged; it is kept as ") + aside;
            break;
        }
        case FileState::Missing:
            break;
    }
    LoadLastGoodCopy();
}

// The copy the last replacement renamed aside: whole, and at most one change older.
bool DownloadRecord::LoadLastGoodCopy() {
    const QString copy = FileReplacer::LastGoodCopy(file_);
    ReadRecord read = ReadFile(copy);
    if (read.State == FileState::Missing) {
        return false;
    }
    if (read.State != FileState::Read) {
        Note(error_, copy + QStringLiteral(" cannot be read either"));
        return false;
    }
    if (error_.isEmpty()) {
        Note(error_, file_ + QStringLiteral(" was missing"));
    }
    Note(error_, QStringLiteral("the last good copy ") + copy + QStringLiteral(" is used"));
    entries_ = std::move(read.Entries);
    return true;
}

// Written beside the event loop: a flush and a rename wait for the disk, which would otherwise hold
// the window up at every download's start and end.
void DownloadRecord::Save(Saved saved) {
    if (!replacer_) {
        if (saved) {
            saved({});
        }
        return;
    }
    QJsonArray array;
    for (const DownloadEntry& entry : entries_) {
        array.append(ToJson(entry));
    }
    replacer_->Replace(QJsonDocument(array).toJson(), std::move(saved));
}

const DownloadEntry* DownloadRecord::FindUnfinished(const QString& bot, const QString& offeredName,
                                                    qint64 size) const {
    // The newest first: a later download of the same offer is the one to continue.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (!it->Finished && it->Size == size && it->OfferedName == offeredName &&
            it->Bot.compare(bot, Qt::CaseInsensitive) == 0) {
            return &*it;
        }
    }
    return nullptr;
}

const DownloadEntry* DownloadRecord::FindByPath(const QString& path) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const DownloadEntry& e) { return e.LocalPath == path; });
    return found == entries_.end() ? nullptr : &*found;
}

DownloadEntry* DownloadRecord::FindPath(const QString& path) {
    return const_cast<DownloadEntry*>(std::as_const(*this).FindByPath(path));
}

void DownloadRecord::Began(const DownloadEntry& entry, Saved saved) {
    Erase(entry.LocalPath);
    entries_.push_back(entry);
    KeepBotWithinBound(entry.Bot);
    Save(std::move(saved));
}

// A bot has a bounded number of entries, so that no bot (nor a flood of them) crowds out the rest.
// Its oldest finished downloads go first: since only a partial the record holds is ever resumed,
// forgetting a finished file leaves it untouched, while forgetting a partial loses its progress,
// which is said. The one just begun always stays.
void DownloadRecord::KeepBotWithinBound(const QString& bot) {
    const auto ofBot = [&bot](const DownloadEntry& e) {
        return e.Bot.compare(bot, Qt::CaseInsensitive) == 0;
    };
    while (std::count_if(entries_.begin(), entries_.end(), ofBot) > mostPerBot_) {
        const auto newest = std::prev(entries_.end());
        auto dropped = std::find_if(entries_.begin(), newest,
                                    [&](const DownloadEntry& e) { return e.Finished && ofBot(e); });
        if (dropped == newest) {
            dropped = std::find_if(entries_.begin(), newest, ofBot);
            Note(error_,
                 QStringLiteral("more than %1 downloads from %2; the partial %3 will not be "
                                "resumed")
                     .arg(mostPerBot_)
                     .arg(bot, dropped->LocalPath));
        }
        entries_.erase(dropped);
    }
}

void DownloadRecord::Finished(const QString& path, Saved saved) {
    DownloadEntry* entry = FindPath(path);
    if (!entry || entry->Finished) {
        if (saved) {
            saved({});
        }
        return;
    }
    entry->Finished = true;
    Save(std::move(saved));
}

bool DownloadRecord::Erase(const QString& path) {
    const auto removed =
        std::remove_if(entries_.begin(), entries_.end(),
                       [&](const DownloadEntry& e) { return e.LocalPath == path; });
    const bool found = removed != entries_.end();
    entries_.erase(removed, entries_.end());
    return found;
}

void DownloadRecord::Forget(const QString& path) {
    if (Erase(path)) {
        Save();
    }
}
