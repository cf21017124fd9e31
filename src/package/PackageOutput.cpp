/*
 * Writes a PackageLayout either as a zip, chosen by the target's extension, or as a folder. The
 * folder path first checks that an existing target is empty or already a package of this kind,
 * then fills a FolderSwap's scratch folder through FolderFiller and swaps it in last. Gathered
 * files are reopened with openPackedFile, so a file that changed since gathering stops the write.
 */
#include "package/PackageOutput.h"

#include "package/ZipWriter.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/FolderSwap.h"
#include "platform/ReadWriteAll.h"

#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace brindlex {

namespace {

QByteArray metadataName(PackageKind kind)
{
    // The metadata file whose presence marks an existing folder as a package of this kind.
    return kind == PackageKind::PlayerBundle ? "ruffle-bundle.toml" : "meta.yaml";
}

// Files written into the scratch folder of a FolderSwap, folders made on the way.
class FolderFiller {
public:
    FolderFiller(QByteArray scratch, QString shown) : m_scratch(std::move(scratch)), m_shown(std::move(shown)) {}

    FileDescriptor create(const QByteArray& relative, mode_t mode)
    {
        // Each parent prefix is made once: for "content/a/b.swf", "content" then "content/a";
        // EEXIST is tolerated, any other mkdir error fails.
        for (qsizetype slash = relative.indexOf('/'); slash >= 0; slash = relative.indexOf('/', slash + 1)) {
            const QByteArray folder = relative.left(slash);
            if (!m_made.contains(folder) && ::mkdir((m_scratch + '/' + folder).constData(), 0777) != 0 && errno != EEXIST)
                fail(relative);
            m_made.insert(folder);
        }
        // O_EXCL makes a second entry of the same name fail instead of overwriting the first.
        FileDescriptor out(::open((m_scratch + '/' + relative).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        if (!out.isOpen())
            fail(relative);
        return out;
    }

    void finish(FileDescriptor& out, const QByteArray& relative)
    {
        if (!out.close())
            fail(relative);
    }

    [[noreturn]] void fail(const QByteArray& relative) const
    {
        // errno is read here, so fail must follow straight after the call that failed.
        throw AppError(AppError::unableToWrite(fileNameForDisplay(m_shown + QLatin1Char('/') + decodeFileName(relative)))
                           .message()
                       + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    }

private:
    QByteArray m_scratch;
    QString m_shown;
    QSet<QByteArray> m_made;
};

void writeFolder(const PackageLayout& layout, PackageKind kind, const QString& target)
{
    const QByteArray path = encodeFileName(target);
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        const std::optional<std::vector<QByteArray>> entries = folderEntries(path);
        // An existing target passes only as a folder that is empty or already holds this kind's
        // metadata file.
        if (!S_ISDIR(info.st_mode) || !entries
            || (!entries->empty() && ::access((path + '/' + metadataName(kind)).constData(), F_OK) != 0))
            throw AppError(QStringLiteral("%1 is not empty and holds no package of this kind; give a new or empty folder")
                               .arg(fileNameForDisplay(target)));
    }
    FolderSwap swap(path, target);
    swap.create();
    FolderFiller folder(swap.scratch(), target);
    for (const PackageText& text : layout.texts) {
        FileDescriptor out = folder.create(text.name, 0666);
        if (!writeAll(out.get(), text.bytes.constData(), text.bytes.size()))
            folder.fail(text.name);
        folder.finish(out, text.name);
    }
    for (const auto& [name, file] : layout.files) {
        FileDescriptor in = openPackedFile(file);
        // The mask keeps read and write bits and drops execute and special bits: 0755 becomes
        // 0644, and the umask then applies.
        FileDescriptor out = folder.create(name, file.mode & 0666);
        if (copyAll(in.get(), out.get()) != CopyResult::Done)
            folder.fail(name);
        // Both access and modification time become the source's modification time.
        const timespec times[2] = {file.modified, file.modified};
        ::futimens(out.get(), times);
        folder.finish(out, name);
    }
    // Reached only once every entry is written; any throw above skips the swap.
    swap.swapIn();
}

void writeZip(const PackageLayout& layout, const QString& target)
{
    struct stat info {};
    if (::stat(encodeFileName(target).constData(), &info) == 0 && !S_ISREG(info.st_mode))
        throw AppError(QStringLiteral("%1 is not a file").arg(fileNameForDisplay(target)));
    ZipWriter zip(target);
    for (const PackageText& text : layout.texts)
        zip.addBytes(text.name, text.bytes);
    for (const auto& [name, file] : layout.files)
        zip.addFile(name, file);
    zip.commit();
}

} // namespace

bool isZipTarget(const QString& target)
{
    // ".RUF" and ".Zip" count too; every other name is written as a folder.
    return target.endsWith(QLatin1String(".ruf"), Qt::CaseInsensitive)
        || target.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

void writePackage(const PackageLayout& layout, PackageKind kind, const QString& target)
{
    if (isZipTarget(target))
        writeZip(layout, target);
    else
        writeFolder(layout, kind, target);
}

} // namespace brindlex
