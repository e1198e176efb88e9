#include "platform/FileWriter.h"

#include <QCoreApplication>
#include <deque>
#include <mutex>

#include "platform/BackgroundPools.h"
#include "platform/OutputFile.h"

struct FileWriter::Shared {
    std::shared_ptr<OutputFile> file;
    // Between the event loop's thread and the job that drains the queue.
    std::mutex mutex;
    std::deque<Job> jobs;
    bool draining = false;
    // The draining job's own: once a write failed, nothing more is written.
    bool failed = false;
    // The event loop's thread's own: whom to tell, while the writer listens.
    Reporter report;
};

FileWriter::FileWriter(std::shared_ptr<OutputFile> file, WriteMode mode, BackgroundPools& pools,
                       Reporter report)
    : shared_(std::make_shared<Shared>()), mode_(mode), pools_(pools) {
    shared_->file = std::move(file);
    // Reports come on this thread, and stop when the writer goes: this is alive when called.
    shared_->report = [this, report = std::move(report)](WriteReport done) {
        Reported(done);
        report(std::move(done));
    };
}

FileWriter::~FileWriter() {
    shared_->report = nullptr;
}

std::optional<WriteReport> FileWriter::Write(QByteArray block, qint64 offset) {
    ++inFlight_;
    return Hand({std::move(block), offset, false});
}

std::optional<WriteReport> FileWriter::Flush() {
    return Hand({{}, 0, true});
}

void FileWriter::Reported(const WriteReport& report) {
    if (!report.Flushed) {
        inFlight_ = std::max(0, inFlight_ - 1);
    }
}

std::optional<WriteReport> FileWriter::Hand(Job job) {
    if (mode_ == WriteMode::Inline) {
        WriteReport report;
        if (shared_->failed) {
            report.Failure = QStringLiteral("an earlier write failed");
        } else {
            report = Run(*shared_->file, job);
        }
        shared_->failed = !report.Failure.isEmpty();
        Reported(report);
        return report;
    }
    bool start = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(std::move(job));
        start = !shared_->draining;
        shared_->draining = true;
    }
    if (start) {
        pools_.StartWrite([shared = shared_] { Drain(shared); });
    }
    return std::nullopt;
}

WriteReport FileWriter::Run(OutputFile& file, Job& job) {
    WriteReport report;
    if (job.flush) {
        report.Flushed = true;
        report.Length = file.SyncedLength();
        if (report.Length < 0) {
            report.Failure = file.ErrorString();
        }
        // A close that fails may have lost written data: the file is not called done.
        if (!file.Close() && report.Failure.isEmpty()) {
            report.Failure = file.ErrorString();
        }
        return report;
    }
    if (!file.WriteAt(job.block.constData(), job.block.size(), job.offset)) {
        report.Failure = file.ErrorString();
        return report;
    }
    report.WrittenTo = job.offset + job.block.size();
    job.block.resize(0);
    report.Spent = std::move(job.block);
    return report;
}

void FileWriter::Drain(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        Job job;
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->jobs.empty()) {
                shared->draining = false;
                return;
            }
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        if (shared->failed) {
            continue;
        }
        WriteReport report = Run(*shared->file, job);
        shared->failed = !report.Failure.isEmpty();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared, report = std::move(report)]() mutable {
                // A copy: the call may end the writer, and with it the reporter it holds.
                const Reporter told = shared->report;
                if (told) {
                    told(std::move(report));
                }
            },
            Qt::QueuedConnection);
    }
}
