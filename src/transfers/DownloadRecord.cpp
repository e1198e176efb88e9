#include "transfers/DownloadRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "platform/FileReplacer.h"

namespace {

// Larger than any record this client writes; a bigger file is no record of ours.
constexpr qint64 kLargestFile = 4 * 1024 * 1024;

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

}  // namespace

DownloadRecord::DownloadRecord(const QString& dataFolder, WriteMode mode, BackgroundPools& pools,
                               int mostEntries)
    : file_(dataFolder.isEmpty() ? QString()
                                 : QDir(dataFolder).filePath(QStringLiteral("downloads.json"))),
      mostEntries_(std::max(1, mostEntries)) {
    Load();
    if (!file_.isEmpty()) {
        replacer_ = std::make_unique<FileReplacer>(file_, mode, pools);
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
    QFile file(file_);
    if (file_.isEmpty() || !file.exists()) {
        return;
    }
    if (file.size() > kLargestFile || !file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read ") + file_;
        // Saving over it would lose what it says.
        file_.clear();
        return;
    }
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    file.close();
    if (parsed.error != QJsonParseError::NoError || !document.isArray()) {
        // Kept aside rather than written over: what it says may still be read by a person.
        const QString aside = file_ + QStringLiteral(".damaged");
        QFile::remove(aside);
        QFile::rename(file_, aside);
        error_ = file_ + QStringLiteral(" was damaged; it is kept as ") + aside;
        return;
    }
    for (const QJsonValue value : document.array()) {
        DownloadEntry entry = FromJson(value.toObject());
        if (!entry.LocalPath.isEmpty() && entry.Size > 0) {
            entries_.push_back(std::move(entry));
        }
    }
}

// Written beside the event loop: a flush and a rename wait for the disk, which would otherwise hold
// the window up at every download's start and end.
void DownloadRecord::Save() {
    if (!replacer_) {
        return;
    }
    QJsonArray array;
    for (const DownloadEntry& entry : entries_) {
        array.append(ToJson(entry));
    }
    replacer_->Replace(QJsonDocument(array).toJson());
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

void DownloadRecord::Began(const DownloadEntry& entry) {
    Erase(entry.LocalPath);
    entries_.push_back(entry);
    // The oldest unfinished downloads go first when the record grows too long: a finished one
    // keeps its file from being appended to, an unfinished one only spares a download from 0.
    // The one just begun always stays.
    while (static_cast<int>(entries_.size()) > mostEntries_) {
        const auto older = std::prev(entries_.end());
        const auto unfinished = std::find_if(entries_.begin(), older,
                                             [](const DownloadEntry& e) { return !e.Finished; });
        entries_.erase(unfinished != older ? unfinished : entries_.begin());
    }
    Save();
}

void DownloadRecord::Finished(const QString& path) {
    if (DownloadEntry* entry = FindPath(path); entry && !entry->Finished) {
        entry->Finished = true;
        Save();
    }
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
