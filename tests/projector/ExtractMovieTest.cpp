/*
 * Tests that pull the movie out of a projector file or Mac bundle and write it over an output
 * path. The low-level tests feed a Windows trailer (the last eight bytes) to ParseWindowsTrailer
 * and LocateProjectorMovie and check the span or failure kind they give. The ExtractMovie tests go
 * through the `extract` wrapper, which turns a raised AppError into its message text. Most cases
 * first put an older file at the output path, then check that success replaces it whole and
 * failure leaves it and the source as they were. `entries` is used to check that no temporary file
 * is left behind. `sourceFolders` and `projectorPath` put projectors on the test's file system or
 * on /dev/shm so that each copying route is taken.
 */
#include "projector/ExtractMovie.h"
#include "projector/Trailer.h"
#include "platform/AppError.h"
#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// Only NotFlashProjector gets a template, with %s for the path; any other key comes back
// unchanged, so the tests compare against the key text itself.
QString messageText(const QString& key)
{
    if (key == QLatin1String("NotFlashProjector"))
        return QStringLiteral("%s is not a Flash projector");
    return key;
}

// The text ExtractMovie raised, or nullopt when it returned normally.
std::optional<QString> extract(const QString& source, const QString& output)
{
    try {
        // Called without a progress callback; tests that need progress call ExtractMovie directly
        // with a fourth argument.
        ExtractMovie(source, output, messageText);
    } catch (const AppError& error) {
        return error.message();
    }
    return std::nullopt;
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries are included so that a dot-named temporary file left over would
    // show up; sorting by name makes the comparison with fixed lists stable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool runningAsRoot()
{
    // The effective user is what counts: root passes folder write checks, so the read-only folder
    // test cannot fail as expected under it.
    return ::geteuid() == 0;
}

// Where the tests put projectors: beside the output (empty: the test's own
// folder, where the kernel copies) and, when there is one, on a memory file
// system, from where the program's own buffer copies.
std::vector<QString> sourceFolders()
{
    // The empty entry always comes first and means the test's own folder; /dev/shm is added only
    // when it is a writable folder, so without it each test runs on the one folder alone.
    std::vector<QString> folders = {QString()};
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        folders.push_back(shm.filePath());
    return folders;
}

// A test projector's path: in `dir`, or in a folder of its own made below
// `folder` (another file system), which `elsewhere` keeps. Empty when that
// folder cannot be made.
QString projectorPath(const TempDir& dir, const QString& folder, std::optional<QTemporaryDir>& elsewhere)
{
    if (folder.isEmpty())
        return dir.file("p.exe");
    // QTemporaryDir fills in the XXXXXX; the optional owns the folder, which is removed when it is
    // destroyed, so the caller must keep `elsewhere` alive while the projector is used.
    elsewhere.emplace(folder + QStringLiteral("/brindlex-XXXXXX"));
    return elsewhere->isValid() ? elsewhere->filePath(QStringLiteral("p.exe")) : QString();
}

// Longer than several of the new movies (one byte, for one), so an output written over the old
// file without shortening it would keep a tail of these bytes and fail the comparisons.
const QByteArray kOldOutput = "an older movie of that name, longer than some of the new ones";

} // namespace

