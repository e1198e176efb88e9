// Writes the fuzz targets' seed corpora into the folder named on the command line, one folder per
// target: what the real server and bots sent in the recorded transcripts, the profiles the
// program itself writes, a few version files, and the scripts of the targets that play a peer.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "FuzzCore.h"
#include "platform/BackgroundPools.h"
#include "support/Transcript.h"
#include "transfers/DownloadRecord.h"

namespace {

// Seeds no longer than the targets' longest inputs: a transcript's intake is cut at line ends
// into seeds of at most this size, its bots' lines into seeds of a few lines.
constexpr qsizetype kLargestIntakeSeed = 2048;
constexpr qsizetype kLargestLinesSeed = 512;
constexpr int kLinesPerLinesSeed = 8;
constexpr int kLinesPerIntakeSeed = 100;

class SeedFolder {
public:
    SeedFolder(const QString& root, const QString& target) : path_(root + '/' + target) {
        QDir().mkpath(path_);
    }
    bool Write(const QString& name, const QByteArray& bytes) {
        QFile file(path_ + '/' + name);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }

private:
    QString path_;
};

QStringList TranscriptNames() {
    return QDir(QStringLiteral(GLEANER_FIXTURES_DIR "/transcripts"))
        .entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

// The text after " :" of a bot's NOTICE or PRIVMSG (a prefix with a user part), or nothing.
QByteArray BotText(const QByteArray& line) {
    if (!line.startsWith(':') || !line.left(line.indexOf(' ')).contains('!')) {
        return {};
    }
    const QList<QByteArray> words = line.split(' ');
    if (words.size() < 3 || (words[1] != "NOTICE" && words[1] != "PRIVMSG")) {
        return {};
    }
    const qsizetype trailing = line.indexOf(" :");
    return trailing < 0 ? QByteArray() : line.mid(trailing + 2);
}

// The CTCP DCC text a line carries, without its delimiters, or nothing.
QByteArray DccText(const QByteArray& line) {
    const qsizetype start = line.indexOf(
        "\x01"
        "DCC ");
    if (start < 0) {
        return {};
    }
    const qsizetype end = line.indexOf('\x01', start + 1);
    return line.mid(start + 1, end < 0 ? -1 : end - start - 1);
}

// Lines joined into seeds of at most `most` bytes (or one line) and `mostLines` lines.
QList<QByteArray> Batches(const QList<QByteArray>& lines, const QByteArray& end, qsizetype most,
                          int mostLines) {
    QList<QByteArray> batches;
    QByteArray batch;
    int count = 0;
    for (const QByteArray& line : lines) {
        if (!batch.isEmpty() && (batch.size() + line.size() > most || count == mostLines)) {
            batches << batch;
            batch.clear();
            count = 0;
        }
        batch += line + end;
        ++count;
    }
    if (!batch.isEmpty()) {
        batches << batch;
    }
    return batches;
}

bool WriteBatches(SeedFolder& folder, const QString& stem, const QList<QByteArray>& batches) {
    bool written = true;
    for (qsizetype i = 0; i < batches.size(); ++i) {
        written = folder.Write(stem + '-' + QString::number(i), batches[i]) && written;
    }
    return written;
}

bool WriteTranscriptSeeds(const QString& root) {
    SeedFolder intake(root, QStringLiteral("ServerIntake"));
    SeedFolder offers(root, QStringLiteral("OfferLines"));
    SeedFolder notices(root, QStringLiteral("QueueNotices"));
    SeedFolder dcc(root, QStringLiteral("DccLine"));
    bool written = true;
    int dccSeeds = 0;
    for (const QString& name : TranscriptNames()) {
        QList<QByteArray> serverLines;
        QList<QByteArray> botLines;
        for (const TranscriptLine& line : LoadTranscript(name)) {
            if (line.direction != QLatin1String("S>C")) {
                continue;
            }
            serverLines << line.bytes;
            const QByteArray text = BotText(line.bytes);
            if (!text.isEmpty()) {
                botLines << text;
            }
            const QByteArray offer = DccText(line.bytes);
            if (!offer.isEmpty()) {
                written = dcc.Write(QString::number(dccSeeds++), offer) && written;
            }
        }
        const QString stem = QFileInfo(name).completeBaseName();
        written =
            WriteBatches(intake, stem,
                         Batches(serverLines, "\r\n", kLargestIntakeSeed, kLinesPerIntakeSeed)) &&
            written;
        const QList<QByteArray> botBatches =
            Batches(botLines, "\n", kLargestLinesSeed, kLinesPerLinesSeed);
        written = WriteBatches(offers, stem, botBatches) && written;
        written = WriteBatches(notices, stem, botBatches) && written;
    }
    // Shapes the recorded bots do not send: passive offers, IPv6, quoted names, resumes.
    const QList<QByteArray> shapes = {
        "DCC SEND \"a file.bin\" 2130706433 0 1048576 17",
        "DCC SEND file.bin ::1 5000 1024",
        "DCC SEND \"name with \\\"quotes\\\".bin\" 2130706433 5000 99",
        "DCC ACCEPT file.bin 5000 4096",
        "DCC RESUME \"a file.bin\" 0 4096 17",
        "DCC CHAT chat 2130706433 5001",
    };
    for (const QByteArray& shape : shapes) {
        written = dcc.Write(QString::number(dccSeeds++), shape) && written;
    }
    return written;
}

QByteArray ReadWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The default profile, and a profile saved with every field of the test profile set.
bool WriteProfileSeeds(const QString& root) {
    SeedFolder folder(root, QStringLiteral("Profile"));
    FuzzCore core;
    const QString defaultName = QStringLiteral("Default.ini");
    const QString savedName = QStringLiteral("Saved.ini");
    if (!core->profiles.WriteDefaultProfile(defaultName) ||
        !core->profiles.SaveProfile(savedName)) {
        return false;
    }
    const QByteArray written = ReadWhole(core->profiles.ProfilePath(defaultName));
    const QByteArray saved = ReadWhole(core->profiles.ProfilePath(savedName));
    return !written.isEmpty() && !saved.isEmpty() && folder.Write(defaultName, written) &&
           folder.Write(savedName, saved);
}

bool WriteVersionSeeds(const QString& root) {
    SeedFolder folder(root, QStringLiteral("VersionFile"));
    const QList<QByteArray> texts = {
        "Gleaner 2.0.0\n",
        "Gleaner 2.1.0\thttps://gleaner-xdcc.net/\r\n",
        "gleaner-9 and more words\nsecond line\n",
        "",
    };
    bool written = true;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        written = folder.Write(QString::number(i), texts[i]) && written;
    }
    return written;
}

// The transfer's scripts (see DccStreamFuzz.cpp): the offer's flags, name, size and partial,
// then the steps. A step is its kind in the low three bits and a length above them.
QByteArray StreamScript(uint8_t flags, const QByteArray& name, quint16 size, quint16 partial,
                        const QByteArray& steps) {
    QByteArray script(1, static_cast<char>(flags));
    if ((flags & 8) != 0) {
        script += static_cast<char>(name.size());
        script += name;
    }
    for (const quint16 number : {size, partial}) {
        script += static_cast<char>(number >> 8);
        script += static_cast<char>(number & 0xFF);
    }
    return script + steps;
}

bool WriteDccStreamSeeds(const QString& root) {
    SeedFolder folder(root, QStringLiteral("DccStream"));
    // Connect (from the bot), 1 KiB in two blocks, the wait after the last byte; a stranger first
    // on a passive port; a resume accepted; more than offered; a close and an error mid-file.
    const QByteArray whole("\x05\x00\x02\x02\x04\x0a", 6);
    const QByteArray strangerFirst("\x05\x02\x05\x03\x05\x01\x02\x02\x04\x0a", 10);
    const QByteArray accepted("\x06\x05\x00\x01\x00\xff\x04\x0a\x04\xff", 10);
    const QList<QByteArray> scripts = {
        StreamScript(0, {}, 1023, 0, whole),
        StreamScript(1, {}, 1023, 0, strangerFirst),
        StreamScript(1 | 64, {}, 1023, 0, strangerFirst),
        StreamScript(2, {}, 1023, 599, accepted),
        StreamScript(2 | 1, {}, 1023, 599, accepted),
        StreamScript(2 | 16, {}, 2, 3, accepted),
        StreamScript(2 | 16 | 1, {}, 2, 3, accepted),
        StreamScript(0, {}, 99, 0, QByteArray("\x05\x00\x02\x04\x0a", 5)),
        StreamScript(0, {}, 4095, 0, QByteArray("\x05\x00\x02\x03\x04\xff\x04\xff", 8)),
        StreamScript(1, {}, 4095, 0, QByteArray("\x05\x00\x02\x07\x04\xff\x04\xff", 8)),
        StreamScript(4 | 8, "a b.bin", 1023, 0, whole),
        StreamScript(4 | 8 | 32, ":pack.bin", 1023, 0, whole),
        StreamScript(8 | 32, "../up.bin", 1023, 0, whole),
        StreamScript(4 | 8, ".hidden", 1023, 0, whole),
        StreamScript(2 | 8, "\xe2\x80\xaename.bin", 1023, 599, accepted),
    };
    bool written = true;
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        written = folder.Write(QString::number(i), scripts[i]) && written;
    }
    return written;
}

