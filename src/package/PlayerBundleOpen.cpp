/*
 * Opens a player bundle for playing: a folder in place, or a zip unpacked into a private scratch
 * folder. Unpacker takes only the info file and content/ entries, refusing names that could leave
 * the folder, repeated names and bytes past the cap. The [bundle] name and url are then read, the
 * url turned into a path under content/, and the movie checked by the movie file rules.
 * opened.scratch keeps the scratch folder alive.
 */
#include "package/PlayerBundleOpen.h"

#include "moviefiles/Rules.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/FolderSwap.h"
#include "platform/ReadWriteAll.h"
#include "platform/UserFile.h"
#include "playlist/SiteMovieFiles.h"

#include <QDir>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <zip.h>

namespace brindlex {

namespace {

constexpr char kInfoName[] = "ruffle-bundle.toml";
constexpr char kContent[] = "content/";

AppError broken(const QString& path, const QString& why)
{
    return AppError(QStringLiteral("%1 is not a bundle that can be played: %2").arg(fileNameForDisplay(path), why));
}

// A relative path of plain segments: nothing that could name a place outside.
bool safeRelative(const QByteArray& name)
{
    // Rejects empty names, absolute ones, backslashes, NUL bytes and drive letters such as "C:x".
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains('\0')
        || (name.size() >= 2 && name[1] == ':'))
        return false;
    for (const QByteArray& segment : name.split('/')) {
        // split keeps empty pieces, so "a//b" and "a/" fail here, as do "content/../x" and "./x".
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
    }
    return true;
}

// A private scratch folder, removed with all it holds, names as bytes:
// QTemporaryDir cannot remove a name that is not UTF-8.
class ScratchFolder {
public:
    ScratchFolder()
    {
        QByteArray pattern = encodeFileName(QDir::tempPath()) + "/brindlex-bundle-XXXXXX";
        // mkdtemp replaces the X's in place and creates the folder for the owner only; on failure
        // m_path stays empty, which the caller checks and the destructor skips.
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        if (!m_path.isEmpty())
            removeTree(m_path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
};

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

class Unpacker {
public:
    Unpacker(const QString& shown, QByteArray into, qint64 maxBytes)
        : m_shown(shown), m_into(std::move(into)), m_maxBytes(maxBytes)
    {
    }

    void unpack(zip_t* archive)
    {
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        // A negative count is libzip's error value and is refused with the same message.
        if (count < 0 || count > kMaxWholeFolderFiles)
            throw broken(m_shown, QStringLiteral("it holds more than %1 entries").arg(kMaxWholeFolderFiles));
        qint64 declared = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            // ZIP_FL_ENC_RAW gives the stored name bytes unconverted, matching the byte names used
            // throughout.
            if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
                || !(stat.valid & ZIP_STAT_SIZE))
                throw broken(m_shown, QStringLiteral("an entry cannot be read"));
            QByteArray name(stat.name);
            // The trailing slash is dropped for the checks and put back for makeFolders, so the
            // folder itself is made too.
            const bool folder = name.endsWith('/');
            if (folder)
                name.chop(1);
            if (!safeRelative(name))
                throw broken(m_shown, QStringLiteral("the entry %1 names a place outside the bundle")
                                          .arg(fileNameForDisplay(decodeFileName(name))));
            // Skipped entries count toward neither the byte cap nor the name checks below; a bare
            // "content/" entry becomes "content" and is skipped, the folder being made by its
            // files.
            if (name != kInfoName && !name.startsWith(kContent))
                continue; // nothing the player reads
            declared += qint64(stat.size);
            // Declared sizes are summed before any byte is written, so a bundle that claims too
            // much fails early; a size beyond qint64's range turns negative and is refused too.
            if (qint64(stat.size) < 0 || declared > m_maxBytes)
                throw tooBig();
            if (folder)
                makeFolders(name + '/');
            else
                write(archive, zip_uint64_t(i), name, qint64(stat.size));
        }
    }

private:
    AppError tooBig() const
    {
        // Shown in MiB to three significant digits: 268435456 bytes prints as 256.
        return broken(m_shown, QStringLiteral("it unpacks to more than %1 MiB").arg(double(m_maxBytes) / (1 << 20), 0, 'g', 3));
    }

