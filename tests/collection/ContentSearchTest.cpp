/*
 * Checks how files are judged to be movies by their bytes alone. ProbeMovieContent returns a
 * verdict of Movie, NotMovie or Unreadable, along with the header fields it read, and
 * FindMoviesByContent walks a folder and reports each file or bundle it takes for a movie. Each
 * test writes its files into a fresh scratch folder, using the SWF and projector fixtures, and
 * then probes or walks them. Movies inside projectors and app bundles count only when the
 * projectors flag is set.
 */
#include "collection/ContentSearch.h"
#include "platform/FileSystemName.h"
#include "support/MovieTree.h"
#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QFile>
#include <QtEndian>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// Converts the text path to its on-disk byte name first, so the probe sees the same bytes a walk
// would hand it.
ContentProbe probe(const QString& path, bool projectors = false, ProbeHint hint = ProbeHint::RegularFile)
{
    return ProbeMovieContent(encodeFileName(path), hint, projectors);
}

QByteArray withVersion(QByteArray movie, quint8 version)
{
    // Byte 3 of the header is the version; the cases use it to try the accepted 1 and 63 and the
    // refused 0 and 64.
    movie[3] = char(version);
    return movie;
}

QByteArray withDeclaredLength(QByteArray movie, quint32 length)
{
    // Writes the length into bytes 4 to 7, least significant byte first: 12 gives 0C 00 00 00, and
    // 0xFFFFFFFF sets all four bytes to FF.
    for (int i = 0; i < 4; ++i)
        movie[4 + i] = char((length >> (8 * i)) & 0xFF);
    return movie;
}

// A CWS movie that declares `declared` bytes but whose stream inflates to
// `inflated` zero bytes after a real header.
QByteArray zlibBomb(quint32 declared, qsizetype inflated)
{
    QByteArray fws = makeSwf({});
    fws.append(QByteArray(inflated, '\0'));
    // The length is patched after compression because a CWS header keeps its signature, version
    // and length outside the zlib stream; only the stream holds the `inflated` zeros.
    return withDeclaredLength(compressCws(fws), declared);
}

TEST(MovieContentTest, WhatCountsAsAMovie)
{
    const QByteArray fws = makeSwf({});
    const QByteArray cws = compressCws(fws);
    const QByteArray zws = compressZws(fws);
    // Keeps a valid CWS signature, version and length but replaces the stream with 0x5A bytes, so
    // only decoding the stream can refuse it.
    QByteArray cwsGarbage = cws.left(8) + QByteArray(200, '\x5A');
    // Begins with the signature bytes but is plain text, so a check of the signature alone would
    // wrongly accept it.
    QByteArray textWithSignature = "FWS is how the old tool marked its files.\nNothing else here.\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<SwfCompression> movie; // nullopt: not a movie
    };
    const Case cases[] = {
        {"uncompressed", fws, SwfCompression::None},
        {"zlib", cws, SwfCompression::Zlib},
        {"LZMA", zws, SwfCompression::Lzma},
        {"trailing bytes after the declared length", fws + "trailing", SwfCompression::None},
        {"the oldest version", withVersion(fws, 1), SwfCompression::None},
        {"the highest version taken", withVersion(fws, 63), SwfCompression::None},
        {"a bomb: the header is all that is decoded", zlibBomb(0xFFFFFFFF, 64 << 20), SwfCompression::Zlib},
        {"a text that begins with FWS", textWithSignature, std::nullopt},
        {"uncompressed, cut one byte short", fws.chopped(1), std::nullopt},
        {"version 0", withVersion(fws, 0), std::nullopt},
        {"version 64", withVersion(fws, 64), std::nullopt},
        {"declared length shorter than its header", withDeclaredLength(fws, 12), std::nullopt},
        {"declared length below 8", withDeclaredLength(cws, 7), std::nullopt},
        {"zlib stream of garbage", cwsGarbage, std::nullopt},
        {"zlib stream that ends inside the header", cws.left(10), std::nullopt},
        {"LZMA without its data", zws.left(17), std::nullopt},
        {"signature only", "FWS", std::nullopt},
        {"lower-case signature", "fws" + fws.mid(3), std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const QString path = dir.write("file", c.bytes);
        const ContentProbe result = probe(path);
        // For a refused file only the verdict is checked; its movie fields are not.
        if (!c.movie) {
            EXPECT_EQ(result.verdict, ContentVerdict::NotMovie);
            continue;
        }
        ASSERT_EQ(result.verdict, ContentVerdict::Movie);
        EXPECT_EQ(result.movie.compression, *c.movie);
        // Version and declared length are expected straight from the raw header bytes, even for
        // the bomb, whose declared 0xFFFFFFFF is never reached by decoding.
        EXPECT_EQ(result.movie.version, quint8(c.bytes[3]));
        EXPECT_EQ(result.movie.declaredLength, qFromLittleEndian<quint32>(c.bytes.constData() + 4));
        EXPECT_EQ(result.movie.offset, 0);
        EXPECT_FALSE(result.movie.inProjector);
        // The stamp holds the whole file size, trailing bytes included, not the declared length.
        EXPECT_EQ(result.movie.stamp.size, c.bytes.size());
    }
}

