// The DCC data stream of one transfer, as the transfer table runs it for a requested pack: the
// input opens with the offer (active or passive, of a fresh file or of a partial this client
// began, beside a file of the user's of that name or not, with the name made safe as offers make
// it or as the bot wrote it), then plays the bot and others: blocks over the connection, closes,
// errors, ticks of the timers, the bot's ACCEPT and, for a passive offer, connections from the
// bot's address and from others. Whatever is played, nothing past the offered size is written,
// every acknowledgement is the length received (with the writes made at once, also the length
// written), data comes from the bot alone, the user's file stays as it was, and nothing is made
// outside the download folder. One transfer slot serves every input, as a slot of the table is
// reused.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzCore.h"
#include "FuzzReader.h"
#include "platform/BackgroundPools.h"
#include "session/General.h"
#include "transfers/DccLine.h"
#include "transfers/DownloadRecord.h"
#include "transfers/FileNames.h"
#include "transfers/Transfer.h"
#include "transfers/TransferTable.h"

namespace {

const QString kBot = QStringLiteral("XDCC|Bot");
const QString kBotAddress = QStringLiteral("127.0.0.1");
const QByteArray kUsersBytes = "the user's own bytes";
constexpr int kOfferPort = 5000;
const QString kToken = QStringLiteral("42");
// Sizes past 4 GiB, where the acknowledgements wrap, are offered with a sparse partial just short
// of it.
constexpr qint64 kFourGiB = qint64{1} << 32;
constexpr qsizetype kLongestName = 48;
// The longest block of one step: 32 times 512 bytes. Longer ones find nothing more (an offer is
// at most 64 KiB but for the ones past 4 GiB, whose partial is all but the last bytes) and cost
// their copies.
constexpr qsizetype kLongestPattern = 32 * 512;

enum Flag : uint8_t {
    kPassive = 1,
    kResume = 2,
    kUsersFile = 4,
    kFuzzedName = 8,
    kNearFourGiB = 16,
    // The name reaches the transfer as the bot wrote it, not made safe first.
    kRawName = 32,
    // The bot's host is a cloak: any connection to the listener is taken.
    kUnknownBotAddress = 64,
};

struct Offer {
    uint8_t flags = 0;
    QString name;
    qint64 size = 0;
    qint64 partial = 0;

    bool Has(Flag flag) const { return (flags & flag) != 0; }
};

Offer ReadOffer(FuzzReader& in) {
    Offer offer;
    offer.flags = in.Byte();
    offer.name = offer.Has(kFuzzedName) ? in.Text(in.Byte() % (kLongestName + 1))
                                        : QStringLiteral("pack.bin");
    const qint64 small = 1 + in.Number16();
    offer.size = offer.Has(kNearFourGiB) ? kFourGiB + small : small;
    // The partial is shorter than the offer and not empty.
    const qint64 partial = in.Number16();
    offer.partial = offer.Has(kNearFourGiB) ? kFourGiB - 1 - partial % 0x100
                    : offer.size > 1        ? 1 + partial % (offer.size - 1)
                                            : 0;
    return offer;
}

// The parts a transfer works with, made once for the run.
struct Rig {
    Rig() : downloads(QString(), WriteMode::Inline, pools) {
        folderPath = folder.path() + QStringLiteral("/downloads/");
        QDir().mkpath(folderPath);
        settings.path = folderPath;
    }

