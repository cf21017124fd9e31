#include "cli/CliContext.h"

#include "platform/FileSystemName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace brindlex::cli {

namespace {

const QString kSettingsKey = QStringLiteral("Software\\Brindlex");

void writeBytes(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The remembered language when its file is there (the exact spelling first),
// otherwise the shipped file that fits the locale.
QString chooseLanguageFile(const QString& languageFolder, const SettingsStore& settings, const QString& locale)
{
    const QString remembered = settings.readString(kSettingsKey, QStringLiteral("SelLng")).value_or(QString());
    if (!remembered.isEmpty()) {
        if (QFileInfo(languageFolder + remembered).isFile())
            return remembered;
        const QStringList present = QDir(languageFolder).entryList(QDir::Files);
        for (const QString& name : present) {
            if (name.compare(remembered, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    return locale.startsWith(QLatin1String("zh")) ? QStringLiteral("Brindlex-chs.lng")
                                                  : QStringLiteral("Brindlex-eng.lng");
}

} // namespace

CliContext::CliContext(QString applicationFolder, const SettingsStore& settings, const QString& locale)
    : m_applicationFolder(std::move(applicationFolder))
{
    // No AppReg: the command line reads the remembered language, never writes it.
    m_lang = std::make_unique<TInterLang>(nullptr, m_noProperties, settings);
    m_lang->setLngPath(m_applicationFolder + QStringLiteral("language/"));
    m_lang->setLngFile(chooseLanguageFile(m_lang->lngPath(), settings, locale));
}

CliContext::~CliContext() = default;

QString CliContext::message(const QString& key) const
{
    return m_lang->GetMessageText(key);
}

QString CliContext::languageFile() const
{
    return m_lang->lngFile();
}

void CliContext::reportError(const QString& text) const
{
    std::fflush(stdout);
    writeBytes(stderr, QStringLiteral("brindlex-cli: %1\n").arg(text).toUtf8());
}

void CliContext::printLine(const QString& text) const
{
    writeBytes(stdout, text.toUtf8());
    std::fputc('\n', stdout);
}

void CliContext::printPath(const QString& path, char terminator) const
{
    writeBytes(stdout, encodeFileName(path));
    std::fputc(terminator, stdout);
}

std::optional<int> parseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    const CliContext& context)
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    if (!parser.parse(arguments)) {
        context.reportError(parser.errorText());
        writeBytes(stderr, parser.helpText().toUtf8());
        return kUsage;
    }
    if (parser.isSet(help)) {
        writeBytes(stdout, parser.helpText().toUtf8());
        return kSuccess;
    }
    return std::nullopt;
}

} // namespace brindlex::cli