TEST(ProjectorTrailer, ParsesTheLastEightBytes)
{
    // `fault` labels the trace; `failure` is only checked when no span is expected.
    struct Case {
        const char* fault;
        QByteArray last8;
        qint64 fileSize;
        std::optional<MovieSpan> span;
        LocateFailure failure;
    };
    const QByteArray signature = littleEndian32(kWindowsProjectorSignature);
    // The start is file size minus 8 minus length: 1000 - 8 - 100 = 892; 100 - 8 - 92 = 0; with
    // length 93 the start would be -1, a read error. 0x100000007 is exactly 0xFFFFFFFF + 8, so the
    // largest length fits from byte 0. A zero length and a malformed trailer count as no
    // projector, not as a read error.
    const Case cases[] = {
        {"movie before the trailer", windowsTrailer(100), 1000, MovieSpan{892, 100}, {}},
        {"movie from the first byte", windowsTrailer(92), 100, MovieSpan{0, 92}, {}},
        {"length one past the file's start", windowsTrailer(93), 100, std::nullopt, LocateFailure::StreamRead},
        {"largest length", windowsTrailer(0xFFFFFFFF), 100, std::nullopt, LocateFailure::StreamRead},
        {"largest length in a file large enough", windowsTrailer(0xFFFFFFFF), 0x100000007LL,
         MovieSpan{0, 0xFFFFFFFFLL}, {}},
        {"empty movie", windowsTrailer(0), 100, std::nullopt, LocateFailure::NotProjector},
        {"signature in the other byte order", QByteArray::fromHex("FA12345604000000"), 100, std::nullopt,
         LocateFailure::NotProjector},
        {"length first, signature last", littleEndian32(4) + signature, 100, std::nullopt,
         LocateFailure::NotProjector},
        {"seven bytes", windowsTrailer(1).left(7), 7, std::nullopt, LocateFailure::NotProjector},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const LocatedMovie located = ParseWindowsTrailer(c.last8, c.fileSize);
        EXPECT_EQ(located.span, c.span);
        // On success the failure field is not inspected.
        if (!c.span) {
            EXPECT_EQ(located.failure, c.failure);
        }
    }
}

TEST(ProjectorTrailer, LocatingReadsOnlyTheTrailer)
{
    // A 64-byte player followed by the 5-byte movie "movie" gives the span {64, 5}.
    QByteArray bytes = makeWindowsProjector("movie", fakePlayer(64));
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const LocatedMovie located = LocateProjectorMovie(buffer, bytes.size());
    ASSERT_TRUE(located.span);
    EXPECT_EQ(*located.span, (MovieSpan{64, 5}));
    // After locating, the position must be the end of the buffer: a single seek to size - 8 and
    // one 8-byte read, with no scan of the player.
    EXPECT_EQ(buffer.pos(), bytes.size()) << "positioned at the trailer, read its 8 bytes and nothing else";
}

// Every outcome of one extraction, with an older file at the output path: the
// old file is replaced whole on success and left as it was on failure.
TEST(ExtractMovie, OutcomesAndTheFilesTheyLeave)
{
    const QByteArray movie = makeSwf({});
    const QByteArray notAMovie = "appended bytes that are no SWF at all";
    struct Case {
        const char* name;
        QByteArray source;
        std::optional<QByteArray> output; // nullopt: the error below
        const char* error;
    };
    const QByteArray projector = makeWindowsProjector(movie);
    // A 300-byte player with a trailer claiming 300 bytes makes the whole player the movie, from
    // offset 0.
    const QByteArray wholeFileMovie = fakePlayer(300) + windowsTrailer(300);
    // Appended bytes that are no SWF are still copied: the Windows layout checks only the trailer.
    // In "length N - 7" the file is 308 bytes and the length is 301, one more than fits before the
    // trailer.
    QList<Case> cases = {
        {"projector", projector, movie, nullptr},
        {"appended bytes that are not a movie", makeWindowsProjector(notAMovie), notAMovie, nullptr},
        {"movie from the first byte", wholeFileMovie, fakePlayer(300), nullptr},
        {"a movie of one byte", makeWindowsProjector("x"), QByteArray("x"), nullptr},
        {"signature in the other byte order", fakePlayer(300) + QByteArray::fromHex("FA123456") + littleEndian32(10),
         std::nullopt, "%1 is not a Flash projector"},
        {"length N - 7", fakePlayer(300) + windowsTrailer(301), std::nullopt, "Stream read error"},
        {"length 0xFFFFFFFF", fakePlayer(300) + windowsTrailer(0xFFFFFFFF), std::nullopt, "Stream read error"},
        {"empty movie", fakePlayer(300) + windowsTrailer(0), std::nullopt, "%1 is not a Flash projector"},
        {"only a trailer", windowsTrailer(0), std::nullopt, "%1 is not a Flash projector"},
    };
    // Files of 0 to 7 bytes cannot hold a trailer and count as no projector, not as a read error.
    for (int size = 0; size < 8; ++size)
        cases.append({"short file", windowsTrailer(0).left(size), std::nullopt, "%1 is not a Flash projector"});

    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 (%2 bytes)").arg(c.name).arg(c.source.size()).toStdString());
        const TempDir dir;
        const QString source = dir.write("in/p.exe", c.source);
        const QString output = dir.write("out/p.swf", kOldOutput);
        const std::optional<QString> error = extract(source, output);
        if (c.output) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(TempDir::read(output), *c.output);
        } else {
            // The template's %1 is filled with the source path so that the message names the file
            // that failed.
            EXPECT_EQ(error, QString::fromUtf8(c.error).arg(source));
            EXPECT_EQ(TempDir::read(output), kOldOutput);
        }
        EXPECT_EQ(TempDir::read(source), c.source) << "the source is only read";
        EXPECT_EQ(entries(dir.file("out")), QStringList{"p.swf"}) << "no temporary file stays behind";

        // Without an older file nothing is created on failure.
        QFile::remove(output);
        // A second run with no older output must raise the same error, and must create the output
        // only when it succeeds.
        const std::optional<QString> again = extract(source, output);
        EXPECT_EQ(again, error);
        EXPECT_EQ(QFileInfo::exists(output), c.output.has_value());
    }
}

