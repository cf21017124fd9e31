/*
 * Replaces a file by writing a hidden sibling and renaming it over the resolved target. open()
 * resolves links with realpath and gives a mkostemp file the old owner and mode; the caller writes
 * through device(); commit() syncs, checks the target's FileStamp, renames and syncs the folder.
 * discard(), also run by the destructor, closes the file and unlinks any temporary file that was
 * not renamed.
 */
#include "platform/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex {

namespace {

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A slash at index 0 ("/name") and a path with no slash both give "/".
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

FileReplacement::FileReplacement(QString path) : m_path(std::move(path)) { }

FileReplacement::~FileReplacement()
{
    discard();
}

QString FileReplacement::folder() const
{
    // Before a successful open() m_target is empty, so the folder comes from the path as it was
    // given.
    return decodeFileName(folderOf(m_target.isEmpty() ? encodeFileName(m_path) : m_target));
}

FileReplacement::Status FileReplacement::open()
{
    char resolved[PATH_MAX];
    if (m_path.isEmpty() || !::realpath(encodeFileName(m_path).constData(), resolved))
        return Status::CannotCreate;
    m_target = resolved;
    struct stat old { };
    if (::stat(m_target.constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return Status::CannotCreate;

    // For example, the target "/home/u/a.swf" gives the pattern "/home/u/.a.swf.XXXXXX", whose X's
    // mkostemp replaces.
    const QByteArray name = m_target.mid(m_target.lastIndexOf('/') + 1);
    QByteArray pattern = folderOf(m_target) + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return Status::CannotCreate;
    m_temporary = pattern;
    // Owner first: changing it may clear the set-id bits that the mode then restores.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Not permitted: the new file is this user's, as any save of theirs would be.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0
        || !m_file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        discard();
        return Status::CannotCreate;
    }
    return Status::Done;
}

FileReplacement::Status FileReplacement::commit(const FileStamp& expected)
{
    if (m_temporary.isEmpty() || !m_file.isOpen())
        return Status::WriteFailed;
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0) {
        discard();
        return Status::WriteFailed;
    }
    m_file.close();
    // A target that can no longer be stat'ed gives nullopt, which never equals `expected`, so it
    // also counts as changed.
    if (fileStamp(decodeFileName(m_target)) != std::optional<FileStamp>(expected)) {
        discard();
        return Status::TargetChanged;
    }
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        discard();
        return Status::WriteFailed;
    }
    // Cleared so that discard(), which the destructor runs, does not unlink the name that now
    // belongs to the target.
    m_temporary.clear();
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(folderOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        (void)::fsync(folderFd);
        ::close(folderFd);
    }
    return Status::Done;
}

std::optional<FileStamp> FileReplacement::committedStamp() const
{
    return m_target.isEmpty() ? std::nullopt : fileStamp(decodeFileName(m_target));
}

void FileReplacement::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

} // namespace brindlex
