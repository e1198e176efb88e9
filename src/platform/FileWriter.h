#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BackgroundPools;
class OutputFile;

// Where a file's blocks are written: on a thread beside the event loop (the program), or at once
// on the caller's thread (tests, which then need not wait for events).
enum class WriteMode { Background, Inline };

// What the writer has done: every byte before WrittenTo is on its way to the disk; or the flush
// asked for is done (the file's length then, and the file closed); or a write or the flush failed.
struct WriteReport {
    qint64 WrittenTo = 0;
    bool Flushed = false;
    qint64 Length = -1;
    QString Failure;
    // The block that was written, emptied with its room kept, for the next one: blocks are
    // reused rather than made anew for every read, which costs the memory's first touch each time.
    QByteArray Spent;
};

// Writes one file's blocks in the order they are given, and flushes it at the end. In the
// background a disk that holds a write back (a full page cache being written out) holds only the
// writer up, never the window: the blocks go to the pools' writes, one job at a time for this
// file, and the reports come back, in order, as events on the thread that made the writer. A
// writer that is destroyed hears nothing more; what it was given is still written, and the file
// closed after it (the pools wait for that before they go).
class FileWriter {
public:
    using Reporter = std::function<void(WriteReport)>;
    FileWriter(std::shared_ptr<OutputFile> file, WriteMode mode, BackgroundPools& pools,
               Reporter report);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Hands the block over. Written inline, the report is returned at once and the reporter is
    // not called; in the background it comes later, to the reporter.
    std::optional<WriteReport> Write(QByteArray block, qint64 offset);
    std::optional<WriteReport> Flush();
    // Blocks handed over whose write has not been reported yet.
    int InFlight() const { return inFlight_; }

private:
    struct Job {
        QByteArray block;
        qint64 offset = 0;
        bool flush = false;
    };
    struct Shared;
    std::optional<WriteReport> Hand(Job job);
    static WriteReport Run(OutputFile& file, Job& job);
    static void Drain(const std::shared_ptr<Shared>& shared);
    void Reported(const WriteReport& report);

    std::shared_ptr<Shared> shared_;
    const WriteMode mode_;
    BackgroundPools& pools_;
    int inFlight_ = 0;
};