TEST(ExtractMovie, OutputPermissions)
{
    const TempDir dir;
    const QString source = dir.write("p.exe", makeWindowsProjector("movie"));
    // The umask is fixed at 022 so that a new file's mode is predictably 0666 & ~022 = 0644; the
    // previous mask is restored before any assertion can return early.
    const mode_t mask = ::umask(022);
    const std::optional<QString> error = extract(source, dir.file("p.swf"));
    ::umask(mask);
    ASSERT_EQ(error, std::nullopt);
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("p.swf")).constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0644u) << "as any new file under the umask, not a private temporary one";

    const QString replaced = dir.write("private.swf", kOldOutput);
    ::chmod(QFile::encodeName(replaced).constData(), 0600);
    ASSERT_EQ(extract(source, replaced), std::nullopt);
    ASSERT_EQ(::stat(QFile::encodeName(replaced).constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";
}

// Movies larger than one copy block, through each way of copying:
// copy_file_range (a movie at a block-aligned offset, or under 1 MiB, on the
// same file system), a pipe (1 MiB or more, unaligned or on another file
// system) and the program's buffer (under 1 MiB on another file system).
TEST(ExtractMovie, LargeMoviesArriveByteForByte)
{
    // Player sizes of 1000 (unaligned) and 4096 (block-aligned) and movie sizes from one chunk to
    // 9 MiB, from each source folder, make the copy take each route the comment above lists.
    for (const QString& folder : sourceFolders()) {
        for (const auto& [playerSize, movieSize] : {std::pair{1000, kCopyChunkSize},
                                                    std::pair{1000, 3 * kCopyChunkSize + 17},
                                                    std::pair{1000, qint64(9) << 20},
                                                    std::pair{4096, 3 * kCopyChunkSize + 17},
                                                    std::pair{4096, qint64(9) << 20}}) {
            SCOPED_TRACE(QStringLiteral("%1 bytes after %2 from %3").arg(movieSize).arg(playerSize).arg(folder).toStdString());
            const TempDir dir;
            std::optional<QTemporaryDir> elsewhere;
            const QString source = projectorPath(dir, folder, elsewhere);
            ASSERT_FALSE(source.isEmpty());
            writeWindowsProjector(source, playerSize, movieSize);
            const QString output = dir.write("p.swf", kOldOutput + kOldOutput);
            std::vector<qint64> reports;
            // Every report must carry the movie's size as its total, and the last report must say
            // all bytes were copied.
            ExtractMovie(source, output, messageText, [&](qint64 copied, qint64 total) {
                EXPECT_EQ(total, movieSize);
                reports.push_back(copied);
            });
            const QByteArray written = TempDir::read(output);
            ASSERT_EQ(written.size(), movieSize);
            qint64 wrong = -1;
            // The scan stops at the first mismatch, so a failure names a single offset and not
            // millions of bytes.
            for (qint64 i = 0; i < movieSize && wrong < 0; ++i) {
                if (written[i] != largeMovieByte(i))
                    wrong = i;
            }
            EXPECT_EQ(wrong, -1) << "first wrong byte";
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back(), movieSize);
        }
    }
}

