// brindlex-cli duplicates: files that hold the same movie, however stored.

#include "cli/Commands.h"
#include "cli/ContentWalk.h"
#include "cli/IndexOption.h"
#include "index/IndexedComparisons.h"
#include "index/IndexedProbes.h"
#include "collection/Duplicates.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <map>
#include <vector>

namespace brindlex::cli {

namespace {

// Damaged leaves the switch and falls to the text after it, which also serves any value the switch
// does not name.
QString problemText(CompareProblem problem, const QString& path)
{
    switch (problem) {
    case CompareProblem::CannotOpen: return AppError::cannotOpenFile(path).message();
    case CompareProblem::ReadError: return QStringLiteral("%1: %2").arg(path, AppError::streamReadError().message());
    case CompareProblem::Changed: return QStringLiteral("%1: changed while it was read; not compared").arg(path);
    case CompareProblem::Damaged: break;
    }
    return QStringLiteral("%1: the movie's data is damaged or cut short; not compared").arg(path);
}

// "cut short: 12,345 of 54,182 bytes", as the window says it.
QString standingText(const MovieStanding& standing, quint32 declaredLength)
{
    // Only a movie cut short gets byte counts; every other state prints as its bare name.
    if (standing.state != MovieState::CutShort)
        return movieStateName(standing.state);
    // The English locale groups digits with commas whatever the user's locale, e.g. 12345 gives
    // "12,345".
    const QLocale english(QLocale::English);
    return QStringLiteral("%1: %2 of %3 bytes")
        .arg(movieStateName(standing.state), english.toString(standing.bytesPresent),
             english.toString(qulonglong(declaredLength)));
}

} // namespace

// Walks each folder by content, collects every movie outside bundles, groups them by content, then
// prints the groups. Status is kFailure when a folder is missing, anything could not be read, or a
// movie was skipped; the groups are still printed.
int runDuplicates(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists groups of files that hold the same movie: the same version, declared length and body once "
        "decoded, whether stored uncompressed (FWS), zlib (CWS) or LZMA (ZWS). Movies are found by content as "
        "find --content finds them. One path per line, each group followed by an empty line; groups in the "
        "order of their first file, files in the order find lists them. A file reached through several links "
        "counts once. Copies that are not complete (cut short or damaged, by a walk of their tags) are still "
        "listed, each with a note on standard error; a copy cut short is never grouped with a complete one. "
        "Nothing is written. Without DIR it searches the current folder."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("One JSON array per group and line, of objects with the file's \"path\" and its \"state\": "
                       "\"complete\", \"cut short\" or \"damaged\"."));
    const QCommandLineOption projectors(QStringLiteral("projectors"),
                                        QStringLiteral("Compare the movies inside projectors too."));
    parser.addOption(json);
    parser.addOption(projectors);
    parser.addOption(noIndexOption());
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("Folders to search."), QStringLiteral("[DIR...]"));
    if (const auto done = parseCommandLine(parser, arguments, context))
        return *done;
    QStringList folders = parser.positionalArguments();
    if (folders.isEmpty())
        folders << QStringLiteral(".");

    const std::unique_ptr<MovieIndex> index = openIndex(parser, context);
    std::optional<IndexedProbes> probes;
    // An index that opened but is unusable gives no probes, and the walk reads every file.
    if (index && index->isUsable())
        probes.emplace(*index);
    // The folders the walk listed that hold movies, and their movies' inodes:
    // rows of files gone from them are dropped.
    std::map<QByteArray, std::vector<quint64>> listed;
    int status = kSuccess;
    std::vector<MovieFile> files;
    std::vector<QString> paths;
    for (const QString& folder : folders) {
        // A name that is not a folder is reported and passed over; the other folders are still
        // searched.
        if (!fileStatus(folder).isFolder) {
            context.reportError(QStringLiteral("%1: no such folder").arg(folder));
            status = kFailure;
            continue;
        }
        const bool allRead = walkMoviesByContent(context, folder, parser.isSet(projectors), [&](const FoundByContent& found) {
            // A bundle's movie is a file of its own, met by the walk inside it.
            if (found.isBundle)
                return;
            // Paths and files are pushed together, so the indices that grouping returns select the
            // same file in both vectors.
            paths.push_back(found.entry.text());
            files.push_back({found.entry.path(), found.movie});
            // Inodes are gathered whenever an index was opened, but used below only when it is
            // usable.
            if (index)
                listed[found.entry.folderPath].push_back(found.movie.stamp.inode);
        }, probes ? &*probes : nullptr);
        if (!allRead)
            status = kFailure;
    }

    std::optional<IndexedComparisons> memory;
    if (index && index->isUsable())
        memory.emplace(*index);
    // Grouping gets the index's memory of earlier comparisons when there is one, else compares
    // every file.
    const DuplicateGroups result = GroupDuplicateMovies(files, memory ? &*memory : nullptr);
    if (memory) {
        // What was learnt is kept before rows of files no longer met are dropped; only folders
        // that yielded a movie are pruned.
        memory->keep();
        for (auto& [folder, inodes] : listed)
            index->forgetMissingIn(folder, std::move(inodes));
    }
    for (const SkippedMovie& skipped : result.skipped) {
        // A skipped movie is reported by its path, found through the same index into `paths`.
        context.reportError(problemText(skipped.problem, paths[size_t(skipped.index)]));
        status = kFailure;
    }
    // A file with no recorded standing takes MovieStanding's default.
    const auto standing = [&](qsizetype index) {
        const auto found = result.standings.find(index);
        return found != result.standings.end() ? found->second : MovieStanding{};
    };
    for (const std::vector<qsizetype>& group : result.groups) {
        // JSON output puts one group per line as a compact array, with no empty line between
        // groups and no notes on standard error.
        if (parser.isSet(json)) {
            QJsonArray array;
            for (qsizetype index : group)
                array.append(QJsonObject{{QStringLiteral("path"), paths[size_t(index)]},
                                         {QStringLiteral("state"), movieStateName(standing(index).state)}});
            context.printLine(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
            continue;
        }
        // Paths go to standard output; a note for each incomplete copy goes to standard error, so
        // a script reading output sees only paths.
        for (qsizetype index : group) {
            context.printPath(paths[size_t(index)]);
            if (standing(index).state != MovieState::Complete)
                context.reportError(QStringLiteral("%1: %2").arg(
                    paths[size_t(index)], standingText(standing(index), files[size_t(index)].movie.declaredLength)));
        }
        // The empty line closes the group.
        context.printLine(QString());
    }
    return status;
}

} // namespace brindlex::cli
