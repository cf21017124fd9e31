/*
 * Keeps per-file facts in a SQLite database under the user's cache folder, keyed by device and
 * inode and valid only while size, mtime and ctime still match. open makes or checks a private
 * folder and file, accepts the database only with this application id and schema version, and
 * otherwise sets the file aside and builds a new one; when it cannot, the index stays unusable and
 * every call does nothing. recall reads inside a shared read transaction while remember queues
 * rows that flushLocked writes in batches, and both take m_mutex. forgetMissing, forgetMissingIn
 * and prune drop rows of files no longer found in folders recorded at write time.
 */
#include "index/MovieIndex.h"

#include "platform/FileDescriptor.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <tuple>
#include <sys/statfs.h>
#include <unistd.h>

namespace brindlex {

namespace {

// An existing database with a different user_version is set aside and rebuilt by open.
constexpr int kSchemaVersion = 2;
// "Bx1X": tells our file from any other SQLite database.
constexpr int kApplicationId = 0x42783158;
// How long a write waits for another program's transaction.
constexpr int kBusyMilliseconds = 2000;
// Rows written per transaction: short, so the other program waits little.
constexpr size_t kBatchRows = 256;
// A file changed this recently may change again within the file system's
// clock tick without its times moving: its facts are not kept (they would be
// a guess about bytes that may still be moving).
constexpr qint64 kSettledNs = 2'000'000'000;

// Indexed by int(Part): the order must match MovieIndex::Part, since each part is one BLOB column
// of the movie table.
const char* const kPartColumns[MovieIndex::kPartCount] = {"facts", "comparison", "refs", "content"};

// movie rows are keyed by device and inode; size, mtime and ctime complete the stamp that recall
// must match, and folder links a row to its folder row for forgetMissing and prune.
const char* const kSchema = R"(
CREATE TABLE folder(id INTEGER PRIMARY KEY, dev INTEGER NOT NULL, ino INTEGER NOT NULL, path BLOB NOT NULL,
                    UNIQUE(dev, ino));
CREATE TABLE movie(dev INTEGER NOT NULL, ino INTEGER NOT NULL, size INTEGER NOT NULL, mtime INTEGER NOT NULL,
                   ctime INTEGER NOT NULL, folder INTEGER, facts BLOB, comparison BLOB, refs BLOB, content BLOB,
                   PRIMARY KEY(dev, ino)) WITHOUT ROWID;
CREATE INDEX movie_folder ON movie(folder);
)";

// Wall-clock nanoseconds, the scale of the stamps' modifiedNs and changedNs that remember compares
// against.
qint64 nowNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The folder part of `path`, absolute, without a trailing '/' (but "/").
QByteArray folderOf(const QByteArray& path)
{
    // Trailing slashes go first, so "/a/b/" gives "/a"; "/x.swf" gives "/"; a bare "x.swf" gives
    // ".", which becomes the current folder.
    QByteArray folder = path;
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const qsizetype slash = folder.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : folder.left(slash);
    if (!folder.startsWith('/')) {
        char cwd[4096];
        // With no current folder the result is empty, and flushLocked then stores the row without
        // a folder.
        if (::getcwd(cwd, sizeof cwd) == nullptr)
            return {};
        folder = folder == "." ? QByteArray(cwd) : QByteArray(cwd) + '/' + folder;
    }
    return folder;
}

QByteArray withoutSlash(QByteArray folder)
{
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

bool isDamage(int code)
{
    // Extended result codes are on, so the primary code is the low byte.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

} // namespace

// One connection and its statements. Every call reports SQLite's result code.
class MovieIndex::Database {
public:
    // Statements are finalized before the connection is closed.
    ~Database()
    {
        for (sqlite3_stmt* statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(m_db);
    }

    int open(const QByteArray& file)
    {
        // NOFOLLOW refuses a symbolic link as the database; NOMUTEX leaves locking to MovieIndex's
        // own mutex.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
        int code = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
        if (code != SQLITE_OK)
            return code;
        sqlite3_busy_timeout(m_db, kBusyMilliseconds);
        // Makes codes extended, which is why isDamage and flushLocked mask with 0xFF.
        sqlite3_extended_result_codes(m_db, 1);
        return SQLITE_OK;
    }

    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // A query's one integer, or an error code in `code`.
    qint64 integer(const char* sql, int& code)
    {
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        qint64 value = 0;
        if (code == SQLITE_OK) {
            // A query that yields no row returns 0 with SQLITE_OK, so open reads an empty answer
            // as zero.
            code = sqlite3_step(statement);
            if (code == SQLITE_ROW) {
                value = sqlite3_column_int64(statement, 0);
                code = SQLITE_OK;
            } else if (code == SQLITE_DONE) {
                code = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
        return value;
    }

    // A statement prepared once and reset for each use.
    sqlite3_stmt* statement(int slot, const QByteArray& sql, int& code)
    {
        // The vector grows to any slot asked for; unused entries stay null.
        if (m_statements.size() <= size_t(slot))
            m_statements.resize(size_t(slot) + 1, nullptr);
        sqlite3_stmt*& statement = m_statements[size_t(slot)];
        code = SQLITE_OK;
        // Prepared only on the first use of a slot, after which `sql` is ignored: a slot must
        // always be asked with the same text, as kRemember + p is for each part.
        if (!statement)
            code = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                                      nullptr);
        if (statement) {
            // Cleared bindings read as NULL, so a ?6 left unbound in flushLocked becomes NULL and
            // coalesce keeps the folder already stored.
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
        return statement;
    }

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

namespace {

// One recall and one remember slot per part, then one slot for each other statement kind.
enum Slot { kRecall, kRecallEnd = kRecall + MovieIndex::kPartCount, kRemember, kRememberEnd = kRemember + MovieIndex::kPartCount,
            kFolder, kFolderMovies, kForget, kFolders, kKnownFolder };

void bindStamp(sqlite3_stmt* statement, const FileStamp& stamp)
{
    // Parameters 1 to 5 match ?1 to ?5 in the recall, remember and forget statements.
    sqlite3_bind_int64(statement, 1, sqlite3_int64(stamp.device));
    sqlite3_bind_int64(statement, 2, sqlite3_int64(stamp.inode));
    sqlite3_bind_int64(statement, 3, stamp.size);
    sqlite3_bind_int64(statement, 4, stamp.modifiedNs);
    sqlite3_bind_int64(statement, 5, stamp.changedNs);
}

// Makes the index's folder: ours alone, never a link. False when it is not ours.
bool makePrivateFolder(const QByteArray& folder, QString& why)
{
    // lstat rather than stat, so a link to a folder fails the S_ISDIR test; a folder owned by this
    // user but open to others is narrowed to 0700.
    if (!QDir().mkpath(QFile::decodeName(folder))) {
        why = QStringLiteral("cannot create %1").arg(QString::fromLocal8Bit(folder));
        return false;
    }
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        why = QStringLiteral("%1 is not a folder of this user's").arg(QString::fromLocal8Bit(folder));
        return false;
    }
    if ((info.st_mode & 077) != 0)
        ::chmod(folder.constData(), 0700);
    return true;
}

// Creates the file 0600, or checks that the one there is a file of this
// user's (a database another user owns is never opened: it could say anything).
bool makePrivateFile(const QByteArray& file, QString& why)
{
    // O_NOFOLLOW refuses a link and O_NONBLOCK keeps a FIFO from blocking the open; S_ISREG then
    // rejects anything but a plain file.
    FileDescriptor fd(::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat info {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0) {
        why = QStringLiteral("cannot open %1: %2").arg(QString::fromLocal8Bit(file), QString::fromLocal8Bit(::strerror(errno)));
        return false;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        why = QStringLiteral("%1 is not a file of this user's").arg(QString::fromLocal8Bit(file));
        return false;
    }
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd.get(), 0600);
    return true;
}

// Moves a file that is not our index, or is damaged, out of the way (one
// older copy is kept beside it for a look), so a fresh one takes its place.
void setAside(const QByteArray& file)
{
    ::rename(file.constData(), (file + ".set-aside").constData());
    ::unlink((file + "-wal").constData());
    ::unlink((file + "-shm").constData());
}

} // namespace

QByteArray MovieIndex::userFile()
{
    // XDG_CACHE_HOME counts only when absolute: "/c/" gives "/c/brindlex/index.sqlite", and empty
    // or relative falls back to ~/.cache.
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/'))
        cache = QFile::encodeName(QDir::homePath()) + "/.cache";
    return withoutSlash(cache) + "/brindlex/index.sqlite";
}

MovieIndex::MovieIndex(QByteArray file, Warn warn) : m_file(std::move(file)), m_warn(std::move(warn)) {}

MovieIndex::~MovieIndex()
{
    // Writes any rows still queued.
    flush();
}

std::unique_ptr<MovieIndex> MovieIndex::open(const QByteArray& file, Warn warn)
{
    // An index is always returned; one without a database answers isUsable false and its recall
    // and remember do nothing.
    std::unique_ptr<MovieIndex> index(new MovieIndex(file, std::move(warn)));
    QString why;
    if (!makePrivateFolder(folderOf(file), why) || !makePrivateFile(file, why)) {
        index->warnOnce(why);
        return index;
    }
    // A file that is not ours (garbage, another schema) is set aside once and
    // a new one made in its place; a new file is read back as any other.
    bool setAsideOnce = false;
    // A new file needs two passes: one writes the schema and continues, the next reads it back and
    // accepts it. After four passes without acceptance the index stays unusable.
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto db = std::make_unique<Database>();
        int code = db->open(file);
        // Each query runs only while the previous one succeeded.
        const qint64 application = code == SQLITE_OK ? db->integer("PRAGMA application_id", code) : 0;
        const qint64 version = code == SQLITE_OK ? db->integer("PRAGMA user_version", code) : 0;
        const qint64 tables = code == SQLITE_OK ? db->integer("SELECT count(*) FROM sqlite_master", code) : 0;
        // All three zero is an empty database, such as the file makePrivateFile just created.
        if (code == SQLITE_OK && application == 0 && version == 0 && tables == 0) {
            // A new file: WAL lets a reader and a writer work at once.
            db->integer("PRAGMA journal_mode=WAL", code);
            if (code == SQLITE_OK)
                code = db->exec("BEGIN IMMEDIATE");
            if (code == SQLITE_OK) {
                // Another program may have made it meanwhile.
                if (db->integer("SELECT count(*) FROM sqlite_master", code) == 0 && code == SQLITE_OK) {
                    code = db->exec(kSchema);
                    if (code == SQLITE_OK)
                        code = db->exec(("PRAGMA user_version=" + QByteArray::number(kSchemaVersion)
                                         + ";PRAGMA application_id=" + QByteArray::number(kApplicationId))
                                            .constData());
                }
                // COMMIT on success; otherwise ROLLBACK while the earlier error code is kept.
                code = code == SQLITE_OK ? db->exec("COMMIT") : (db->exec("ROLLBACK"), code);
            }
            if (code == SQLITE_OK)
                continue; // read back as any existing file is
        } else if (code == SQLITE_OK && application == kApplicationId && version == kSchemaVersion) {
            db->exec("PRAGMA synchronous=NORMAL");
            index->m_db = std::move(db);
            return index;
        }
        // An error that is not damage, such as a lock or permission problem, leaves the file
        // untouched and the index unusable.
        if (code != SQLITE_OK && !isDamage(code)) {
            index->warnOnce(QStringLiteral("the movie index %1 cannot be used (%2); everything is read afresh")
                                .arg(QString::fromLocal8Bit(file), QString::fromUtf8(sqlite3_errstr(code))));
            return index;
        }
        // Garbage, damaged, or an index of another version: rebuilt.
        db.reset();
        // Set aside at most once per open; a replacement that is also refused just uses up the
        // remaining passes.
        if (!setAsideOnce) {
            setAsideOnce = true;
            index->warnOnce(QStringLiteral("the movie index %1 was not usable; it is set aside and built anew")
                                .arg(QString::fromLocal8Bit(file)));
            setAside(file);
            if (!makePrivateFile(file, why))
                return index;
        }
    }
    return index;
}

bool MovieIndex::isUsable() const
{
    return m_db != nullptr;
}

void MovieIndex::warnOnce(const QString& text)
{
    // Only the first warning reaches the callback; m_warned is set even when there is none.
    if (!m_warned && m_warn)
        m_warn(text);
    m_warned = true;
}

bool MovieIndex::trustsStamps(const QByteArray& path, quint64 device)
{
    // Decided once per device from the first path seen on it, then cached.
    const auto known = m_deviceTrusted.constFind(device);
    if (known != m_deviceTrusted.constEnd())
        return *known;
    struct statfs info {};
    bool trusted = false;
    // A failing statfs, or one of the file system types below, means stamps on this device are not
    // relied on, so recall and remember skip it.
    if (::statfs(path.constData(), &info) == 0) {
        switch (quint32(info.f_type)) {
        case 0x4d44:     // FAT
        case 0x2011BAB0: // exFAT
        case 0x65735546: // FUSE
        case 0xFF534D42: // CIFS
        case 0xFE534D42: // SMB2
        case 0x517B:     // SMB
            break;
        default: trusted = true;
        }
    }
    m_deviceTrusted.insert(device, trusted);
    return trusted;
}

std::optional<QByteArray> MovieIndex::recall(const QByteArray& path, const FileStamp& stamp, Part part)
{
    const std::lock_guard lock(m_mutex);
    if (!m_db || !trustsStamps(path, stamp.device))
        return std::nullopt;
    const int p = int(part);
    // Queued rows are searched newest first, so the latest unflushed value for this stamp and part
    // wins over the database.
    for (auto pending = m_pending.rbegin(); pending != m_pending.rend(); ++pending) {
        if (pending->part == part && pending->stamp == stamp)
            return pending->value;
    }
    // Reads share one transaction, a batch at a time: each alone would take
    // and drop the file's locks.
    if (m_reads == 0 && m_db->exec("BEGIN") != SQLITE_OK)
        return std::nullopt;
    if (++m_reads >= kBatchRows)
        endReads();
    int code = SQLITE_OK;
    sqlite3_stmt* statement =
        m_db->statement(kRecall + p,
                        QByteArray("SELECT ") + kPartColumns[p]
                            + " FROM movie WHERE dev=?1 AND ino=?2 AND size=?3 AND mtime=?4 AND ctime=?5",
                        code);
    if (!statement)
        return std::nullopt;
    bindStamp(statement, stamp);
    code = sqlite3_step(statement);
    std::optional<QByteArray> value;
    // Only a BLOB counts: a NULL column (never learnt, or cleared when the stamp moved) gives
    // nothing.
    if (code == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_BLOB)
        value = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                           sqlite3_column_bytes(statement, 0));
    sqlite3_reset(statement);
    // On damage the connection is dropped and the file set aside, so later calls find no database.
    if (isDamage(code)) {
        warnOnce(QStringLiteral("the movie index %1 is damaged; it is set aside and built anew")
                     .arg(QString::fromLocal8Bit(m_file)));
        m_db.reset();
        m_reads = 0;
        setAside(m_file);
    }
    return value;
}

void MovieIndex::remember(const QByteArray& path, const FileStamp& stamp, Part part, QByteArray value)
{
    const std::lock_guard lock(m_mutex);
    if (!m_db || !trustsStamps(path, stamp.device))
        return;
    // Example: a file changed 1.5 s ago gives 1.5e9 ns, below kSettledNs (2e9), and is not queued.
    if (nowNs() - stamp.changedNs < kSettledNs || nowNs() - stamp.modifiedNs < kSettledNs)
        return;
    // The folder is resolved now, so a relative path uses the current folder at this moment.
    m_pending.push_back({folderOf(path), stamp, part, std::move(value)});
    if (m_pending.size() >= kBatchRows)
        flushLocked();
}

void MovieIndex::flush()
{
    const std::lock_guard lock(m_mutex);
    flushLocked();
}

void MovieIndex::endReads()
{
    // Ends the shared read transaction that recall opened.
    if (m_reads > 0 && m_db)
        m_db->exec("COMMIT");
    m_reads = 0;
}

void MovieIndex::flushLocked()
{
    // The read transaction must end first: BEGIN IMMEDIATE cannot start inside an open
    // transaction.
    endReads();
    std::vector<Pending> pending;
    // The queue is emptied before writing, so rows of a failed batch are dropped, not retried.
    pending.swap(m_pending);
    if (!m_db || pending.empty())
        return;
    int code = m_db->exec("BEGIN IMMEDIATE");
    // Folder path to row id for this batch; nullopt when the folder could not be stat'ed, leaving
    // ?6 unbound.
    QHash<QByteArray, std::optional<qint64>> folders;
    for (const Pending& row : pending) {
        if (code != SQLITE_OK)
            break;
        // The folder by its own device and inode, its path the latest seen.
        auto folder = folders.find(row.folder);
        if (folder == folders.end()) {
            std::optional<qint64> id;
            struct stat info {};
            if (!row.folder.isEmpty() && ::stat(row.folder.constData(), &info) == 0) {
                sqlite3_stmt* statement = m_db->statement(
                    kFolder,
                    "INSERT INTO folder(dev, ino, path) VALUES(?1, ?2, ?3) "
                    "ON CONFLICT(dev, ino) DO UPDATE SET path=excluded.path RETURNING id",
                    code);
                if (!statement)
                    break;
                sqlite3_bind_int64(statement, 1, sqlite3_int64(info.st_dev));
                sqlite3_bind_int64(statement, 2, sqlite3_int64(info.st_ino));
                sqlite3_bind_blob(statement, 3, row.folder.constData(), int(row.folder.size()), SQLITE_TRANSIENT);
                code = sqlite3_step(statement);
                if (code == SQLITE_ROW) {
                    id = sqlite3_column_int64(statement, 0);
                    code = SQLITE_OK;
                }
                sqlite3_reset(statement);
                if (code != SQLITE_OK)
                    break;
            }
            folder = folders.insert(row.folder, id);
        }
        // A row whose stamp moved starts over: what it held was of other bytes.
        const int p = int(row.part);
        // For part refs the upsert sets facts, comparison and content to themselves when size,
        // mtime and ctime are unchanged, and to NULL otherwise, then writes refs and the new
        // stamp.
        QByteArray sql = "INSERT INTO movie(dev, ino, size, mtime, ctime, folder, ";
        sql += kPartColumns[p];
        sql += ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(dev, ino) DO UPDATE SET ";
        for (int other = 0; other < kPartCount; ++other) {
            if (other != p)
                sql += QByteArray(kPartColumns[other]) + "=CASE WHEN size=?3 AND mtime=?4 AND ctime=?5 THEN "
                       + kPartColumns[other] + " END, ";
        }
        sql += QByteArray(kPartColumns[p]) + "=?7, size=?3, mtime=?4, ctime=?5, folder=coalesce(?6, folder)";
        sqlite3_stmt* statement = m_db->statement(kRemember + p, sql, code);
        if (!statement)
            break;
        bindStamp(statement, row.stamp);
        if (*folder)
            sqlite3_bind_int64(statement, 6, **folder);
        // SQLITE_STATIC is enough because `row` outlives the step and reset below.
        sqlite3_bind_blob(statement, 7, row.value.constData(), int(row.value.size()), SQLITE_STATIC);
        code = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (code == SQLITE_DONE)
            code = SQLITE_OK;
    }
    if (code == SQLITE_OK)
        code = m_db->exec("COMMIT");
    if (code == SQLITE_OK)
        return;
    sqlite3_exec(m_db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    const int primary = code & 0xFF;
    // Busy or locked: the connection stays and only this batch is lost.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return; // another program holds it beyond the wait: these rows are learnt next time
    warnOnce(QStringLiteral("the movie index %1 cannot be written (%2); everything is read afresh")
                 .arg(QString::fromLocal8Bit(m_file), QString::fromUtf8(sqlite3_errstr(code))));
    // Any other write error leaves the index unusable; damage also sets the file aside.
    m_db.reset();
    if (isDamage(code))
        setAside(m_file);
}

void MovieIndex::forgetMissing(const QByteArray& folderPath, std::vector<quint64> inodes)
{
    // Sorted for binary_search; queued rows are flushed first so they are among those checked.
    std::sort(inodes.begin(), inodes.end());
    const std::lock_guard lock(m_mutex);
    flushLocked();
    struct stat info {};
    // The folder is found by its current device and inode, not by the path stored for it.
    if (!m_db || ::stat(withoutSlash(folderPath).constData(), &info) != 0)
        return;
    int code = SQLITE_OK;
    sqlite3_stmt* statement = m_db->statement(
        kFolderMovies, "SELECT m.ino FROM movie m JOIN folder f ON m.folder=f.id WHERE f.dev=?1 AND f.ino=?2", code);
    if (!statement)
        return;
    sqlite3_bind_int64(statement, 1, sqlite3_int64(info.st_dev));
    sqlite3_bind_int64(statement, 2, sqlite3_int64(info.st_ino));
    std::vector<qint64> gone;
    // Rows whose inode is not in `inodes` are collected for deletion.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const qint64 inode = sqlite3_column_int64(statement, 0);
        if (!std::binary_search(inodes.begin(), inodes.end(), quint64(inode)))
            gone.push_back(inode);
    }
    sqlite3_reset(statement);
    if (gone.empty())
        return;
    if (m_db->exec("BEGIN IMMEDIATE") != SQLITE_OK)
        return;
    // Deletes use the folder's device; the result of each step is not checked, only COMMIT's.
    statement = m_db->statement(kForget, "DELETE FROM movie WHERE dev=?1 AND ino=?2", code);
    for (qint64 inode : gone) {
        if (!statement)
            break;
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, sqlite3_int64(info.st_dev));
        sqlite3_bind_int64(statement, 2, inode);
        sqlite3_step(statement);
    }
    if (statement)
        sqlite3_reset(statement);
    if (m_db->exec("COMMIT") != SQLITE_OK)
        m_db->exec("ROLLBACK");
}

qint64 MovieIndex::prune()
{
    // Folder rows are copied under the lock and it is released, since forgetMissingIn and size
    // take it themselves.
    std::vector<std::tuple<qint64, quint64, quint64, QByteArray>> folders;
    {
        const std::lock_guard lock(m_mutex);
        flushLocked();
        if (!m_db)
            return -1;
        int code = SQLITE_OK;
        sqlite3_stmt* statement = m_db->statement(kFolders, "SELECT id, dev, ino, path FROM folder", code);
        if (!statement)
            return -1;
        while (sqlite3_step(statement) == SQLITE_ROW)
            folders.emplace_back(sqlite3_column_int64(statement, 0), quint64(sqlite3_column_int64(statement, 1)),
                                 quint64(sqlite3_column_int64(statement, 2)),
                                 QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 3)),
                                            sqlite3_column_bytes(statement, 3)));
        sqlite3_reset(statement);
    }
    const Size before = size();
    for (const auto& [id, dev, ino, path] : folders) {
        struct stat info {};
        // A folder still at its path with the same device and inode is listed and pruned file by
        // file.
        if (::stat(path.constData(), &info) == 0 && info.st_dev == dev && info.st_ino == ino) {
            forgetMissingIn(path);
            continue;
        }
        // Gone, or the path now leads to another folder: its rows are learnt
        // again where the files are seen next.
        const std::lock_guard lock(m_mutex);
        if (!m_db)
            return -1;
        // The id is a number from the database, so it is pasted into the SQL as text.
        const QByteArray number = QByteArray::number(id);
        m_db->exec(("DELETE FROM movie WHERE folder=" + number + ";DELETE FROM folder WHERE id=" + number).constData());
    }
    // Rows removed, counted as the change in the movie count; -1 when the index is or becomes
    // unusable.
    return before.movies - size().movies;
}

