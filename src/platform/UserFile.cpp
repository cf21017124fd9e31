#include "platform/UserFile.h"

#include "platform/MessageFormat.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <vector>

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

namespace {

// Refuses `file` with the system's `error`, closing what was opened.
UserFile refusedWith(UserFile& file, int error)
{
    file.refusal.error = error;
    file.fd.reset(-1);
    return std::move(file);
}

// The file opened non-blocking, made blocking again for its reads.
UserFile madeBlocking(UserFile& file)
{
    // Of the status flags F_SETFL changes, only O_NONBLOCK was asked for at
    // the open: clearing them all takes it off without asking for the rest
    // (one call per file on folders of many thousands).
    if (::fcntl(file.fd.get(), F_SETFL, 0) != 0)
        return refusedWith(file, errno);
    return std::move(file);
}

} // namespace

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
    if (::fstat(file.fd.get(), &file.info) != 0)
        return refusedWith(file, errno);
    if (!S_ISREG(file.info.st_mode)) {
        file.refusal.type = fileTypeOf(file.info.st_mode);
        file.fd.reset(-1);
        return file;
    }
    return madeBlocking(file);
}

UserFile openUserFile(const QString& path)
{
    return openUserFile(encodeFileName(path));
}

namespace {

// Past this many links in one name the walk gives up, as the kernel does.
constexpr int kMaxLinks = 40;

void splitInto(std::deque<QByteArray>& segments, QByteArrayView path, bool atFront)
{
    std::vector<QByteArray> parts;
    for (QByteArrayView rest = path; !rest.isEmpty();) {
        const qsizetype slash = rest.indexOf('/');
        const QByteArrayView part = slash < 0 ? rest : rest.first(slash);
        rest = slash < 0 ? QByteArrayView() : rest.sliced(slash + 1);
        if (!part.isEmpty() && part != ".")
            parts.emplace_back(part.data(), part.size());
    }
    segments.insert(atFront ? segments.begin() : segments.end(), parts.begin(), parts.end());
}

// A plain name: no empty, "." or ".." segment, no hidden one when asked.
bool isPlainName(QByteArrayView relative, bool refuseHidden)
{
    if (relative.isEmpty() || relative.startsWith('/') || relative.endsWith('/'))
        return false;
    for (QByteArrayView rest = relative; !rest.isEmpty();) {
        const qsizetype slash = rest.indexOf('/');
        const QByteArrayView part = slash < 0 ? rest : rest.first(slash);
        rest = slash < 0 ? QByteArrayView() : rest.sliced(slash + 1);
        if (part.isEmpty() || part == "." || part == ".." || (refuseHidden && part.startsWith('.')))
            return false;
    }
    return true;
}

std::atomic<bool> g_noOpenat2{false};

// One call where the kernel has openat2 and no link is on the way: an O_PATH
// descriptor, or -1 with errno; ENOSYS when the walk must do it.
int openPlainBeneath(int folderFd, const QByteArray& relative)
{
    if (g_noOpenat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folderFd, relative.constData(), &how, sizeof how);
    if (fd >= 0)
        return int(fd);
    if (errno == ENOSYS || errno == EPERM || errno == E2BIG || errno == EINVAL) {
        // An old kernel, or a sandbox that forbids the call: the walk from now on.
        g_noOpenat2.store(true, std::memory_order_relaxed);
        errno = ENOSYS;
    } else if (errno == ELOOP || errno == EXDEV || errno == EAGAIN) {
        errno = ENOSYS; // a link on the way: the walk judges it
    }
    return -1;
}

struct Walked {
    FileDescriptor fd; // O_PATH, of the last segment
    QByteArray realRelative;
    int error = 0;
    bool hidden = false;
};

// The walk a segment at a time, each opened O_PATH | O_NOFOLLOW from the
// folder above it, which stays open: ".." goes back to the folder held, and
// never above the first.
Walked walkBeneath(int folderFd, QByteArrayView relative, const BeneathOptions& options)
{
    Walked walked;
    std::deque<QByteArray> segments;
    splitInto(segments, relative, false);
    std::vector<FileDescriptor> folders;
    std::vector<QByteArray> names;
    int links = 0;
    const auto fail = [&](int error) {
        walked.error = error;
        walked.fd.reset(-1);
        return std::move(walked);
    };
    if (segments.empty())
        return fail(EISDIR);
    while (!segments.empty()) {
        const QByteArray segment = std::move(segments.front());
        segments.pop_front();
        if (segment == "..") {
            if (folders.empty())
                return fail(EXDEV);
            folders.pop_back();
            names.pop_back();
            if (segments.empty())
                return fail(EISDIR);
            continue;
        }
        if (options.refuseHidden && segment.startsWith('.')) {
            walked.hidden = true;
            return fail(EACCES);
        }
        const int at = folders.empty() ? folderFd : folders.back().get();
        FileDescriptor fd(::openat(at, segment.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.isOpen())
            return fail(errno);
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0)
            return fail(errno);
        if (S_ISLNK(info.st_mode)) {
            if (!options.followLinks || ++links > kMaxLinks)
                return fail(ELOOP);
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(fd.get(), "", target, sizeof target);
            if (length <= 0 || length >= ssize_t(sizeof target))
                return fail(length < 0 ? errno : ENAMETOOLONG);
            QByteArrayView linked(target, length);
            if (linked.startsWith('/')) {
                // Absolute: followed only to a place inside the folder, from the folder.
                const QByteArrayView inside = options.folderRealPath;
                if (inside.isEmpty())
                    return fail(EXDEV);
                if (inside != "/") {
                    if (!linked.startsWith(inside) || (linked.size() > inside.size() && linked[inside.size()] != '/'))
                        return fail(EXDEV);
                    linked = linked.sliced(inside.size());
                }
                folders.clear();
                names.clear();
            }
            splitInto(segments, linked, true);
            if (segments.empty())
                return fail(EISDIR); // the folder itself
            continue;
        }
        names.push_back(segment);
        if (segments.empty()) {
            walked.fd = std::move(fd);
            break;
        }
        if (!S_ISDIR(info.st_mode))
            return fail(ENOTDIR);
        folders.push_back(std::move(fd));
    }
    walked.realRelative = names.empty() ? QByteArray() : names.front();
    for (std::size_t i = 1; i < names.size(); ++i)
        walked.realRelative += '/' + names[i];
    return walked;
}

} // namespace

