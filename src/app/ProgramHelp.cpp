/*
 * Answers the help and version options before the window starts. The arguments are scanned in
 * order: the first help or version option prints its text on standard output and yields exit
 * status 0, and "--" ends the scan, so files after it are never taken as options. Anything else is
 * passed over.
 */
#include "app/ProgramHelp.h"

#include "BuildVersion.h"

#include <cstdio>
#include <cstring>

namespace brindlex {

namespace {

// The layout of brindlex-cli's help, so that one generator makes both manual pages.
constexpr char kHelp[] =
    "Usage: brindlex [options] [FILE...]\n"
    "Brindlex for Pavanor: turns Flash projectors back into movies, shows the header of a movie beside a live\n"
    "preview and patches its frame rate and background colour, finds movies in folder trees and in the browser\n"
    "cache, and makes playlists for the Pavanor player. Each FILE opens where it belongs: a movie (.swf) on the\n"
    "Movie properties page, a playlist (.kvl) on the Playlist page, any other file on the EXE2SWF page's queue.\n"
    "The language of the window is chosen on the About page; until one is chosen, the window speaks the\n"
    "desktop's (LC_ALL, LC_MESSAGES or LANG: Chinese for zh*, English otherwise) and remembers it. Language files\n"
    "of the user's own are read from $XDG_DATA_HOME/Brindlex/language (or ~/.local/share/...), the settings kept\n"
    "in $XDG_CONFIG_HOME/Brindlex/registry.ini (or ~/.config/...); SelLng=builtin there keeps the window's\n"
    "built-in captions.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help.\n"
    "  -v, --version  Show the version.\n"
    "\n"
    "Arguments:\n"
    "  FILE           Movies, playlists and projectors to open.\n";

} // namespace

std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv)
{
    // Starts at 1 to skip the program's own name; an argc of 0 or 1 yields std::nullopt.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0)
            break;
        // The first match wins: with "-v -h", only the version is printed.
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--version") == 0) {
            // BRINDLEX_FILE_VERSION must be a string literal, since it is joined to the text
            // around it at compile time.
            std::fputs("brindlex " BRINDLEX_FILE_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace brindlex
