#include "playlist/PlaylistSite.h"

#include "platform/AppError.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystemName.h"
#include "platform/FolderSwap.h"
#include "platform/ReadWriteAll.h"
#include "platform/UserFile.h"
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
#include <set>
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

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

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
        FileDescriptor out(create(relative));
        writeAll(out, bytes.constData(), bytes.size(), relative);
        if (!out.close())
            failWrite(shownPath(relative), errno);
    }

    // A copy of the movie's file `source` at `relative`, opened again as the
    // very file the plan found, never readable by more people than it is.
    void placeMovieCopy(const SiteMovie& movie, const QByteArray& relative)
    {
        MovieFileAnswer source = movie.file;
        FileDescriptor in(openMovieFile(source));
        struct stat info {};
        if (source.outcome == MovieFileOutcome::Refused)
            throw AppError(QStringLiteral("%1 is no longer the file found when the site was planned (replaced, "
                                          "moved or linked elsewhere); nothing was published")
                               .arg(fileNameForDisplay(movie.source)));
        if (!in.isOpen() || ::fstat(in.get(), &info) != 0)
            throw AppError::cannotOpenFile(fileNameForDisplay(movie.source));
        if (!(info.st_mode & S_IROTH))
            m_private.append(fileNameForDisplay(movie.source));
        placeCopy(in.get(), info, movie.source, relative);
    }

    // A copy of one of the player's files.
    void placePlayerCopy(const QString& source, const QByteArray& relative)
    {
        const UserFile in = openUserFile(source);
        if (!in.isOpen())
            throw AppError::cannotOpenFile(fileNameForDisplay(source));
        placeCopy(in.fd.get(), in.info, source, relative);
    }

    [[nodiscard]] const QStringList& privateFiles() const { return m_private; }

    [[nodiscard]] QString shownPath(const QByteArray& relative) const
    {
        return fileNameForDisplay(m_shown + QLatin1Char('/') + decodeFileName(relative));
    }

