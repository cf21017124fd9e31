// brindlex-cli: the window's batch jobs for scripts and large folders.

#include "cli/Commands.h"
#include "lang/DesktopLanguage.h"
#include "platform/FileSystemName.h"

#include <QCoreApplication>
#include <cstdio>

using namespace brindlex::cli;

namespace {

// One command: the name that selects it, its usage line, and the function that runs it. That
// function is given the arguments from the command's name on.
struct Command {
    const char* name;
    const char* synopsis;
    int (*run)(CliContext&, const QStringList&);
};

// The usage lists the commands in this order. A lookup takes the first entry whose name matches
// exactly.
const Command kCommands[] = {
    {"info", "info [--json] MOVIE...                      header of each movie", runInfo},
    {"patch", "patch [--fps N] [--colour RRGGBB] MOVIE...  set frame rate and background colour in place",
     runPatch},
    {"extract", "extract [--to DIR] [--delete-source] PROJECTOR...  turn projectors back into movies", runExtract},
    {"find", "find [-0] [--cache] [--content [--projectors]] [DIR...]  find movies in folder trees, by name or content",
     runFind},
    {"duplicates", "duplicates [--json] [--projectors] [DIR...]  the same movie saved more than once", runDuplicates},
    {"refs", "refs [--json] MOVIE...                      files and addresses each movie's code names, found or missing",
     runRefs},
    {"playlist", "playlist show|make|html|site ...            Pavanor playlists, the HTML page, a site that plays them",
     runPlaylist},
    {"bundle", "bundle [-o OUT] [--whole-folders] MOVIE...   each movie's game as a Ruffle bundle (.ruf)", runBundle},
    {"curate", "curate [-o OUT] [--whole-folders] MOVIE...   each movie's game as a curation for a web-game archive",
     runCurate},
    {"index", "index prune                                 drop what the movie index holds of files gone", runIndex},
};

// The whole text is built first and written in one fwrite: to stdout when help is asked for, to
// stderr after a wrong call.
void printUsage(FILE* stream)
{
    QByteArray text = "Usage: brindlex-cli COMMAND [OPTIONS] [ARGUMENTS]\n\nCommands:\n";
    for (const Command& command : kCommands)
        text += QByteArray("  brindlex-cli ") + command.synopsis + '\n';
    text += "\nbrindlex-cli COMMAND --help tells more of each command.\n";
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brindlex-cli"));
    // From argv as bytes: Qt's own list turns a file name that is not UTF-8
    // into one that no longer opens.
    QStringList arguments;
    // argv[0] is decoded too, so arguments.at(1) is the command and arguments.mid(1) begins with
    // its name.
    for (int i = 0; i < argc; ++i)
        arguments << brindlex::decodeFileName(QByteArray(argv[i]));

    // With no command at all, the usage goes to stderr and the program exits with kUsage.
    if (arguments.size() < 2) {
        printUsage(stderr);
        return kUsage;
    }
    const QString name = arguments.at(1);
    // "help" is accepted here as well as the two option forms, and the usage goes to stdout with
    // kSuccess.
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printUsage(stdout);
        return kSuccess;
    }
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            // A context is built only once a known command is found. The program's folder is given
            // with a trailing slash.
            CliContext context(QCoreApplication::applicationDirPath() + QLatin1Char('/'), brindlex::SettingsStore(),
                               brindlex::messagesLocale());
            context.setCommand(name);
            const int status = command.run(context, arguments.mid(1));
            std::fflush(stdout);
            return status;
        }
    }
    // The unknown name is printed in the local 8-bit encoding, and the usage follows on stderr.
    std::fprintf(stderr, "brindlex-cli: unknown command '%s'\n", name.toLocal8Bit().constData());
    printUsage(stderr);
    return kUsage;
}
