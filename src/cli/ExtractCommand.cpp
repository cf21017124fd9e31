#include "cli/Commands.h"

#include "projector/Conversion.h"
#include "platform/AppError.h"

namespace brindlex::cli {

// The EXE2SWF page's batch for scripts: the same output rule and extraction,
// but every projector is tried; each failure is reported and the status says
// whether any failed.
int runExtract(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Turns projectors back into movies: the movie of each PROJECTOR "
                                                    "is written beside it with the extension .swf (Game.app gives Game.swf), or into DIR."));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Write the movies into DIR."),
                                QStringLiteral("DIR"));
    const QCommandLineOption deleteSource(QStringLiteral("delete-source"),
                                          QStringLiteral("Delete each projector file once its movie is written "
                                                         "(a .app folder is kept)."));
    const QCommandLineOption nulTerminated(QStringLiteral("0"),
                                           QStringLiteral("End each printed path with a NUL byte, not a newline."));
    parser.addOptions({to, deleteSource, nulTerminated});
    QStringList projectors;
    if (const std::optional<int> done = parseFileCommandLine(
            parser, arguments, context,
            {"PROJECTOR", "Projector files (Windows, Linux, classic Mac) or Mac .app folders.", "projector"},
            projectors))
        return *done;

    const ConversionOptions options{parser.value(to), parser.isSet(deleteSource)};
    const MessageLookup messages = context.messages();
    const char terminator = parser.isSet(nulTerminated) ? '\0' : '\n';
    int status = kSuccess;
    for (const QString& projector : projectors) {
        try {
            if (const std::optional<QString> output = ConvertProjector(projector, options, messages)) {
                context.printPath(*output, terminator);
                continue;
            }
            // The window skips a vanished entry silently; a script must hear of a name that is not there.
            context.reportError(AppError::cannotOpenFile(projector).message());
        } catch (const AppError& error) {
            context.reportError(error.message());
        }
        status = kFailure;
    }
    return status;
}

} // namespace brindlex::cli
