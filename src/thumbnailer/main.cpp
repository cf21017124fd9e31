// brindlex-thumbnailer: one picture of one movie, for file managers. It runs
// with no display (they start thumbnailers with none) and writes nothing but
// OUTPUT, and that only when the picture is drawn.
#include "cli/CliContext.h"
#include "controls/EngineFlags.h"
#include "controls/PreviewEngine.h"
#include "controls/PreviewModule.h"
#include "controls/ThumbnailStore.h"
#include "thumbnailer/PictureService.h"
#include "lang/DesktopLanguage.h"
#include "platform/MessageFormat.h"
#include "collection/ThumbnailCache.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"
#include "platform/SettingsStore.h"
#include "moviefiles/Rules.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace brindlex;

namespace {

constexpr int kDefaultSize = 256;
constexpr int kLargestSize = 4096;
// However the engine behaves, the program ends by then.
constexpr int kWholeRunLimit = 60000;
// The service's answer comes within its own time for a movie (8 s, and 10 s
// more while its engine starts); past this it is taken to have failed, and
// the run draws by itself in the time left.
constexpr int kServiceWait = 20000;
// The service ends itself when no run has asked for this long.
constexpr int kServiceIdle = 30000;

// INPUT as a path: a file:// URI is taken apart byte for byte.
QString inputPath(const QString& input)
{
    if (!input.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return input;
    const QStringList paths = localPathsFromUriList(encodeFileName(input));
    return paths.size() == 1 ? paths.first() : QString();
}

// Draws the movie in an engine of this run's own: the picture, or nullopt
// when the engine did not answer within `limitMs`.
std::optional<ServiceAnswer> drawByItself(PreviewEngine& engine, const QString& playerFolder,
                                          const ThumbnailRequest& request, int limitMs)
{
    std::unique_ptr<ThumbnailRenderer> renderer = engine.createThumbnailRenderer(playerFolder);
    std::optional<ServiceAnswer> answer;
    renderer->draw(request, [&answer](ThumbnailOutcome outcome, const QImage& picture) {
        answer = ServiceAnswer{outcome, picture};
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(); });
    });
    QTimer::singleShot(limitMs, qApp, [] { QCoreApplication::exit(); });
    QCoreApplication::exec();
    return answer;
}

