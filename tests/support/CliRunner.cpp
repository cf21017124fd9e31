#include "support/CliRunner.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <stdexcept>

namespace brindlex::test {

CliResult runCli(const QStringList& arguments, const CliOptions& options)
{
    QTemporaryDir scratch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), options.configHome.isEmpty() ? scratch.path() : options.configHome);
    // The user's own language files live here: none unless a test puts some.
    env.insert(QStringLiteral("XDG_DATA_HOME"), options.dataHome.isEmpty() ? scratch.path() : options.dataHome);
    env.insert(QStringLiteral("LANG"), options.locale);
    env.insert(QStringLiteral("LC_ALL"), options.locale);
    for (const QString& entry : options.extraEnvironment) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.start(QStringLiteral(BRINDLEX_CLI_PATH), arguments);
    if (!process.waitForStarted(10000))
        throw std::runtime_error("brindlex-cli did not start");
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        throw std::runtime_error("brindlex-cli did not finish");
    CliResult result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace brindlex::test
