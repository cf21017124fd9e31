#pragma once
// What the program learnt about each movie, kept between runs so that a
// second look at an unchanged file costs a stat instead of a decode.
//
// One SQLite file, $XDG_CACHE_HOME/brindlex/index.sqlite (0600 in a 0700
// folder). A row per file, keyed by device and inode, holds the stamp the
// facts were learnt under (size, modification and change times in
// nanoseconds) and one value per part; a value is handed back only while the
// file's stamp is still the same, and a row whose stamp moved starts over
// empty. The change time is what makes this safe: every write moves it, and
// no user can put it back.
//
// The index is a cache and never the only copy of anything: when it cannot be
// used (damaged, not the user's, on a full or read-only disk, busy beyond a
// moment) the caller is told once and every answer is worked out afresh.
// Nothing read from it is ever used to write to a movie.
//
// Schema (user_version 2, application_id kApplicationId):
//   folder(id INTEGER PRIMARY KEY, dev, ino, path BLOB)   UNIQUE(dev, ino)
//   movie(dev, ino, size, mtime, ctime, folder, facts BLOB, comparison BLOB,
//         refs BLOB, content BLOB)                       PRIMARY KEY(dev, ino)
// A movie's folder is the one it was last seen in, by the folder's own
// device and inode (a renamed folder keeps its rows); its path is kept to
// list it again when pruning.

#include "platform/FileSystemName.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;

namespace brindlex {

class MovieIndex {
public:
    // Which command's knowledge a value is.
    enum class Part { Facts, Comparison, Refs, Content };
    static constexpr int kPartCount = 4;
    // Says, once, why the index is not used or no longer filled.
    using Warn = std::function<void(const QString&)>;

    // The user's index file under $XDG_CACHE_HOME (or ~/.cache), as bytes.
    [[nodiscard]] static QByteArray userFile();
    // Opens (creating) the index at `file`. Never null: an index that cannot
    // be used answers nothing and keeps nothing.
    [[nodiscard]] static std::unique_ptr<MovieIndex> open(const QByteArray& file, Warn warn);
    ~MovieIndex();
    MovieIndex(const MovieIndex&) = delete;
    MovieIndex& operator=(const MovieIndex&) = delete;

    [[nodiscard]] bool isUsable() const;

    // The value of `part` learnt of the file at `path` (file-system bytes)
    // while it had `stamp`; nullopt when there is none or the file changed
    // since. Safe from any thread.
    [[nodiscard]] std::optional<QByteArray> recall(const QByteArray& path, const FileStamp& stamp, Part part);
    // Keeps `value` for the file at `path` as it was with `stamp` (taken
    // before it was read and found the same after). Written in short
    // transactions a batch at a time; flush() writes what is left.
    void remember(const QByteArray& path, const FileStamp& stamp, Part part, QByteArray value);
    void flush();

    // The folder at `folderPath` (bytes, ending in '/' or not) has just been
    // listed in full and holds the files of `inodes`: rows of files no
    // longer in it are dropped.
    void forgetMissing(const QByteArray& folderPath, std::vector<quint64> inodes);
    // The same for a folder a walk has just listed: when the index knows it,
    // it is read once more for the inodes of what it holds (`alsoThere` adds
    // the ones the walk stat'ed).
    void forgetMissingIn(const QByteArray& folderPath, std::vector<quint64> alsoThere = {});
    // Lists every folder the index knows and drops the rows of files gone
    // (and of folders gone or replaced). Returns how many rows were dropped,
    // or -1 when the index could not be used.
    qint64 prune();
    // Rows and bytes, for housekeeping's report.
    struct Size {
        qint64 movies = 0;
        qint64 folders = 0;
        qint64 bytes = 0;
    };
    [[nodiscard]] Size size();

    // Whether a stamp from the file system at `path` names the same bytes
    // next time: not on file systems whose inode numbers are made up afresh
    // (FAT, exFAT, FUSE, SMB), where another file can come back under the
    // same number with the same coarse times.
    [[nodiscard]] bool trustsStamps(const QByteArray& path, quint64 device);

private:
    class Database;
    MovieIndex(QByteArray file, Warn warn);
    struct Pending {
        QByteArray folder;
        FileStamp stamp;
        Part part;
        QByteArray value;
    };
    void flushLocked();
    void endReads();
    void warnOnce(const QString& text);

    QByteArray m_file;
    Warn m_warn;
    bool m_warned = false;
    std::unique_ptr<Database> m_db;
    std::mutex m_mutex;
    std::vector<Pending> m_pending;
    size_t m_reads = 0; // recalls in the read transaction still open
    QHash<quint64, bool> m_deviceTrusted;
};

} // namespace brindlex
