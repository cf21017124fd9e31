#include "platform/UserFile.h"

#include "platform/MessageFormat.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"

#include <cerrno>
#include <fcntl.h>

namespace brindlex {

FileType fileTypeOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return FileType::Regular;
    case S_IFDIR: return FileType::Folder;
    case S_IFIFO: return FileType::Pipe;
    case S_IFCHR: return FileType::CharacterDevice;
    case S_IFBLK: return FileType::BlockDevice;
    case S_IFSOCK: return FileType::Socket;
    default: return FileType::Other;
    }
}

UserFile openUserFile(const QByteArray& path, UserFileOptions options)
{
    UserFile file;
    if (path.isEmpty()) {
        file.refusal.error = ENOENT;
        return file;
    }
    // A device must not even be opened (a tape rewinds, a modem dials): what
    // the name leads to is asked first, unless a listing just said.
    if (!options.listedAsFile) {
        struct stat info {};
        if ((options.followLink ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info)) != 0) {
            file.refusal.error = errno;
            return file;
        }
        if (S_ISLNK(info.st_mode)) {
            file.refusal.error = ELOOP; // as open() with O_NOFOLLOW says
            return file;
        }
        if (!S_ISREG(info.st_mode)) {
            file.refusal.type = fileTypeOf(info.st_mode);
            return file;
        }
    }
    // Non-blocking: should the name have become a pipe since, the open
    // cannot wait for a writer; what was opened is checked again below.
    // O_NOCTTY: a terminal must not become ours.
    file.fd.reset(::open(path.constData(), (options.forUpdate ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY
                                               | (options.followLink ? 0 : O_NOFOLLOW)));
    if (!file.fd.isOpen()) {
        file.refusal.error = errno;
        return file;
    }
    if (::fstat(file.fd.get(), &file.info) != 0) {
        file.refusal.error = errno;
        file.fd.reset(-1);
        return file;
    }
    if (!S_ISREG(file.info.st_mode)) {
        file.refusal.type = fileTypeOf(file.info.st_mode);
        file.fd.reset(-1);
        return file;
    }
    // Of the status flags F_SETFL changes, only O_NONBLOCK was asked for at
    // the open: clearing them all takes it off without asking for the rest
    // (one call per file on folders of many thousands).
    if (::fcntl(file.fd.get(), F_SETFL, 0) != 0) {
        file.refusal.error = errno;
        file.fd.reset(-1);
    }
    return file;
}

UserFile openUserFile(const QString& path)
{
    return openUserFile(encodeFileName(path));
}

QString refusalMessage(const OpenRefusal& refusal, const QString& path, const MessageLookup& messages)
{
    // With no language file, the window's built-in (Chinese) wording.
    const auto said = [&](const char* key, QStringView builtIn) {
        return formatMessage(patternOr(messages(QLatin1String(key)), builtIn), path);
    };
    if (refusal.error != 0)
        return AppError::cannotOpenFile(path).message();
    switch (refusal.type) {
    case FileType::Folder: return said("NotFileFolder", u"%s 是文件夹，不是普通文件");
    case FileType::Pipe: return said("NotFilePipe", u"%s 是管道（FIFO），不是普通文件");
    case FileType::CharacterDevice:
    case FileType::BlockDevice: return said("NotFileDevice", u"%s 是设备，不是普通文件");
    case FileType::Socket: return said("NotFileSocket", u"%s 是套接字，不是普通文件");
    case FileType::Other: return said("NotFileOther", u"%s 不是普通文件");
    case FileType::Regular: break;
    }
    return AppError::cannotOpenFile(path).message();
}

namespace {

// `file` takes over the descriptor of what was opened.
bool adopt(QFile& file, UserFile& opened, QIODevice::OpenMode mode, OpenRefusal* refusal)
{
    if (refusal)
        *refusal = opened.refusal;
    if (!opened.isOpen())
        return false;
    if (!file.open(opened.fd.get(), mode, QFileDevice::AutoCloseHandle)) {
        if (refusal)
            *refusal = {EBADF, FileType::Regular};
        return false;
    }
    (void)opened.fd.release();
    return true;
}

} // namespace

bool openForReading(QFile& file, const QString& path, OpenRefusal* refusal)
{
    UserFile opened = openUserFile(path);
    return adopt(file, opened, QIODevice::ReadOnly, refusal);
}

bool openForUpdate(QFile& file, const QString& path)
{
    UserFile opened = openUserFile(encodeFileName(path), {.forUpdate = true});
    return adopt(file, opened, QIODevice::ReadWrite, nullptr);
}

bool openForReading(QFile& file, const QString& path)
{
    return openForReading(file, path, nullptr);
}

void openForReading(QFile& file, const QString& path, const MessageLookup& messages)
{
    OpenRefusal refusal;
    if (!openForReading(file, path, &refusal))
        throw AppError(refusalMessage(refusal, path, messages));
}

} // namespace brindlex
