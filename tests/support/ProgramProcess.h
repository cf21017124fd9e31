#pragma once

// The program run as a separate process, the way users run it, and the
// processes it starts in turn.

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

namespace brindlex::test {

// Starts `program` without a display, its settings in `configHome`.
inline void startOffscreen(QProcess& process, const QString& program, const QString& configHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", configHome);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, QStringList());
}

// `root` and every process below it (a web engine's renderer, GPU and
// utility processes), from /proc.
inline QList<qint64> processTree(qint64 root)
{
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            if (!isPid)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // pid (comm) state ppid ...: comm may hold blanks, so count from its ')'.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == tree[i])
                tree.push_back(pid);
        }
    }
    return tree;
}

} // namespace brindlex::test
