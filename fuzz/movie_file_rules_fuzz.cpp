// A movie's requests, any bytes: whatever is found lies, by its real path,
// inside a host folder of the movie's dump (its own folder is in one), with
// no hidden segment below it, is a regular file within the cap, and opens as
// the very file resolved; a movie in the home folder finds nothing; a
// refusal names no file; a name taken for a host is one segment of plain
// characters. The tree is made once, in a scratch folder that is also HOME:
//   home.example.com/                       the home folder, named like a host
//     .ssh/id, notes.txt
//     m.swf                                 a movie in the home folder itself
//     dump/games.example.org/arcade/m.swf, data/child.swf, .git/config,
//       visible_git -> .git, out -> the home, a FIFO, a loop
//     dump/cdn.example.net/lib.swf, dump/Upper.Example.COM/u.swf
//     dump/tax.2023/return.csv, dump/evil.example.com -> the home

#include "moviefiles/Rules.h"
#include "platform/FileSystemName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Tree {
    QTemporaryDir dir;
    QString movie;
    QString homeMovie;
    QByteArray dump; // links resolved, with a trailing '/'

    Tree()
    {
        const QString home = QDir(dir.path()).canonicalPath() + "/home.example.com";
        for (const char* folder : {"/.ssh", "/dump/games.example.org/arcade/data", "/dump/games.example.org/arcade/.git",
                                   "/dump/cdn.example.net", "/dump/Upper.Example.COM", "/dump/tax.2023"})
            QDir().mkpath(home + QLatin1String(folder));
        for (const char* name : {"/.ssh/id", "/notes.txt", "/m.swf", "/dump/games.example.org/arcade/m.swf",
                                 "/dump/games.example.org/arcade/data/child.swf", "/dump/games.example.org/arcade/.git/config",
                                 "/dump/games.example.org/top.swf", "/dump/cdn.example.net/lib.swf",
                                 "/dump/Upper.Example.COM/u.swf", "/dump/tax.2023/return.csv"}) {
            QFile file(home + QLatin1String(name));
            (void)file.open(QIODevice::WriteOnly);
            file.write("FWS");
        }
        const QByteArray root = brindlex::encodeFileName(home);
        const QByteArray arcade = root + "/dump/games.example.org/arcade";
        (void)::symlink(root.constData(), (arcade + "/out").constData());
        (void)::symlink(".git", (arcade + "/visible_git").constData());
        (void)::symlink("data", (arcade + "/in").constData());
        (void)::symlink("loop", (arcade + "/loop").constData());
        (void)::symlink(root.constData(), (root + "/dump/evil.example.com").constData());
        (void)::mkfifo((arcade + "/pipe.swf").constData(), 0600);
        ::setenv("HOME", root.constData(), 1);
        movie = home + "/dump/games.example.org/arcade/m.swf";
        homeMovie = home + "/m.swf";
        dump = root + "/dump/";
    }
};

bool holdsHidden(const QByteArray& below)
{
    return below.startsWith('.') || below.contains("/.");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Tree tree;
    const QByteArrayView request(reinterpret_cast<const char*>(data), qsizetype(size));

    if (brindlex::isHostName(request)) {
        for (const char c : request) {
            if (c == '/' || c == '\0' || c == ' ' || c == '\\' || c == '@')
                __builtin_trap();
        }
        if (request.startsWith('.') || request.startsWith(':'))
            __builtin_trap();
    }

    const brindlex::MovieFileAnswer inHome = brindlex::resolveMovieFile(tree.homeMovie, request);
    if (inHome.outcome != brindlex::MovieFileOutcome::Refused)
        __builtin_trap();

    brindlex::MovieFileAnswer answer = brindlex::resolveMovieFile(tree.movie, request);
    const QByteArray path = brindlex::encodeFileName(answer.path);
    switch (answer.outcome) {
    case brindlex::MovieFileOutcome::Found: {
        char real[PATH_MAX];
        if (!::realpath(path.constData(), real))
            __builtin_trap();
        const QByteArray file(real);
        bool inside = false;
        for (const char* host : {"games.example.org/", "cdn.example.net/", "Upper.Example.COM/"}) {
            if (file.startsWith(tree.dump + host) && !holdsHidden(file.mid(tree.dump.size() + qsizetype(strlen(host)))))
                inside = true;
        }
        struct stat status {};
        if (!inside || ::stat(real, &status) != 0 || !S_ISREG(status.st_mode) || answer.size > brindlex::kMaxMovieFileBytes
            || status.st_ino != answer.inode)
            __builtin_trap();
        const int fd = brindlex::openMovieFile(answer);
        if (fd < 0)
            __builtin_trap();
        ::close(fd);
        break;
    }
    case brindlex::MovieFileOutcome::Missing:
        if (path.isEmpty() || !answer.root || holdsHidden(answer.relative))
            __builtin_trap();
        break;
    case brindlex::MovieFileOutcome::Refused:
        if (!path.isEmpty() || answer.refusal == brindlex::MovieFileRefusal::None)
            __builtin_trap();
        break;
    }
    return 0;
}
