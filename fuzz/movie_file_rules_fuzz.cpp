// A movie's requests, any bytes: whatever is found lies inside the movie's
// folder or inside a host folder of its mirror, is a regular file within the
// cap, and a refusal names no file. The tree is made once, in a scratch folder:
//   site/games.example.org/arcade/m.swf, data/child.swf, a link out, a FIFO
//   site/cdn.example.net/lib.swf; outside/secret.txt

#include "moviefiles/Rules.h"
#include "platform/FileSystemName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Tree {
    QTemporaryDir dir;
    QString movie;
    QByteArray mirror; // the folder that holds the host folders, links resolved

    Tree()
    {
        const QString root = QDir(dir.path()).canonicalPath();
        QDir().mkpath(root + "/site/games.example.org/arcade/data");
        QDir().mkpath(root + "/site/cdn.example.net");
        QDir().mkpath(root + "/outside");
        for (const char* name : {"/site/games.example.org/arcade/m.swf", "/site/games.example.org/arcade/data/child.swf",
                                 "/site/games.example.org/top.swf", "/site/cdn.example.net/lib.swf", "/outside/secret.txt"}) {
            QFile file(root + QLatin1String(name));
            (void)file.open(QIODevice::WriteOnly);
            file.write("FWS");
        }
        const QByteArray arcade = brindlex::encodeFileName(root) + "/site/games.example.org/arcade";
        (void)::symlink("../../../outside", (arcade + "/out").constData());
        (void)::symlink("data", (arcade + "/in").constData());
        (void)::mkfifo((arcade + "/pipe.swf").constData(), 0600);
        movie = root + "/site/games.example.org/arcade/m.swf";
        mirror = brindlex::encodeFileName(root) + "/site/";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Tree tree;
    const QByteArrayView request(reinterpret_cast<const char*>(data), qsizetype(size));
    brindlex::MovieFileAnswer answer = brindlex::resolveMovieFile(tree.movie, request);
    const QByteArray path = brindlex::encodeFileName(answer.path);
    switch (answer.outcome) {
    case brindlex::MovieFileOutcome::Found: {
        // Inside the mirror's host folders (the movie's own folder is one of them).
        const bool inside = path.startsWith(tree.mirror + "games.example.org/") || path.startsWith(tree.mirror + "cdn.example.net/");
        struct stat status {};
        if (!inside || ::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)
            || answer.size > brindlex::kMaxMovieFileBytes)
            __builtin_trap();
        const int fd = brindlex::openMovieFile(answer);
        if (fd < 0)
            __builtin_trap();
        ::close(fd);
        break;
    }
    case brindlex::MovieFileOutcome::Missing:
        if (path.isEmpty())
            __builtin_trap();
        break;
    case brindlex::MovieFileOutcome::Refused:
        if (!path.isEmpty() || answer.refusal == brindlex::MovieFileRefusal::None)
            __builtin_trap();
        break;
    }
    return 0;
}
