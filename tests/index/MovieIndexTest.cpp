/*
 * Exercises MovieIndex, a store in an SQLite file of per-movie byte blobs kept by path and
 * FileStamp, together with the codecs that turn walk results, comparisons, reference scans and
 * probes into those blobs. IndexFixture gives each test a fresh cache path and collects the
 * warnings the index reports through its callback. The tests cover several cases: a value is
 * returned only for an identical settled stamp; the file is private to the user; foreign,
 * truncated or unwritable files are set aside or left unused; a full disk and concurrent writers
 * are handled; and rows of removed or moved files are dropped. The last test checks that facts
 * read through the index match a fresh reading.
 */
#include "index/FactsCodec.h"
#include "index/IndexedComparisons.h"
#include "index/IndexedFacts.h"
#include "index/IndexedProbes.h"
#include "index/IndexedReferences.h"
#include "index/MovieIndex.h"
#include "swf/Condition.h"
#include "swf/TagWalk.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <thread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// A stamp that settled long ago: what the index keeps.
FileStamp oldStamp(quint64 inode, qint64 size = 1000)
{
    // Both time values lie far in the past, so the index treats these stamps as settled, unlike
    // the stamp in AFileChangedMomentsAgoIsNotKept. One of them is offset by the inode, so every
    // inode gives a different stamp.
    return {2049, inode, size, 1'600'000'000'000'000'000LL + qint64(inode), 1'600'000'000'500'000'000LL};
}

struct IndexFixture {
    TempDir dir;
    // The index file sits in a cache/brindlex folder that open() is expected to create, as
    // IsPrivateToTheUser checks.
    QByteArray file = QFile::encodeName(dir.file("cache/brindlex/index.sqlite"));
    // The path of a minimal movie, kept as encoded bytes because the index takes raw file names.
    QByteArray movie = QFile::encodeName(dir.write("movies/m.swf", makeSwf({})));
    QStringList warnings;

    std::unique_ptr<MovieIndex> open()
    {
        // Every open appends to the same warnings list, so counts add up across reopenings within
        // one test unless the list is cleared.
        return MovieIndex::open(file, [this](const QString& why) { warnings << why; });
    }
};

