#include "platform/FolderSwap.h"

#include "platform/AppError.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystemName.h"
#include "platform/ReadWriteAll.h"
#include "platform/UserFile.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace brindlex {

namespace {

constexpr int kScratchNameTries = 100;

QByteArray join(const QByteArray& folder, const QByteArray& name)
{
    return folder + '/' + name;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void failWrite(const QString& shown, int error)
{
    throw AppError(AppError::unableToWrite(shown).message() + QStringLiteral(": ") + systemError(error));
}

// The parent folder of `path` and the "." + name + ".new-" that starts the
// names of its scratch folders.
QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray("/");
}

QByteArray scratchPrefix(const QByteArray& target)
{
    return '.' + target.mid(target.lastIndexOf('/') + 1) + ".new-";
}

// A two-step swap moves the old folder to the scratch folder's name + this.
constexpr char kAsideSuffix[] = ".old";

// Whether `name` is one of the scratch names create() makes for the prefix
// (the random part is base 36), or one moved aside: not the scratch folder of
// a folder whose own name merely begins alike ("site.new-x").
bool isScratchName(const QByteArray& name, const QByteArray& prefix)
{
    if (!name.startsWith(prefix))
        return false;
    QByteArray random = name.mid(prefix.size());
    if (random.endsWith(kAsideSuffix))
        random.chop(qsizetype(sizeof kAsideSuffix) - 1);
    return !random.isEmpty()
           && std::all_of(random.begin(), random.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Copies the regular file `from` to the new file `to` with its permissions and times.
bool copyFile(const QByteArray& from, const QByteArray& to, const struct stat& info)
{
    const UserFile in = openUserFile(from);
    if (!in.isOpen())
        return false;
    FileDescriptor out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (!out.isOpen())
        return false;
    if (copyAll(in.fd.get(), out.get()) != CopyResult::Done)
        return false;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    return ::fchmod(out.get(), info.st_mode & 07777) == 0 && ::futimens(out.get(), times) == 0 && out.close();
}

// Makes `to` hold what `from` holds: a hard link to each file, a folder of the
// same kind for each folder. False with errno set when anything is left out.
bool carryTree(const QByteArray& from, const QByteArray& to)
{
    struct stat info {};
    if (::lstat(from.constData(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode)) {
        const std::optional<std::vector<QByteArray>> names = folderEntries(from);
        if (!names || ::mkdir(to.constData(), 0700) != 0)
            return false;
        for (const QByteArray& name : *names) {
            if (!carryTree(join(from, name), join(to, name)))
                return false;
        }
        const timespec times[2] = {info.st_atim, info.st_mtim};
        return ::chmod(to.constData(), info.st_mode & 07777) == 0
               && ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (S_ISLNK(info.st_mode)) {
        char target[PATH_MAX];
        const ssize_t size = ::readlink(from.constData(), target, sizeof target - 1);
        if (size < 0)
            return false;
        target[size] = '\0';
        return ::symlink(target, to.constData()) == 0;
    }
    // A link keeps the very file (owner, times, other links); where the file
    // system has none, or refuses to link another user's file, a copy.
    if (::link(from.constData(), to.constData()) == 0)
        return true;
    if (S_ISREG(info.st_mode))
        return copyFile(from, to, info);
    // A pipe or a socket the user keeps there: one of the same kind.
    return ::mknod(to.constData(), info.st_mode, info.st_rdev) == 0;
}

} // namespace

std::optional<std::vector<QByteArray>> folderEntries(const QByteArray& path)
{
    DIR* dir = ::opendir(path.constData());
    if (dir == nullptr)
        return std::nullopt;
    std::vector<QByteArray> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return names;
}

void removeTree(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlink(path.constData());
        return;
    }
    // A folder without write or search permission keeps its entries even from
    // its owner; our own copies carry the user's modes.
    if ((info.st_mode & 0700) != 0700)
        ::chmod(path.constData(), (info.st_mode & 07777) | 0700);
    if (const std::optional<std::vector<QByteArray>> names = folderEntries(path)) {
        for (const QByteArray& name : *names)
            removeTree(join(path, name));
    }
    ::rmdir(path.constData());
}

FolderSwap::FolderSwap(QByteArray target, QString shown) : m_target(std::move(target)), m_shown(std::move(shown)) { }

FolderSwap::~FolderSwap()
{
    if (!m_scratch.isEmpty())
        removeTree(m_scratch);
    if (m_lock >= 0)
        ::close(m_lock);
}

void FolderSwap::sweep() const
{
    const QByteArray parent = parentOf(m_target);
    const QByteArray prefix = scratchPrefix(m_target);
    const std::optional<std::vector<QByteArray>> names = folderEntries(parent);
    if (!names)
        return; // nothing to sweep where nothing can be seen
    for (const QByteArray& name : *names) {
        if (!isScratchName(name, prefix))
            continue;
        const QByteArray path = join(parent, name);
        // A run still going holds its lock; a folder already gone is fine.
        FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isOpen() || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The old folder, moved aside by a two-step swap that was cut short:
        // it goes back to its name.
        struct stat info {};
        if (name.endsWith(kAsideSuffix) && ::lstat(m_target.constData(), &info) != 0 && errno == ENOENT
            && ::rename(path.constData(), m_target.constData()) == 0)
            continue;
        removeTree(path);
    }
}

void FolderSwap::create(std::optional<mode_t> mode)
{
    sweep();
    const QByteArray start = join(parentOf(m_target), scratchPrefix(m_target));
    for (int attempt = 0;; ++attempt) {
        const QByteArray path = start + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (::mkdir(path.constData(), 0777) == 0) {
            m_scratch = path;
            break;
        }
        if (errno != EEXIST || attempt == kScratchNameTries)
            failWrite(m_shown, errno);
    }
    m_lock = ::open(m_scratch.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0)
        failWrite(m_shown, errno);
    if (mode)
        ::chmod(m_scratch.constData(), *mode & 07777);
}

void FolderSwap::carryOver(const QByteArray& name)
{
    const QByteArray to = join(m_scratch, name);
    if (carryTree(join(m_target, name), to))
        return;
    const int error = errno;
    removeTree(to);
    throw AppError(QStringLiteral("%1 could not be carried into the new folder, so nothing was replaced: %2")
                       .arg(fileNameForDisplay(m_shown + QLatin1Char('/') + decodeFileName(name)), systemError(error)));
}

void FolderSwap::swapIn()
{
    // Everything on the disk before the old folder goes away.
    if (::syncfs(m_lock) != 0)
        failWrite(m_shown, errno);
    struct stat info {};
    const bool targetExists = ::lstat(m_target.constData(), &info) == 0;
#ifdef RENAME_EXCHANGE
    const unsigned flags = targetExists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, m_scratch.constData(), AT_FDCWD, m_target.constData(), flags) == 0) {
        if (!targetExists)
            m_scratch.clear();
        return;
    }
    if (errno != EINVAL && errno != ENOSYS)
        failWrite(m_shown, errno);
#endif
    // File systems without the exchange get two renames, undone when the
    // second fails; a run cut short between them is undone by the next one's sweep.
    if (!targetExists) {
        if (::rename(m_scratch.constData(), m_target.constData()) != 0)
            failWrite(m_shown, errno);
        m_scratch.clear();
        return;
    }
    const QByteArray aside = m_scratch + kAsideSuffix;
    if (::rename(m_target.constData(), aside.constData()) != 0)
        failWrite(m_shown, errno);
    if (::rename(m_scratch.constData(), m_target.constData()) != 0) {
        const int error = errno;
        ::rename(aside.constData(), m_target.constData());
        failWrite(m_shown, error);
    }
    // The old folder is removed where the scratch folder was.
    if (::rename(aside.constData(), m_scratch.constData()) != 0)
        m_scratch = aside;
}

} // namespace brindlex
