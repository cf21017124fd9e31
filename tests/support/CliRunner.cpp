#include "support/CliRunner.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <grp.h>
#include <stdexcept>
#include <unistd.h>

namespace brindlex::test {

namespace {

CliResult run(const QString& program, const QStringList& arguments, const CliOptions& options)
{
    QTemporaryDir scratch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), options.configHome.isEmpty() ? scratch.path() : options.configHome);
    // The user's own language files live here: none unless a test puts some.
    env.insert(QStringLiteral("XDG_DATA_HOME"), options.dataHome.isEmpty() ? scratch.path() : options.dataHome);
    // The user's own scratch folders are theirs, as a home folder is.
    if (options.asNobody && ::chown(QFile::encodeName(scratch.path()).constData(), 65534, 65534) != 0)
        throw std::runtime_error("cannot give the scratch folder to nobody");
    // The movie index: a fresh one per run unless a test keeps one across runs.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), options.cacheHome.isEmpty() ? scratch.path() : options.cacheHome);
    env.insert(QStringLiteral("LANG"), options.locale);
    env.insert(QStringLiteral("LC_ALL"), options.locale);
    env.insert(QStringLiteral("BRINDLEX_CLI"), QStringLiteral(BRINDLEX_CLI_PATH));
    for (const QString& entry : options.extraEnvironment) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    if (options.asNobody) {
        // Root reads everything: an ordinary user shows what cannot be read.
        process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(126);
        });
    }
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.start(program, arguments);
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

} // namespace

CliResult runCli(const QStringList& arguments, const CliOptions& options)
{
    return run(QStringLiteral(BRINDLEX_CLI_PATH), arguments, options);
}

CliResult runCliInShell(const QString& command, const CliOptions& options)
{
    return run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, options);
}

} // namespace brindlex::test
