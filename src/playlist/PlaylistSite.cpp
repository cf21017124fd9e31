#include "playlist/PlaylistSite.h"

#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "playlist/SiteMovieFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The page's script and style live in the library; a static library's
// resources must be asked for by name, from outside any namespace.
static void initSiteResources()
{
    Q_INIT_RESOURCE(PlaylistSite);
}

namespace brindlex {

namespace {

// The names the site writes at its top; everything else in an old site
// belongs to the user.
constexpr const char* kOwnNames[] = {"index.html", "site.js", "site.css", "movies", "ruffle", kSiteMarkerName};

constexpr char kMarkerText[] = "This folder is a playlist site written by brindlex-cli playlist site.\n"
                               "Running it again replaces index.html, site.js, site.css, movies/ and ruffle/;\n"
                               "other files you put here are kept.\n";

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    // Closes now: the last write errors of some file systems show up here.
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }
    void reset() { close(); }

private:
    int m_fd;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void failWrite(const QString& shownPath, int error)
{
    throw AppError(AppError::unableToWrite(shownPath).message() + QStringLiteral(": ") + systemError(error));
}

QByteArray join(const QByteArray& folder, const QByteArray& name)
{
    return folder + '/' + name;
}

// Removes `path` and everything below it; names need not be UTF-8.
// Best effort: it clears our own scratch folders.
void removeTree(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR* dir = ::opendir(path.constData())) {
            std::vector<QByteArray> names;
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(dir);
            for (const QByteArray& name : names)
                removeTree(join(path, name));
        }
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

// The entries of a folder, or nothing when it cannot be read.
std::vector<QByteArray> entriesOf(const QByteArray& path)
{
    std::vector<QByteArray> names;
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A new folder that is filled, then swapped in. Removed unless kept.
class ScratchFolder {
public:
    explicit ScratchFolder(QByteArray path) : m_path(std::move(path)) {}
    ~ScratchFolder()
    {
        if (!m_path.isEmpty())
            removeTree(m_path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const QByteArray& path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    QByteArray m_path;
};

// Writes the site's files into the scratch folder; `shown` is the folder's
// final name, for messages.
class SiteBuilder {
public:
    SiteBuilder(QByteArray scratch, QByteArray old, QString shown)
        : m_scratch(std::move(scratch)), m_old(std::move(old)), m_shown(std::move(shown))
    {
    }

    void makeFolder(const QByteArray& relative, mode_t mode)
    {
        if (::mkdir(join(m_scratch, relative).constData(), mode) != 0)
            failWrite(shownPath(relative), errno);
    }

    // The folders on the way to `relative`, those that are not there yet.
    void makeFoldersOf(const QByteArray& relative)
    {
        for (qsizetype slash = relative.indexOf('/'); slash >= 0; slash = relative.indexOf('/', slash + 1)) {
            const QByteArray folder = relative.left(slash);
            if (m_made.contains(folder))
                continue;
            struct stat info {};
            if (::lstat(join(m_scratch, folder).constData(), &info) != 0)
                makeFolder(folder, 0777);
            m_made.insert(folder);
        }
    }

    void writeFile(const QByteArray& relative, const QByteArray& bytes)
    {
        Descriptor out(create(relative));
        writeAll(out, bytes.constData(), bytes.size(), relative);
        if (!out.close())
            failWrite(shownPath(relative), errno);
    }

    // A copy of `source` at `relative`, with the source's modification time;
    // the old site's copy is linked instead when it still matches.
    void placeCopy(const QString& source, const QByteArray& relative)
    {
        const QByteArray from = encodeFileName(source);
        Descriptor in(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        struct stat info {};
        if (!in.isOpen() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
            throw AppError::cannotOpenFile(fileNameForDisplay(source));
        if (linkOld(relative, info))
            return;
        Descriptor out(create(relative));
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(in.get(), buffer.data(), size_t(buffer.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw AppError(AppError::streamReadError().message() + QStringLiteral(": ") + fileNameForDisplay(source));
            if (got == 0)
                break;
            writeAll(out, buffer.constData(), got, relative);
        }
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(out.get(), times);
        if (!out.close())
            failWrite(shownPath(relative), errno);
    }

    [[nodiscard]] QString shownPath(const QByteArray& relative) const
    {
        return fileNameForDisplay(m_shown + QLatin1Char('/') + decodeFileName(relative));
    }

private:
    int create(const QByteArray& relative)
    {
        const int fd = ::open(join(m_scratch, relative).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            failWrite(shownPath(relative), errno);
        return fd;
    }

    void writeAll(const Descriptor& out, const char* data, qsizetype size, const QByteArray& relative)
    {
        while (size > 0) {
            const ssize_t put = ::write(out.get(), data, size_t(size));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                failWrite(shownPath(relative), put < 0 ? errno : ENOSPC);
            data += put;
            size -= put;
        }
    }

    bool linkOld(const QByteArray& relative, const struct stat& source)
    {
        if (m_old.isEmpty())
            return false;
        const QByteArray old = join(m_old, relative);
        struct stat info {};
        if (::lstat(old.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != source.st_size
            || !sameTime(info.st_mtim, source.st_mtim))
            return false;
        return ::link(old.constData(), join(m_scratch, relative).constData()) == 0;
    }

    QByteArray m_scratch;
    QByteArray m_old; // the old site, empty when there is none
    QString m_shown;
    QSet<QByteArray> m_made;
};

// What the player needs at run time and its licences; the build's stamp
// files and anything else stay behind.
bool isPlayerFile(const QByteArray& name)
{
    return name.endsWith(".js") || name.endsWith(".wasm") || name.startsWith("LICENSE");
}

QByteArray resourceBytes(const QString& name)
{
    QFile file(QStringLiteral(":/brindlex/site/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::cannotOpenFile(file.fileName());
    return file.readAll();
}

// A new folder named `prefix` and a random number, made with the user's umask.
QByteArray makeScratchFolder(const QByteArray& prefix, const QString& shown)
{
    for (int attempt = 0;; ++attempt) {
        const QByteArray path = prefix + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (::mkdir(path.constData(), 0777) == 0)
            return path;
        if (errno != EEXIST || attempt == 100)
            failWrite(fileNameForDisplay(shown), errno);
    }
}

// Swaps the new site in for the old one (or puts it in place when there is
// none) in one step. File systems without the exchange get two renames,
// undone when the second fails.
void swapIn(const QByteArray& scratch, const QByteArray& target, bool targetExists, const QString& shown)
{
#ifdef RENAME_EXCHANGE
    const unsigned flags = targetExists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, scratch.constData(), AT_FDCWD, target.constData(), flags) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        failWrite(shown, errno);
#endif
    if (!targetExists) {
        if (::rename(scratch.constData(), target.constData()) != 0)
            failWrite(shown, errno);
        return;
    }
    const QByteArray aside = scratch + ".old";
    if (::rename(target.constData(), aside.constData()) != 0)
        failWrite(shown, errno);
    if (::rename(scratch.constData(), target.constData()) != 0) {
        const int error = errno;
        ::rename(aside.constData(), target.constData());
        failWrite(shown, error);
    }
    // The caller looks for the old site where the scratch folder was.
    ::rename(aside.constData(), scratch.constData());
}

} // namespace

SitePlan PlanPlaylistSite(const MovieRows& rows, bool wholeFolders)
{
    SitePlan plan;
    std::map<std::pair<dev_t, ino_t>, std::size_t> seen; // a file's movie number
    std::vector<QString> fileNames;
    std::vector<std::size_t> movieOfRow;
    for (const MovieRow& row : rows) {
        struct stat info {};
        const QByteArray path = encodeFileName(row.path);
        if (row.path.isEmpty() || ::stat(path.constData(), &info) != 0) {
            plan.leftOut.push_back({row, QStringLiteral("no such file")});
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            plan.leftOut.push_back({row, QStringLiteral("not a file")});
            continue;
        }
        const Descriptor probe(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (!probe.isOpen()) {
            plan.leftOut.push_back({row, QStringLiteral("cannot be read")});
            continue;
        }
        const QString fileName = row.path.mid(row.path.lastIndexOf(QLatin1Char('/')) + 1);
        const auto [known, isNew] = seen.try_emplace({info.st_dev, info.st_ino}, plan.movies.size());
        if (isNew) {
            plan.movies.push_back({row.path, QString()});
            fileNames.push_back(fileName);
        }
        const std::size_t movie = known->second;
        movieOfRow.push_back(movie);
        SiteRow siteRow;
        siteRow.label = row.title.isEmpty() ? fileNameForDisplay(fileName) : row.title;
        plan.rows.push_back(siteRow);
    }

    // Movies that load files of their own go into a folder with them, one
    // folder for each folder on disk; the folders' names share the movies'
    // name space in movies/.
    std::vector<MovieBundle> bundles;
    std::map<QString, std::size_t> folderOfRoot; // a bundle root's folder number
    std::vector<std::size_t> folderOfMovie(plan.movies.size(), std::size_t(-1));
    std::vector<QString> wantedNames;
    std::vector<std::size_t> nameOfMovie(plan.movies.size());
    for (std::size_t i = 0; i < plan.movies.size(); ++i) {
        const QString absolute
            = QDir::cleanPath(QDir::isAbsolutePath(plan.movies[i].source) ? plan.movies[i].source
                                                                          : QDir::currentPath() + QLatin1Char('/') + plan.movies[i].source);
        MovieBundle bundle = BundleOfMovie(absolute, wholeFolders);
        if (bundle.root.isEmpty()) {
            nameOfMovie[i] = wantedNames.size();
            wantedNames.push_back(fileNames[i]);
            bundles.push_back({});
            continue;
        }
        const auto [at, isNew] = folderOfRoot.try_emplace(bundle.root, wantedNames.size());
        if (isNew) {
            const QString root = bundle.root;
            const QString name = root.mid(root.lastIndexOf(QLatin1Char('/')) + 1);
            wantedNames.push_back(name.isEmpty() ? QStringLiteral("site") : name);
        }
        folderOfMovie[i] = at->second;
        bundles.push_back(std::move(bundle));
    }
    const std::vector<QString> names = SiteMovieNames(wantedNames);

    std::vector<SiteMovie> files;
    QSet<QString> placed;
    for (std::size_t i = 0; i < plan.movies.size(); ++i) {
        if (folderOfMovie[i] == std::size_t(-1)) {
            plan.movies[i].name = names[nameOfMovie[i]];
            continue;
        }
        const QString folder = names[folderOfMovie[i]] + QLatin1Char('/');
        const MovieBundle& bundle = bundles[i];
        plan.movies[i].name = folder + decodeFileName(bundle.movieRelative);
        placed.insert(plan.movies[i].name);
        for (const BundleFile& file : bundle.files) {
            const QString name = folder + decodeFileName(file.relative);
            if (!placed.contains(name)) {
                placed.insert(name);
                files.push_back({file.source, name});
            }
        }
    }
    // A movie that another one loads is copied once, as the movie.
    std::erase_if(files, [&](const SiteMovie& file) {
        return std::any_of(plan.movies.begin(), plan.movies.end(),
                           [&](const SiteMovie& movie) { return movie.name == file.name; });
    });

    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        const std::size_t movie = movieOfRow[i];
        SiteRow& row = plan.rows[i];
        row.movieName = plan.movies[movie].name;
        if (folderOfMovie[movie] == std::size_t(-1))
            continue;
        const QString folder = names[folderOfMovie[movie]];
        row.movieFolder = row.movieName.left(row.movieName.lastIndexOf(QLatin1Char('/')));
        if (!bundles[movie].hosts.isEmpty()) {
            row.hosts = bundles[movie].hosts;
            row.mirrorFolder = folder;
        }
    }
    plan.movies.insert(plan.movies.end(), files.begin(), files.end());
    return plan;
}

void WritePlaylistSite(const SitePlan& plan, const QString& folder, const QString& playerFolder)
{
    initSiteResources();
    QString shown = QDir::cleanPath(QDir::isAbsolutePath(folder) ? folder : QDir::currentPath() + QLatin1Char('/') + folder);
    QByteArray target = encodeFileName(shown);

    // A link to a folder stands for that folder: the site goes where it points.
    struct stat info {};
    bool exists = ::lstat(target.constData(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        char* real = ::realpath(target.constData(), nullptr);
        if (real) {
            target = QByteArray(real);
            std::free(real);
            shown = decodeFileName(target);
        }
        exists = ::lstat(target.constData(), &info) == 0;
    }
    const QString displayed = fileNameForDisplay(shown);
    if (exists && !S_ISDIR(info.st_mode))
        throw AppError(QStringLiteral("%1 is not a folder").arg(displayed));
    if (exists && !entriesOf(target).empty() && ::access(join(target, kSiteMarkerName).constData(), F_OK) != 0)
        throw AppError(QStringLiteral("%1 holds files but no playlist site; give a new or empty folder").arg(displayed));
    // Without its owner's write bit a folder refuses every user, root too.
    if (exists && !(info.st_mode & S_IWUSR))
        throw AppError::unableToWrite(displayed);

    const QByteArray player = encodeFileName(playerFolder);
    std::vector<QByteArray> playerFiles = entriesOf(player);
    std::erase_if(playerFiles, [](const QByteArray& name) { return !isPlayerFile(name); });
    if (std::none_of(playerFiles.begin(), playerFiles.end(), [](const QByteArray& name) { return name == "ruffle.js"; }))
        throw AppError(QStringLiteral("The player's files are missing from %1").arg(fileNameForDisplay(playerFolder)));

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray parent = slash > 0 ? target.left(slash) : QByteArray("/");
    struct stat parentInfo {};
    if (::stat(parent.constData(), &parentInfo) != 0 || !(parentInfo.st_mode & S_IWUSR))
        throw AppError::unableToWrite(displayed);
    // A hidden folder beside the site: the swap needs both on one file system.
    const QByteArray scratchPath = makeScratchFolder(join(parent, "." + target.mid(slash + 1) + ".new-"), shown);
    ScratchFolder scratch(scratchPath);
    if (exists)
        ::chmod(scratchPath.constData(), info.st_mode & 07777);

    SiteBuilder site(scratchPath, exists ? target : QByteArray(), shown);
    site.writeFile("index.html", SitePageBytes(plan.rows));
    site.writeFile("site.js", resourceBytes(QStringLiteral("site.js")));
    site.writeFile("site.css", resourceBytes(QStringLiteral("site.css")));
    site.makeFolder("movies", 0777);
    for (const SiteMovie& movie : plan.movies) {
        const QByteArray relative = "movies/" + encodeFileName(movie.name);
        site.makeFoldersOf(relative);
        site.placeCopy(movie.source, relative);
    }

    site.makeFolder("ruffle", 0777);
    for (const QByteArray& name : playerFiles)
        site.placeCopy(decodeFileName(join(player, name)), "ruffle/" + name);
    // Written last: a folder with the marker is a whole site.
    site.writeFile(kSiteMarkerName, kMarkerText);

    // Everything on disk before the old site goes away.
    {
        const Descriptor scratchFd(::open(scratchPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (scratchFd.isOpen() && ::syncfs(scratchFd.get()) != 0)
            failWrite(displayed, errno);
    }
    swapIn(scratchPath, target, exists, displayed);
    if (!exists) {
        scratch.release();
        return;
    }

    // The scratch folder now holds the old site: carry the user's own files over.
    const QSet<QByteArray> own(std::begin(kOwnNames), std::end(kOwnNames));
    bool carried = true;
    for (const QByteArray& name : entriesOf(scratchPath)) {
        if (!own.contains(name) && ::rename(join(scratchPath, name).constData(), join(target, name).constData()) != 0)
            carried = false;
    }
    if (!carried) {
        // Nothing of the user's is deleted: the old site stays where it is.
        scratch.release();
        throw AppError(QStringLiteral("The site is written, but some of your files in the old site could not be "
                                      "carried over; they are in %1")
                           .arg(fileNameForDisplay(decodeFileName(scratchPath))));
    }
}

} // namespace brindlex
