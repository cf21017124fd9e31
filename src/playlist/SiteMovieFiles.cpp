#include "playlist/SiteMovieFiles.h"

#include "collection/FindMovies.h"
#include "swf/ReferenceScan.h"
#include "moviefiles/Rules.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"

#include <QDir>
#include <QSet>

#include <cstdlib>
#include <deque>
#include <map>
#include <sys/stat.h>

namespace brindlex {

namespace {

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

QByteArray realPath(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    QByteArray result(real);
    std::free(real);
    return result;
}

bool loadsMovies(const QByteArray& relative)
{
    const QByteArray lower = relative.toLower();
    return lower.endsWith(".swf") || lower.endsWith(".spl");
}

struct FoundFile {
    QString root;        // the folder the request was confined to
    QByteArray relative; // its path there
    bool fromMirror = false; // answered from a host's folder for a full address
    QString file;
};

// Every regular file below `folder`, links followed only where they stay inside it.
std::vector<FoundFile> wholeFolder(const QString& folder)
{
    const QByteArray realFolder = realPath(encodeFileName(folder));
    if (realFolder.isEmpty())
        throw AppError::cannotOpenFile(fileNameForDisplay(folder));
    const QByteArray inside = realFolder == "/" ? realFolder : realFolder + '/';
    const QByteArray prefix = encodeFileName(folder) + '/';
    std::vector<FoundFile> files;
    qint64 bytes = 0;
    QByteArray checkedFolder;
    bool folderInside = false;
    bool tooMuch = false;
    const bool listed = WalkFolderTree(folder, [&](const WalkEntry& entry) {
        if (tooMuch || (entry.kind != WalkEntry::Kind::File && entry.kind != WalkEntry::Kind::Unknown))
            return;
        // A link to a folder is walked too: what lies below it counts only when it is inside.
        if (entry.folderPath != checkedFolder) {
            checkedFolder = entry.folderPath;
            const QByteArray real = realPath(entry.folderPath);
            folderInside = !real.isEmpty() && (real + '/').startsWith(inside);
        }
        if (!folderInside)
            return;
        const QByteArray path = entry.path();
        // Hidden files are no game's: a web server may read some as its own
        // settings (.htaccess), and archives bring others along.
        if (path.mid(prefix.size()).startsWith('.') || path.indexOf("/.", prefix.size()) >= 0)
            return;
        struct stat info {};
        if (entry.kind == WalkEntry::Kind::Unknown) {
            const QByteArray real = realPath(path);
            if (real.isEmpty() || !real.startsWith(inside))
                return;
        }
        if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return;
        bytes += info.st_size;
        if (int(files.size()) >= kMaxWholeFolderFiles || bytes > kMaxWholeFolderBytes) {
            tooMuch = true;
            return;
        }
        files.push_back({folder, path.mid(prefix.size()), false, decodeFileName(path)});
    });
    if (!listed)
        throw AppError::cannotOpenFile(fileNameForDisplay(folder));
    if (tooMuch)
        throw AppError(QStringLiteral("%1 holds more than %2 files or %3 GiB, too much to copy whole; "
                                      "publish it without --whole-folders")
                           .arg(fileNameForDisplay(folder))
                           .arg(kMaxWholeFolderFiles)
                           .arg(kMaxWholeFolderBytes >> 30));
    return files;
}

} // namespace

MovieBundle BundleOfMovie(const QString& path, bool wholeFolderWanted)
{
    const QString folder = folderOf(path);
    std::vector<FoundFile> found;
    QSet<QString> known{path};

    // The movie, then each movie it loads: the standalone player resolves
    // their names against the first movie's folder too.
    std::deque<QString> toScan{path};
    int scanned = 0;
    while (!toScan.empty() && scanned < kMaxScannedMovies) {
        const QString movie = toScan.front();
        toScan.pop_front();
        ++scanned;
        const std::optional<MovieReferenceScan> scan = ScanMovieReferences(movie);
        if (!scan)
            continue;
        for (const MovieReference& reference : scan->references) {
            const MovieFileAnswer answer = resolveMovieFile(path, reference.text);
            if (!answer.found())
                continue;
            const QString root = decodeFileName(answer.root->path());
            const QString file = root + QLatin1Char('/') + decodeFileName(answer.relative);
            if (known.contains(file))
                continue;
            known.insert(file);
            const bool fromMirror = reference.kind == ReferenceKind::Address;
            found.push_back({root, answer.relative, fromMirror, file});
            if (loadsMovies(answer.relative))
                toScan.push_back(file);
        }
    }
    if (wholeFolderWanted) {
        for (FoundFile& file : wholeFolder(folder)) {
            if (!known.contains(file.file)) {
                known.insert(file.file);
                found.push_back(std::move(file));
            }
        }
    }
    if (found.empty())
        return {};

    // A file answered from a mirror's host folder makes the mirror the root:
    // the host folders lie in it, and the movie's folder inside one of them.
    MovieBundle bundle;
    bundle.root = folder;
    for (const FoundFile& file : found) {
        if (file.fromMirror) {
            bundle.root = folderOf(file.root);
            break;
        }
    }
    const auto inRoot = [&](const QString& inside) -> std::optional<QByteArray> {
        if (inside == bundle.root)
            return QByteArray();
        if (!inside.startsWith(bundle.root + QLatin1Char('/')) && bundle.root != QLatin1String("/"))
            return std::nullopt;
        return encodeFileName(inside.mid(bundle.root.size() + (bundle.root == QLatin1String("/") ? 0 : 1))) + '/';
    };
    const std::optional<QByteArray> folderInRoot = inRoot(folder);
    if (!folderInRoot)
        return {}; // a mirror that does not hold the movie: nothing the page could answer
    bundle.movieRelative = *folderInRoot + encodeFileName(path.mid(folder.size() + 1));
    QSet<QByteArray> placed{bundle.movieRelative};
    for (const FoundFile& file : found) {
        const std::optional<QByteArray> prefix = inRoot(file.root);
        if (!prefix)
            continue;
        const QByteArray relative = *prefix + file.relative;
        if (file.fromMirror) {
            const QString host = decodeFileName(prefix->chopped(1));
            if (!bundle.hosts.contains(host))
                bundle.hosts << host;
        }
        if (!placed.contains(relative)) {
            placed.insert(relative);
            bundle.files.push_back({file.file, relative});
        }
    }
    if (bundle.files.empty())
        return {};
    return bundle;
}

} // namespace brindlex
