#pragma once

// Runs the built brindlex-cli as a user would, with its settings in a scratch
// folder, and keeps what it printed.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace brindlex::test {

struct CliResult {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

struct CliOptions {
    QString workingDirectory;       // the test's own folder when empty
    QString configHome;             // XDG_CONFIG_HOME; a fresh scratch folder when empty
    QString dataHome;               // XDG_DATA_HOME; a fresh scratch folder when empty
    QString cacheHome;              // XDG_CACHE_HOME (the movie index); a fresh scratch folder when empty
    QString locale = QStringLiteral("en_US.UTF-8");
    QStringList extraEnvironment;   // "NAME=value" entries
    bool asNobody = false;          // run as the user "nobody" (the caller must be root)
};

[[nodiscard]] CliResult runCli(const QStringList& arguments, const CliOptions& options = {});
// Runs `command` in /bin/sh with the program's path in $BRINDLEX_CLI: for
// arguments that are bytes and not text (a glob that meets names that are not
// UTF-8, printf), which a QStringList cannot carry.
[[nodiscard]] CliResult runCliInShell(const QString& command, const CliOptions& options = {});

} // namespace brindlex::test
