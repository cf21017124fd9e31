#include "package/GameFiles.h"

#include "moviefiles/Rules.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"
#include "playlist/SiteMovieFiles.h"
#include "swf/ReferenceScan.h"
#include "swf/TagWalk.h"

#include <QSet>

#include <QFile>

namespace brindlex {

namespace {

// Folders above the movie that are tried as its host's.
constexpr int kMaxHostDepth = 32;

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

PackedFile packed(const QString& source, const QByteArray& relative)
{
    struct stat info {};
    if (::stat(encodeFileName(source).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        throw AppError::cannotOpenFile(fileNameForDisplay(source));
    return {source, nullptr, relative, info.st_dev, info.st_ino, qint64(info.st_size), info.st_mtim, info.st_ctim,
            info.st_mode};
}

// A file the rules found, kept with its answer so that it is opened beneath its root.
PackedFile packed(const MovieFileAnswer& answer, const QByteArray& relative)
{
    PackedFile file = packed(decodeFileName(answer.root->path() + '/' + answer.relative), relative);
    file.answer = std::make_shared<const MovieFileAnswer>(answer);
    return file;
}

QString asNamed(const MovieFileAnswer& answer)
{
    return decodeFileName(answer.root->path() + '/' + answer.relative);
}

// What the playlist site's gathering finds for the movie (the names in its
// code and in the code of the movies it loads, or its whole folder), and how
// each of its files is packed: the two places that follow that gathering's form.
// The package being written is left out of a whole folder's walk.
MovieBundle siteBundleOf(const QString& movie, bool wholeFolders, const QString& target)
{
    std::optional<WholeFolders> folders;
    if (wholeFolders)
        folders.emplace(target);
    return BundleOfMovie(movie, folders ? &*folders : nullptr);
}

PackedFile packedOf(const BundleFile& file, const QByteArray& prefix)
{
    return packed(file.source, prefix + file.relative);
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const struct stat& info, const PackedFile& file)
{
    return info.st_dev == file.device && info.st_ino == file.inode && qint64(info.st_size) == file.size
        && sameTime(info.st_mtim, file.modified) && sameTime(info.st_ctim, file.changed);
}

// The folder above the movie that the rules take as its host's, asked the way
// a movie asks: the full address of the movie itself must reach the movie.
// Returns the folder's path, or an empty string when the movie lies in no dump.
QString hostFolderOf(const QString& movie, const MovieFileRules& rules, const PackedFile& itself)
{
    QString folder = folderOf(movie);
    for (int depth = 0; depth < kMaxHostDepth && folder != QLatin1String("/"); ++depth, folder = folderOf(folder)) {
        const QByteArray inside = encodeFileName(movie.mid(folder.size() + 1));
        const QByteArray address = "http://" + encodeFileName(nameOf(folder)) + '/'
            + inside.toPercentEncoding("/");
        const MovieFileAnswer answer = rules.resolve(address);
        struct stat info {};
        if (answer.found() && ::stat(encodeFileName(answer.path).constData(), &info) == 0 && sameFile(info, itself))
            return folder;
    }
    return {};
}

QString titleOf(const QString& movie)
{
    QFile file;
    if (!openForReading(file, movie))
        throw AppError::cannotOpenFile(fileNameForDisplay(movie));
    const SwfTagFacts facts = WalkSwfTags(file);
    if (facts.outcome == SwfWalkOutcome::NotMovie)
        return {};
    if (!facts.metadataTitle.isEmpty())
        return facts.metadataTitle;
    QString name = fileNameForDisplay(nameOf(movie));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

GameFiles gatherGameFiles(const QString& movie, const QList<QByteArray>& askedFor, bool wholeFolders,
                          const QString& target)
{
    GameFiles game;
    game.movie = movie;
    game.title = titleOf(movie);
    if (game.title.isEmpty())
        throw AppError(QStringLiteral("%1 is not a Flash movie, or it is damaged").arg(fileNameForDisplay(movie)));
    const MovieFileRules rules(movie);
    const MovieFileAnswer itself = rules.itself();
    if (!itself.found())
        throw AppError::cannotOpenFile(fileNameForDisplay(movie));

    // What the names in the code find, and in the code of the movies it loads.
    MovieBundle bundle = siteBundleOf(movie, wholeFolders, target);
    if (bundle.root.isEmpty()) {
        bundle.root = folderOf(movie);
        bundle.movieRelative = encodeFileName(nameOf(movie));
    }
    game.root = bundle.root;
    game.files.push_back(packed(movie, bundle.movieRelative));
    game.files.front().answer = std::make_shared<const MovieFileAnswer>(itself);

    // A movie of a dump keeps its host's folder, even when it loads nothing
    // by full address: the archive and the player find it under its address.
    const QString host = hostFolderOf(movie, rules, game.files.front());
    QByteArray prefix;
    if (!host.isEmpty()) {
        game.host = nameOf(host);
        const QString dump = folderOf(host);
        if (game.root.startsWith(dump + QLatin1Char('/')))
            prefix = encodeFileName(game.root.mid(dump.size() + 1)) + '/';
        game.root = dump;
    }
    game.movieRelative = prefix + bundle.movieRelative;
    game.files.front().relative = game.movieRelative;
    QSet<QString> packedSources{movie};
    for (const BundleFile& file : bundle.files) {
        game.files.push_back(packedOf(file, prefix));
        packedSources.insert(game.files.back().source);
    }
    if (bundle.wholeFolder) {
        const QByteArray folderInBundle = bundle.movieRelative.left(bundle.movieRelative.lastIndexOf('/') + 1);
        for (const MovieFileAnswer& answer : *bundle.wholeFolder) {
            if (packedSources.contains(asNamed(answer)))
                continue;
            game.files.push_back(packed(answer, prefix + folderInBundle + answer.relative));
            packedSources.insert(game.files.back().source);
        }
    }

    // The movie's own names as `refs` lists them, then what it asked for while
    // it played: the report's missing and refused names, and the files that
    // only the playing found (names built at run time).
    std::vector<std::pair<QByteArray, bool>> names; // name, asked for while playing
    if (const std::optional<MovieReferenceScan> scan = ScanMovieReferences(movie)) {
        for (const MovieReference& reference : scan->references)
            names.emplace_back(reference.text, false);
    }
    for (const QByteArray& name : askedFor)
        names.emplace_back(name, true);
    QSet<QByteArray> seen;
    const QString rootPrefix = game.root == QLatin1String("/") ? game.root : game.root + QLatin1Char('/');
    for (const auto& [name, asked] : names) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        const MovieFileAnswer answer = rules.resolve(name);
        if (!answer.found()) {
            const bool missing = answer.outcome == MovieFileOutcome::Missing
                || answer.refusal == MovieFileRefusal::NetworkAddress;
            (missing ? game.missing : game.refused).push_back({name, answer});
            continue;
        }
        if (name.contains("://") || name.startsWith("//"))
            game.addresses << name;
        const QString source = asNamed(answer);
        if (asked && !packedSources.contains(source) && source.startsWith(rootPrefix)) {
            game.files.push_back(packed(answer, encodeFileName(source.mid(rootPrefix.size()))));
            packedSources.insert(source);
        }
    }
    return game;
}

FileDescriptor openPackedFile(const PackedFile& file)
{
    if (file.answer) {
        MovieFileAnswer answer = *file.answer;
        FileDescriptor fd(openMovieFile(answer));
        struct stat info {};
        if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !sameFile(info, file))
            throw AppError(QStringLiteral("%1 changed while it was being packed; nothing was written")
                               .arg(fileNameForDisplay(file.source)));
        return fd;
    }
    UserFile in = openUserFile(encodeFileName(file.source));
    if (!in.isOpen())
        throw AppError::cannotOpenFile(fileNameForDisplay(file.source));
    if (!sameFile(in.info, file))
        throw AppError(QStringLiteral("%1 changed while it was being packed; nothing was written")
                           .arg(fileNameForDisplay(file.source)));
    return std::move(in.fd);
}

} // namespace brindlex
