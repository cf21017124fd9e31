/*
 * Scratch-folder helpers for tests: a QTemporaryDir that removes itself with the object, file
 * writing and reading inside it, a snapshot of a tree as relative path to bytes, and an in-place
 * rewrite that restores a file's access and modification times.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace brindlex::test {

TempDir::TempDir()
{
    // A folder that could not be created throws at once, before any test uses its path.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::file(const QString& name) const
{
    return m_dir.filePath(name);
}

QString TempDir::write(const QString& name, const QByteArray& bytes) const
{
    const QString full = file(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return full;
}

QByteArray TempDir::read(const QString& fullPath)
{
    QFile f(fullPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

std::map<QString, QByteArray> TempDir::filesBelow(const QString& root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to root and kept sorted by the map, so two snapshots compare as
        // wholes.
        files[QDir(root).relativeFilePath(path)] = read(path);
    }
    return files;
}

void TempDir::rewriteKeepingTimes(const QString& fullPath, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(fullPath);
    struct stat before {};
    // The new bytes must match the file's size, since the file is overwritten without truncation.
    if (::stat(name.constData(), &before) != 0 || before.st_size != bytes.size())
        throw std::runtime_error("rewriteKeepingTimes: no file of that size");
    // File times come from the coarse clock: once it is past the change
    // time, the write below cannot be stamped with the same one.
    const auto nanoseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    // The loop also ends if clock_gettime fails.
    for (timespec now {}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0
                          && nanoseconds(now) <= nanoseconds(before.st_ctim);)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // The saved access and modification times are put back after the write, so only the change
    // time moves.
    const bool timesPut = written && ::futimens(fd, times) == 0;
    // The descriptor is closed on every path before any exception.
    if (fd >= 0)
        ::close(fd);
    if (!timesPut)
        throw std::runtime_error("rewriteKeepingTimes: cannot rewrite");
}

} // namespace brindlex::test
