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
    // Beneath a folder: a hidden file or folder on the real path (error EACCES).
    bool hidden = false;
};

struct UserFile {
    FileDescriptor fd;   // blocking, on a regular file; closed when refused
    struct stat info {}; // of the open file
    OpenRefusal refusal;
    // Opened beneath a folder: the file's real path below it, links resolved,
    // '/'-separated bytes.
    QByteArray realRelative;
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

// Opening a name below a folder held open, for names that someone else wrote
// (a movie asking for its files): whatever is swapped in at any level while
// it runs, what is opened lies below the folder.
//
// The name is resolved one segment at a time from the folder's descriptor,
// each segment opened without following a link, so a folder renamed or
// replaced by a link meanwhile leads nowhere else; a link met on the way is
// read and followed only while its target stays below the folder (the same
// walk, from where the link lies, or from the folder for an absolute target
// that names a place in it). Where the kernel offers openat2 with
// RESOLVE_BENEATH, a name with no link on its way is opened in one call.
// Refused with error EXDEV when the name or a link leads out of the folder,
// ELOOP for a link when links are not followed or for a loop of links.
struct BeneathOptions {
    // False: any link on the way is refused, for a real path found before.
    bool followLinks = true;
    // A segment of the real path that starts with '.' is refused (hidden).
    bool refuseHidden = false;
    // Only what it is (info, realRelative): `fd` is an O_PATH descriptor
    // that cannot be read, so a device is never opened at all.
    bool statOnly = false;
    // The folder's real path: an absolute link target inside it is followed.
    // Empty: every absolute link target is refused.
    QByteArrayView folderRealPath;
};

[[nodiscard]] UserFile openUserFileBeneath(int folderFd, QByteArrayView relative, const BeneathOptions& options);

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