    void makeFolders(const QByteArray& name)
    {
        // For a file name only its parents are made; a folder name, with its slash back, gets
        // itself made too.
        for (qsizetype slash = name.indexOf('/'); slash >= 0; slash = name.indexOf('/', slash + 1)) {
            const QByteArray folder = name.left(slash);
            if (!m_folders.contains(folder) && ::mkdir((m_into + '/' + folder).constData(), 0700) != 0 && errno != EEXIST)
                throw AppError::cannotCreateFile(fileNameForDisplay(decodeFileName(m_into + '/' + folder)));
            m_folders.insert(folder);
        }
    }

    void write(zip_t* archive, zip_uint64_t index, const QByteArray& name, qint64 size)
    {
        makeFolders(name);
        // A file named like a folder made earlier is reported as a repeat rather than as a failed
        // open.
        if (m_folders.contains(name))
            throw broken(m_shown, QStringLiteral("the entry %1 is named twice").arg(fileNameForDisplay(decodeFileName(name))));
        const QByteArray path = m_into + '/' + name;
        // Never through a link, never over a file unpacked before.
        FileDescriptor out(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.isOpen()) {
            // EEXIST means an earlier entry already wrote this name.
            if (errno == EEXIST)
                throw broken(m_shown, QStringLiteral("the entry %1 is named twice").arg(fileNameForDisplay(decodeFileName(name))));
            throw AppError::cannotCreateFile(fileNameForDisplay(decodeFileName(path)));
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(archive, index, 0));
        if (!in)
            throw broken(m_shown, QStringLiteral("the entry %1 cannot be unpacked").arg(fileNameForDisplay(decodeFileName(name))));
        char buffer[64 * 1024];
        qint64 done = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(in.get(), buffer, sizeof buffer);
            if (got < 0)
                throw broken(m_shown, QStringLiteral("the entry %1 is damaged").arg(fileNameForDisplay(decodeFileName(name))));
            if (got == 0)
                break;
            done += got;
            m_written += got;
            // The sizes a zip gives are checked by libzip; the bytes that come out are counted here too.
            if (done > size || m_written > m_maxBytes)
                throw tooBig();
            if (!writeAll(out.get(), buffer, got))
                throw AppError(AppError::unableToWrite(fileNameForDisplay(decodeFileName(path))));
        }
        // close is checked because a write error can surface only when the file is closed.
        if (!out.close())
            throw AppError(AppError::unableToWrite(fileNameForDisplay(decodeFileName(path))));
    }

    QString m_shown;
    QByteArray m_into;
    QSet<QByteArray> m_folders;
    qint64 m_maxBytes;
    qint64 m_written = 0;
};

QByteArray readInfo(const QString& bundle, const QByteArray& path)
{
    UserFile file = openUserFile(path);
    if (!file.isOpen())
        throw broken(bundle, QStringLiteral("it has no %1").arg(QLatin1String(kInfoName)));
    // Checked before a buffer of that size is allocated.
    if (file.info.st_size > kMaxBundleInfoBytes)
        throw broken(bundle, QStringLiteral("its %1 is too large").arg(QLatin1String(kInfoName)));
    QByteArray bytes(qsizetype(file.info.st_size), '\0');
    // A short read, such as the file shrinking after it was opened, is a stream error.
    if (readFully(file.fd.get(), bytes.data(), bytes.size()) != bytes.size())
        throw AppError::streamReadError();
    return bytes;
}

// The movie's path in content/ that the url names.
QByteArray moviePathOf(const QString& bundle, const std::string& url)
{
    constexpr std::string_view scheme = "file:///";
    if (url.compare(0, scheme.size(), scheme) != 0)
        throw broken(bundle, QStringLiteral("its url %1 is not a file in content/; this program plays no movie from the network")
                                 .arg(QString::fromStdString(url)));
    QByteArray path = QByteArray::fromStdString(url.substr(scheme.size()));
    const qsizetype end = path.indexOf('?') >= 0 ? path.indexOf('?') : path.indexOf('#');
    if (end >= 0)
        path.truncate(end);
    path = QByteArray::fromPercentEncoding(path);
    // Checked after decoding, so "%2E%2E/x" decodes to "../x" and is refused.
    if (!safeRelative(path))
        throw broken(bundle, QStringLiteral("its url %1 leads out of content/").arg(QString::fromStdString(url)));
    return path;
}

} // namespace

