#pragma once

// What every command of brindlex-cli shares: the window's messages in the
// user's language, and output that scripts can read.

#include "lang/InterLang.h"
#include "platform/MessageLookup.h"
#include "lang/PropertyTable.h"
#include "platform/ProgramFiles.h"
#include "platform/SettingsStore.h"

#include <QCommandLineParser>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace brindlex::cli {

// Exit statuses: every file succeeded, some file failed (the others still ran),
// the command line itself was wrong.
enum Status : int { kSuccess = 0, kFailure = 1, kUsage = 2 };

class CliContext {
public:
    // `applicationFolder` ends with '/'; the program's language files lie
    // beside it or where it is installed, the user's own in
    // `userDataFolder` + "language/". `locale` picks the shipped file when
    // none is remembered.
    CliContext(QString applicationFolder, const SettingsStore& settings, const QString& locale,
               const QString& userDataFolder = UserDataFolder());
    ~CliContext();

    [[nodiscard]] const QString& applicationFolder() const { return m_applicationFolder; }
    // What messages and usage lines call the program; "brindlex-cli" unless set.
    [[nodiscard]] const QString& programName() const { return m_programName; }
    void setProgramName(const QString& name) { m_programName = name; }
    // The command being run as the user typed it ("info"); help texts name it.
    [[nodiscard]] const QString& command() const { return m_command; }
    void setCommand(const QString& command) { m_command = command; }
    // The window's message for `key` (the key itself when the file has none).
    [[nodiscard]] QString message(const QString& key) const;
    // message() for the core's functions; valid while the context lives.
    [[nodiscard]] MessageLookup messages() const;
    // Opens a movie named on the command line for reading, never blocking.
    // When it cannot, reports why ("Cannot open file", or what the name leads
    // to instead of a file) and returns false.
    [[nodiscard]] bool openMovie(QFile& file, const QString& path) const;
    // The language file the messages come from (empty when there is none).
    [[nodiscard]] QString languageFile() const;

    // "brindlex-cli: <text>" on standard error.
    void reportError(const QString& text) const;
    // One line of UTF-8 text on standard output.
    void printLine(const QString& text) const;
    // A path as the file system spells it (the bytes of a name that is not
    // UTF-8 come out unchanged), then `terminator`.
    void printPath(const QString& path, char terminator = '\n') const;
    // `bytes` on standard output as they are.
    void printBytes(const QByteArray& bytes) const;

private:
    QString m_applicationFolder;
    QString m_programName = QStringLiteral("brindlex-cli");
    QString m_command;
    PropertyTable m_noProperties;
    std::unique_ptr<TInterLang> m_lang;
};

// Parses a command's arguments (its name first; a subcommand's name first for
// a subcommand). Returns a status when the command is over: kSuccess after
// --help (printed on standard output), kUsage after a wrong argument (the
// reason and the help on standard error). The help's usage line names the
// command as a user types it: "Usage: brindlex-cli playlist show [options] ...".
// std::nullopt: go on with the parsed options.
[[nodiscard]] std::optional<int> parseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                                  const CliContext& context);

// The files a command takes after its options, one at least.
struct FileOperands {
    const char* name;        // as the usage line shows it: "MOVIE"
    const char* description; // "Movie files."
    const char* noun;        // "movie", for "no movie given"
};
inline constexpr FileOperands kMovieOperands{"MOVIE", "Movie files.", "movie"};

// Adds `operands` to the parser and parses as parseCommandLine does; also
// over (kUsage, "no <noun> given") when none is named. Otherwise the files
// are in `files`.
[[nodiscard]] std::optional<int> parseFileCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                                      const CliContext& context, const FileOperands& operands,
                                                      QStringList& files);

// The program's name and the words that name the command whose arguments these
// are: the context's command, then a subcommand's name when `arguments`
// start with one.
[[nodiscard]] QString commandLineName(const QStringList& arguments, const CliContext& context);

} // namespace brindlex::cli
