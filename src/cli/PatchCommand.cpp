// brindlex-cli patch: the properties page's Save, on each movie given.

#include "cli/Commands.h"
#include "swf/MovieHeader.h"
#include "platform/AppError.h"

#include <QRegularExpression>

namespace brindlex::cli {

namespace {

// "RRGGBB" (or "#RRGGBB"), red first as in HTML, to a colour value with red in the low byte.
std::optional<quint32> parseColour(QString text)
{
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    static const QRegularExpression sixHexDigits(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!sixHexDigits.match(text).hasMatch())
        return std::nullopt;
    const quint32 rgb = text.toUInt(nullptr, 16);
    return (rgb >> 16) | (rgb & 0x00FF00) | (rgb & 0xFF) << 16;
}

} // namespace

int runPatch(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the frame rate and/or the background colour into each movie, as the Movie properties page's\n"
        "Save does. Only the rate's integer byte and the three bytes of the first frame's background colour\n"
        "change. An uncompressed movie (FWS) is patched in place; a compressed one (CWS, ZWS) is written anew\n"
        "in the same form beside the old file and renamed over it once complete."));
    const QCommandLineOption fps(QStringLiteral("fps"),
                                 QStringLiteral("Frame rate, read as the page reads it (decimal, or hexadecimal "
                                                "after $ or 0x); its low 8 bits are written and must not be 0."),
                                 QStringLiteral("N"));
    const QCommandLineOption colour(QStringList{QStringLiteral("colour"), QStringLiteral("color")},
                                    QStringLiteral("Background colour as six hexadecimal digits, red first."),
                                    QStringLiteral("RRGGBB"));
    parser.addOption(fps);
    parser.addOption(colour);
    QStringList movies;
    if (const std::optional<int> done = parseFileCommandLine(parser, arguments, context, kMovieOperands, movies))
        return *done;

    std::optional<QString> rateText;
    if (parser.isSet(fps)) {
        rateText = parser.value(fps);
        // A rate no file could take is a wrong argument, told once.
        if (quint8(ConvertFrameRateText(*rateText)) == 0) {
            context.reportError(context.message(QStringLiteral("InvalidNum")));
            return kUsage;
        }
    }
    std::optional<quint32> colourValue;
    if (parser.isSet(colour)) {
        colourValue = parseColour(parser.value(colour));
        if (!colourValue) {
            context.reportError(QStringLiteral("--colour wants six hexadecimal digits, RRGGBB"));
            return kUsage;
        }
    }
    if (!rateText && !colourValue) {
        context.reportError(QStringLiteral("nothing to patch: give --fps, --colour or both"));
        return kUsage;
    }

    const MessageLookup messages = context.messages();
    int status = kSuccess;
    for (const QString& path : movies) {
        try {
            // The page offers no colour for a movie without a colour tag; here it is an error, and
            // nothing of that movie is written.
            if (colourValue && !ReadMovieHeader(path, messages).backgroundColour)
                throw AppError(QStringLiteral("%1 has no background colour before its first frame").arg(path));
            SaveMovieProperties(path, rateText, colourValue, messages);
        } catch (const AppError& error) {
            context.reportError(error.message());
            status = kFailure;
        }
    }
    return status;
}

} // namespace brindlex::cli
