// brindlex-cli refs: the files and addresses each movie's code names, and
// whether each is on disk where the movie would load it from.

#include "cli/Commands.h"
#include "platform/MessageFormat.h"
#include "swf/ReferenceScan.h"
#include "moviefiles/RequestLog.h"
#include "moviefiles/Rules.h"
#include "platform/FileSystemName.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace brindlex::cli {

namespace {

// A full address with no copy on disk is missing, as the files of the
// movie's folder are: what the user lacks is the file, not a permission.
QString stateName(const MovieFileAnswer& answer)
{
    // A network address with no copy on disk gives "missing" even though its outcome is Refused.
    // Any other refusal gives "refused".
    if (answer.found())
        return QStringLiteral("found");
    if (answer.outcome == MovieFileOutcome::Missing || answer.refusal == MovieFileRefusal::NetworkAddress)
        return QStringLiteral("missing");
    return QStringLiteral("refused");
}

// Used for the JSON reason of every Refused answer, NetworkAddress included ("no copy on disk").
// None maps to an empty string.
QString refusalName(MovieFileRefusal refusal)
{
    switch (refusal) {
    case MovieFileRefusal::BadName: return QStringLiteral("bad name");
    case MovieFileRefusal::OutsideFolder: return QStringLiteral("outside the folder");
    case MovieFileRefusal::LinkOutside: return QStringLiteral("link out of the folder");
    case MovieFileRefusal::NotRegularFile: return QStringLiteral("not a regular file");
    case MovieFileRefusal::TooLarge: return QStringLiteral("too large");
    case MovieFileRefusal::NetworkAddress: return QStringLiteral("no copy on disk");
    case MovieFileRefusal::OtherScheme: return QStringLiteral("other scheme");
    case MovieFileRefusal::Unreadable: return QStringLiteral("unreadable");
    case MovieFileRefusal::Hidden: return QStringLiteral("hidden");
    case MovieFileRefusal::HomeFolder: return QStringLiteral("movie in the home folder");
    case MovieFileRefusal::Replaced: return QStringLiteral("replaced");
    case MovieFileRefusal::None: break;
    }
    return {};
}

QString referenceText(const MovieReference& reference)
{
    // The name as the code holds it is bytes: it is decoded as a file-system name, then given its
    // display form.
    return fileNameForDisplay(decodeFileName(reference.text));
}

} // namespace

// Scans each named movie without playing it and resolves every reference against that movie's
// rules. It prints tab-separated lines or one JSON object per movie. Only a movie that cannot be
// opened or is not Flash changes the result.
int runRefs(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the file names and addresses each movie's code names (ActionScript 1/2 actions, the strings of\n"
        "ActionScript 3 code, imported libraries), without playing it. Only strings that look like a file a\n"
        "movie loads (a name ending in .swf, .xml, .txt, .jpg, .png, .mp3, .flv, ...) or a web address are\n"
        "listed. One line per name, fields separated by tabs: movie path, state, the name as the code holds it,\n"
        "the file on disk, or why it is refused. The state is found (the file lies in the movie's folder, or in\n"
        "the site dump the movie lies in: the folder named after the address's host), missing, or refused (it\n"
        "would leave that folder, is hidden, is no regular file, or the movie lies in the home folder). At most\n"
        "10000 names a movie are listed; the rest are counted. Nothing is played or written."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per movie and line, with the keys path and "
                                                 "references, an array of objects with the keys text, kind "
                                                 "(name or address), state, file (when found) and reason (why "
                                                 "it is not: no copy on disk, outside the folder, hidden, ...), "
                                                 "and unlisted, the count of names past the first 10000."));
    parser.addOption(json);
    QStringList movies;
    // parseFileCommandLine fills movies with the operands. A value ends the command with that
    // status before any movie is read.
    if (const std::optional<int> done = parseFileCommandLine(parser, arguments, context, kMovieOperands, movies))
        return *done;

    int status = kSuccess;
    for (const QString& path : movies) {
        QFile file;
        // A movie that cannot be opened marks the run failed, and the remaining movies are still
        // scanned.
        if (!context.openMovie(file, path)) {
            status = kFailure;
            continue;
        }
        // An empty scan means the bytes are not a Flash movie, which is reported as NotFlash.
        const std::optional<MovieReferenceScan> scan = ScanMovieReferences(file);
        if (!scan) {
            context.reportError(formatMessage(context.message(QStringLiteral("NotFlash")), path));
            status = kFailure;
            continue;
        }
        QJsonArray references;
        // The rules are built from each movie's own path, so the same name can be found for one
        // movie and missing for another.
        const MovieFileRules rules(path);
        for (const MovieReference& reference : scan->references) {
            const MovieFileAnswer answer = rules.resolve(reference.text);
            const QString state = stateName(answer);
            const QString file = answer.found() ? fileNameForDisplay(answer.path) : QString();
            // NetworkAddress is left out here, so a text line for a missing address shows an empty
            // fourth field rather than a refusal reason.
            const bool refused = answer.outcome == MovieFileOutcome::Refused && answer.refusal != MovieFileRefusal::NetworkAddress;
            if (parser.isSet(json)) {
                references.append(QJsonObject{
                    {QStringLiteral("text"), referenceText(reference)},
                    {QStringLiteral("kind"), reference.kind == ReferenceKind::Address ? QStringLiteral("address")
                                                                                      : QStringLiteral("name")},
                    {QStringLiteral("state"), state},
                    {QStringLiteral("file"), file.isEmpty() ? QJsonValue() : QJsonValue(file)},
                    {QStringLiteral("reason"), answer.outcome == MovieFileOutcome::Refused ? QJsonValue(refusalName(answer.refusal)) : QJsonValue()},
                });
            } else {
                context.printPath(path, '\t');
                context.printLine(state + QLatin1Char('\t') + referenceText(reference) + QLatin1Char('\t')
                                  + (refused ? movieFileResult(answer, context.messages()) : file));
            }
        }
        if (parser.isSet(json)) {
            // The movie's object is printed only after all its references are collected.
            // "unlisted" appears only when the scan left names out.
            QJsonObject line{{QStringLiteral("path"), fileNameForDisplay(path)},
                             {QStringLiteral("references"), references}};
            if (scan->leftOut > 0)
                line.insert(QStringLiteral("unlisted"), scan->leftOut);
            context.printLine(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
        }
        // The count of left-out names goes to the error stream in both the text and the JSON form,
        // so the output itself stays one record per line.
        if (scan->leftOut > 0)
            context.reportError(formatMessage(messageOr(context.messages(), QStringLiteral("RefsNamesLeftOut"),
                                                        u"%s：其代码还指定了 %s 个文件，只列出前 %s 个"),
                                              {fileNameForDisplay(path), QString::number(scan->leftOut),
                                               QString::number(ReferenceCollector::kMaxReferences)}));
        // A damaged or cut-short movie is reported, but the status stays as it was, since the
        // references read before the damage are still listed.
        if (scan->state != MovieState::Complete)
            context.reportError(QStringLiteral("%1: the movie's data is damaged or cut short; listed what comes before")
                                    .arg(fileNameForDisplay(path)));
    }
    return status;
}

} // namespace brindlex::cli
