#pragma once

#include <QDir>
#include <QFile>
#include <QTest>

#include "queues/QueueFixture.h"
#include "transfers/DownloadRecord.h"
#include "transfers/Transfer.h"

// The queue fixture's client with pack 1 of XDCC|Bot requested, so that an offer from the bot
// belongs to that pack; helpers for the bot's DCC lines and the download folder.
class TransferFixture : public QueueFixture {
public:
    explicit TransferFixture(
        TestClient::TransferSockets transferSockets = TestClient::TransferSockets::Scripted,
        WriteMode transferWrites = WriteMode::Inline, TestEnvironment::FileSteps fileSteps = {})
        : QueueFixture(transferSockets, transferWrites, std::move(fileSteps)) {
        Request(1);
        client.TakeSent();
    }
    // A CTCP line from the nick: text is what stands between the two character-1 delimiters.
    void Ctcp(const QString& text, const QString& nick = QStringLiteral("XDCC|Bot")) {
        client.Feed(
            QStringLiteral(":%1!~bot@127.0.0.1 PRIVMSG Tester :\x01%2\x01").arg(nick, text));
    }
    void Offer(const QString& name, qint64 size, int port = 5000,
               const QString& address = QStringLiteral("2130706433")) {
        Ctcp(QStringLiteral("DCC SEND %1 %2 %3 %4").arg(name, address).arg(port).arg(size));
    }
    // A finished file ends its request: the bot's next offer must answer a request of its own.
    void RequestIfNoneUnderWay(int pack = 1) {
        if (!RequestUnderWay(Bot())) {
            Request(pack);
        }
    }
    Transfer& Slot(int i = 10) { return client->transfers.TransferAt(i); }
    // The wait after the last block is over, and the flush of the file that follows it.
    void Finish(int i = 10) {
        Slot(i).FinishWaitTick();
        EXPECT_TRUE(QTest::qWaitFor(
            [this, i] { return Slot(i).Phase() != TransferPhase::Flushing; }, 10000));
    }
    // The slot exists and holds a transfer.
    bool Taken(int i = 10) { return i <= client->transfers.UpperBound() && Slot(i).Record().InUse; }
    ScriptedSocket& DataSocket() { return *client.transferSockets.back(); }
    QString Folder() { return client->general.Settings.path; }
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(Folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A partial of the bot's offer that this client began earlier and did not finish, as the
    // record of downloads holds it: the one kind of file an offer resumes by itself.
    void UnfinishedEarlier(const QString& name, const QByteArray& bytes, qint64 size,
                           const QString& bot = QStringLiteral("XDCC|Bot")) {
        WriteFile(name, bytes);
        client->downloads.Began({Folder() + name, bot, name, size, false});
    }
    QByteArray ReadFile(const QString& name) {
        QFile file(Folder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QStringList FolderEntries() {
        return QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }
    // Distinct bytes, so that a block written at the wrong place shows.
    static QByteArray Pattern(qsizetype size) {
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        }
        return bytes;
    }
};
