#pragma once

// A file's new content, written in full beside it and renamed over it only
// once it is complete and on the disk, so that a failure at any point leaves
// the old file as it was.
//
// - A symbolic link stays a link: the file it leads to is the one replaced,
//   in that file's folder.
// - The new file takes the old one's permission bits, and its owner and group
//   where the system lets this process set them.
// - A file with several hard links: the rename gives this name the new
//   content; the other names keep the old content, as any rename-based save
//   leaves them. Nothing is lost either way, and the alternative (writing
//   into the shared file) is what cannot survive a failure half way.
// - The temporary file is a hidden name in the same folder ("." + name +
//   ".XXXXXX") and is removed on every failure and when the object goes
//   without a commit.

#include "platform/FileSystemName.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace brindlex {

class FileReplacement {
public:
    enum class Status { Done, CannotCreate, WriteFailed, TargetChanged };

    // `path` names the existing file to replace.
    explicit FileReplacement(QString path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the temporary file beside the target. CannotCreate when the
    // target cannot be resolved or its folder takes no new file.
    [[nodiscard]] Status open();
    // Where the new content goes; valid after a successful open().
    [[nodiscard]] QFile& device() { return m_file; }
    // The folder the new file is made in, for messages.
    [[nodiscard]] QString folder() const;

    // Flushes and syncs the new content, then renames it over the target
    // provided the target still carries `expected` (it was neither replaced
    // nor written meanwhile). WriteFailed when the data could not be put on
    // the disk, TargetChanged when the target moved on; the target is then
    // untouched and the temporary file gone.
    [[nodiscard]] Status commit(const FileStamp& expected);

    // The stamp of the file that now holds the new content (after Done).
    [[nodiscard]] std::optional<FileStamp> committedStamp() const;

private:
    void discard();

    QString m_path;
    QByteArray m_target;    // the resolved target, encoded
    QByteArray m_temporary; // encoded; empty when there is none
    QFile m_file;
};

} // namespace brindlex
