#pragma once

// Which file on disk a movie's request for another file stands for, and which
// requests are refused: the one set of rules for the preview, the list of
// files a movie names and the published site.
//
// A movie may read the files of its own folder and the folders below it, as
// the standalone player lets it: a relative name ("level2.swf",
// "data/config.xml", "data%20files/a.swf"), percent-escaped or not, resolves
// against the movie's folder. An address ("http://games.example.org/arcade/
// data/level1.swf", "https://..." or "//host/...") is answered from disk when
// the movie lies in a site dump: the nearest of the movie's parent folders
// whose name is a host ("games.example.org", "games.example.org:8080",
// "10.0.0.1") is its host's folder, and the folders beside it named after
// other hosts are theirs. A host is a name below a public suffix of the
// Public Suffix List, or an IPv4 address, with an optional port; names are
// compared without regard to case or a trailing dot. The home folder and the
// folders above it are never a host's folder, whatever their names.
//
// Nothing else is ever answered:
//   - `..` past the folder, an absolute path, a symbolic link on the way that
//     leads out of the folder (judged by where it really leads);
//   - a hidden file or folder (a segment of the real path below the folder
//     that starts with '.'), asked for or reached through a link;
//   - anything at all but the movie itself when the movie's own folder is
//     the home folder or a folder above it;
//   - a NUL byte, escaped or not;
//   - anything but a regular file (folders, FIFOs, devices, sockets), and a
//     file bigger than kMaxMovieFileBytes;
//   - any other scheme (file:, ftp:, data:, javascript:, "C:\...").
// A query ("?v=2") and a fragment are dropped, as a file has neither; a
// backslash separates folders, as in movies made on Windows. Names are bytes:
// escapes and names that are not UTF-8 reach the same file.
//
// How a caller gathers and opens a movie's files:
//   MovieFileRules rules(moviePath);        // once per movie: opens its folder
//   MovieFileAnswer a = rules.resolve(name); // per name; opens nothing for reading
//   if (a.found()) { int fd = openMovieFile(a); ... }
// An answer holds its root folder open (a.root) and names the file by a path
// relative to it in bytes (a.realRelative); openMovieFile opens exactly that
// file beneath the root again (openUserFileBeneath, no link followed) and
// refuses it when it is no longer the file resolved (device and inode), so
// an answer can be kept (a site's plan) and opened later safely. a.path is for
// showing only; never open it.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <memory>

namespace brindlex {

// Larger files are refused: the preview holds a file whole while the player
// reads it, and no movie's part comes near this.
inline constexpr qint64 kMaxMovieFileBytes = qint64(256) << 20;

enum class MovieFileOutcome : quint8 { Found, Missing, Refused };

enum class MovieFileRefusal : quint8 {
    None,
    BadName,        // empty, or holds a NUL byte
    OutsideFolder,  // `..` past the folder, or an absolute path
    LinkOutside,    // a symbolic link on the way leads out of the folder, or round in a loop
    NotRegularFile, // a folder, FIFO, device or socket
    TooLarge,       // more than kMaxMovieFileBytes
    NetworkAddress, // an http(s) address with no folder of its host beside the movie
    OtherScheme,    // file:, data:, ftp:, a drive letter...
    Unreadable,     // the file system would not say (permissions, I/O error)
    Hidden,         // a hidden file or folder on the way
    HomeFolder,     // the movie lies in the home folder or above it: it may read nothing else
    Replaced,       // not the file that was resolved any more (opened later)
};

// A folder a movie's files are confined to, held open while answers name it.
class MovieFileRoot {
public:
    // Opens the folder `path` (absolute, file-system bytes; links in it
    // followed, as the user named it). Null when it is no folder.
    [[nodiscard]] static std::shared_ptr<const MovieFileRoot> open(const QByteArray& path);
    // Opens the folder `name` in `parent`, not through a link.
    [[nodiscard]] static std::shared_ptr<const MovieFileRoot> openIn(const MovieFileRoot& parent, const QByteArray& name);

    MovieFileRoot(int fd, QByteArray path, QByteArray realPath);
    ~MovieFileRoot();
    MovieFileRoot(const MovieFileRoot&) = delete;
    MovieFileRoot& operator=(const MovieFileRoot&) = delete;

