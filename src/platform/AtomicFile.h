#pragma once

// A file written beside its final name and put there whole.
//
// The bytes go to an unnamed temporary file in the target's folder (O_TMPFILE),
// or to a hidden named one where the file system has no unnamed files;
// commit() links or renames it into place. Until then a file of the target's
// name is left as it was, and a writer that is not committed leaves nothing
// behind. Names are taken as decodeFileName spells them (FileSystemName.h), so
// a name that is not UTF-8 is written under its own bytes, which QSaveFile
// cannot do. A link at the target's name is followed, as QSaveFile does: the
// file it points to is replaced and the link stays.
//
// A file that is replaced passes its permission bits on, and its owner and
// group where the system lets this process set them. A file with several hard
// links: this name gets the new content, the other names keep the old one, as
// any rename-based save leaves them; nothing is lost either way, and writing
// into the shared file is what cannot survive a failure half way.
//
// This is the one way the program replaces a file.

#include "platform/FileSystemName.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace brindlex {

// The system calls whose order keeps a user's only copy safe: the flushes
// that put a file on the disk, and the removal of a file. Tests replace them
// to see the order they come in; the program never does.
struct DiskCalls {
    int (*syncData)(int fd);
    int (*syncFolder)(int fd);
    int (*removeFile)(const char* path);
    // For a folder this process may write but not read, which cannot be
    // flushed by itself: the whole file system, through the new file.
    int (*syncFileSystem)(int fd) = ::syncfs;
};
[[nodiscard]] DiskCalls& diskCalls();

enum class Durability {
    // Whole or nothing while the system runs. A new file is not flushed: after
    // a power cut it may be empty, which is only right while its source is
    // still there to make it again.
    WholeOrNothing,
    // On the disk, contents and name, when commit() returns: for a file that
    // is about to become the only copy (its source is deleted next).
    OnDisk,
};

class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file in the target's folder. False when the
    // folder is missing or refuses, or the path names no file.
    [[nodiscard]] bool open();
    // The temporary file, open for reading and writing at its start; -1
    // before open().
    [[nodiscard]] int handle() const { return m_fd; }
    // The folder the file is made in, for messages.
    [[nodiscard]] QString folder() const;
    // The new file's permission bits, whatever those of a file it replaces
    // (for files that must stay private however an older one was made).
    void setMode(mode_t mode) { m_mode = mode; }

    // Puts the file in place of the target. A file that is replaced is
    // flushed to the disk first, whatever `durability` says: a file system
    // may commit a rename before the data, and a power cut would then leave an
    // empty file where a complete one was. A replaced file's permissions carry
    // over. False when any step fails: the temporary file is gone and the
    // target is as it was, except that with OnDisk a failed flush of the
    // folder comes after the rename (the new file is in place, not known to
    // be on the disk).
    [[nodiscard]] bool commit(Durability durability);

    enum class Status { Done, Failed, TargetChanged };
    // commit(), only while the target is still the file `expected` stamps
    // (neither replaced nor written since it was read): TargetChanged, the
    // target untouched and the temporary file gone, when it moved on.
    [[nodiscard]] Status commitIfUnchanged(const FileStamp& expected, Durability durability = Durability::OnDisk);

    // The stamp of the file that now holds the new content, after a commit.
    [[nodiscard]] std::optional<FileStamp> committedStamp() const;

private:
    [[nodiscard]] Status commitChecked(Durability durability, const FileStamp* expected);
    void discard();
    [[nodiscard]] bool putInPlace(bool replacing);
    [[nodiscard]] bool linkUnderTemporaryName(QByteArray& name) const;

    QByteArray m_folder;  // where the target lives, as bytes
    QByteArray m_name;    // the target's last component
    QByteArray m_tempName; // the named temporary file, empty for an unnamed one
    int m_folderFd = -1;
    bool m_folderUnreadable = false; // m_folderFd is an O_PATH descriptor
    int m_fd = -1;
    std::optional<mode_t> m_mode;
};

// Makes `bytes` the whole content of the file `path` through an AtomicFile
// (WholeOrNothing). False on any failure; the old file is then as it was.
[[nodiscard]] bool writeWholeFile(const QString& path, QByteArrayView bytes);

} // namespace brindlex
