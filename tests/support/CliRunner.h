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
    QString locale = QStringLiteral("en_US.UTF-8");
    QStringList extraEnvironment;   // "NAME=value" entries
};

[[nodiscard]] CliResult runCli(const QStringList& arguments, const CliOptions& options = {});

} // namespace brindlex::test