    [[nodiscard]] int fd() const { return m_fd; }
    // As named, for showing and for a copy's layout.
    [[nodiscard]] const QByteArray& path() const { return m_path; }
    // Links resolved.
    [[nodiscard]] const QByteArray& realPath() const { return m_realPath; }

private:
    int m_fd;
    QByteArray m_path;
    QByteArray m_realPath;
};
using MovieFileRootRef = std::shared_ptr<const MovieFileRoot>;

struct MovieFileAnswer {
    MovieFileOutcome outcome = MovieFileOutcome::Refused;
    MovieFileRefusal refusal = MovieFileRefusal::BadName;
    // For showing only. Found: the file, links resolved. Missing: where it
    // was looked for. Refused: empty. In decodeFileName's spelling.
    QString path;
    // Found: its size when it was resolved.
    qint64 size = 0;
    // Found and Missing: the folder the request was confined to (the movie's,
    // or its host's in a dump).
    MovieFileRootRef root;
    // Found and Missing: the request's path inside `root`, '/'-separated
    // bytes, `.` and `..` taken out, links not resolved: where a copy of the
    // folder must hold the file for the same request to reach it.
    QByteArray relative;
    // Found: the file's real path inside `root`, links resolved.
    QByteArray realRelative;
    // Found: which file it is.
    quint64 device = 0;
    quint64 inode = 0;

    [[nodiscard]] bool found() const { return outcome == MovieFileOutcome::Found; }
};

// The rules for the movie at `moviePath` (decodeFileName's spelling; the
// folder is taken as the path names it, links not resolved, so a movie reached
// through a linked folder finds its neighbours there). Holds the movie's
// folder open; one per movie, for any number of requests, on one thread.
class MovieFileRules {
public:
    explicit MovieFileRules(const QString& moviePath);

    // What `request` (as the movie wrote it, or as its player resolved it:
    // bytes, maybe escaped) stands for. Opens nothing for reading.
    [[nodiscard]] MovieFileAnswer resolve(QByteArrayView request) const;
    // The movie itself, which the user chose: found wherever its links lead,
    // but only when it is a regular file within the cap.
    [[nodiscard]] MovieFileAnswer itself() const;

    // The movie's folder as the path names it, absolute, file-system bytes.
    [[nodiscard]] const QByteArray& folder() const { return m_folder; }
    // The movie's folder, held open; null when the movie may read nothing
    // from it (it is the home folder or above, or cannot be opened).
    [[nodiscard]] MovieFileRootRef ownFolder() const { return m_inHomeOrAbove ? nullptr : m_own; }

private:
    MovieFileAnswer lookUpAddress(QByteArrayView address) const;
    MovieFileRootRef hostFolder(const QByteArray& host) const;

    QString m_moviePath;
    QByteArray m_folder;
    MovieFileRootRef m_own; // null when the folder cannot be opened
    bool m_inHomeOrAbove = false;
    // The movie's host folder in a dump: its name as a host, and the folder
    // that holds it and its neighbours. Empty when the movie lies in no dump.
    QByteArray m_ownHost;
    QByteArray m_ownHostFolder;
    mutable MovieFileRootRef m_mirror;
    mutable QHash<QByteArray, MovieFileRootRef> m_hosts; // by host (and port), null: none
};

// Whether `name` (a folder's name or an address's authority, lower case, no
// trailing dot) is a host with an optional ":port".
[[nodiscard]] bool isHostName(QByteArrayView name);

// One-off forms of MovieFileRules(moviePath).resolve(request) and .itself().
[[nodiscard]] MovieFileAnswer resolveMovieFile(const QString& moviePath, QByteArrayView request);
[[nodiscard]] MovieFileAnswer movieItself(const QString& moviePath);

// Opens a found file for reading without blocking, beneath its root and
// through no link, and checks that it is still the file resolved, a regular
// file within the cap. Returns the descriptor, or -1 with `answer` turned
// into the refusal (or Missing when it went away).
[[nodiscard]] int openMovieFile(MovieFileAnswer& answer);

} // namespace brindlex
