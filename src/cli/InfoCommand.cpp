// brindlex-cli info: the header of each movie and what a walk of its tags
// finds, one line per movie.

#include "cli/Commands.h"
#include "cli/IndexOption.h"
#include "index/IndexedFacts.h"
#include "platform/MessageFormat.h"
#include "swf/Reader.h"
#include "swf/TagWalk.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/OrderedWork.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace brindlex::cli {

namespace {

QString compressionName(SwfCompression compression)
{
    switch (compression) {
    case SwfCompression::Zlib: return QStringLiteral("CWS");
    case SwfCompression::Lzma: return QStringLiteral("ZWS");
    case SwfCompression::None: break;
    }
    return QStringLiteral("FWS");
}

// The 8.8 rate as an exact decimal: every 1/256 has at most 8 decimal places.
QString exactRate(quint16 rate)
{
    QString text = QString::number(rate >> 8);
    const quint32 fraction = quint32(rate & 0xFF) * 390625u; // in units of 1e-8
    if (fraction != 0) {
        QString digits = QStringLiteral("%1").arg(fraction, 8, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

QString colourText(const std::optional<quint32>& colour)
{
    if (!colour)
        return {};
    const quint32 c = *colour;
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// One JSON value as text, escaped as QJsonDocument escapes it.
QString jsonText(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString jsonString(const QString& text)
{
    return jsonText(text);
}

QStringList fields(const SwfSummary& s)
{
    return {compressionName(s.compression),   QString::number(s.version),   QString::number(s.fileLength),
            QString::number(s.frameCount),    QString::number(s.widthPixels), QString::number(s.heightPixels),
            QString::number(s.frameRate >> 8), exactRate(s.frameRate),      colourText(s.backgroundColour)};
}

// The same fields of a movie cut inside its header: what the stored bytes
// tell (the declared length only when all 8 are there), the rest unknown.
QStringList cutHeaderFields(const SwfTagFacts& f)
{
    QStringList out{compressionName(f.compression), QString::number(f.version),
                    f.bytesPresent >= 8 ? QString::number(f.declaredLength) : QString()};
    while (out.size() < 9)
        out << QString();
    return out;
}

// The header's fields as JSON; a field the movie does not hold (empty) is null.
QString jsonLine(const QString& path, const QStringList& f)
{
    // Built by concatenation: a path may itself hold "%1".
    const auto number = [](const QString& text) { return text.isEmpty() ? QStringLiteral("null") : text; };
    const QString colour = f[8].isEmpty() ? QStringLiteral("null") : jsonString(f[8]);
    return QStringLiteral("{\"path\":") + jsonString(path) + QStringLiteral(",\"compression\":\"") + f[0]
           + QStringLiteral("\",\"version\":") + number(f[1]) + QStringLiteral(",\"file_length\":") + number(f[2])
           + QStringLiteral(",\"frames\":") + number(f[3]) + QStringLiteral(",\"width\":") + number(f[4])
           + QStringLiteral(",\"height\":") + number(f[5]) + QStringLiteral(",\"fps\":") + number(f[6])
           + QStringLiteral(",\"fps_exact\":") + number(f[7]) + QStringLiteral(",\"colour\":") + colour;
}

// FileAttributes flags by name, in the order of their bits.
QStringList attributeNames(quint32 flags)
{
    static const std::pair<quint32, const char*> names[] = {{kAttributeUseNetwork, "network"},
                                                            {kAttributeActionScript3, "as3"},
                                                            {kAttributeHasMetadata, "metadata"},
                                                            {kAttributeUseGpu, "gpu"},
                                                            {kAttributeUseDirectBlit, "direct_blit"}};
    QStringList out;
    for (const auto& [flag, name] : names) {
        if (flags & flag)
            out << QLatin1String(name);
    }
    return out;
}

QString lockName(SwfLock lock)
{
    switch (lock) {
    case SwfLock::Open: return QStringLiteral("yes");
    case SwfLock::Password: return QStringLiteral("password");
    case SwfLock::None: break;
    }
    return QStringLiteral("no");
}

QString buildDate(const SwfTagFacts& f)
{
    return f.productInfo && f.productInfo->compiled ? f.productInfo->compiled->toString(Qt::ISODate) : QString();
}

// What the walk adds, after the header's fields: state, bytes present, frames
// present, script, FileAttributes flags (space-separated), title, build date,
// protect, debugger.
QStringList walkFields(const SwfTagFacts& f)
{
    return {movieStateName(f.state),
            QString::number(f.bytesPresent),
            QString::number(f.framesPresent),
            scriptKindName(f.script),
            f.fileAttributes ? attributeNames(*f.fileAttributes).join(QLatin1Char(' ')) : QString(),
            f.metadataTitle,
            buildDate(f),
            lockName(f.protect),
            lockName(f.debugger)};
}

QString jsonWalk(const SwfTagFacts& f)
{
    const auto orNull = [](const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    QJsonObject object{{QStringLiteral("state"), movieStateName(f.state)},
                       {QStringLiteral("bytes_present"), f.bytesPresent},
                       {QStringLiteral("frames_present"), qint64(f.framesPresent)},
                       {QStringLiteral("script"), scriptKindName(f.script)},
                       {QStringLiteral("file_attributes"),
                        f.fileAttributes ? QJsonValue(QJsonArray::fromStringList(attributeNames(*f.fileAttributes)))
                                         : QJsonValue()},
                       {QStringLiteral("title"), orNull(f.metadataTitle)},
                       {QStringLiteral("build_date"), orNull(buildDate(f))},
                       {QStringLiteral("protect"), lockName(f.protect)},
                       {QStringLiteral("debugger"), lockName(f.debugger)}};
    // QJsonObject sorts its keys; these keep the order of the other forms.
    static const char* const order[] = {"state",      "bytes_present", "frames_present", "script",  "file_attributes",
                                        "title",      "build_date",    "protect",        "debugger"};
    QString out;
    for (const char* key : order)
        out += QStringLiteral(",\"") + QLatin1String(key) + QStringLiteral("\":") + jsonText(object.value(QLatin1String(key)));
    return out;
}

// One field of a CSV row (RFC 4180): quoted when it holds a comma, a quote or
// a line break, its quotes doubled.
QByteArray csvField(const QByteArray& text)
{
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QByteArray csvRow(const QByteArray& path, const QStringList& fields)
{
    QByteArray row = csvField(path);
    for (const QString& field : fields)
        row += ',' + csvField(field.toUtf8());
    return row + "\r\n";
}

const QStringList kCsvHeader = {QStringLiteral("compression"),    QStringLiteral("version"),
                                QStringLiteral("file_length"),    QStringLiteral("frames"),
                                QStringLiteral("width"),          QStringLiteral("height"),
                                QStringLiteral("fps"),            QStringLiteral("fps_exact"),
                                QStringLiteral("colour"),         QStringLiteral("state"),
                                QStringLiteral("bytes_present"),  QStringLiteral("frames_present"),
                                QStringLiteral("script"),         QStringLiteral("file_attributes"),
                                QStringLiteral("title"),          QStringLiteral("build_date"),
                                QStringLiteral("protect"),        QStringLiteral("debugger")};

// Text for a tab-separated line: a title may hold tabs and line breaks.
QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return text;
}

enum class Form { Text, Json, Csv };

// What reading one movie found: made on a helper thread, printed on the
// command's own.
struct MovieReport {
    enum class Outcome { Listed, Refused, NotMovie, ReadError } outcome = Outcome::NotMovie;
    OpenRefusal refusal;
    MovieFacts facts; // the header: none for a movie cut inside it
    // The file's stamp while it was read, when it held still: what the index
    // may keep the facts under.
    std::optional<FileStamp> stamp;
};

// The outcome the facts give, whether read now or recalled.
MovieReport::Outcome outcomeOf(const MovieFacts& facts)
{
    const SwfTagFacts& f = facts.walk;
    if (!facts.summary) {
        // With its signature and version there, a copy that stops inside its
        // header is a movie cut short, not some other file.
        const bool cut = f.outcome == SwfWalkOutcome::Walked && f.state == MovieState::CutShort && f.bytesPresent >= 4;
        return cut ? MovieReport::Outcome::Listed : MovieReport::Outcome::NotMovie;
    }
    return f.outcome == SwfWalkOutcome::Walked ? MovieReport::Outcome::Listed : MovieReport::Outcome::ReadError;
}

MovieReport readMovie(const QString& path)
{
    MovieReport report;
    QFile file;
    if (!openForReading(file, path, &report.refusal)) {
        report.outcome = MovieReport::Outcome::Refused;
        return report;
    }
    MovieReading reading = readMovieFacts(file);
    report.facts = std::move(reading.facts);
    report.outcome = outcomeOf(report.facts);
    if (report.outcome != MovieReport::Outcome::ReadError)
        report.stamp = reading.settled;
    return report;
}

std::optional<MovieReport> recallMovie(MovieIndex& index, const QString& path)
{
    std::optional<MovieFacts> facts = recallMovieFacts(index, path);
    if (!facts)
        return std::nullopt;
    MovieReport report;
    report.facts = std::move(*facts);
    report.outcome = outcomeOf(report.facts);
    // A read error is never kept: a row that says so is not ours.
    if (report.outcome == MovieReport::Outcome::ReadError)
        return std::nullopt;
    return report;
}

// Prints one movie's line, or its error; false for an error.
bool printReport(const CliContext& context, Form form, const QString& path, const MovieReport& report)
{
    switch (report.outcome) {
    case MovieReport::Outcome::Refused:
        context.reportError(
            refusalMessage(report.refusal, path, context.messages()));
        return false;
    case MovieReport::Outcome::NotMovie:
        context.reportError(formatMessage(context.message(QStringLiteral("NotFlash")), path));
        return false;
    case MovieReport::Outcome::ReadError:
        context.reportError(QStringLiteral("%1: %2").arg(path, AppError::streamReadError().message()));
        return false;
    case MovieReport::Outcome::Listed: break;
    }
    const QStringList header = report.facts.summary ? fields(*report.facts.summary) : cutHeaderFields(report.facts.walk);
    switch (form) {
    case Form::Json: context.printLine(jsonLine(path, header) + jsonWalk(report.facts.walk) + QLatin1Char('}')); break;
    case Form::Csv: context.printBytes(csvRow(encodeFileName(path), header + walkFields(report.facts.walk))); break;
    case Form::Text: {
        QStringList walked = walkFields(report.facts.walk);
        for (QString& field : walked)
            field = oneLine(field);
        context.printPath(path, '\t');
        context.printLine((header + walked).join(QLatin1Char('\t')));
        break;
    }
    }
    return true;
}

} // namespace

int runInfo(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the header of each movie (uncompressed, zlib or LZMA), one line per movie, fields separated by tabs:\n"
        "path, compression (FWS, CWS or ZWS), version, declared file length, frame count, width and height in\n"
        "pixels, frame rate (integer part), frame rate (exact), background colour as #RRGGBB (empty when the\n"
        "movie sets none before its first frame).\n"
        "Then what a walk through all its tags finds: state (complete: its tags reach the End tag; cut short:\n"
        "the file, or its decoded stream, stops before the declared length and before an End tag; damaged: the\n"
        "bytes are all there but do not hold together), bytes present (of the uncompressed movie), frames present\n"
        "(of the main timeline), script (AS3, AS1/2 or none), FileAttributes flags (network, as3, metadata,\n"
        "gpu, direct_blit; separated by spaces), the Metadata title, the ProductInfo build date (UTC), protect\n"
        "and debugger (no, yes, or password when a password is set).\n"
        "A copy cut inside its header is listed as cut short, with the fields it does not hold left empty (null in\n"
        "JSON)."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per line, with the keys path, compression, version, "
                                                 "file_length, frames, width, height, fps, fps_exact, colour, state, "
                                                 "bytes_present, frames_present, script, file_attributes (a list), "
                                                 "title, build_date, protect, debugger."));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Comma-separated values for a spreadsheet (RFC 4180): a header row, "
                                                "then one row per movie with the fields of the text form."));
    parser.addOption(json);
    parser.addOption(csv);
    parser.addOption(noIndexOption());
    QStringList movies;
    if (const std::optional<int> done = parseFileCommandLine(parser, arguments, context, kMovieOperands, movies))
        return *done;
    if (parser.isSet(json) && parser.isSet(csv)) {
        context.reportError(QStringLiteral("--json and --csv cannot be used together"));
        return kUsage;
    }

    const Form form = parser.isSet(json) ? Form::Json : parser.isSet(csv) ? Form::Csv : Form::Text;
    if (form == Form::Csv)
        context.printBytes(csvRow("path", kCsvHeader));
    int status = kSuccess;
    qsizetype next = 0; // the movie whose report comes back next
    // Movies are read on a few threads; their reports come back here in the
    // order of the arguments, so the output is what one thread would print.
    const std::unique_ptr<MovieIndex> index = openIndex(parser, context);
    qsizetype added = 0;
    const auto take = [&](MovieReport&& report) {
        const QString& path = movies[next++];
        if (!printReport(context, form, path, report))
            status = kFailure;
        if (index && report.stamp)
            keepMovieFacts(*index, path, {report.facts, report.stamp});
    };
    // One movie (a file manager's or a script's call per file) is read on
    // this thread: helpers would only cost their start.
    OrderedWork<MovieReport> work(take, movies.size() == 1 ? 1 : 0);
    for (const QString& path : movies) {
        std::optional<MovieReport> known = index ? recallMovie(*index, path) : std::nullopt;
        ++added;
        // With nothing before it still being read, a remembered movie is
        // printed at once, without a trip through the helpers.
        if (known && next == added - 1)
            take(std::move(*known));
        else if (known)
            work.add([known = std::move(*known)]() mutable { return std::move(known); });
        else
            work.add([path] { return readMovie(path); });
    }
    work.finish();
    return status;
}

} // namespace brindlex::cli
