/*
 * Keeps a list of pack requests in memory and in a JSON file, so that an offer can be matched to a
 * request made before a restart. Loading leaves out unusable and expired entries; Keep adds or
 * renews one, End and EndNamed remove, and a change by these three ends in Save, which hands the
 * whole list to the replacer. The list runs from the oldest request to the newest, and the cuts to
 * kMost rely on that order.
 */
#include "transfers/KeptRequests.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "platform/Clock.h"
#include "platform/FileReplacer.h"

namespace {

QJsonObject KeptToJson(const KeptRequest& request) {
    return {{QStringLiteral("server"), request.Server},
            {QStringLiteral("bot"), request.Bot},
            {QStringLiteral("userhost"), request.UserHost},
            {QStringLiteral("pack"), request.PackNumber},
            {QStringLiteral("name"), request.Name},
            {QStringLiteral("asked"), request.Asked.toSecsSinceEpoch()}};
}

// A missing or mistyped field comes out empty or 0 rather than failing. Usable then turns away an
// entry without server, bot or name, and one without a time is dated 1970, too old for Live.
KeptRequest KeptFromJson(const QJsonObject& object) {
    return KeptRequest{
        .Server = object.value(QStringLiteral("server")).toString(),
        .Bot = object.value(QStringLiteral("bot")).toString(),
        .UserHost = object.value(QStringLiteral("userhost")).toString(),
        .PackNumber = object.value(QStringLiteral("pack")).toInt(),
        .Name = object.value(QStringLiteral("name")).toString(),
        .Asked = QDateTime::fromSecsSinceEpoch(
            static_cast<qint64>(object.value(QStringLiteral("asked")).toDouble())),
    };
}

// The pack number and user@host may be missing. Read and Keep both ask this, so entries_ holds no
// request without a server, bot and name.
bool Usable(const KeptRequest& request) {
    return !request.Server.isEmpty() && !request.Bot.isEmpty() && !request.Name.isEmpty();
}

bool SameWord(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A bot's list may show a file's blanks where its offer has underscores, and either case.
bool SameFileName(const QString& kept, const QString& offered) {
    // The name is taken by value, so the caller's string stays as it is. "My File.mkv" becomes
    // "My_File.mkv" and then matches "my_file.mkv".
    const auto plain = [](QString name) {
        return name.replace(QLatin1Char(' '), QLatin1Char('_'));
    };
    return SameWord(plain(kept), plain(offered));
}

}  // namespace

KeptRequests::KeptRequests(const QString& dataFolder, const Clock& clock, WriteMode mode,
                           BackgroundPools& pools, std::shared_ptr<ReplaceSteps> steps)
    : file_(FileIn(dataFolder)), clock_(clock) {
    // Without a file no replacer is made, and Save and Error take the null replacer_ as the sign
    // that the list lives in memory only.
    if (file_.isEmpty()) {
        return;
    }
    Load();
    replacer_ = std::make_unique<FileReplacer>(file_, mode, pools, std::move(steps));
}

KeptRequests::~KeptRequests() = default;

QString KeptRequests::FileIn(const QString& dataFolder) {
    return dataFolder.isEmpty() ? QString()
                                : QDir(dataFolder).filePath(QStringLiteral("requests.json"));
}

QString KeptRequests::Error() const {
    if (!error_.isEmpty() || !replacer_) {
        return error_;
    }
    return replacer_->Error();
}

// Read whole; what it cannot read counts as no request, which only means an offer is asked
// about. Where the list is missing, a replacement stopped between its renames: the last good copy
// is whole.
void KeptRequests::Load() {
    if (QFile::exists(file_)) {
        Read(file_);
        return;
    }
    const QString copy = FileReplacer::LastGoodCopy(file_);
    if (QFile::exists(copy) && Read(copy)) {
        error_ = file_ + QStringLiteral(" was missing; the last good copy ") + copy +
                 QStringLiteral(" is used");
    }
}

bool KeptRequests::Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read ") + path;
        return false;
    }
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isArray()) {
        error_ = path + QStringLiteral(" was damaged; no request is taken from it");
        return false;
    }
    for (const QJsonValue value : document.array()) {
        KeptRequest request = KeptFromJson(value.toObject());
        if (Usable(request) && Live(request)) {
            entries_.push_back(std::move(request));
        }
    }
    // The newest stay.
    if (entries_.size() > static_cast<size_t>(kMost)) {
        entries_.erase(entries_.begin(), entries_.end() - kMost);
    }
    return true;
}

