// brindlex-cli bundle and curate: each movie's game as one package, a player
// bundle or an archive curation, with a report of what was packed and what
// was left out.

#include "cli/Commands.h"
#include "moviefiles/RequestLog.h"
#include "package/GameExport.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"

#include <QCoreApplication>
#include <QDir>

namespace brindlex::cli {

namespace {

// Prints one package's result lines: the packed count and target, then missing and refused names,
// network addresses for a bundle, and a note when the pictures could not be made.
void printReport(CliContext& context, const ExportReport& report, PackageKind kind)
{
    const GameFiles& game = report.game;
    context.printLine(QStringLiteral("packed\t%1 files\t%2").arg(game.files.size()).arg(fileNameForDisplay(report.target)));
    // Names are held as encoded file-name bytes; decodeFileName turns them back into text before
    // they are made displayable.
    for (const UnansweredName& name : game.missing)
        context.printLine(QStringLiteral("missing\t") + fileNameForDisplay(decodeFileName(name.name)));
    for (const UnansweredName& name : game.refused)
        context.printLine(QStringLiteral("refused\t%1\t%2")
                              .arg(fileNameForDisplay(decodeFileName(name.name)),
                                   movieFileResult(name.answer, context.messages())));
    // The player serves content/ as file:///; a full address goes to the network.
    if (kind == PackageKind::PlayerBundle) {
        // Only a player bundle lists addresses, because its player fetches a full address from the
        // network rather than from content/.
        for (const QByteArray& address : game.addresses)
            context.printLine(QStringLiteral("needs network\t") + fileNameForDisplay(decodeFileName(address)));
    }
    // An empty note means there is nothing to say about the pictures.
    if (!report.picturesNote.isEmpty())
        context.printLine(QStringLiteral("no pictures\t") + report.picturesNote);
}

// Shared by bundle and curate: the kind selects the help text, the report lines and the export
// options.
int runPackage(CliContext& context, const QStringList& arguments, PackageKind kind)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        kind == PackageKind::PlayerBundle
            ? QStringLiteral(
                  "Packs each movie with the files its game needs into a Ruffle bundle: ruffle-bundle.toml and\n"
                  "content/, which the movie sees as file:///. OUT ending in .ruf or .zip is written as a zip,\n"
                  "otherwise as a folder; with several movies OUT is a folder that receives NAME.ruf for each.\n"
                  "Without -o each package goes to the current folder. Packed are the movie, the files the names in\n"
                  "its code find (as `refs` lists them) and, with --whole-folders, its folder's files: only what the\n"
                  "preview would let the movie read. Lines: packed, missing NAME, refused NAME REASON, and needs\n"
                  "network ADDRESS for full addresses that the player fetches from the network, not from content/.")
            : QStringLiteral(
                  "Packs each movie with the files its game needs into a curation for a web-game archive: meta.yaml,\n"
                  "content/HOST/PATH as the game was served (content/localflash/ for a game with no known address),\n"
                  "and the pictures logo.png and ss.png, drawn by brindlex-thumbnailer. OUT ending in .zip or .ruf\n"
                  "is a zip, otherwise a folder; with several movies OUT is a folder that receives NAME.zip for each.\n"
                  "Files the game names but that are missing are listed in the curation's notes and here."));
    const QCommandLineOption outOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                       QStringLiteral("Where the package goes (see above)."), QStringLiteral("OUT"));
    const QCommandLineOption wholeOption(QStringLiteral("whole-folders"),
                                         QStringLiteral("Also pack every file of each movie's folder and the folders "
                                                        "below it (no hidden files, no links that lead out)."));
    parser.addOption(outOption);
    parser.addOption(wholeOption);
    QStringList movies;
    if (const std::optional<int> done = parseFileCommandLine(parser, arguments, context, kMovieOperands, movies))
        return *done;

    // The current folder is decoded the same way as file names, so relative operands and OUT join
    // it consistently.
    const QString current = decodeFileName(QDir::currentPath().toUtf8());
    // For example, with current /work, game/a.swf becomes /work/game/a.swf and ../b.swf is cleaned
    // to /b.swf; absolute paths are only cleaned.
    const auto absolute = [&](const QString& path) {
        return QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : current + QLatin1Char('/') + path);
    };
    QString out = parser.isSet(outOption) ? absolute(parser.value(outOption)) : QString();
    // With several movies OUT must be a folder, so it is created up front (mkpath also succeeds if
    // it exists); failure stops before any movie is packed. With one movie OUT may name a file and
    // is left alone.
    if (movies.size() > 1 && !out.isEmpty() && !QDir().mkpath(out)) {
        context.reportError(AppError::cannotCreateFile(fileNameForDisplay(out)).message());
        return kFailure;
    }
    for (QString& movie : movies)
        movie = absolute(movie);
    // Both movies and OUT are absolute by now; packageTargets derives the target paths that go to
    // exportGames alongside the movies.
    const QStringList targets = packageTargets(movies, out, kind, current);
    ExportOptions options;
    options.kind = kind;
    options.wholeFolders = parser.isSet(wholeOption);
    // The thumbnailer is expected beside the running executable.
    options.thumbnailer = QCoreApplication::applicationDirPath() + QStringLiteral("/brindlex-thumbnailer");

    int status = kSuccess;
    (void)exportGames(movies, targets, options, context.messages(), [&](const ExportOutcome& outcome, qsizetype) {
        // A movie without a report marks the whole run as kFailure, while later outcomes are still
        // reported.
        if (outcome.report) {
            printReport(context, *outcome.report, kind);
        } else {
            context.reportError(outcome.error);
            status = kFailure;
        }
    });
    return status;
}

} // namespace

// A player bundle: a Ruffle bundle per movie.
int runBundle(CliContext& context, const QStringList& arguments)
{
    return runPackage(context, arguments, PackageKind::PlayerBundle);
}

// An archive curation per movie.
int runCurate(CliContext& context, const QStringList& arguments)
{
    return runPackage(context, arguments, PackageKind::Curation);
}

} // namespace brindlex::cli
