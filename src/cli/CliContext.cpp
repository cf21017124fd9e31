/*
 * Holds what the commands share: a language object loaded from the remembered or locale's language
 * file, with the settings only read, plus writers for standard output and error. The parsing
 * helpers add -h/--help to every command and rewrite Qt's usage line so it names the program and
 * command as typed rather than the started path. Errors flush standard output first so both
 * streams keep their order on a terminal.
 */
#include "cli/CliContext.h"

#include "lang/DesktopLanguage.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace brindlex::cli {

namespace {

// The settings key under which the remembered language file name, "SelLng", is read.
const QString kSettingsKey = QStringLiteral("Software\\Brindlex");

void writeBytes(FILE* stream, const QByteArray& bytes)
{
    // The bytes go out as they are, with no conversion, so a NUL terminator or a name that is not
    // UTF-8 passes through unchanged.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The remembered language when its file is there (the exact spelling first,
// the user's folder before the program's), otherwise the shipped file that
// fits the locale.
QString chooseLanguageFile(const QStringList& languageFolders, const SettingsStore& settings, const QString& locale)
{
    // No remembered value reads as empty and falls through to the locale's shipped file.
    const QString remembered = settings.readString(kSettingsKey, QStringLiteral("SelLng")).value_or(QString());
    if (!remembered.isEmpty()) {
        // Both folders end in '/', so the name is appended directly; the user's folder is tried
        // before the program's.
        for (const QString& folder : languageFolders) {
            if (QFileInfo(folder + remembered).isFile())
                return remembered;
        }
        // Every folder is checked for the exact spelling before any is checked case-insensitively,
        // so an exact match in the program's folder beats a case-only match in the user's; e.g.
        // remembered "German.lng" with only "german.lng" present returns "german.lng", the name as
        // it lies on disk.
        for (const QString& folder : languageFolders) {
            for (const QString& name : QDir(folder).entryList(QDir::Files)) {
                if (name.compare(remembered, Qt::CaseInsensitive) == 0)
                    return name;
            }
        }
    }
    return shippedLanguageFile(locale);
}

// Qt's help begins "Usage: <the path the program was started by> [options]".
QString helpWithUsageName(const QCommandLineParser& parser, const QString& name)
{
    QString text = parser.helpText();
    // E.g. started as "/usr/bin/brindlex-cli" with name "brindlex-cli playlist show": "Usage:
    // /usr/bin/brindlex-cli [options]" becomes "Usage: brindlex-cli playlist show [options]". When
    // the help does not begin that way it is left as Qt wrote it.
    const QString started = QStringLiteral("Usage: ") + QCoreApplication::arguments().value(0);
    if (text.startsWith(started))
        text.replace(0, started.size(), QStringLiteral("Usage: ") + name);
    return text;
}

} // namespace

CliContext::CliContext(QString applicationFolder, const SettingsStore& settings, const QString& locale,
                       const QString& userDataFolder)
    : m_applicationFolder(std::move(applicationFolder))
{
    // No AppReg: the command line reads the remembered language, never writes it.
    m_lang = std::make_unique<TInterLang>(nullptr, m_noProperties, settings);
    // Both paths get a trailing '/' so that chooseLanguageFile can join folder and file name by
    // plain concatenation.
    m_lang->setLngPath(ProgramDataFolder(QStringLiteral("language"), m_applicationFolder) + QLatin1Char('/'));
    m_lang->setUserLngPath(userDataFolder + QStringLiteral("language/"));
    m_lang->setLngFile(
        chooseLanguageFile({m_lang->userLngPath(), m_lang->lngPath()}, settings, locale));
}

CliContext::~CliContext() = default;

QString CliContext::message(const QString& key) const
{
    return m_lang->GetMessageText(key);
}

bool CliContext::openMovie(QFile& file, const QString& path) const
{
    // openForReading fills `refusal` with why the path could not be opened; refusalMessage turns
    // it into the window's wording.
    OpenRefusal refusal;
    if (openForReading(file, path, &refusal))
        return true;
    reportError(refusalMessage(refusal, path, messages()));
    return false;
}

MessageLookup CliContext::messages() const
{
    // Each call goes through message(), so it keeps reading the language file chosen at
    // construction.
    return [this](const QString& key) { return message(key); };
}

QString CliContext::languageFile() const
{
    return m_lang->lngFile();
}

void CliContext::reportError(const QString& text) const
{
    // Standard output is flushed first so text already printed appears before the error when both
    // streams go to one terminal.
    std::fflush(stdout);
    writeBytes(stderr, QStringLiteral("%1: %2\n").arg(m_programName, text).toUtf8());
}

void CliContext::printLine(const QString& text) const
{
    writeBytes(stdout, text.toUtf8());
    std::fputc('\n', stdout);
}

void CliContext::printBytes(const QByteArray& bytes) const
{
    writeBytes(stdout, bytes);
}

void CliContext::printPath(const QString& path, char terminator) const
{
    // encodeFileName gives the name's bytes as the file system stores them.
    writeBytes(stdout, encodeFileName(path));
    std::fputc(terminator, stdout);
}

std::optional<int> parseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    const CliContext& context)
{
    // Every command gets -h and --help, added here rather than by each command.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    // The name is worked out from the raw arguments before parsing, so it is there for both the
    // error path and the help path.
    const QString name = commandLineName(arguments, context);
    // A wrong argument prints Qt's reason, then the whole help, both on standard error, and ends
    // with status 2.
    if (!parser.parse(arguments)) {
        context.reportError(parser.errorText());
        writeBytes(stderr, helpWithUsageName(parser, name).toUtf8());
        return kUsage;
    }
    if (parser.isSet(help)) {
        writeBytes(stdout, helpWithUsageName(parser, name).toUtf8());
        return kSuccess;
    }
    return std::nullopt;
}

std::optional<int> parseFileCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                        const CliContext& context, const FileOperands& operands, QStringList& files)
{
    const QString name = QLatin1String(operands.name);
    // The usage line shows e.g. "MOVIE..." for kMovieOperands.
    parser.addPositionalArgument(name, QLatin1String(operands.description), name + QStringLiteral("..."));
    // Help and usage errors end the command before the files are checked.
    if (const std::optional<int> done = parseCommandLine(parser, arguments, context))
        return done;
    files = parser.positionalArguments();
    // Options alone, with no file, end with status 2 and e.g. "no movie given".
    if (files.isEmpty()) {
        context.reportError(QStringLiteral("no %1 given").arg(QLatin1String(operands.noun)));
        return kUsage;
    }
    return std::nullopt;
}

QString commandLineName(const QStringList& arguments, const CliContext& context)
{
    QString name = context.programName();
    const QString first = arguments.value(0);
    // E.g. program "brindlex-cli", command "playlist", arguments starting "show": "brindlex-cli
    // playlist show"; arguments starting "playlist" give "brindlex-cli playlist", since a first
    // word equal to the command is not added twice.
    if (!context.command().isEmpty())
        name += QLatin1Char(' ') + context.command();
    if (!first.isEmpty() && first != context.command())
        name += QLatin1Char(' ') + first;
    return name;
}

} // namespace brindlex::cli
