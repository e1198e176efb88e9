#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/FileWriter.h"

class BackgroundPools;

// Replaces a small file's content whole: written beside it, renamed into its place and then
// flushed to the disk, so that a reader (or a process killed meanwhile) finds the old content or
// the new one, never half of one. A rename over a file may wait for the disk, so in the
// background it is done on the pools' writes; there the latest content wins and contents given
// meanwhile are skipped. Going away, it waits for the last one.
class FileReplacer {
public:
    FileReplacer(QString path, WriteMode mode, BackgroundPools& pools);
    ~FileReplacer();
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    void Replace(QByteArray content);
    // Why the last replacement failed; empty when it did not.
    QString Error() const;

private:
    struct Shared;
    static QString Write(const QString& path, const QByteArray& content);
    static void Drain(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    const WriteMode mode_;
    BackgroundPools& pools_;
};