void MovieIndex::forgetMissingIn(const QByteArray& folderPath, std::vector<quint64> alsoThere)
{
    // Only folders already in the folder table are listed; the lock is released before reading the
    // directory.
    const QByteArray folder = withoutSlash(folderPath);
    std::vector<quint64> inodes = std::move(alsoThere);
    {
        const std::lock_guard lock(m_mutex);
        struct stat info {};
        if (!m_db || ::stat(folder.constData(), &info) != 0)
            return;
        int code = SQLITE_OK;
        sqlite3_stmt* statement = m_db->statement(kKnownFolder, "SELECT 1 FROM folder WHERE dev=?1 AND ino=?2", code);
        if (!statement)
            return;
        sqlite3_bind_int64(statement, 1, sqlite3_int64(info.st_dev));
        sqlite3_bind_int64(statement, 2, sqlite3_int64(info.st_ino));
        const bool known = sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_reset(statement);
        if (!known)
            return;
    }
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    // Reset so that errno after the loop tells a read error from the end of the listing.
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
        inodes.push_back(entry->d_ino);
    // A listing cut by an error says nothing of what is missing.
    const bool whole = errno == 0;
    ::closedir(dir);
    if (whole)
        forgetMissing(folder, std::move(inodes));
}

MovieIndex::Size MovieIndex::size()
{
    const std::lock_guard lock(m_mutex);
    // Ends the read transaction so the counts run outside it.
    endReads();
    Size size;
    if (!m_db)
        return size;
    int code = SQLITE_OK;
    size.movies = m_db->integer("SELECT count(*) FROM movie", code);
    size.folders = m_db->integer("SELECT count(*) FROM folder", code);
    // Bytes are pages times page size; a failed query yields 0 for its field.
    size.bytes = m_db->integer("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()", code);
    return size;
}

} // namespace brindlex