bool isPlayerBundleName(const QString& path)
{
    return path.endsWith(QLatin1String(".ruf"), Qt::CaseInsensitive);
}

OpenedPlayerBundle openPlayerBundle(const QString& path, qint64 maxBytes, const MessageLookup& messages)
{
    OpenedPlayerBundle opened;
    QByteArray root = encodeFileName(path);
    struct stat info {};
    if (::stat(root.constData(), &info) != 0)
        throw AppError::cannotOpenFile(fileNameForDisplay(path));
    // A folder is read in place; anything else is taken as a zip and unpacked.
    if (!S_ISDIR(info.st_mode)) {
        UserFile file = openUserFile(root);
        if (!file.isOpen()) {
            // With no lookup given, the refusal's keys are shown as they are.
            const MessageLookup builtIn = [](const QString& key) { return key; };
            throw AppError(refusalMessage(file.refusal, fileNameForDisplay(path), messages ? messages : builtIn));
        }
        int error = 0;
        // ZIP_CHECKCONS asks libzip to check the archive's consistency. When zip_fdopen fails the
        // descriptor stays with `file`, which closes it.
        std::unique_ptr<zip_t, ZipCloser> archive(zip_fdopen(file.fd.get(), ZIP_CHECKCONS, &error));
        if (!archive)
            throw broken(path, QStringLiteral("it is neither a zip nor a folder"));
        (void)file.fd.release(); // the archive owns it now
        // Shared so the folder outlives this call through opened.scratch; if unpacking throws
        // first, its last owner goes and the folder is removed.
        auto scratch = std::make_shared<ScratchFolder>();
        if (scratch->path().isEmpty())
            throw AppError::cannotCreateFile(fileNameForDisplay(QDir::tempPath()));
        root = scratch->path();
        Unpacker(path, root, maxBytes).unpack(archive.get());
        opened.scratch = scratch;
    }

    const QByteArray infoBytes = readInfo(path, root + '/' + kInfoName);
    toml::table document;
    try {
        document = toml::parse(std::string_view(infoBytes.constData(), size_t(infoBytes.size())));
    } catch (const toml::parse_error& error) {
        throw broken(path, QStringLiteral("its %1 is not valid TOML (%2)")
                               .arg(QLatin1String(kInfoName), QString::fromUtf8(error.description().data(),
                                                                                 qsizetype(error.description().size()))));
    }
    // Both must be strings; a missing table or key, or another type, yields an empty optional.
    const std::optional<std::string> name = document["bundle"]["name"].value<std::string>();
    const std::optional<std::string> url = document["bundle"]["url"].value<std::string>();
    if (!name || !url)
        throw broken(path, QStringLiteral("its %1 has no [bundle] name and url").arg(QLatin1String(kInfoName)));
    opened.name = QString::fromStdString(*name);
    opened.content = decodeFileName(root + "/content");
    opened.movie = decodeFileName(root + "/content/" + moviePathOf(path, *url));
    // movieItself checks that the path names a movie file that can be found.
    const MovieFileAnswer movie = movieItself(opened.movie);
    if (!movie.found())
        throw broken(path, QStringLiteral("the movie its url names is not in content/"));
    // A folder's links are judged where they lead: the movie must stay in content/.
    const MovieFileAnswer inside = resolveMovieFile(opened.content + QStringLiteral("/bundle.swf"),
                                                    encodeFileName(opened.movie.mid(opened.content.size() + 1))
                                                        .toPercentEncoding("/"));
    if (!inside.found())
        throw broken(path, QStringLiteral("the movie its url names is not in content/"));
    return opened;
}

} // namespace brindlex
