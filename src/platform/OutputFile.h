#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/OutputSteps.h"

// Which file a path named when it was opened: the same device and inode later means the same
// file, whatever has been renamed or linked meanwhile.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool Known = false;
    bool operator==(const FileIdentity&) const = default;
};

// The writer of a downloaded file. It opens only what it is told to (a new file, or a partial of
// a known length), never follows a link, writes without a buffer of its own so that every write
// is checked when it is made, and says "done" only for data that has reached the disk.
class OutputFile {
public:
    // The steps are the disk's unless a test gives its own.
    explicit OutputFile(std::shared_ptr<OutputSteps> steps = nullptr);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    enum class Created { Yes, NameTaken, Failed };
    // Creates the file; anything already under the name (a link included) is left alone.
    Created CreateNew(const QString& path);
    // Opens an existing partial for writing behind its end: a regular file, not a link, with no
    // second name, exactly expectedLength bytes long.
    bool OpenPartial(const QString& path, qint64 expectedLength);

    // Writes the whole block at the offset; false, with ErrorString(), when any of it was not.
    bool WriteAt(const char* data, qint64 size, qint64 offset);
    // Flushes the data to the disk and reads the file's length back; -1 on a failure. It may take
    // the disk's time: the caller runs it beside its event loop.
    qint64 SyncedLength();
    // False, with ErrorString(), when the system says the close failed: the data written may
    // then not all be stored. The descriptor is released either way.
    bool Close();

    bool IsOpen() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }
    const FileIdentity& Identity() const { return identity_; }
    const QString& ErrorString() const { return error_; }

private:
    bool Adopt(int fd, const QString& path);
    bool Fail(int error);

    std::shared_ptr<OutputSteps> steps_;
    int fd_ = -1;
    QString path_;
    FileIdentity identity_;
    QString error_;
};

// What a path names, not following a link.
struct FileFacts {
    bool Exists = false;
    bool Regular = false;
    bool Link = false;
    // How many names the file has.
    qint64 Names = 0;
    qint64 Length = 0;
};
FileFacts FactsOf(const QString& path);

// The identity of the file at the path, not following a link; unknown when there is none.
FileIdentity IdentityOf(const QString& path);
// Removes the file at the path when it is still the file of that identity; else leaves it and
// says why in *error.
bool RemoveSameFile(const QString& path, const FileIdentity& identity, QString* error);