    QTemporaryDir folder{FuzzFolderTemplate()};
    QString folderPath;
    ManualClock clock;
    Settings settings;
    BackgroundPools pools;
    DownloadRecord downloads;
    ScriptedSocket* socket = nullptr;
    const SocketFactory makeSocket = [this] {
        auto made = std::make_unique<ScriptedSocket>();
        socket = made.get();
        return made;
    };
    Transfer transfer{TransferTable::kFirstSlot, clock, settings, makeSocket, downloads,
                      WriteMode::Inline,         pools};
    quint64 serial = 0;
};

Rig& SharedRig() {
    // The timers need the application, which the client-driving targets make before any input.
    FuzzCore::MakeApplication();
    static Rig rig;
    return rig;
}

class Stream {
public:
    explicit Stream(Rig& rig) : rig_(rig), t_(rig.transfer) {
        // The table ends a transfer once its signal has been handled, not inside it.
        const auto ended = [this](Transfer&) { ended_ = true; };
        connections_ = {
            QObject::connect(&t_, &Transfer::Completed, ended),
            QObject::connect(&t_, &Transfer::TimedOut, ended),
            QObject::connect(&t_, &Transfer::Failed,
                             [this](Transfer&, const QString&) { ended_ = true; }),
        };
    }
    ~Stream() {
        for (const QMetaObject::Connection& connection : connections_) {
            QObject::disconnect(connection);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void Run(FuzzReader& in) {
        offer_ = ReadOffer(in);
        Prepare();
        Begin();
        Check();
        while (!in.Done() && t_.Phase() != TransferPhase::Free) {
            Step(in);
            if (ended_) {
                t_.Release();
                ended_ = false;
            }
            Check();
        }
        if (t_.Phase() != TransferPhase::Free) {
            t_.Release();
        }
        CheckFolders();
        CleanUp();
    }

private:
    QString PathOf(const QString& name) const { return rig_.folderPath + name; }

    // A partial is one byte at least and shorter than the offer.
    bool Resumes() const { return offer_.Has(kResume) && offer_.partial > 0; }

    void Prepare() {
        if (Resumes()) {
            MakeFile(offer_.partial);
        } else if (offer_.Has(kUsersFile)) {
            MakeFile(0);
        }
        if (Resumes() && fileMade_) {
            rig_.downloads.Began({PathOf(offer_.name), kBot, offer_.name, offer_.size, false});
        }
    }

    // The partial is sparse, so that one near 4 GiB costs nothing.
    void MakeFile(qint64 length) {
        const QString name = offer_.name;
        // Only a name the user's file can have: a NUL would end it early.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) ||
            name == QLatin1String(".") || name == QLatin1String("..")) {
            return;
        }
        QFile file(PathOf(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return;
        }
        fileMade_ =
            length == 0 ? file.write(kUsersBytes) == kUsersBytes.size() : file.resize(length);
    }

    // As the offers start a transfer: a partial the record holds as this bot's is resumed, and
    // the connection waits for the bot's ACCEPT; anything else is a fresh file.
    void Begin() {
        const bool resume = Resumes() && fileMade_;
        TransferStart start{
            .Nick = kBot,
            .OfferedName = offer_.name,
            .FileName = offer_.Has(kRawName) ? offer_.name : SanitisedFileName(offer_.name),
            .Folder = rig_.folderPath,
            .Address = kBotAddress,
            .Port = offer_.Has(kPassive) ? 0 : kOfferPort,
            .Size = offer_.size,
            .Token = offer_.Has(kPassive) ? kToken : QString(),
            .ResumePath = resume ? PathOf(offer_.name) : QString(),
            .ResumePosition = resume ? offer_.partial : 0,
            .ListenAddress = QHostAddress(kBotAddress),
            .BotAddress =
                offer_.Has(kUnknownBotAddress) ? QHostAddress() : QHostAddress(kBotAddress),
        };
        if (resume) {
            start.FileName = offer_.name;
        }
        t_.Allocate(++rig_.serial);
        t_.Begin(start);
    }

    void Step(FuzzReader& in) {
        const uint8_t op = in.Byte();
        const int length = (op >> 3) + 1;
        switch (op & 7) {
            case 0:
                Data(in.Bytes(static_cast<size_t>(length)));
                break;
            case 1:
                Data(Pattern(length * 16));
                break;
            case 2:
                Data(Pattern(length * 512));
                break;
            case 3:
                WithSocket([](ScriptedSocket& s) { s.PeerClose(); });
                break;
            case 4:
                RunDueTimers(static_cast<qint64>(in.Byte()) * 500);
                break;
            case 5:
                Connect(in.Byte());
                break;
            case 6:
                // The bot's ACCEPT, which the offers hand on when it names the position asked
                // for; it may come at any moment.
                t_.Accept();
                break;
            default:
                WithSocket([](ScriptedSocket& s) { s.Fail(10054, QStringLiteral("reset")); });
                break;
        }
    }

    template <typename Action>
    void WithSocket(Action action) {
        if (rig_.socket != nullptr) {
            action(*rig_.socket);
        }
    }

    void Data(const QByteArray& bytes) {
        WithSocket([&](ScriptedSocket& s) { s.Receive(bytes); });
    }

    // Distinct bytes, made once: the blocks are cut from them.
    static QByteArray Pattern(qsizetype size) {
        static const QByteArray kPattern = [] {
            QByteArray bytes(kLongestPattern, '\0');
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                bytes[i] = static_cast<char>(i * 7 + i / 251);
            }
            return bytes;
        }();
        return kPattern.left(size);
    }

    // The transfer's connection is made: for a passive offer, a connection comes to the
    // listener from the bot's address or another.
    void Connect(uint8_t who) {
        static const QHostAddress kPeers[] = {
            QHostAddress(kBotAddress),
            QHostAddress(QStringLiteral("::ffff:127.0.0.1")),
            QHostAddress(QStringLiteral("127.0.0.2")),
            QHostAddress(QStringLiteral("2001:db8::1")),
            QHostAddress(QStringLiteral("0.0.0.0")),
        };
        WithSocket([&](ScriptedSocket& s) {
            s.peerAddress = kPeers[who % std::size(kPeers)];
            if (!offer_.Has(kPassive)) {
                s.Open();
                return;
            }
            const bool listening = s.state == TcpSocket::sckListening;
            s.PeerConnects();
            if (listening && s.state == TcpSocket::sckConnected) {
                connectedFrom_ = s.peerAddress;
            }
        });
    }

    void RunDueTimers(qint64 advanceMs) {
        rig_.clock.AdvanceMs(advanceMs);
        TickIfActive(t_.ReceiveTimeoutTimer(), [this] { t_.ReceiveTimeoutTimerTick(); });
        TickIfActive(t_.KickstartTimer(), [this] { t_.KickstartTimerTick(); });
        TickIfActive(t_.CPSTimer(), [this] { t_.CPSTimerTick(); });
        TickIfActive(t_.FinishWait(), [this] { t_.FinishWaitTick(); });
    }

    template <typename Tick>
    static void TickIfActive(const QTimer& timer, Tick tick) {
        if (timer.isActive()) {
            tick();
        }
    }

    void Check() {
        const TransferRecord& r = t_.Record();
        if (!r.InUse) {
            return;
        }
        FuzzRequire(r.Position >= 0 && r.Position <= r.FileSize,
                    "the position is within the offer");
        if (r.LocalPath.isEmpty() || t_.Phase() == TransferPhase::AwaitingAccept) {
            return;
        }
        const QFileInfo file(r.LocalPath);
        FuzzRequire(file.absolutePath() + QLatin1Char('/') == rig_.folderPath,
                    "the file is in the download folder");
        FuzzRequire(!file.exists() || file.size() <= r.FileSize, "no more is written than offered");
        if (t_.TakingData() && offer_.Has(kPassive) && !offer_.Has(kUnknownBotAddress)) {
            FuzzRequire(connectedFrom_.isEqual(QHostAddress(kBotAddress),
                                               QHostAddress::ConvertV4MappedToIPv4),
                        "data comes from the bot's address alone");
        }
        if (t_.TakingData()) {
            CheckAcknowledgements(file);
        }
    }

    // The last acknowledgement sent is the length received, in 32 bits; the writes are made at
    // once here, so it is also the file's length.
    void CheckAcknowledgements(const QFileInfo& file) {
        if (rig_.socket == nullptr) {
            return;
        }
        const QByteArray& sent = rig_.socket->sent;
        FuzzRequire(sent.size() % 4 == 0, "acknowledgements are whole");
        if (sent.size() == acknowledged_) {
            return;
        }
        acknowledged_ = sent.size();
        const quint32 last = qFromBigEndian<quint32>(sent.constData() + sent.size() - 4);
        FuzzRequire(last == static_cast<quint32>(file.size() & 0xFFFFFFFF),
                    "the acknowledgement is the file's length");
        FuzzRequire(last == static_cast<quint32>(t_.Record().Position & 0xFFFFFFFF),
                    "the acknowledgement is the position");
    }

    // The download folder holds files only, none longer than the offer but the user's, and its
    // parent only the folder.
    void CheckFolders() const {
        const QDir folder(rig_.folderPath);
        FuzzRequire(folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(),
                    "no folder is made in the download folder");
        QDir root(rig_.folderPath);
        FuzzRequire(root.cdUp() && root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                  QDir::Hidden) == QStringList{"downloads"},
                    "nothing is made beside the download folder");
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
            FuzzRequire(file.size() <= offer_.size || file.fileName() == offer_.name,
                        "no file is longer than the offer");
        }
        if (fileMade_ && !Resumes()) {
            QFile users(PathOf(offer_.name));
            FuzzRequire(users.open(QIODevice::ReadOnly) && users.readAll() == kUsersBytes,
                        "the user's file is unchanged");
        }
    }

    // Files and record entries of this input are gone before the next one.
    void CleanUp() {
        std::vector<QString> paths;
        for (const DownloadEntry& entry : rig_.downloads.Entries()) {
            paths.push_back(entry.LocalPath);
        }
        for (const QString& path : paths) {
            rig_.downloads.Forget(path);
        }
        // By the whole path: QDir takes a name that starts with ':' for a resource.
        const QDir folder(rig_.folderPath);
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            QFile::remove(rig_.folderPath + name);
        }
        if (rig_.socket != nullptr) {
            rig_.socket->sent.clear();
            rig_.socket->peerAddress = QHostAddress(kBotAddress);
        }
    }

    Rig& rig_;
    Transfer& t_;
    std::vector<QMetaObject::Connection> connections_;
    Offer offer_;
    bool fileMade_ = false;
    bool ended_ = false;
    qsizetype acknowledged_ = 0;
    QHostAddress connectedFrom_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    Stream(SharedRig()).Run(in);
    return 0;
}