// Asked within the last day; one asked "later" than now is of a clock that went back, and is not
// trusted either.
bool KeptRequests::Live(const KeptRequest& request) const {
    // secsTo gives 0 for an invalid time, which would pass as just asked, hence the isValid test.
    // An age of 86400 seconds is still live, 86401 is not.
    const qint64 age = request.Asked.secsTo(clock_.Now());
    return request.Asked.isValid() && age >= 0 && age <= kKeptSecs;
}

void KeptRequests::DropExpired() {
    EraseIf([this](const KeptRequest& request) { return !Live(request); });
}

template <typename Predicate>
bool KeptRequests::EraseIf(Predicate ended) {
    const auto erased = std::remove_if(entries_.begin(), entries_.end(), ended);
    const bool any = erased != entries_.end();
    entries_.erase(erased, entries_.end());
    return any;
}

void KeptRequests::Keep(KeptRequest request) {
    request.Asked = clock_.Now();
    if (!Usable(request)) {
        return;
    }
    const auto same = [&request](const KeptRequest& kept) {
        return SameWord(kept.Server, request.Server) && SameWord(kept.Bot, request.Bot) &&
               kept.PackNumber == request.PackNumber;
    };
    const auto found = std::find_if(entries_.begin(), entries_.end(), same);
    // A request moving within the bot's queue is still the one asked: written again only now and
    // then, so that a long wait at the bot does not outlive it.
    if (found != entries_.end() && found->Bot == request.Bot &&
        found->UserHost == request.UserHost && found->Name == request.Name && Live(*found) &&
        found->Asked.secsTo(request.Asked) < kRenewSecs) {
        // The kept time stays as it was: with one kept at 12:00, a call at 12:59 returns here and
        // one at 13:00 renews it. An entry may therefore expire up to an hour short of a day after
        // the last call.
        return;
    }
    // Must come before the move below, since the predicate reads request by reference. Taking the
    // old entry out first also means that a renewal in a full list pushes out no other request.
    EraseIf(same);
    DropExpired();
    entries_.push_back(std::move(request));
    if (entries_.size() > static_cast<size_t>(kMost)) {
        // One erase is enough: the list never held more than kMost before the push.
        entries_.erase(entries_.begin());
    }
    Save();
}

void KeptRequests::End(const QString& server, const QString& bot, int packNumber) {
    const bool ended = EraseIf([&](const KeptRequest& kept) {
        return SameWord(kept.Server, server) && SameWord(kept.Bot, bot) &&
               kept.PackNumber == packNumber;
    });
    if (ended) {
        Save();
    }
}

void KeptRequests::EndNamed(const QString& server, const QString& bot, const QString& name) {
    // Packs are not compared, so if two kept packs share the name, both end.
    const bool ended = EraseIf([&](const KeptRequest& kept) {
        return SameWord(kept.Server, server) && SameWord(kept.Bot, bot) &&
               SameFileName(kept.Name, name);
    });
    if (ended) {
        Save();
    }
}

// Expired entries stay in the list until a Keep that writes, so each is tested again here. The
// pointer leads into entries_ and must not be used after a Keep, End or EndNamed, which can move
// or erase what it points to.
const KeptRequest* KeptRequests::Find(const QString& server, const QString& bot,
                                      const QString& userHost, const QString& offeredName) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const KeptRequest& kept) {
        return Live(kept) && SameWord(kept.Server, server) && SameWord(kept.Bot, bot) &&
               (kept.UserHost.isEmpty() || SameWord(kept.UserHost, userHost)) &&
               SameFileName(kept.Name, offeredName);
    });
    return found == entries_.end() ? nullptr : &*found;
}

void KeptRequests::Save() {
    if (!replacer_) {
        return;
    }
    QJsonArray array;
    for (const KeptRequest& request : entries_) {
        array.append(KeptToJson(request));
    }
    replacer_->Replace(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