private:
    // The copy at `relative` of the open file `in`, with its modification
    // time, its mode no wider than the source's; the old site's copy is
    // linked instead when it still matches.
    void placeCopy(int in, const struct stat& info, const QString& source, const QByteArray& relative)
    {
        if (linkOld(relative, info))
            return;
        FileDescriptor out(create(relative));
        switch (copyAll(in, out.get())) {
        case CopyResult::Done: break;
        case CopyResult::ReadFailed:
            throw AppError(AppError::streamReadError().message() + QStringLiteral(": ") + fileNameForDisplay(source));
        case CopyResult::WriteFailed: failWrite(shownPath(relative), errno);
        }
        struct stat made {};
        if (::fstat(out.get(), &made) != 0 || ::fchmod(out.get(), made.st_mode & info.st_mode & 0777) != 0)
            failWrite(shownPath(relative), errno);
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(out.get(), times);
        if (!out.close())
            failWrite(shownPath(relative), errno);
    }

    int create(const QByteArray& relative)
    {
        const int fd = ::open(join(m_scratch, relative).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            failWrite(shownPath(relative), errno);
        return fd;
    }

    void writeAll(const FileDescriptor& out, const char* data, qsizetype size, const QByteArray& relative)
    {
        if (!brindlex::writeAll(out.get(), data, size))
            failWrite(shownPath(relative), errno);
    }

    bool linkOld(const QByteArray& relative, const struct stat& source)
    {
        if (m_old.isEmpty())
            return false;
        const QByteArray old = join(m_old, relative);
        struct stat info {};
        if (::lstat(old.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != source.st_size
            || !sameTime(info.st_mtim, source.st_mtim) || (info.st_mode & 0777 & ~source.st_mode) != 0)
            return false;
        return ::link(old.constData(), join(m_scratch, relative).constData()) == 0;
    }

    QByteArray m_scratch;
    QByteArray m_old; // the old site, empty when there is none
    QString m_shown;
    QSet<QByteArray> m_made;
    QStringList m_private;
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

} // namespace

SitePlan PlanPlaylistSite(const MovieRows& rows, bool wholeFolders, const QString& siteFolder)
{
    SitePlan plan;
    std::optional<WholeFolders> walks;
    if (wholeFolders)
        walks.emplace(siteFolder);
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
        MovieFileAnswer itself = movieItself(row.path);
        const int fd = openMovieFile(itself);
        if (fd < 0) {
            plan.leftOut.push_back({row, itself.refusal == MovieFileRefusal::TooLarge ? QStringLiteral("larger than 256 MiB")
                                                                                      : QStringLiteral("cannot be read")});
            continue;
        }
        ::close(fd);
        const QString fileName = row.path.mid(row.path.lastIndexOf(QLatin1Char('/')) + 1);
        const auto [known, isNew] = seen.try_emplace({info.st_dev, info.st_ino}, plan.movies.size());
        if (isNew) {
            plan.movies.push_back({row.path, QString(), itself});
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
        MovieBundle bundle = BundleOfMovie(absolute, walks ? &*walks : nullptr);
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
    std::set<std::pair<QString, const void*>> wholePlaced;
    for (std::size_t i = 0; i < plan.movies.size(); ++i) {
        if (folderOfMovie[i] == std::size_t(-1)) {
            plan.movies[i].name = names[nameOfMovie[i]];
            continue;
        }
        const QString folder = names[folderOfMovie[i]] + QLatin1Char('/');
        const MovieBundle& bundle = bundles[i];
        plan.movies[i].name = folder + decodeFileName(bundle.movieRelative);
        placed.insert(plan.movies[i].name);
        const auto place = [&](const QString& name, const MovieFileAnswer& source) {
            if (!placed.contains(name)) {
                placed.insert(name);
                files.push_back({source.path, name, source});
            }
        };
        for (const BundleFile& file : bundle.files)
            place(folder + decodeFileName(file.relative), file.source);
        // A whole folder once for each place it goes, however many of its movies go there.
        if (bundle.wholeFolder) {
            const QString inBundle = folder + decodeFileName(bundle.movieRelative.left(bundle.movieRelative.lastIndexOf('/') + 1));
            if (wholePlaced.insert({inBundle, bundle.wholeFolder.get()}).second) {
                for (const MovieFileAnswer& file : *bundle.wholeFolder)
                    place(inBundle + decodeFileName(file.relative), file);
            }
        }
    }
    // A movie that another one loads is copied once, as the movie.
    QSet<QString> movieNames;
    for (const SiteMovie& movie : plan.movies)
        movieNames.insert(movie.name);
    std::erase_if(files, [&](const SiteMovie& file) { return movieNames.contains(file.name); });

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

QStringList WritePlaylistSite(const SitePlan& plan, const QString& folder, const QString& playerFolder)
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
    // A folder that cannot be listed may hold the user's files: it is never
    // taken for an empty one.
    std::vector<QByteArray> oldEntries;
    if (exists) {
        std::optional<std::vector<QByteArray>> entries = folderEntries(target);
        if (!entries)
            throw AppError(QStringLiteral("Cannot list folder %1: %2").arg(displayed, systemError(errno)));
        oldEntries = std::move(*entries);
    }
    if (!oldEntries.empty() && ::access(join(target, kSiteMarkerName).constData(), F_OK) != 0)
        throw AppError(QStringLiteral("%1 holds files but no playlist site; give a new or empty folder").arg(displayed));
    // A folder its owner made read-only is left alone, by root as well, as
    // the program treats read-only files.
    if (exists && !(info.st_mode & S_IWUSR))
        throw AppError::unableToWrite(displayed);

    const QByteArray player = encodeFileName(playerFolder);
    std::vector<QByteArray> playerFiles = folderEntries(player).value_or(std::vector<QByteArray>());
    std::erase_if(playerFiles, [](const QByteArray& name) { return !isPlayerFile(name); });
    if (std::none_of(playerFiles.begin(), playerFiles.end(), [](const QByteArray& name) { return name == "ruffle.js"; }))
        throw AppError(QStringLiteral("The player's files are missing from %1").arg(fileNameForDisplay(playerFolder)));

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray parent = slash > 0 ? target.left(slash) : QByteArray("/");
    struct stat parentInfo {};
    if (::stat(parent.constData(), &parentInfo) != 0 || !(parentInfo.st_mode & S_IWUSR))
        throw AppError::unableToWrite(displayed);

    FolderSwap swap(target, shown);
    swap.create(exists ? std::optional<mode_t>(info.st_mode) : std::nullopt);
    const QByteArray& scratchPath = swap.scratch();

    SiteBuilder site(scratchPath, exists ? target : QByteArray(), shown);
    site.writeFile("index.html", SitePageBytes(plan.rows));
    site.writeFile("site.js", resourceBytes(QStringLiteral("site.js")));
    site.writeFile("site.css", resourceBytes(QStringLiteral("site.css")));
    site.makeFolder("movies", 0777);
    for (const SiteMovie& movie : plan.movies) {
        const QByteArray relative = "movies/" + encodeFileName(movie.name);
        site.makeFoldersOf(relative);
        site.placeMovieCopy(movie, relative);
    }

    site.makeFolder("ruffle", 0777);
    for (const QByteArray& name : playerFiles)
        site.placePlayerCopy(decodeFileName(join(player, name)), "ruffle/" + name);

    // The user's own files come along before the swap: at no moment are they
    // anywhere but in the site folder.
    const QSet<QByteArray> own(std::begin(kOwnNames), std::end(kOwnNames));
    for (const QByteArray& name : oldEntries) {
        if (!own.contains(name))
            swap.carryOver(name);
    }
    // Written last: a folder with the marker is a whole site.
    site.writeFile(kSiteMarkerName, kMarkerText);
    swap.swapIn();
    return site.privateFiles();
}

} // namespace brindlex
