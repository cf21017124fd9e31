#pragma once

// Which file on disk a movie's request for another file stands for, and which
// requests are refused: the one set of rules for the preview, the list of
// files a movie names and the published site.
//
// A movie may read the files of its own folder and the folders below it, as
// the standalone player lets it: a relative name ("level2.swf",
// "data/config.xml", "data%20files/a.swf", "..%2fx"), percent-escaped or not,
// resolves against the movie's folder. An address ("http://games.example.org/
// arcade/data/level1.swf", "https://..." or "//host/...") is answered from
// disk when one of the movie's parent folders is named after the address's
// host, the layout site mirrors are kept in ("games.example.org/arcade/..."),
// and confined to that folder. Nothing else is ever answered:
//   - `..` past the folder, an absolute path, a symbolic link on the way that
//     leads out of the folder;
//   - a NUL byte, escaped or not;
//   - anything but a regular file (folders, FIFOs, devices, sockets), and a
//     file bigger than kMaxMovieFileBytes;
//   - any other scheme (file:, ftp:, data:, javascript:, "C:\...").
// A query ("?v=2") and a fragment are dropped, as a file has neither; a
// backslash separates folders, as in movies made on Windows. Names are bytes:
// escapes and names that are not UTF-8 reach the same file.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace brindlex {

// Larger files are refused: the preview holds a file whole while the player
// reads it, and no movie's part comes near this.
inline constexpr qint64 kMaxMovieFileBytes = qint64(256) << 20;

enum class MovieFileOutcome : quint8 { Found, Missing, Refused };

enum class MovieFileRefusal : quint8 {
    None,
    BadName,        // empty, or holds a NUL byte
    OutsideFolder,  // `..` past the folder, or an absolute path
    LinkOutside,    // a symbolic link on the way leads out of the folder
    NotRegularFile, // a folder, FIFO, device or socket
    TooLarge,       // more than kMaxMovieFileBytes
    NetworkAddress, // an http(s) address with no folder of its host above the movie
    OtherScheme,    // file:, data:, ftp:, a drive letter...
    Unreadable,     // the file system would not say (permissions, I/O error)
};

struct MovieFileAnswer {
    MovieFileOutcome outcome = MovieFileOutcome::Refused;
    MovieFileRefusal refusal = MovieFileRefusal::BadName;
    // Found: the file itself, links resolved. Missing: where it was looked
    // for. Refused: empty. In decodeFileName's spelling.
    QString path;
    // Found: its size when it was resolved.
    qint64 size = 0;
    // Found and Missing: the folder the request was confined to (the movie's,
    // or its host's in a mirror, as the path names it) and the request's path
    // inside it, '/'-separated bytes, links not resolved: where a copy of the
    // folder must hold the file for the same request to reach it.
    QString root;
    QByteArray relative;

    [[nodiscard]] bool found() const { return outcome == MovieFileOutcome::Found; }
};

// What `request` (as the movie wrote it, or as its player resolved it: bytes,
// maybe escaped) stands for, for the movie at `moviePath` (decodeFileName's
// spelling; the folder is taken as the path names it, links not resolved, so
// a movie reached through a linked folder finds its neighbours there).
// Asks the file system (realpath, stat); never opens anything.
[[nodiscard]] MovieFileAnswer resolveMovieFile(const QString& moviePath, QByteArrayView request);

// The movie itself, which the user chose: found wherever its links lead, but
// only when it is a regular file within the cap.
[[nodiscard]] MovieFileAnswer movieItself(const QString& moviePath);

// Opens a found file for reading without blocking (a FIFO put in its place
// since cannot hang the caller) and checks again that it is a regular file
// within the cap; a link put in its place since is refused. Returns the descriptor, or -1 with `answer`
// turned into the refusal (or Missing when it went away).
[[nodiscard]] int openMovieFile(MovieFileAnswer& answer);

} // namespace brindlex