TEST(MovieIndexTest, AValueComesBackOnlyWhileEveryPartOfTheStampIsTheSame)
{
    IndexFixture f;
    const FileStamp stamp = oldStamp(7);
    {
        // Scoped so this index is destroyed before the reopen, which shows the values survive a
        // close with no explicit flush.
        const auto index = f.open();
        ASSERT_TRUE(index->isUsable());
        index->remember(f.movie, stamp, MovieIndex::Part::Facts, "facts");
        index->remember(f.movie, stamp, MovieIndex::Part::Comparison, "hashes");
    }
    const auto index = f.open();
    EXPECT_EQ(index->recall(f.movie, stamp, MovieIndex::Part::Facts), QByteArray("facts"));
    EXPECT_EQ(index->recall(f.movie, stamp, MovieIndex::Part::Comparison), QByteArray("hashes"));
    // Refs was never stored for this stamp, so the result is nullopt rather than an empty array.
    EXPECT_EQ(index->recall(f.movie, stamp, MovieIndex::Part::Refs), std::nullopt);
    // Each entry raises exactly one of the five stamp fields by one, and any single change must
    // hide the value.
    const std::pair<const char*, void (*)(FileStamp&)> changes[] = {
        {"device", [](FileStamp& s) { ++s.device; }},     {"inode", [](FileStamp& s) { ++s.inode; }},
        {"size", [](FileStamp& s) { ++s.size; }},         {"modified", [](FileStamp& s) { ++s.modifiedNs; }},
        {"changed", [](FileStamp& s) { ++s.changedNs; }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        FileStamp other = stamp;
        change(other);
        EXPECT_EQ(index->recall(f.movie, other, MovieIndex::Part::Facts), std::nullopt);
    }
    // Rewritten in place: the row starts over, keeping nothing of the old bytes.
    FileStamp rewritten = stamp;
    // Only changedNs differs, as after a rewrite in place that keeps the inode, size and
    // modification time.
    rewritten.changedNs += 1;
    // Storing under the new stamp replaces the row: the Comparison blob kept under the old stamp
    // does not carry over, and the old stamp no longer finds the Facts blob.
    index->remember(f.movie, rewritten, MovieIndex::Part::Facts, "new facts");
    index->flush();
    EXPECT_EQ(index->recall(f.movie, rewritten, MovieIndex::Part::Facts), QByteArray("new facts"));
    EXPECT_EQ(index->recall(f.movie, rewritten, MovieIndex::Part::Comparison), std::nullopt);
    EXPECT_EQ(index->recall(f.movie, stamp, MovieIndex::Part::Facts), std::nullopt);
    EXPECT_TRUE(f.warnings.isEmpty()) << f.warnings.join('\n').toStdString();
}

TEST(MovieIndexTest, AFileChangedMomentsAgoIsNotKept)
{
    IndexFixture f;
    const auto index = f.open();
    // A stamp taken just now has times too recent to count as settled, so even after a flush
    // recall gives nothing.
    const FileStamp now = *fileStamp(QFile::decodeName(f.movie));
    index->remember(f.movie, now, MovieIndex::Part::Facts, "facts");
    index->flush();
    EXPECT_EQ(index->recall(f.movie, now, MovieIndex::Part::Facts), std::nullopt);
}

TEST(MovieIndexTest, IsPrivateToTheUser)
{
    IndexFixture f;
    ::umask(0);
    const auto index = f.open();
    ::umask(022);
    struct stat file {}, folder {};
    ASSERT_EQ(::stat(f.file.constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(f.dir.file("cache/brindlex")).constData(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

// What is not an index of ours is set aside with one warning and a new one
// made; what cannot be opened at all is left alone, the index unused.
TEST(MovieIndexTest, AFileThatIsNotOurIndexIsSetAsideAndRebuilt)
{
    // Two byte patterns that are not a usable index: plain filler, and the 16-byte SQLite header
    // string followed by zeros.
    const std::pair<const char*, QByteArray> cases[] = {
        {"garbage", QByteArray(8192, 'x')},
        {"empty header", QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0')},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        IndexFixture f;
        f.dir.write("cache/brindlex/index.sqlite", bytes);
        const auto index = f.open();
        EXPECT_TRUE(index->isUsable());
        EXPECT_EQ(f.warnings.size(), 1);
        // The original bytes are kept unchanged beside the new index, under the .set-aside suffix.
        EXPECT_EQ(TempDir::read(QFile::decodeName(f.file + ".set-aside")), bytes);
        index->remember(f.movie, oldStamp(1), MovieIndex::Part::Facts, "facts");
        index->flush();
        EXPECT_EQ(index->recall(f.movie, oldStamp(1), MovieIndex::Part::Facts), QByteArray("facts"));
    }
    // Another schema version, and another program's database.
    for (const char* sql : {"PRAGMA application_id=1112027480; PRAGMA user_version=99; CREATE TABLE t(x)",
                            "CREATE TABLE other(x); INSERT INTO other VALUES(1)"}) {
        SCOPED_TRACE(sql);
        IndexFixture f;
        // Writing a dummy file creates the cache/brindlex folder, so sqlite3_open can make the
        // database inside it.
        f.dir.write("cache/brindlex/x", {});
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(f.file.constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const auto index = f.open();
        EXPECT_TRUE(index->isUsable());
        EXPECT_EQ(f.warnings.size(), 1);
        EXPECT_TRUE(QFile::exists(QFile::decodeName(f.file + ".set-aside")));
    }
}

TEST(MovieIndexTest, AnIndexCutShortIsNoticedWhenReadAndSetAside)
{
    IndexFixture f;
    {
        const auto index = f.open();
        // 2000 rows of 100 bytes make a file large enough that halving it cuts into stored rows.
        for (quint64 inode = 0; inode < 2000; ++inode)
            index->remember(f.movie, oldStamp(inode), MovieIndex::Part::Facts, QByteArray(100, 'v'));
    }
    QFile file(QFile::decodeName(f.file));
    // After truncation the damage is only found on read: some recalls fail, and exactly one
    // warning follows however many do.
    ASSERT_TRUE(file.resize(file.size() / 2));
    const auto index = f.open();
    int recalled = 0;
    for (quint64 inode = 0; inode < 2000; ++inode)
        recalled += index->recall(f.movie, oldStamp(inode), MovieIndex::Part::Facts) == QByteArray(100, 'v');
    EXPECT_LT(recalled, 2000);
    EXPECT_EQ(f.warnings.size(), 1);
    EXPECT_TRUE(QFile::exists(QFile::decodeName(f.file + ".set-aside")));
    // The next run starts a new one.
    f.warnings.clear();
    // The damaged file was set aside in the previous session, so this open starts a new index with
    // no warning.
    EXPECT_TRUE(f.open()->isUsable());
    EXPECT_TRUE(f.warnings.isEmpty());
}

TEST(MovieIndexTest, APlaceThatCannotHoldTheIndexLeavesItUnusedWithOneWarning)
{
    IndexFixture f;
    // The folder is a file: nothing can be made there.
    f.dir.write("cache/brindlex", "not a folder");
    const auto index = f.open();
    EXPECT_FALSE(index->isUsable());
    // On an unusable index, recall, remember and flush do nothing more, and the warning count
    // stays at the one from open.
    EXPECT_EQ(index->recall(f.movie, oldStamp(1), MovieIndex::Part::Facts), std::nullopt);
    index->remember(f.movie, oldStamp(1), MovieIndex::Part::Facts, "facts");
    index->flush();
    EXPECT_EQ(f.warnings.size(), 1);
}

TEST(MovieIndexTest, AFullDiskStopsTheFillingWithOneWarningAndKeepsWhatWasWritten)
{
    IndexFixture f;
    {
        const auto index = f.open();
        index->remember(f.movie, oldStamp(1), MovieIndex::Part::Facts, "kept");
        index->flush();
    }
    // This is the file's size holding one row; the cap below allows only 4096 bytes beyond it.
    const qint64 size = QFileInfo(QFile::decodeName(f.file)).size();
    {
        const auto index = f.open();
        // Within this scope the 2998 rows of 200 bytes cannot all fit, yet only one warning is
        // expected however many writes fail.
        const WriteLimit full(rlim_t(size + 4096));
        for (quint64 inode = 2; inode < 3000; ++inode)
            index->remember(f.movie, oldStamp(inode), MovieIndex::Part::Facts, QByteArray(200, 'v'));
        index->flush();
        EXPECT_EQ(f.warnings.size(), 1);
    }
    const auto index = f.open();
    // The row stored before the cap survives the failed filling.
    EXPECT_EQ(index->recall(f.movie, oldStamp(1), MovieIndex::Part::Facts), QByteArray("kept"));
}

// Runs `work` in a child process and returns how it ended.
int inChild(const std::function<void()>& work)
{
    // The child runs work and then calls _exit(0), which skips the atexit handlers and test
    // teardown it inherited. The parent returns the raw wait status for WIFEXITED or WIFSIGNALED
    // checks.
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(MovieIndexTest, TwoProgramsFillingAtOnceLoseNoRow)
{
    IndexFixture f;
    // The index is created in the parent first, so the two children open an existing file instead
    // of both creating it. The returned pointer is dropped at once, which closes it.
    f.open(); // made before, as a first run would
    constexpr quint64 kRows = 3000;
    std::vector<pid_t> children;
    // The two children write the disjoint inode ranges [0, 3000) and [3000, 6000).
    for (quint64 first : {quint64(0), kRows}) {
        const pid_t child = ::fork();
        if (child == 0) {
            {
                // An empty callback is passed because the children report nothing back.
                const auto index = MovieIndex::open(f.file, {});
                for (quint64 inode = first; inode < first + kRows; ++inode)
                    index->remember(f.movie, oldStamp(inode), MovieIndex::Part::Facts, QByteArray::number(inode));
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // Each child must end normally with status 0; a crash or kill fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto index = f.open();
    quint64 found = 0;
    for (quint64 inode = 0; inode < 2 * kRows; ++inode)
        found += index->recall(f.movie, oldStamp(inode), MovieIndex::Part::Facts) == QByteArray::number(inode);
    // All 6000 rows must come back with their own values, and the movie count must also be 6000,
    // so neither writer overwrote the other.
    EXPECT_EQ(found, 2 * kRows);
    EXPECT_EQ(index->size().movies, qint64(2 * kRows));
}

TEST(MovieIndexTest, AProgramKilledInTheMiddleOfATransactionLeavesWhatWasCommitted)
{
    IndexFixture f;
    {
        const auto index = f.open();
        // This row is committed when the index is destroyed at the end of the scope.
        index->remember(f.movie, oldStamp(1), MovieIndex::Part::Facts, "committed");
    }
    const int status = inChild([&] {
        // A transaction begun and written to, and the program killed inside it.
        sqlite3* db = nullptr;
        sqlite3_open(f.file.constData(), &db);
        // The child opens the database directly, starts a write transaction, empties the movie
        // table and inserts a row. It is then killed before committing.
        sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM movie; INSERT INTO movie(dev, ino, size, mtime, ctime) "
                         "VALUES(1, 2, 3, 4, 5)", nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
    });
    // The child must have died from the signal, not exited.
    EXPECT_TRUE(WIFSIGNALED(status));
    const auto index = f.open();
    // The killed transaction is rolled back on reopen: the committed row is still there, new
    // writes work, and no warning is raised.
    EXPECT_EQ(index->recall(f.movie, oldStamp(1), MovieIndex::Part::Facts), QByteArray("committed"));
    index->remember(f.movie, oldStamp(2), MovieIndex::Part::Facts, "after");
    index->flush();
    EXPECT_EQ(index->recall(f.movie, oldStamp(2), MovieIndex::Part::Facts), QByteArray("after"));
    EXPECT_TRUE(f.warnings.isEmpty());
}

TEST(MovieIndexTest, RowsOfFilesGoneFromTheirFolderAreDropped)
{
    IndexFixture f;
    const QString kept = f.dir.write("movies/kept.swf", makeSwf({}));
    const QString gone = f.dir.write("movies/gone.swf", makeSwf({}));
    // These are the files' real stamps with both times forced to 1, so they count as settled.
    // Device and inode stay real, so the rename below still matches them.
    const auto stampOf = [](const QString& path) {
        FileStamp stamp = *fileStamp(path);
        stamp.modifiedNs = stamp.changedNs = 1; // settled, as far as the index can tell
        return stamp;
    };
    const FileStamp keptStamp = stampOf(kept), goneStamp = stampOf(gone);
    const auto index = f.open();
    index->remember(QFile::encodeName(kept), keptStamp, MovieIndex::Part::Facts, "kept");
    index->remember(QFile::encodeName(gone), goneStamp, MovieIndex::Part::Facts, "gone");
    index->flush();
    // Once gone.swf is removed, forgetMissingIn drops its row when it checks the folder, and the
    // movie count falls to 1.
    ASSERT_TRUE(QFile::remove(gone));
    index->forgetMissingIn(QFile::encodeName(f.dir.file("movies/")));
    EXPECT_EQ(index->recall(QFile::encodeName(kept), keptStamp, MovieIndex::Part::Facts), QByteArray("kept"));
    EXPECT_EQ(index->recall(QFile::encodeName(gone), goneStamp, MovieIndex::Part::Facts), std::nullopt);
    EXPECT_EQ(index->size().movies, 1);

    // Prune keeps what is still there; a folder renamed keeps its rows
    // (they are by inode) until prune finds its old name gone.
    EXPECT_EQ(index->prune(), 0);
    EXPECT_EQ(index->size().movies, 1);
    // A rename keeps inodes, so recall through the new path still finds the row stored under the
    // old one.
    ASSERT_EQ(::rename(QFile::encodeName(f.dir.file("movies")).constData(),
                       QFile::encodeName(f.dir.file("renamed")).constData()), 0);
    EXPECT_EQ(index->recall(QFile::encodeName(f.dir.file("renamed/kept.swf")), keptStamp, MovieIndex::Part::Facts),
              QByteArray("kept"));
    // prune now finds the row's recorded path missing, removes it and reports one row removed.
    EXPECT_EQ(index->prune(), 1);
    EXPECT_EQ(index->size().movies, 0);
}

TEST(FactsCodecTest, WhatAWalkFoundComesBackWholeAndDamagedBytesGiveNothing)
{
    SwfMovie movie;
    // File attributes and metadata with a title are put before the fixture's tags, so the walk has
    // a title to carry through the codec.
    movie.tags.insert(movie.tags.begin(), {SwfTag::fileAttributes(0x19),
                                           SwfTag::metadata("<rdf:RDF><dc:title>A  title</dc:title></rdf:RDF>")});
    // There are four inputs: a plain movie, a ZWS stream, a CWS stream cut to 30 bytes, and a bare
    // three-byte signature. Each must round-trip even when the walk found little.
    for (const QByteArray& bytes : {makeSwf(movie), compressZws(makeSwf(movie)), compressCws(makeSwf(movie)).left(30),
                                    QByteArray("FWS")}) {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        MovieFacts facts{ReadSwfSummary(device), WalkSwfTags(device)};
        const QByteArray encoded = encodeMovieFacts(facts);
        const std::optional<MovieFacts> decoded = decodeMovieFacts(encoded);
        ASSERT_TRUE(decoded);
        // Re-encoding the decoded value gives the same bytes, so a stored blob compares equal
        // after a round trip.
        EXPECT_EQ(encodeMovieFacts(*decoded), encoded);
        EXPECT_EQ(decoded->walk.metadataTitle, facts.walk.metadataTitle);
        EXPECT_EQ(decoded->summary.has_value(), facts.summary.has_value());
        // Every cut and a flipped version byte: no value, never a wrong one.
        for (qsizetype cut = 0; cut < encoded.size(); ++cut)
            EXPECT_FALSE(decodeMovieFacts(encoded.left(cut)).has_value());
        // One byte too many is refused as well: the input must end exactly where the value ends.
        EXPECT_FALSE(decodeMovieFacts(encoded + 'x').has_value());
        EXPECT_FALSE(decodeMovieFacts(QByteArray(1, char(encoded[0] + 1)) + encoded.mid(1)).has_value());
    }
    // An empty whole hash and a CutShort standing with a byte count are the unusual fields this
    // case checks.
    LearntComparison learnt{.offset = 0, .raw = QByteArray(32, 'r'), .start = QByteArray(32, 's'),
                            .whole = QByteArray(), .standing = MovieStanding{MovieState::CutShort, 1234}};
    const QByteArray encoded = encodeComparison(learnt);
    const std::optional<LearntComparison> back = decodeComparison(encoded);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->raw, learnt.raw);
    EXPECT_EQ(back->start, learnt.start);
    EXPECT_EQ(back->whole, QByteArray());
    EXPECT_EQ(back->standing->bytesPresent, 1234);
    for (qsizetype cut = 0; cut < encoded.size(); ++cut)
        EXPECT_FALSE(decodeComparison(encoded.left(cut)).has_value());

    // Two references, one of each kind, with counts 12 and 3 and a Damaged state; every field must
    // survive.
    MovieReferenceScan scan{{{"level2.swf", ReferenceKind::Name}, {"http://example.org/a.xml", ReferenceKind::Address}},
                            12, 3, MovieState::Damaged};
    const QByteArray scanBytes = encodeReferenceScan(scan);
    const std::optional<MovieReferenceScan> scanBack = decodeReferenceScan(scanBytes);
    ASSERT_TRUE(scanBack);
    EXPECT_EQ(scanBack->references, scan.references);
    EXPECT_EQ(scanBack->strings, 12);
    EXPECT_EQ(scanBack->leftOut, 3);
    EXPECT_EQ(scanBack->state, MovieState::Damaged);
    for (qsizetype cut = 0; cut < scanBytes.size(); ++cut)
        EXPECT_FALSE(decodeReferenceScan(scanBytes.left(cut)).has_value());

    // The projector probe holds an LZMA movie at offset 123456 inside a projector. The plain probe
    // is default-built and decodes as NotMovie.
    ContentProbe inProjector{ContentVerdict::Movie, {SwfCompression::Lzma, 9, 4096, 123456, true, {}}};
    const QByteArray probeBytes = encodeProbes({ContentProbe{}, inProjector});
    const std::optional<LearntProbes> probesBack = decodeProbes(probeBytes);
    ASSERT_TRUE(probesBack);
    EXPECT_EQ(probesBack->plain->verdict, ContentVerdict::NotMovie);
    EXPECT_EQ(probesBack->withProjectors->movie.offset, 123456);
    EXPECT_TRUE(probesBack->withProjectors->movie.inProjector);
    EXPECT_EQ(encodeProbes(*probesBack), probeBytes);
    for (qsizetype cut = 0; cut < probeBytes.size(); ++cut)
        EXPECT_FALSE(decodeProbes(probeBytes.left(cut)).has_value());
}

} // namespace

namespace {

// The window's marks read through the index say what a fresh reading says,
// first and second time, for every kind of file a folder holds.
TEST(IndexedFactsTest, MarksThroughTheIndexAreThoseOfAFreshReading)
{
    IndexFixture f;
    const QByteArray fws = makeSwf({});
    QByteArray damaged = compressCws(fws);
    // Flipping the sixth byte from the end spoils the compressed data while the header still
    // reads.
    damaged[damaged.size() - 6] = char(damaged[damaged.size() - 6] ^ 0xFF);
    // The set covers a complete file, a ZWS file, a cut file, a damaged file, a non-movie and a
    // path that is never written. A FIFO is added below.
    const QStringList paths = {
        f.dir.write("m/complete.swf", fws),        f.dir.write("m/complete.zws", compressZws(fws)),
        f.dir.write("m/cut.cws", compressCws(fws).left(20)), f.dir.write("m/damaged.cws", damaged),
        f.dir.write("m/text.swf", "not a movie"),   f.dir.file("m/missing.swf"),
    };
    const QString pipe = f.dir.file("m/pipe.swf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QStringList all = paths + QStringList{pipe};
    // Kept only once settled: the second round is answered from the index.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const auto index = f.open();
    for (int round = 0; round < 2; ++round) {
        for (const QString& path : all) {
            SCOPED_TRACE(path.toStdString());
            const std::optional<SwfTagFacts> fresh = ReadMovieCondition(path);
            // Reading through the index must match the fresh reading both in whether a value
            // exists and in the encoded facts.
            const std::optional<SwfTagFacts> through = readMovieCondition(index.get(), path);
            ASSERT_EQ(through.has_value(), fresh.has_value());
            if (fresh)
                EXPECT_EQ(encodeMovieFacts({std::nullopt, *through}), encodeMovieFacts({std::nullopt, *fresh}));
        }
        // Flushing between rounds makes the first round's rows visible to the second.
        index->flush();
    }
    // Every regular file is known; neither the pipe nor the missing name is.
    EXPECT_EQ(index->size().movies, 5);
}

} // namespace
