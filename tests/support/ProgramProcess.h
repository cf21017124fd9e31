#pragma once

// The program run as a separate process, the way users run it, and the
// processes it starts in turn.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QThread>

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

// Starts `programFile`, its settings in `configHome`, on `movie`, whose page
// shows its preview, and waits until the web engine's processes run (a
// minute at most), then `settleMs` more for the preview to come.
inline void startOnMovieAndWaitForTheEngine(QProcess& program, const QString& programFile,
                                            QProcessEnvironment environment, const QString& configHome,
                                            const QString& movie, int settleMs)
{
    environment.insert("XDG_CONFIG_HOME", configHome);
    program.setProcessEnvironment(environment);
    program.start(programFile, {movie});
    if (!program.waitForStarted(10000))
        return;
    QElapsedTimer clock;
    clock.start();
    while (program.state() == QProcess::Running && processTree(program.processId()).size() < 3
           && clock.elapsed() < 60000)
        QThread::msleep(100);
    QThread::msleep(settleMs);
}

} // namespace brindlex::test
