/*
 * Writes one game out as one package. exportGame opens the movie first, so a movie that is no
 * ordinary file fails with its own message; it then gathers the game's files, refuses a target
 * inside the game's folder, draws pictures only for a curation, and writes the laid-out package.
 * exportGames runs exportGame for each movie, catching each AppError so that one failure ends only
 * its own package. packageTargets chooses the file names a batch writes.
 */
#include "package/GameExport.h"

#include "package/CurationPictures.h"
#include "package/PackageOutput.h"
#include "moviefiles/RequestLog.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QSet>

#include <cstdlib>

namespace brindlex {

namespace {

QByteArray realFolder(const QString& path)
{
    // With a null buffer, realpath allocates the result, which is freed below; a path that does
    // not exist or cannot be resolved yields an empty result.
    char* real = ::realpath(encodeFileName(path).constData(), nullptr);
    if (!real)
        return {};
    QByteArray result(real);
    std::free(real);
    return result;
}

// A package written into the game's folder would be taken into the next
// package of it (or replace the game's own files): refused. A zip beside the
// game is only read back when the whole folder is packed.
void refuseTargetInsideGame(const QString& target, const GameFiles& game, const ExportOptions& options)
{
    // When the target's folder cannot be resolved, the package cannot be created there, so it is
    // refused before anything is written.
    const QByteArray parent = realFolder(folderOf(target));
    if (parent.isEmpty())
        throw AppError::cannotCreateFile(fileNameForDisplay(target));
    if (isZipTarget(target) && !options.wholeFolders)
        return;
    const QByteArray root = realFolder(game.root);
    // Comparing against root plus '/' keeps a sibling such as "/games/a2" from counting as inside
    // "/games/a"; the root "/" already ends in a slash.
    if (!root.isEmpty() && (parent == root || parent.startsWith(root == "/" ? root : root + '/')))
        throw AppError(QStringLiteral("%1 lies inside the game's own folder %2; write the package elsewhere")
                           .arg(fileNameForDisplay(target), fileNameForDisplay(game.root)));
}

QString baseName(const QString& movie)
{
    QString name = movie.mid(movie.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The check dot > 0 keeps a name with only a leading dot, such as ".swf", whole; "a.b.swf"
    // gives "a.b".
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

ExportReport exportGame(const QString& movie, const QString& target, const ExportOptions& options,
                        const QList<QByteArray>& askedFor, const MessageLookup& messages)
{
    ExportReport report;
    report.target = target;
    {
        // A movie that is no ordinary file is named as what it is, as `info` names it.
        QFile file;
        openForReading(file, movie, messages);
    }
    report.game = gatherGameFiles(movie, askedFor, options.wholeFolders, target);
    // This refusal comes after gathering but before pictures and writing, so a refused target
    // leaves no package.
    refuseTargetInsideGame(target, report.game, options);
    Pictures pictures;
    if (options.kind == PackageKind::Curation) {
        DrawnPictures drawn = drawCurationPictures(options.thumbnailer, movie, messages);
        pictures = std::move(drawn.pictures);
        report.picturesNote = drawn.note;
    }
    writePackage(layoutOf(report.game, options.kind, pictures, report.picturesNote), options.kind, target);
    return report;
}

std::vector<ExportOutcome> exportGames(const QStringList& movies, const QStringList& targets,
                                       const ExportOptions& options, const MessageLookup& messages,
                                       const std::function<void(const ExportOutcome&, qsizetype index)>& done,
                                       std::stop_token stop)
{
    std::vector<ExportOutcome> outcomes;
    // A stop request is checked only between packages, never during one.
    for (qsizetype i = 0; i < movies.size() && !stop.stop_requested(); ++i) {
        ExportOutcome outcome{movies.at(i), std::nullopt, {}};
        try {
            // targets must hold at least as many entries as movies, since at() indexes it by i.
            outcome.report = exportGame(movies.at(i), targets.at(i), options, askedForSinceStart(movies.at(i)), messages);
        } catch (const AppError& error) {
            outcome.error = error.message();
        }
        if (done)
            done(outcome, i);
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

QStringList packageTargets(const QStringList& movies, const QString& out, PackageKind kind, const QString& folder)
{
    if (movies.size() == 1 && !out.isEmpty())
        return {out};
    const QString into = out.isEmpty() ? folder : out;
    const QString extension = kind == PackageKind::PlayerBundle ? QStringLiteral(".ruf") : QStringLiteral(".zip");
    QStringList targets;
    QSet<QString> taken;
    for (const QString& movie : movies) {
        const QString name = baseName(movie);
        QString target = into + QLatin1Char('/') + name + extension;
        // Names are unique only within this batch: two movies named game.swf give "game.ruf" and
        // then "game (2).ruf".
        for (int n = 2; taken.contains(target); ++n)
            target = into + QLatin1Char('/') + name + QStringLiteral(" (%1)").arg(n) + extension;
        taken.insert(target);
        targets << target;
    }
    return targets;
}

} // namespace brindlex
