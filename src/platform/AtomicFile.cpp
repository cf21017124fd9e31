#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"
#include "platform/FileSystemName.h"
#include "platform/ReadWriteAll.h"

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace brindlex {

DiskCalls& diskCalls()
{
    static DiskCalls calls{::fdatasync, ::fsync, ::unlink, ::syncfs};
    return calls;
}

namespace {

// How deep links are followed, the kernel's own limit; a deeper chain or a
// loop is replaced as the link it starts with.
constexpr int kMaxLinks = 40;
constexpr int kTemporaryNameTries = 100;

// The file a link at `path` leads to, followed to its end even when that end
// does not exist yet.
QByteArray followLinks(const QByteArray& path)
{
    QByteArray current = path;
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        char target[PATH_MAX];
        const ssize_t size = ::readlink(current.constData(), target, sizeof target);
        if (size < 0 || size == ssize_t(sizeof target))
            return current;
        QByteArray next(target, size);
        const qsizetype slash = current.lastIndexOf('/');
        if (!next.startsWith('/') && slash >= 0)
            next.prepend(current.left(slash + 1));
        current = std::move(next);
    }
    return path;
}

// A hidden name for a temporary file, in a shape no movie is saved under.
QByteArray temporaryName()
{
    return ".brindlex-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
}

QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Gives the unnamed file open in `fd` the name `name` in `folderFd`; never replaces.
int linkUnnamed(int fd, int folderFd, const QByteArray& name)
{
    if (::linkat(AT_FDCWD, procPath(fd).constData(), folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    // Without /proc (a chroot), only a privileged process can link a descriptor.
    if (errno == ENOENT)
        return ::linkat(fd, "", folderFd, name.constData(), AT_EMPTY_PATH);
    return -1;
}

} // namespace

AtomicFile::AtomicFile(const QString& path)
{
    const QByteArray target = followLinks(encodeFileName(path));
    const qsizetype slash = target.lastIndexOf('/');
    m_folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    m_name = target.mid(slash + 1);
}

AtomicFile::~AtomicFile()
{
    discard();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool AtomicFile::open()
{
    if (m_name.isEmpty() || m_name == "." || m_name == ".." || m_fd >= 0)
        return false;
    // Read access is needed only to flush the folder; a folder that allows
    // writing but not listing still takes the file.
    m_folderFd = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0 && errno == EACCES) {
        m_folderFd = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_folderUnreadable = true;
    }
    if (m_folderFd < 0)
        return false;
    // 0666 under the umask: the movie gets a new file's usual permissions.
    // Readable too: a writer may read back what it wrote (a length to fill in).
    m_fd = ::openat(m_folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        return true;
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        m_tempName = temporaryName();
        m_fd = ::openat(m_folderFd, m_tempName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_tempName.clear();
    return false;
}

QString AtomicFile::folder() const
{
    return decodeFileName(m_folder);
}

bool AtomicFile::commit(Durability durability)
{
    return commitChecked(durability, nullptr) == Status::Done;
}

AtomicFile::Status AtomicFile::commitIfUnchanged(const FileStamp& expected, Durability durability)
{
    return commitChecked(durability, &expected);
}

AtomicFile::Status AtomicFile::commitChecked(Durability durability, const FileStamp* expected)
{
    if (m_fd < 0)
        return Status::Failed;
    struct stat existing {};
    // The name's links were followed; one still there starts a loop and is replaced itself.
    const bool replacing = ::fstatat(m_folderFd, m_name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISREG(existing.st_mode)) {
        // Owner first: changing it may clear the set-id bits that the mode then restores.
        if (::fchown(m_fd, existing.st_uid, existing.st_gid) != 0)
            (void)::fchown(m_fd, uid_t(-1), existing.st_gid); // not permitted: the new file is this user's
        (void)::fchmod(m_fd, existing.st_mode & 07777);
    }
    if (m_mode && ::fchmod(m_fd, *m_mode) != 0) {
        discard();
        return Status::Failed;
    }
    if ((replacing || durability == Durability::OnDisk) && diskCalls().syncData(m_fd) != 0) {
        discard();
        return Status::Failed;
    }
    // Checked after the slow flush, right before the rename.
    if (expected && fileStamp(decodeFileName(m_folder + '/' + m_name)) != std::optional<FileStamp>(*expected)) {
        discard();
        return Status::TargetChanged;
    }
    // A folder that cannot be read cannot be flushed by itself; its file
    // system is, through the new file, which stays open for that.
    FileDescriptor inFolder(durability == Durability::OnDisk && m_folderUnreadable ? ::dup(m_fd) : -1);
    if (!putInPlace(replacing)) {
        discard();
        return Status::Failed;
    }
    if (durability != Durability::OnDisk)
        return Status::Done;
    const int flushed = m_folderUnreadable ? (inFolder.isOpen() ? diskCalls().syncFileSystem(inFolder.get()) : -1)
                                           : diskCalls().syncFolder(m_folderFd);
    return flushed == 0 ? Status::Done : Status::Failed;
}

std::optional<FileStamp> AtomicFile::committedStamp() const
{
    return fileStamp(decodeFileName(m_folder + '/' + m_name));
}

bool AtomicFile::putInPlace(bool replacing)
{
    if (m_tempName.isEmpty()) {
        if (!replacing) {
            if (linkUnnamed(m_fd, m_folderFd, m_name) == 0) {
                ::close(std::exchange(m_fd, -1));
                return true;
            }
            // A file took the name since: it is replaced like any other, once this one is on the disk.
            if (errno != EEXIST || diskCalls().syncData(m_fd) != 0)
                return false;
        }
        if (!linkUnderTemporaryName(m_tempName))
            return false;
    } else if (!replacing) {
        if (::renameat2(m_folderFd, m_tempName.constData(), m_folderFd, m_name.constData(), RENAME_NOREPLACE) == 0) {
            m_tempName.clear();
            ::close(std::exchange(m_fd, -1));
            return true;
        }
        // A file took the name since: it is replaced like any other, once this one is on the disk.
        // EINVAL: a file system that cannot refuse to replace; the name was free a moment ago.
        if (errno == EEXIST ? diskCalls().syncData(m_fd) != 0 : errno != EINVAL)
            return false;
    }
    if (::close(std::exchange(m_fd, -1)) != 0)
        return false;
    if (::renameat(m_folderFd, m_tempName.constData(), m_folderFd, m_name.constData()) != 0)
        return false;
    m_tempName.clear();
    return true;
}

bool AtomicFile::linkUnderTemporaryName(QByteArray& name) const
{
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        name = temporaryName();
        if (linkUnnamed(m_fd, m_folderFd, name) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return false;
}

bool writeWholeFile(const QString& path, QByteArrayView bytes)
{
    AtomicFile file(path);
    return file.open() && writeAll(file.handle(), bytes.data(), bytes.size()) && file.commit(Durability::WholeOrNothing);
}

void AtomicFile::discard()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_tempName.isEmpty() && m_folderFd >= 0)
        ::unlinkat(m_folderFd, m_tempName.constData(), 0);
    m_tempName.clear();
}

} // namespace brindlex