// What servers send before the welcome, each under every profile and every way of connecting
// (the first byte, see CapSaslFuzz.cpp); an empty line lets a wait run out.
bool WriteCapSaslSeeds(const QString& root) {
    SeedFolder folder(root, QStringLiteral("CapSasl"));
    const QList<QByteArray> exchanges = {
        ":irc.test CAP * LS :multi-prefix sasl=PLAIN,EXTERNAL server-time\r\n"
        ":irc.test CAP Tester ACK :multi-prefix\r\n:irc.test CAP Tester ACK :sasl\r\n"
        "AUTHENTICATE +\r\n:irc.test 900 Tester Tester!t@h victim :You are now logged in\r\n"
        ":irc.test 903 Tester :SASL authentication successful\r\n:irc.test 001 Tester :Welcome\r\n",
        ":irc.test CAP * LS * :multi-prefix away-notify\r\n:irc.test CAP * LS :sasl\r\n"
        ":irc.test CAP * ACK :sasl\r\nAUTHENTICATE :+\r\n"
        ":irc.test 904 * :SASL authentication failed\r\n:irc.test 001 Tester :Welcome\r\n",
        ":irc.test CAP * LS :sasl=SCRAM-SHA-256\r\n:irc.test CAP * NAK :sasl\r\n"
        ":irc.test CAP * NEW :sasl\r\n:irc.test CAP * DEL :sasl\r\n",
        ":irc.test 421 * CAP :Unknown command\r\n:irc.test 001 Tester :Welcome\r\n",
        ":irc.test CAP * LS :sasl\r\n:irc.test CAP * ACK :sasl\r\n\r\n\r\n"
        ":irc.test 908 Tester PLAIN :are available SASL mechanisms\r\n",
        ":irc.test 001 Tester :Welcome\r\n:irc.test CAP * LS :sasl\r\n",
    };
    const uint8_t profiles[] = {0x00, 0x01, 0x03, 0x07, 0x0b, 0x10, 0x13, 0x23, 0x33, 0x53, 0xb1};
    bool written = true;
    int n = 0;
    for (const QByteArray& exchange : exchanges) {
        for (const uint8_t profile : profiles) {
            written = folder.Write(QString::number(n++), static_cast<char>(profile) + exchange) &&
                      written;
        }
    }
    return written;
}