TEST(ExtractMovie, SourceThatCannotBeOpened)
{
    const TempDir dir;
    const QString output = dir.file("p.swf");
    const QString missing = dir.file("missing.exe");
    // A missing source is an open failure that names the path.
    EXPECT_EQ(extract(missing, output), "Cannot open file " + missing);
    // A folder is read as a Mac bundle; one without a bundle's movie is no projector.
    const QString folder = dir.file("folder.exe");
    QDir().mkpath(folder);
    EXPECT_EQ(extract(folder, output), folder + " is not a Flash projector");
    EXPECT_FALSE(QFileInfo::exists(output));
    // With an empty path the message ends in the space, with no name after it.
    EXPECT_EQ(extract(QString(), output), "Cannot open file ");
}

TEST(ExtractMovie, SourceHeldByAnotherConversion)
{
    const TempDir dir;
    const QByteArray bytes = makeWindowsProjector("movie");
    const QString source = dir.write("p.exe", bytes);
    // A second descriptor holds an exclusive non-blocking flock on the source; while it is held
    // ExtractMovie must report the source as unopenable and create nothing, and after close the
    // same call must succeed.
    const int holder = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(extract(source, dir.file("p.swf")), "Cannot open file " + source);
    EXPECT_FALSE(QFileInfo::exists(dir.file("p.swf")));
    ::close(holder);
    EXPECT_EQ(extract(source, dir.file("p.swf")), std::nullopt) << "free again once the other lets go";
    EXPECT_EQ(TempDir::read(source), bytes);
}

TEST(ExtractMovie, OutputThatCannotBeCreated)
{
    const TempDir dir;
    const QByteArray bytes = makeWindowsProjector("movie");
    const QString source = dir.write("p.exe", bytes);

    const QString inMissingFolder = dir.file("no-such-folder/p.swf");
    // A folder that does not exist, a folder in the way and a file without the owner's write bit
    // are each a create failure that names the output.
    EXPECT_EQ(extract(source, inMissingFolder), "Cannot create file " + inMissingFolder);

    const QString folderInTheWay = dir.file("taken.swf");
    QDir().mkpath(folderInTheWay);
    EXPECT_EQ(extract(source, folderInTheWay), "Cannot create file " + folderInTheWay);
    // The folder at the output path must not be removed or replaced.
    EXPECT_TRUE(QFileInfo(folderInTheWay).isDir());

    // Read-only means without the owner's write bit, for root as well.
    const QString readOnly = dir.write("ro.swf", kOldOutput);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(extract(source, readOnly), "Cannot create file " + readOnly);
    EXPECT_EQ(TempDir::read(readOnly), kOldOutput);

    EXPECT_EQ(extract(source, QString()), "Cannot create file ");
    EXPECT_EQ(TempDir::read(source), bytes);
    // Only the source and the two prepared entries remain: nothing was made in their place or
    // beside them.
    EXPECT_EQ(entries(dir.path()), (QStringList{"p.exe", "ro.swf", "taken.swf"}));
}

// A projector named x.swf, or a link to it, would be replaced by its own movie.
TEST(ExtractMovie, OutputThatIsTheSourceKeepsTheSource)
{
    const TempDir dir;
    const QByteArray bytes = makeWindowsProjector("movie");
    const QString source = dir.write("x.swf", bytes);
    // The same path, a symbolic link to it and a spelling with "/./" must all be refused, so the
    // check goes by the file and not by comparing strings.
    EXPECT_EQ(extract(source, source), "Cannot create file " + source);
    const QString link = dir.file("link.swf");
    ASSERT_TRUE(QFile::link(source, link));
    EXPECT_EQ(extract(source, link), "Cannot create file " + link);
    const QString sameByOtherSpelling = dir.path() + "/./x.swf";
    EXPECT_EQ(extract(source, sameByOtherSpelling), "Cannot create file " + sameByOtherSpelling);
    EXPECT_EQ(TempDir::read(source), bytes);
    EXPECT_EQ(entries(dir.path()), (QStringList{"link.swf", "x.swf"}));
}

