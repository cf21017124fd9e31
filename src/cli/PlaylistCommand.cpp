// brindlex-cli playlist: Pavanor playlists and the HTML page, with the page's
// own rules (the same load, save and page writer as the window), and the
// playlist published as a site that plays its movies.

#include "cli/Commands.h"
#include "collection/FindMovies.h"
#include "platform/AppError.h"
#include "platform/FileArguments.h"
#include "platform/FileSystemName.h"
#include "platform/MessageFormat.h"
#include "platform/ProgramFiles.h"
#include "playlist/HtmlPlaylist.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistSite.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace brindlex::cli {

namespace {

// The four subcommand synopses, joined by " | " after "playlist ". The help in runPlaylist strips
// that prefix and splits on " | " to print one line each, so no synopsis may hold " | " itself.
const QString kUsageText = QStringLiteral("playlist show [--json] FILE.kvl | make [--append] FILE.kvl PATH... | html FILE.kvl OUT.htm | site [--whole-folders] FILE.kvl DIR");

// Prints the given complaint, then the full playlist usage line. It returns kUsage rather than
// kFailure, so a wrong call is told apart from work that failed.
int usageError(const CliContext& context, const QString& text)
{
    context.reportError(text);
    context.reportError(QStringLiteral("usage: brindlex-cli ") + kUsageText);
    return kUsage;
}

// Prints the loaded entries in the order LoadPlaylistFile returns them. A list that loads with no
// rows prints nothing and still returns kSuccess.
int runShow(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints the entries of a playlist as the playlist page loads them: "
                                                    "title, tab, path; one entry per line."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object per entry: {\"title\", \"path\"}."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("FILE.kvl"), QStringLiteral("The playlist file."));
    // A status here ends the subcommand at once with that code. An empty optional means the
    // arguments parsed and the work goes on.
    if (const auto status = parseCommandLine(parser, arguments, context))
        return *status;
    if (parser.positionalArguments().size() != 1)
        return usageError(context, QStringLiteral("show takes one playlist file"));
    for (const MovieRow& row : LoadPlaylistFile(parser.positionalArguments().constFirst())) {
        if (parser.isSet(json)) {
            const QJsonObject entry{{QStringLiteral("title"), row.title}, {QStringLiteral("path"), row.path}};
            // The compact form keeps each entry on a single line, so the output can be read one
            // line at a time.
            context.printLine(QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
        } else {
            // Title, a tab, then the path. A row added by make without a title prints as a tab
            // followed by its path.
            context.printLine(row.title + QLatin1Char('\t') + row.path);
        }
    }
    return kSuccess;
}

// Rows are built in this order: the file's old rows with --append, then each PATH in argument
// order. A folder adds every movie FindMovies finds below it.
int runMake(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves a playlist of the given movies and of every movie found in the "
                                                    "given folder trees, in that order, with the playlist page's save rules."));
    const QCommandLineOption append(QStringLiteral("append"), QStringLiteral("Keep the entries already in the file, first."));
    parser.addOption(append);
    parser.addPositionalArgument(QStringLiteral("FILE.kvl"), QStringLiteral("The playlist file to write."));
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Movie files and folders."), QStringLiteral("PATH..."));
    if (const auto status = parseCommandLine(parser, arguments, context))
        return *status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return usageError(context, QStringLiteral("make takes a playlist file and at least one movie or folder"));

    const QString file = positional.constFirst();
    // Without --append the old entries are dropped, because the save writes the file from these
    // rows alone.
    MovieRows rows = parser.isSet(append) ? LoadPlaylistFile(file) : MovieRows();
    // A missing PATH marks the run failed but does not stop it: the other paths are still added,
    // the playlist is still saved, and kFailure comes back at the end.
    int status = kSuccess;
    for (const QString& path : positional.mid(1)) {
        // Spelled as decodeFileName does, so that a name that is not UTF-8 is found.
        const QString absolute = QDir::cleanPath(absoluteFileName(path));
        const FileStatus found = fileStatus(absolute);
        // A folder is checked before a plain file, so a folder's movies are expanded rather than
        // the folder itself being listed as one entry.
        if (found.isFolder) {
            FindMovies(absolute, rows);
        } else if (found.exists) {
            // As the Add dialog gives it: the full path, nothing checked beyond that.
            rows.push_back({QString(), absolute});
        } else {
            // The path is named as the user typed it, not in its absolute form.
            context.reportError(path + QStringLiteral(": no such file or folder"));
            status = kFailure;
        }
    }
    try {
        // The save runs even when some paths were missing. A failed save outranks that status and
        // returns kFailure.
        SavePlaylistFile(file, rows);
    } catch (const AppError& error) {
        context.reportError(error.message());
        return kFailure;
    }
    return status;
}

int runHtml(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the HTML playlist of a playlist file to OUT.htm (its link "
                                                    "points to OUT.htm itself); the page is not opened."));
    parser.addPositionalArgument(QStringLiteral("FILE.kvl"), QStringLiteral("The playlist file."));
    parser.addPositionalArgument(QStringLiteral("OUT.htm"), QStringLiteral("The page to write."));
    if (const auto status = parseCommandLine(parser, arguments, context))
        return *status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return usageError(context, QStringLiteral("html takes a playlist file and the page to write"));
    const MovieRows rows = LoadPlaylistFile(positional.at(0));
    if (rows.empty()) {
        // The page's button writes nothing for an empty list either.
        context.reportError(positional.at(0) + QStringLiteral(": no entries, no page written"));
        return kFailure;
    }
    try {
        // The page's link names OUT.htm itself, so the file is given as an absolute, cleaned path
        // rather than as typed.
        WriteHTMLPlaylist(rows, QDir::cleanPath(absoluteFileName(positional.at(1))));
    } catch (const AppError& error) {
        context.reportError(error.message());
        return kFailure;
    }
    return kSuccess;
}