// A run may start the service only where its session folder is writable: a
// sandbox's run, which cannot keep anything, would lose it at once.
bool mayStartService()
{
    const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
    return !session.isEmpty() && ::access(session.constData(), W_OK) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A file manager gives no display, and the picture is never shown anyway.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing is drawn on a GPU off the screen; asking for one only costs a process.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        flags += " --disable-gpu";
    // A picture has no sound: the engine opens no audio stream, so it neither
    // plays one nor starts a sound server's client (which writes its own
    // settings into the home folder).
    flags += " --mute-audio --disable-audio-output --disable-audio-input";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // The player's wasm is compiled anew on every run and its code runs for a
    // moment: the quick baseline compile alone, of the functions the movie
    // calls alone, with no optimising compile competing for the cores.
    addJavaScriptFlags({"--liftoff-only", "--wasm-lazy-compilation"});
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brindlex-thumbnailer"));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decodeFileName(QByteArray(argv[i]));

    cli::CliContext context(QCoreApplication::applicationDirPath() + QLatin1Char('/'), SettingsStore(),
                            messagesLocale());
    context.setProgramName(QStringLiteral("brindlex-thumbnailer"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws a picture of a Flash movie (the first frame that shows something of it, on its own "
                       "colour) into a PNG file, for file managers. Needs no display. Exit status 0 when the "
                       "picture is written, 1 when the movie cannot be drawn (nothing is written), 2 for a wrong "
                       "command line. In a desktop session ($XDG_RUNTIME_DIR) the first run starts a picture "
                       "service of the session's, which keeps the player warm for the runs that follow and ends "
                       "itself after 30 seconds without one; it writes nothing."));
    const QCommandLineOption sizeOption(QStringList{QStringLiteral("s"), QStringLiteral("size")},
                                        QStringLiteral("The picture's longer side at most, in pixels (default 256)."),
                                        QStringLiteral("SIZE"), QString::number(kDefaultSize));
    parser.addOption(sizeOption);
    QCommandLineOption serveOption(QStringLiteral("serve"), QStringLiteral("Serve the user's later runs."));
    serveOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(serveOption);
    parser.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("The movie: a path or a file:// URI."));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"), QStringLiteral("The PNG file to write."));
    // The usage line names the program alone.
    arguments[0].clear();
    if (const std::optional<int> status = cli::parseCommandLine(parser, arguments, context))
        return *status;
    if (parser.isSet(serveOption))
        return runPictureService(PreviewModule::program(), kServiceIdle);
    bool sizeOk = false;
    const int size = parser.value(sizeOption).toInt(&sizeOk);
    const QStringList positional = parser.positionalArguments();
    if (!sizeOk || size < 1 || size > kLargestSize || positional.size() != 2) {
        context.reportError(positional.size() != 2 ? QStringLiteral("give INPUT and OUTPUT")
                                                   : QStringLiteral("SIZE is a number of pixels from 1 to 4096"));
        return cli::kUsage;
    }
    QString path = inputPath(positional.at(0));
    // The picture names the movie by its absolute URI, as file managers do.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path = decodeFileName(QDir::currentPath().toUtf8()) + QLatin1Char('/') + path;
    const QString output = positional.at(1);
    if (path.isEmpty()) {
        context.reportError(QStringLiteral("not a local file: %1").arg(fileNameForDisplay(positional.at(0))));
        return cli::kUsage;
    }

    // Opened without blocking, a regular file only: a pipe or a device would hold the reader.
    MovieProperties movie;
    try {
        movie = ReadMovieHeader(path, [&](const QString& key) { return context.message(key); });
    } catch (const AppError& error) {
        context.reportError(error.message());
        return cli::kFailure;
    }
    // The player is given a movie up to the rules' cap; a bigger one is named
    // as such, not as something that is no movie.
    if (movieItself(path).refusal == MovieFileRefusal::TooLarge) {
        context.reportError(formatMessage(messageOr(context.messages(), QStringLiteral("ThumbnailTooLarge"),
                                                    u"%s 大于 256 MiB，太大，无法绘制"),
                                          fileNameForDisplay(path)));
        return cli::kFailure;
    }
    // Nor is one the player would unpack to more than that.
    if (tooLargeToDraw(movie)) {
        context.reportError(formatMessage(messageOr(context.messages(), QStringLiteral("ThumbnailUnpacksTooLarge"),
                                                    u"%s 解压后大于 256 MiB，太大，无法绘制"),
                                          fileNameForDisplay(path)));
        return cli::kFailure;
    }
    const PictureShape shape = pictureShape(movie, size);

    const ThumbnailRequest request{path, shape.width, shape.height, shape.colour};
    QElapsedTimer clock;
    clock.start();
    std::optional<ServiceAnswer> answer = askPictureService(request, mayStartService(), kServiceWait);
    // A service whose engine stopped is no judge of this run's.
    if (!answer || answer->outcome == ThumbnailOutcome::EngineStopped) {
        PreviewModule& module = PreviewModule::program();
        PreviewEngine* engine = module.engine();
        if (!engine) {
            context.reportError(!module.missingHelper().isEmpty()
                                    ? formatMessage(context.message(QStringLiteral("PreviewNoEngineHelper")), module.missingHelper())
                                    : formatMessage(context.message(QStringLiteral("PreviewNoModule")), module.errorString()));
            return cli::kFailure;
        }
        answer = drawByItself(*engine, module.playerFolder(), request, int(kWholeRunLimit - clock.elapsed()));
    }
    int status = cli::kFailure;
    if (!answer) {
        context.reportError(QStringLiteral("the player did not answer in time"));
    } else if (answer->outcome == ThumbnailOutcome::Drawn) {
        QImage fitted = answer->picture;
        if (fitted.width() > size || fitted.height() > size)
            fitted = fitted.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The time of the file that was read, not of one put in its place since.
        const qint64 modified = movie.stamp ? modificationSeconds(*movie.stamp) : 0;
        const QByteArray png = pictureFile(fitted, {fileUri(path), modified});
        if (!png.isEmpty() && writePictureFile(output, png))
            status = cli::kSuccess;
        else
            context.reportError(AppError::cannotCreateFile(fileNameForDisplay(output)).message());
    } else if (answer->outcome == ThumbnailOutcome::MovieFailed) {
        context.reportError(formatMessage(context.message(QStringLiteral("NotFlash")), fileNameForDisplay(path)));
    } else {
        // The engine, not the movie: a file manager must not mark the movie as bad.
        context.reportError(
            formatMessage(context.message(QStringLiteral("ThumbnailEngineStopped")), fileNameForDisplay(path)));
    }
    std::fflush(stderr);
    return status;
}