TEST(ExtractMovie, ReadOnlyFolder)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root writes into read-only folders";
    const TempDir dir;
    const QString source = dir.write("p.exe", makeWindowsProjector("movie"));
    QDir().mkpath(dir.file("ro"));
    // Read and search permission only, so no file can be created inside.
    QFile::setPermissions(dir.file("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString output = dir.file("ro/p.swf");
    EXPECT_EQ(extract(source, output), "Cannot create file " + output);
    // Write permission is given back so that TempDir can delete the folder, and the listing shows
    // that no temporary file was made there.
    QFile::setPermissions(dir.file("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(entries(dir.file("ro")).isEmpty());
}

// A file-size limit fails the copy part-way, as a full disk does.
TEST(ExtractMovie, DiskFullDuringTheCopyLeavesNoPartialOutput)
{
    for (const QString& folder : sourceFolders()) {
        for (const auto& [playerSize, movieSize] :
             {std::pair{100, 4 * kCopyChunkSize}, std::pair{4096, 4 * kCopyChunkSize}, std::pair{100, qint64(2) << 20}}) {
            SCOPED_TRACE(QStringLiteral("%1 bytes after %2 from %3").arg(movieSize).arg(playerSize).arg(folder).toStdString());
            const TempDir dir;
            std::optional<QTemporaryDir> elsewhere;
            const QString source = projectorPath(dir, folder, elsewhere);
            ASSERT_FALSE(source.isEmpty());
            writeWindowsProjector(source, playerSize, movieSize);
            const QString output = dir.write("out/p.swf", kOldOutput);

            // SIGXFSZ is ignored so that going over RLIMIT_FSIZE makes the write fail instead of
            // killing the test; the limit of one chunk plus 1000 bytes lets the copy start and
            // then fail partway through a movie of at least four chunks.
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit previous{};
            ::getrlimit(RLIMIT_FSIZE, &previous);
            rlimit limited = previous;
            limited.rlim_cur = rlim_t(kCopyChunkSize + 1000);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
            const std::optional<QString> error = extract(source, output);
            ::setrlimit(RLIMIT_FSIZE, &previous);
            // The limit and the handler are restored before the checks, which read and write
            // files.
            std::signal(SIGXFSZ, previousHandler);

            EXPECT_EQ(error, "Stream write error");
            EXPECT_EQ(TempDir::read(output), kOldOutput);
            EXPECT_EQ(entries(dir.file("out")), QStringList{"p.swf"});
            // The source keeps its full size: player, movie and 8-byte trailer.
            EXPECT_EQ(QFileInfo(source).size(), playerSize + movieSize + 8);
        }
    }
}

// A projector cut short while its movie is copied (another program writing to
// it): a read error, and the old output stays, by every way of copying.
TEST(ExtractMovie, ASourceCutShortDuringTheCopyLeavesTheOldOutput)
{
    for (const QString& folder : sourceFolders()) {
        for (const int playerSize : {1000, 4096}) {
            SCOPED_TRACE(QStringLiteral("player of %1 bytes from %2").arg(playerSize).arg(folder).toStdString());
            const TempDir dir;
            std::optional<QTemporaryDir> elsewhere;
            const QString source = projectorPath(dir, folder, elsewhere);
            ASSERT_FALSE(source.isEmpty());
            // A 20 MiB movie gives several progress reports, each a chance to cut the source
            // short.
            const qint64 movieSize = qint64(20) << 20;
            writeWindowsProjector(source, playerSize, movieSize);
            const QString output = dir.write("out/p.swf", kOldOutput);

            std::optional<QString> error;
            try {
                // At each report before the end, the file is cut to 100 bytes past what has been
                // copied, which also drops the trailer, so a later read comes up short.
                ExtractMovie(source, output, messageText, [&](qint64 copied, qint64) {
                    if (copied < movieSize)
                        QFile::resize(source, playerSize + copied + 100);
                });
            } catch (const AppError& caught) {
                error = caught.message();
            }
            EXPECT_EQ(error, "Stream read error");
            EXPECT_EQ(TempDir::read(output), kOldOutput);
            EXPECT_EQ(entries(dir.file("out")), QStringList{"p.swf"});
        }
    }
}

// Every layout through the one extraction: the exact movie, or NotFlashProjector
// with every file left as it was. A source is a file or a bundle folder.
TEST(ExtractMovie, EveryProjectorLayout)
{
    const QByteArray fws = makeSwf({});
    const QByteArray cws = compressCws(fws);
    const QByteArray elf32 = tinyElf("\xC3");
    const QByteArray overrun = overrunLinuxProjector(elf32, fws, false);
    QByteArray overrun64 = linux64Projector(hostPlayer(), cws);
    // The byte changed sits at offset 5 into the movie part after the host player, inside the
    // length field.
    overrun64[hostPlayer().size() + 5] = 1; // 2^40 bytes more
    // A Linux movie whose last 8 bytes read as a Windows trailer: the Windows
    // layout is tried first and decides.
    const QByteArray inner = "inner bytes";
    // The Linux movie itself ends in a Windows trailer whose length covers only `inner`, so
    // extraction must give `inner`, not the whole FWS movie.
    const QByteArray both = linux32Projector(elf32, fws + inner + windowsTrailer(quint32(inner.size())));

    struct Case {
        const char* name;
        QByteArray file;            // written as the source, unless `bundle` is set
        std::optional<QByteArray> movie;
        const char* bundle = nullptr; // "movie": a bundle with `file` as its movie; "none": one without
    };
    const Case cases[] = {
        {"Linux 32-bit", linux32Projector(elf32, fws), fws},
        {"Linux 64-bit on a real ELF", linux64Projector(hostPlayer(), cws), cws},
        {"Linux 64-bit on a tiny ELF", linux64Projector(tinyElf("\xC3", true), fws), fws},
        {"classic Mac", macPefProjector(cws), cws},
        {"Windows trailer first", both, inner},
        {"Linux length one past the end", overrun, std::nullopt},
        {"Linux 64-bit length far past the end", overrun64, std::nullopt},
        {"signature bytes in a 32-bit player", decoyOnlyPlayer(false), std::nullopt},
        {"signature bytes in a 64-bit player", decoyOnlyPlayer(true), std::nullopt},
        {"Mac bundle", cws, cws, "movie"},
        {"Mac bundle without movie.swf", {}, std::nullopt, "none"},
        {"Mac bundle whose movie.swf is no movie", "plain text", std::nullopt, "movie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        QString source = dir.file("in/p");
        // A bundle gets `file` as its movie.swf only when `bundle` is "movie"; with "none" the
        // bundle has no movie.
        if (c.bundle == nullptr)
            dir.write("in/p", c.file);
        else
            makeMacApp(source = dir.file("in/Game.app"), c.file, QByteArrayView(c.bundle) == "movie");
        const QString output = dir.write("out/p.swf", kOldOutput);
        // A snapshot of every file below the test folder, compared after a failure to show that
        // nothing was written or changed anywhere.
        const auto before = TempDir::filesBelow(dir.path());
        const std::optional<QString> error = extract(source, output);
        if (c.movie) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(TempDir::read(output), *c.movie);
        } else {
            // Every failing layout, a read past the end included, is reported as no projector
            // here, not as a read error.
            EXPECT_EQ(error, source + " is not a Flash projector");
            EXPECT_EQ(TempDir::filesBelow(dir.path()), before) << "nothing written, nothing changed";
        }
        EXPECT_EQ(entries(dir.file("out")), QStringList{"p.swf"});
    }
}
