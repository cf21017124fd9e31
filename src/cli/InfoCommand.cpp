// brindlex-cli info: the header of each movie, one line per movie.

#include "cli/Commands.h"
#include "lang/MessageFormat.h"
#include "movie/SwfReader.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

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

QString jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QStringList fields(const SwfSummary& s)
{
    return {compressionName(s.compression),   QString::number(s.version),   QString::number(s.fileLength),
            QString::number(s.frameCount),    QString::number(s.widthPixels), QString::number(s.heightPixels),
            QString::number(s.frameRate >> 8), exactRate(s.frameRate),      colourText(s.backgroundColour)};
}

QString jsonLine(const QString& path, const SwfSummary& s)
{
    // Built by concatenation: a path may itself hold "%1".
    const QStringList f = fields(s);
    const QString colour = s.backgroundColour ? jsonString(f[8]) : QStringLiteral("null");
    return QStringLiteral("{\"path\":") + jsonString(path) + QStringLiteral(",\"compression\":\"") + f[0]
           + QStringLiteral("\",\"version\":") + f[1] + QStringLiteral(",\"file_length\":") + f[2]
           + QStringLiteral(",\"frames\":") + f[3] + QStringLiteral(",\"width\":") + f[4]
           + QStringLiteral(",\"height\":") + f[5] + QStringLiteral(",\"fps\":") + f[6]
           + QStringLiteral(",\"fps_exact\":") + f[7] + QStringLiteral(",\"colour\":") + colour
           + QLatin1Char('}');
}

} // namespace

int runInfo(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the header of each movie (uncompressed, zlib or LZMA), one line per movie, fields separated by tabs:\n"
        "path, compression (FWS, CWS or ZWS), version, declared file length, frame count, width and height in\n"
        "pixels, frame rate (integer part), frame rate (exact), background colour as #RRGGBB (empty when the\n"
        "movie sets none before its first frame)."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per line, with the keys path, compression, version, "
                                                 "file_length, frames, width, height, fps, fps_exact, colour."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("MOVIE"), QStringLiteral("Movie files."), QStringLiteral("MOVIE..."));
    if (const std::optional<int> done = parseCommandLine(parser, arguments, context))
        return *done;
    const QStringList movies = parser.positionalArguments();
    if (movies.isEmpty()) {
        context.reportError(QStringLiteral("no movie given"));
        return kUsage;
    }

    int status = kSuccess;
    for (const QString& path : movies) {
        const std::optional<SwfSummary> summary = ReadSwfSummary(path);
        if (!summary) {
            QFile file;
            OpenRefusal refusal;
            const bool opens = openForReading(file, path, &refusal);
            context.reportError(opens ? formatMessage(context.message(QStringLiteral("NotFlash")), path)
                                      : refusalMessage(refusal, path, [&context](const QString& key) {
                                            return context.message(key);
                                        }));
            status = kFailure;
            continue;
        }
        if (parser.isSet(json)) {
            context.printLine(jsonLine(path, *summary));
        } else {
            context.printPath(path, '\t');
            context.printLine(fields(*summary).join(QLatin1Char('\t')));
        }
    }
    return status;
}

} // namespace brindlex::cli
