#pragma once

// Opening a file the user named (a movie, a playlist, a projector) for
// reading, without ever blocking on it.
//
// A name can lead to a pipe, a device or a socket as easily as to a file: a
// pipe's open() waits for a writer for good, a tape rewinds, /dev/zero never
// ends. The file is opened non-blocking, checked to be a regular file through
// the descriptor itself (so a name swapped in between cannot slip through),
// and only then made blocking again for the reads. Anything else is refused
// with a message that says what the name leads to.
//
// Every open of a user's file for reading goes through here; paths are taken
// as decodeFileName spells them (FileSystemName.h), or as file-system bytes.

#include "platform/MessageLookup.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystemName.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace brindlex {

// What a name leads to, links followed.
enum class FileType { Regular, Folder, Pipe, CharacterDevice, BlockDevice, Socket, Other };

[[nodiscard]] FileType fileTypeOf(mode_t mode);

// Why a file was not opened: the system's error, or (error 0) what it is
// instead of a regular file.
struct OpenRefusal {
    int error = 0;
    FileType type = FileType::Regular;
};

struct UserFile {
    FileDescriptor fd;   // blocking, on a regular file; closed when refused
    struct stat info {}; // of the open file
    OpenRefusal refusal;
    [[nodiscard]] bool isOpen() const { return fd.isOpen(); }
};

struct UserFileOptions {
    // A folder listing has just typed the name as a regular file, so the
    // stat that keeps devices unopened is skipped (the descriptor is still
    // checked).
    bool listedAsFile = false;
    // False: a symbolic link as the name's last part is refused (error
    // ELOOP), for a path whose links were resolved already, so that one put
    // in its place since cannot lead elsewhere.
    bool followLink = true;
    // Opened for reading and writing, for a save in place.
    bool forUpdate = false;
};

[[nodiscard]] UserFile openUserFile(const QByteArray& path, UserFileOptions options = {});
[[nodiscard]] UserFile openUserFile(const QString& path);

// The message for a refused file: "Cannot open file" when it could not be
// opened, or what it is ("... is a pipe (FIFO), not an ordinary file").
[[nodiscard]] QString refusalMessage(const OpenRefusal& refusal, const QString& path, const MessageLookup& messages);

// Opens `path` into `file`, which then owns the descriptor. False when it is
// refused, with the reason in `refusal` when one is given. (The form without
// `refusal`, and openForUpdate, are declared in FileSystemName.h and defined
// here.)
[[nodiscard]] bool openForReading(QFile& file, const QString& path, OpenRefusal* refusal);
// The same, raising AppError with refusalMessage().
void openForReading(QFile& file, const QString& path, const MessageLookup& messages);

} // namespace brindlex
