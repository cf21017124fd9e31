#include "playlist/SiteMovieFiles.h"

#include "playlist/PlaylistSite.h"
#include "swf/ReferenceScan.h"
#include "platform/AppError.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

namespace brindlex {

namespace {

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

bool loadsMovies(const QByteArray& relative)
{
    const QByteArray lower = relative.toLower();
    return lower.endsWith(".swf") || lower.endsWith(".spl");
}

struct FoundFile {
    MovieFileAnswer answer;
    bool fromMirror = false; // answered from a host's folder for a full address
    QString root;            // the folder the request was confined to, as named
};

// The references of a movie the first one loads, read from the very file the
// rules found.
std::optional<MovieReferenceScan> scanLoaded(MovieFileAnswer answer)
{
    const int fd = openMovieFile(answer);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return ScanMovieReferences(file);
}

[[noreturn]] void tooMuch(const MovieFileRoot& root)
{
    throw AppError(QStringLiteral("%1 holds more than %2 files or %3 GiB, too much to copy whole; "
                                  "publish it without --whole-folders")
                       .arg(fileNameForDisplay(decodeFileName(root.path())))
                       .arg(kMaxWholeFolderFiles)
                       .arg(kMaxWholeFolderBytes >> 30));
}

} // namespace

WholeFolders::WholeFolders(const QString& site)
{
    struct stat info {};
    if (!site.isEmpty() && ::stat(encodeFileName(site).constData(), &info) == 0)
        m_site = Key{info.st_dev, info.st_ino};
}

std::shared_ptr<const std::vector<MovieFileAnswer>> WholeFolders::filesOf(const MovieFileRootRef& root)
{
    struct stat info {};
    if (::fstat(root->fd(), &info) != 0)
        throw AppError::cannotOpenFile(fileNameForDisplay(decodeFileName(root->path())));
    const Key key{info.st_dev, info.st_ino};
    if (const auto walked = m_walked.find(key); walked != m_walked.end())
        return walked->second;
    return m_walked.emplace(key, std::make_shared<const std::vector<MovieFileAnswer>>(walk(root))).first->second;
}

std::vector<MovieFileAnswer> WholeFolders::walk(const MovieFileRootRef& root) const
{
    struct Folder {
        FileDescriptor fd;
        QByteArray relative; // below the root, with a trailing '/' (empty for the root)
    };
    std::vector<MovieFileAnswer> files;
    qint64 bytes = 0;
    std::set<Key> seen;
    std::deque<Folder> toWalk;
    const auto enter = [&](int at, const char* name, const QByteArray& relative) {
        FileDescriptor fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0)
            return false;
        const Key key{info.st_dev, info.st_ino};
        // The site being written, and any site published before, is no game's.
        if (key == m_site || !seen.insert(key).second
            || ::faccessat(fd.get(), kSiteMarkerName, F_OK, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
        toWalk.push_back({std::move(fd), relative});
        return true;
    };
    if (!enter(root->fd(), ".", QByteArray()))
        throw AppError::cannotOpenFile(fileNameForDisplay(decodeFileName(root->path())));
    while (!toWalk.empty()) {
        Folder folder = std::move(toWalk.front());
        toWalk.pop_front();
        DIR* listing = ::fdopendir(folder.fd.get());
        if (!listing)
            throw AppError::cannotOpenFile(fileNameForDisplay(decodeFileName(root->path() + '/' + folder.relative)));
        (void)folder.fd.release(); // the listing owns it now
        while (const dirent* entry = ::readdir(listing)) {
            // Hidden names are no game's: a web server may read some as its
            // own settings (.htaccess), and archives bring others along.
            if (entry->d_name[0] == '.')
                continue;
            struct stat info {};
            if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const QByteArray relative = folder.relative + entry->d_name;
            if (S_ISDIR(info.st_mode)) {
                enter(::dirfd(listing), entry->d_name, relative + '/');
                continue;
            }
            // A link to a file inside the folder goes under the link's name,
            // as the game asks for it; one to a folder is not walked (what it
            // leads to inside is walked as itself), nor one that leads out.
            QByteArray realRelative = relative;
            if (S_ISLNK(info.st_mode)) {
                const UserFile linked = openUserFileBeneath(
                    root->fd(), relative, {.refuseHidden = true, .statOnly = true, .folderRealPath = root->realPath()});
                if (!linked.isOpen())
                    continue;
                info = linked.info;
                realRelative = linked.realRelative;
            }
            if (!S_ISREG(info.st_mode) || info.st_size > kMaxMovieFileBytes)
                continue;
            bytes += info.st_size;
            if (qsizetype(files.size()) >= kMaxWholeFolderFiles || bytes > kMaxWholeFolderBytes) {
                ::closedir(listing);
                tooMuch(*root);
            }
            MovieFileAnswer file;
            file.outcome = MovieFileOutcome::Found;
            file.refusal = MovieFileRefusal::None;
            file.path = decodeFileName(root->realPath() + '/' + relative);
            file.size = info.st_size;
            file.root = root;
            file.relative = relative;
            file.realRelative = realRelative;
            file.device = info.st_dev;
            file.inode = info.st_ino;
            files.push_back(std::move(file));
        }
        ::closedir(listing);
    }
    return files;
}

MovieBundle BundleOfMovie(const QString& path, WholeFolders* wholeFolders)
{
    const QString folder = folderOf(path);
    const MovieFileRules rules(path);
    std::vector<FoundFile> found;
    QSet<QByteArray> known{encodeFileName(path)}; // by root, as named, and relative path
    const auto add = [&](const MovieFileAnswer& answer, bool fromMirror) {
        const QByteArray key = answer.root->path() + '/' + answer.relative;
        if (known.contains(key))
            return false;
        known.insert(key);
        found.push_back({answer, fromMirror, decodeFileName(answer.root->path())});
        return true;
    };

    // The movie, then each movie it loads: the standalone player resolves
    // their names against the first movie's folder too.
    std::deque<std::optional<MovieFileAnswer>> toScan{std::nullopt}; // nullopt: the first movie
    int scanned = 0;
    while (!toScan.empty() && scanned < kMaxScannedMovies) {
        const std::optional<MovieFileAnswer> movie = std::move(toScan.front());
        toScan.pop_front();
        ++scanned;
        const std::optional<MovieReferenceScan> scan = movie ? scanLoaded(*movie) : ScanMovieReferences(path);
        if (!scan)
            continue;
        for (const MovieReference& reference : scan->references) {
            const MovieFileAnswer answer = rules.resolve(reference.text);
            if (answer.found() && add(answer, reference.kind == ReferenceKind::Address) && loadsMovies(answer.relative))
                toScan.push_back(answer);
        }
    }
    std::shared_ptr<const std::vector<MovieFileAnswer>> whole;
    if (const MovieFileRootRef own = rules.ownFolder(); own && wholeFolders)
        whole = wholeFolders->filesOf(own);
    if (found.empty() && (!whole || whole->empty()))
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
        const QByteArray relative = *prefix + file.answer.relative;
        if (file.fromMirror) {
            const QString host = decodeFileName(prefix->chopped(1));
            if (!bundle.hosts.contains(host))
                bundle.hosts << host;
        }
        if (!placed.contains(relative)) {
            placed.insert(relative);
            bundle.files.push_back({file.answer, relative});
        }
    }
    if (whole && !whole->empty())
        bundle.wholeFolder = std::move(whole);
    else if (bundle.files.empty())
        return {};
    return bundle;
}

} // namespace brindlex