TEST(MovieContentTest, MoviesInsideProjectorsOnlyWhenAsked)
{
    const QByteArray fws = makeSwf({});
    const QByteArray cws = compressCws(fws);
    const QByteArray player = fakePlayer();
    struct Case {
        const char* name;
        QByteArray file;
        qint64 offset; // of the movie; -1: no movie
    };
    // Expected offsets follow how the fixtures lay out each container: after the whole player on
    // Windows, after the ELF plus 8 or 16 bytes on Linux, and on classic Mac the movie ends 8
    // bytes before the file's end.
    const Case cases[] = {
        {"Windows", makeWindowsProjector(cws, player), player.size()},
        {"Linux 32-bit", linux32Projector(tinyElf("\xC3"), fws), tinyElf("\xC3").size() + 8},
        {"Linux 64-bit", linux64Projector(hostPlayer(), cws), hostPlayer().size() + 16},
        {"classic Mac", macPefProjector(compressZws(fws)),
         macPefProjector(compressZws(fws)).size() - 8 - compressZws(fws).size()},
        // The trailer's length names fewer bytes than the movie declares.
        {"Windows, uncompressed movie cut short", makeWindowsProjector(fws.chopped(1), player), -1},
        {"Windows, text for a movie", makeWindowsProjector("FWS but no movie at all", player), -1},
        {"signature bytes in a player", decoyOnlyPlayer(false), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const QString path = dir.write("p.exe", c.file);
        // Each file is first probed with projectors off, where even a real embedded movie must
        // come out as NotMovie.
        EXPECT_EQ(probe(path, false).verdict, ContentVerdict::NotMovie);
        const ContentProbe result = probe(path, true);
        if (c.offset < 0) {
            EXPECT_EQ(result.verdict, ContentVerdict::NotMovie);
            continue;
        }
        ASSERT_EQ(result.verdict, ContentVerdict::Movie);
        EXPECT_TRUE(result.movie.inProjector);
        EXPECT_EQ(result.movie.offset, c.offset);
        // The declared length is the uncompressed fws size in every case, whatever compression the
        // embedded copy uses.
        EXPECT_EQ(result.movie.declaredLength, quint32(fws.size()));
    }
}

TEST(MovieContentTest, PipesDevicesAndLinksToNothingAreNoMoviesAndNeverBlock)
{
    const TempDir dir;
    const QByteArray fifo = encodeFileName(dir.file("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    const QByteArray toFifo = encodeFileName(dir.file("to-fifo"));
    const QByteArray toDevice = encodeFileName(dir.file("to-null"));
    const QByteArray dangling = encodeFileName(dir.file("dangling"));
    ASSERT_EQ(::symlink(fifo.constData(), toFifo.constData()), 0);
    ASSERT_EQ(::symlink("/dev/null", toDevice.constData()), 0);
    ASSERT_EQ(::symlink("nowhere", dangling.constData()), 0);
    const QString movie = dir.write("movie.bin", makeSwf({}));
    const QByteArray toMovie = encodeFileName(dir.file("to-movie"));
    ASSERT_EQ(::symlink(encodeFileName(movie).constData(), toMovie.constData()), 0);

    // Each of these names a pipe, a device or a missing target. The fifo has no writer, so a probe
    // that opened it for reading would wait forever.
    for (const QByteArray& path : {fifo, toFifo, toDevice, dangling, QByteArray("/dev/zero")}) {
        SCOPED_TRACE(path.constData());
        // Even a name the walk took for a regular file is checked once open.
        for (ProbeHint hint : {ProbeHint::Untyped, ProbeHint::RegularFile})
            EXPECT_EQ(ProbeMovieContent(path, hint, true).verdict, ContentVerdict::NotMovie);
    }
    // A link to a regular movie is followed and still judged a Movie, even with the untyped hint
    // and projectors off.
    EXPECT_EQ(ProbeMovieContent(toMovie, ProbeHint::Untyped, false).verdict, ContentVerdict::Movie);
}

TEST(MovieContentTest, AFileThatCannotBeReadIsUnreadable)
{
    const TempDir dir;
    const QString path = dir.write("closed.bin", makeSwf({}));
    ASSERT_EQ(::chmod(encodeFileName(path).constData(), 0), 0);
    // Without root, mode 0 is enough to deny the read.
    if (::geteuid() != 0) {
        EXPECT_EQ(probe(path).verdict, ContentVerdict::Unreadable);
        return;
    }
    // Root reads every file: the probe runs as an ordinary user instead.
    ASSERT_EQ(::chmod(encodeFileName(dir.path()).constData(), 0755), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups are dropped first and the gid is set before the uid, because after setuid the
        // process can no longer change its groups; exit 10 reports that the drop failed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        ::_exit(int(probe(path).verdict));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), int(ContentVerdict::Unreadable));
}

TEST(MovieContentTest, TheWalkFindsMoviesByContentInTheOrderOfTheSearch)
{
    const TreeScratch dir;
    const QByteArray root = dir.bytes("root");
    // Entries ending in / are folders and "name -> target" entries are symbolic links;
    // "to-nothing" points at nothing.
    buildTree(root, {"a/", "b/", "c.txt", "a/x/", "up -> a", "link-to-movie -> a/data.dat", "to-nothing -> gone"});
    const QByteArray fws = makeSwf({});
    const auto put = [&](const QByteArray& name, const QByteArray& bytes) {
        const int fd = ::open(root + '/' + name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name.constData();
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    put("a/data.dat", compressCws(fws));
    put("a/x/noname", fws);
    // Named .swf but not a movie: the walk judges content, not names.
    put("b/named.swf", "not a movie at all");
    put("b/zws", compressZws(fws));
    put("c.txt", "FWS text");
    put("p.exe", makeWindowsProjector(fws));
    // A name that is not UTF-8 is found and spelled so that it opens.
    put("b/\xE9t\xE9", fws);
    // A pipe in the tree must be passed over without blocking the walk.
    ASSERT_EQ(::mkfifo(root + "/pipe", 0644), 0);
    makeMacApp(QString::fromUtf8(root + "/Game.app"), fws);

    const auto walk = [&](bool projectors) {
        std::vector<QByteArray> found;
        std::vector<QByteArray> unreadable;
        EXPECT_TRUE(FindMoviesByContent(
            decodeFileName(root), projectors,
            [&](const FoundByContent& f) {
                // Each found entry's text must encode back to the exact bytes on disk, the
                // non-UTF-8 name included.
                EXPECT_EQ(encodeFileName(f.entry.text()), f.entry.path());
                // A bundle is reported as its folder entry; every other find is a file.
                EXPECT_EQ(f.isBundle, f.entry.kind == WalkEntry::Kind::Folder);
                // Cuts root and its slash off, leaving paths relative to the tree.
                found.push_back(f.entry.path().mid(root.size() + 1));
            },
            [&](const WalkEntry& e) { unreadable.push_back(e.path()); }));
        // Nothing may be reported unreadable, not even the dangling link or the pipe.
        EXPECT_TRUE(unreadable.empty());
        return found;
    };
    // "up" leads back into "a": its movies show twice, as the name search shows them.
    std::vector<QByteArray> plain = {"a/data.dat", "a/x/noname", "b/zws", "b/\xE9t\xE9", "link-to-movie",
                                     "up/data.dat", "up/x/noname", "Game.app/Contents/Resources/movie.swf"};
    // The text file, the misnamed .swf and the dangling link are absent from the plain list.
    EXPECT_EQ(walk(false), inEnumerationOrder(root, plain));
    // With projectors on, the Windows projector and the app bundle's folder are added.
    plain.push_back("p.exe");
    plain.push_back("Game.app");
    EXPECT_EQ(walk(true), inEnumerationOrder(root, plain));
}

TEST(MovieContentTest, AFolderThatCannotBeListedIsSaid)
{
    const TempDir dir;
    // A missing root makes the walk return false without calling either callback.
    EXPECT_FALSE(FindMoviesByContent(dir.file("missing"), false, [](const FoundByContent&) { FAIL(); },
                                     [](const WalkEntry&) { FAIL(); }));
}

} // namespace