UserFile openUserFileBeneath(int folderFd, QByteArrayView relative, const BeneathOptions& options)
{
    UserFile file;
    FileDescriptor found;
    const QByteArray name(relative.data(), relative.size());
    if (isPlainName(relative, options.refuseHidden)) {
        found.reset(openPlainBeneath(folderFd, name));
        if (found.isOpen()) {
            file.realRelative = name;
        } else if (errno != ENOSYS) {
            file.refusal.error = errno;
            return file;
        }
    }
    if (found.isOpen() && ::fstat(found.get(), &file.info) == 0 && S_ISLNK(file.info.st_mode))
        found.reset(-1); // the last segment is a link: the walk follows it
    if (!found.isOpen()) {
        Walked walked = walkBeneath(folderFd, relative, options);
        if (!walked.fd.isOpen()) {
            file.refusal.error = walked.error;
            file.refusal.hidden = walked.hidden;
            return file;
        }
        found = std::move(walked.fd);
        file.realRelative = std::move(walked.realRelative);
    }
    if (::fstat(found.get(), &file.info) != 0) {
        file.refusal.error = errno;
        return file;
    }
    if (!S_ISREG(file.info.st_mode)) {
        file.refusal.type = fileTypeOf(file.info.st_mode);
        return file;
    }
    if (options.statOnly) {
        file.fd = std::move(found);
        return file;
    }
    // Opened for reading through the descriptor of what the walk found: the
    // very file, not whatever the name leads to now.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(found.get());
    file.fd.reset(::open(self.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!file.fd.isOpen() || ::fstat(file.fd.get(), &opened) != 0)
        return refusedWith(file, errno);
    if (opened.st_dev != file.info.st_dev || opened.st_ino != file.info.st_ino)
        return refusedWith(file, ESTALE);
    return madeBlocking(file);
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