// The steps are: load, plan, name the left-out movies, write the site with the player from the
// program's ruffle data folder, then name the private files. Each error up to and including the
// write ends the run with kFailure.
int runSite(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes DIR as a web site that plays the playlist's movies in the visitor's browser: DIR/index.html lists "
        "them and plays the chosen one (DIR/index.html#2 the second), DIR/movies/ holds a copy of each movie and "
        "DIR/ruffle/ the player. Copy DIR to any web host, or serve it with 'python3 -m http.server' run in DIR; "
        "browsers do not play it from file://. Run again to bring DIR up to date; a DIR that holds other files is "
        "refused. Missing movies are named and left out. With each movie go the files its code names (see "
        "brindlex-cli refs) that lie in its folder or in the site dump it was saved in, in their layout on disk; "
        "the page plays the movie so that it finds them there. Nothing else goes: no hidden file, no file outside "
        "the movie's folder or its dump's host folders, nothing at all of a movie that lies in the home folder; "
        "each file is copied exactly as it was found (one replaced since stops the run, and nothing is "
        "published), never readable by more people than it is on disk. Files that are private on disk are named: "
        "a web server that runs as another user cannot serve them."));
    const QCommandLineOption wholeFolders(
        QStringLiteral("whole-folders"),
        QStringLiteral("Copy each movie's whole folder with it (regular files, at most 20000 files or 2 GiB a "
                       "folder; no hidden file, no folder through a link, no published site), for games that build "
                       "the names of the files they load as they play."));
    parser.addOption(wholeFolders);
    parser.addPositionalArgument(QStringLiteral("FILE.kvl"), QStringLiteral("The playlist file."));
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The site's folder, new or written by this command before."));
    if (const auto status = parseCommandLine(parser, arguments, context))
        return *status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return usageError(context, QStringLiteral("site takes a playlist file and the site's folder"));
    // The display form of the list's name, used in every message about the list as a whole.
    const QString list = fileNameForDisplay(positional.at(0));
    const MovieRows rows = LoadPlaylistFile(positional.at(0));
    if (rows.empty()) {
        context.reportError(list + QStringLiteral(": no entries, no site written"));
        return kFailure;
    }
    SitePlan plan;
    try {
        // Planning comes before any writing in this function, so an error thrown here leaves DIR
        // untouched by the write step.
        plan = PlanPlaylistSite(rows, parser.isSet(wholeFolders), positional.at(1));
    } catch (const AppError& error) {
        context.reportError(error.message());
        return kFailure;
    }
    for (const LeftOutRow& left : plan.leftOut)
        context.reportError(fileNameForDisplay(left.row.path) + QStringLiteral(": ") + left.reason + QStringLiteral(", left out"));
    // If every row was left out, no site is written at all rather than one with an empty list.
    if (plan.rows.empty()) {
        context.reportError(list + QStringLiteral(": none of its movies can be read, no site written"));
        return kFailure;
    }
    QStringList privateFiles;
    try {
        // WritePlaylistSite returns the names of the copied files that are private on disk.
        privateFiles = WritePlaylistSite(plan, positional.at(1), ProgramDataFolder(QStringLiteral("ruffle")));
    } catch (const AppError& error) {
        context.reportError(error.message());
        return kFailure;
    }
    // Published as private as they are on disk: the user decides, not the copy.
    for (const QString& file : privateFiles)
        context.reportError(formatMessage(messageOr(context.messages(), QStringLiteral("SitePrivateFile"),
                                                    u"%s 在磁盘上是私有的（其他用户不可读），其副本也是；以其他用户身份运行的网页服务器无法提供它"),
                                          file));
    // Private files do not change the result. A site that left any movie out still returns
    // kFailure, although it was written.
    return plan.leftOut.empty() ? kSuccess : kFailure;
}

} // namespace

int runPlaylist(CliContext& context, const QStringList& arguments)
{
    // arguments: "playlist", then the subcommand and its own arguments.
    const QString sub = arguments.value(1);
    // The rest keeps the subcommand's name at its front, as main passes the command's name first.
    const QStringList rest = arguments.mid(1);
    if (sub == QLatin1String("show"))
        return runShow(context, rest);
    if (sub == QLatin1String("make"))
        return runMake(context, rest);
    if (sub == QLatin1String("html"))
        return runHtml(context, rest);
    if (sub == QLatin1String("site"))
        return runSite(context, rest);
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h")) {
        // The same form as brindlex-cli --help: one line per subcommand, each
        // of which tells more with its own --help.
        context.printLine(QStringLiteral("Usage: brindlex-cli playlist SUBCOMMAND [OPTIONS] [ARGUMENTS]\n\nCommands:"));
        // "playlist ".size() is 9, so mid(9) leaves "show [--json] FILE.kvl | make …". Splitting
        // that on " | " prints four lines, such as "  brindlex-cli playlist show [--json]
        // FILE.kvl".
        for (const QString& synopsis : kUsageText.mid(QStringLiteral("playlist ").size()).split(QStringLiteral(" | ")))
            context.printLine(QStringLiteral("  brindlex-cli playlist ") + synopsis);
        context.printLine(QStringLiteral("\nbrindlex-cli playlist SUBCOMMAND --help tells more of each."));
        return kSuccess;
    }
    // An unknown name is quoted in the complaint, and the usage line follows it.
    return usageError(context, sub.isEmpty() ? QStringLiteral("playlist needs a subcommand")
                                             : QStringLiteral("unknown playlist subcommand '%1'").arg(sub));
}

} // namespace brindlex::cli
