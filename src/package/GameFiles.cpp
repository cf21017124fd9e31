#include "package/GameFiles.h"

#include "moviefiles/Rules.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"
#include "swf/TagWalk.h"

#include <QFile>

namespace brindlex {

namespace {

// Folders above the movie that are tried as its host's.
constexpr int kMaxHostDepth = 32;

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

PackedFile packed(const QString& source, const QByteArray& relative)
{
    struct stat info {};
    if (::stat(encodeFileName(source).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        throw AppError::cannotOpenFile(fileNameForDisplay(source));
    return {source, relative, info.st_dev, info.st_ino, qint64(info.st_size), info.st_mtim, info.st_ctim, info.st_mode};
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
QString hostFolderOf(const QString& movie, const PackedFile& itself)
{
    QString folder = parentOf(movie);
    for (int depth = 0; depth < kMaxHostDepth && folder != QLatin1String("/"); ++depth, folder = parentOf(folder)) {
        const QByteArray inside = encodeFileName(movie.mid(folder.size() + 1));
        const QByteArray address = "http://" + encodeFileName(nameOf(folder)) + '/'
            + inside.toPercentEncoding("/");
        const MovieFileAnswer answer = resolveMovieFile(movie, address);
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

GameFiles gatherGameFiles(const QString& movie, const QList<QByteArray>& askedFor, bool wholeFolders)
{
    GameFiles game;
    game.movie = movie;
    game.title = titleOf(movie);
    if (game.title.isEmpty())
        throw AppError(QStringLiteral("%1 is not a Flash movie, or it is damaged").arg(fileNameForDisplay(movie)));

    MovieBundle bundle = BundleOfMovie(movie, wholeFolders, askedFor);
    if (bundle.root.isEmpty()) {
        bundle.root = parentOf(movie);
        bundle.movieRelative = encodeFileName(nameOf(movie));
    }
    game.root = bundle.root;
    game.movieRelative = bundle.movieRelative;
    game.files.push_back(packed(movie, bundle.movieRelative));

    // A movie of a dump keeps its host's folder, even when it loads nothing
    // by full address: the archive and the player find it under its address.
    const QString host = hostFolderOf(movie, game.files.front());
    QByteArray prefix;
    if (!host.isEmpty()) {
        game.host = nameOf(host);
        const QString dump = parentOf(host);
        if (game.root.startsWith(dump + QLatin1Char('/')) && game.root != dump)
            prefix = encodeFileName(game.root.mid(dump.size() + 1)) + '/';
        if (game.root.size() > dump.size())
            game.root = dump;
    }
    game.movieRelative = prefix + game.movieRelative;
    game.files.front().relative = game.movieRelative;
    for (const BundleFile& file : bundle.files)
        game.files.push_back(packed(file.source, prefix + file.relative));

    for (UnansweredName& name : bundle.unanswered) {
        const bool missing = name.answer.outcome == MovieFileOutcome::Missing
            || name.answer.refusal == MovieFileRefusal::NetworkAddress;
        (missing ? game.missing : game.refused).push_back(std::move(name));
    }
    game.addresses = bundle.addresses;
    return game;
}

FileDescriptor openPackedFile(const PackedFile& file)
{
    UserFile in = openUserFile(encodeFileName(file.source));
    if (!in.isOpen())
        throw AppError::cannotOpenFile(fileNameForDisplay(file.source));
    if (!sameFile(in.info, file))
        throw AppError(QStringLiteral("%1 changed while it was being packed; nothing was written")
                           .arg(fileNameForDisplay(file.source)));
    return std::move(in.fd);
}

} // namespace brindlex
