#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/FileWriter.h"

class BackgroundPools;
class ReplaceSteps;

// Replaces a small file's content whole: written beside it ("NAME.new") and flushed to the disk,
// the old content renamed aside as the last good copy ("NAME.bak"), the new one renamed into its
// place and the folder flushed, so that a reader (or a process killed or a power cut meanwhile)
// finds the old content or the new one, never half of one; where the file itself is missing the
// last good copy is whole. Flushes wait for the disk, so in the background they are done on the
// pools' writes; there the latest content wins and contents given meanwhile are skipped. Going
// away, it waits for the last one.
class FileReplacer {
public:
    FileReplacer(QString path, WriteMode mode, BackgroundPools& pools,
                 std::shared_ptr<ReplaceSteps> steps = nullptr);
    ~FileReplacer();
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // Told whether the content given (or a later one that holds it) reached its name: an empty
    // error when it did. Inline it is told before Replace returns; in the background on the
    // thread that made the replacer, unless the replacer is gone by then.
    using Done = std::function<void(const QString& error)>;
    void Replace(QByteArray content, Done done = {});
    // Why the last replacement failed; empty when it did not.
    QString Error() const;
    // Where the last good copy is kept.
    static QString LastGoodCopy(const QString& path);

private:
    struct Shared;
    static QString Write(ReplaceSteps& steps, const QString& path, const QByteArray& content);
    static void Drain(const std::shared_ptr<Shared>& shared);
    static void Tell(const std::shared_ptr<Shared>& shared, std::vector<Done> told,
                     const QString& error);

    std::shared_ptr<Shared> shared_;
    const WriteMode mode_;
    BackgroundPools& pools_;
};