// A record as the program writes it, holding the entries given.
QByteArray RecordBytes(const std::vector<DownloadEntry>& entries) {
    const QTemporaryDir folder;
    BackgroundPools pools;
    {
        DownloadRecord record(folder.path(), WriteMode::Inline, pools);
        for (const DownloadEntry& entry : entries) {
            record.Began(entry);
            if (entry.Finished) {
                record.Finished(entry.LocalPath);
            }
        }
    }
    return ReadWhole(folder.filePath(QStringLiteral("downloads.json")));
}

// Records the program wrote, as the record, as its last good copy, as both (the two halves of
// the same length, cut at the middle), and damaged beside a good copy (see RecordFuzz.cpp).
bool WriteRecordSeeds(const QString& root) {
    SeedFolder folder(root, QStringLiteral("Record"));
    std::vector<DownloadEntry> many;
    for (int i = 0; i < 12; ++i) {
        many.push_back({QStringLiteral("/downloads/part%1.bin").arg(i), QStringLiteral("XDCC|Bot"),
                        QStringLiteral("part%1.bin").arg(i), 1000 + i, i % 3 == 0});
    }
    const QList<QByteArray> records = {
        RecordBytes({{"/downloads/a.bin", "XDCC|Bot", "a.bin", 1024, false},
                     {"/downloads/b.bin", "XDCC|Bot", "b.bin", 2048, true},
                     {"/downloads/c d.bin", "Other|Bot", "c d.bin", 5'000'000'000, false}}),
        RecordBytes({{QString::fromUtf8("/downloads/\xc3\xa9t\xc3\xa9.mkv"), "xdcc|bot",
                      QString::fromUtf8("\xc3\xa9t\xc3\xa9.mkv"), 4096, false}}),
        RecordBytes(many),
    };
    bool written = true;
    int n = 0;
    const auto seed = [&](uint8_t flags, uint8_t cut, const QByteArray& content) {
        QByteArray bytes(1, static_cast<char>(flags));
        bytes += static_cast<char>(cut);
        written =
            !content.isEmpty() && folder.Write(QString::number(n++), bytes + content) && written;
    };
    for (const QByteArray& record : records) {
        for (const uint8_t bound : {0, 1, 7}) {
            seed(static_cast<uint8_t>(1 | bound << 2), 0, record);
            seed(static_cast<uint8_t>(2 | bound << 2), 0, record);
        }
        const QByteArray other = records.front();
        const qsizetype half = std::max(record.size(), other.size());
        seed(3 | 7 << 2, 128, record.leftJustified(half, ' ') + other.leftJustified(half, ' '));
        seed(3 | 7 << 2, 128,
             record.left(half / 2).leftJustified(half, ' ') + other.leftJustified(half, ' '));
    }
    return written;
}

// Links as pages write them, a few at once as a second start hands them over, under each profile
// and with or without the running client (the first byte, see LinksFuzz.cpp).
bool WriteLinksSeeds(const QString& root) {
    SeedFolder folder(root, QStringLiteral("Links"));
    const QList<QByteArray> batches = {
        "xdcc://irc.test/#lab/XDCC|Bot/#1\n",
        "xdccs://irc.test:6697/#lab/XDCC|Bot/#1-5,8\nxdcc://IRC.TEST./lab/XDCC|Bot/3\n",
        "xdcc://irc.elsewhere.test:7000/%23lab/XDCC%7CBot/#32767\r\n  xdcc://x/#c/b/#1,1,2\n",
        "xdcc://irc.test/#lab/XDCC|Bot/#0\nxdcc://irc.test/#lab/XDCC|Bot/#1-100\nnot a link\n",
    };
    bool written = true;
    int n = 0;
    for (const QByteArray& batch : batches) {
        for (const uint8_t flags : {0, 1, 2, 3}) {
            written =
                folder.Write(QString::number(n++), static_cast<char>(flags) + batch) && written;
        }
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    FuzzCore::MakeApplication();
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (TranscriptNames().isEmpty()) {
        std::fprintf(stderr, "fuzz_seeds: no transcripts in %s\n", GLEANER_FIXTURES_DIR);
        return 1;
    }
    const bool written = WriteTranscriptSeeds(root) && WriteProfileSeeds(root) &&
                         WriteVersionSeeds(root) && WriteDccStreamSeeds(root) &&
                         WriteCapSaslSeeds(root) && WriteRecordSeeds(root) && WriteLinksSeeds(root);
    if (!written) {
        std::fprintf(stderr, "fuzz_seeds: could not write every seed in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
