/*
 * Checks that each projector layout finder returns exactly the byte span of the attached movie,
 * and that damaged or foreign files give nothing. The files cover 32- and 64-bit Linux ELF players
 * and classic Mac PEF files, all built by fixtures. Each finder takes a device and the file size
 * and returns an optional MovieSpan, which `extracted` turns into bytes so results compare
 * directly. LocateProjectorMovie is tested as the single entry point: it tries the Windows trailer
 * before the other layouts and reports a LocateFailure when nothing matches. A counting device
 * shows that the player is skipped by seeking, and Mac app bundles are checked on a temporary
 * folder.
 */
#include "projector/Layouts.h"
#include "projector/Trailer.h"

#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// A read-only device over bytes that counts what is read, to show the player
// part is skipped by positioning.
class CountingBuffer : public QBuffer {
public:
    // Opens read-only at once, so a finder can read or seek on the device without opening it
    // first.
    explicit CountingBuffer(const QByteArray& bytes)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    // Sums the bytes delivered through readData. Seeks add nothing, so the total is what the
    // finder actually pulled from the file.
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        // readData returns -1 on failure; clamping at zero keeps the count from going down.
        bytesRead += std::max<qint64>(got, 0);
        return got;
    }
};

using Finder = std::optional<MovieSpan> (*)(QIODevice&, qint64);

// Runs a finder over a counting device with the file's full size and slices the file by the span
// it returns. If no span is found, nullopt passes through. QByteArray::mid clamps, so a span that
// runs past the end yields fewer bytes and fails the comparison instead of reading out of bounds.
std::optional<QByteArray> extracted(Finder find, const QByteArray& file)
{
    CountingBuffer device(file);
    const std::optional<MovieSpan> span = find(device, file.size());
    if (!span)
        return std::nullopt;
    return file.mid(span->offset, span->length);
}

// The fixture's movie with an empty tag list. The tests use it uncompressed and as the source for
// both compressed forms.
QByteArray movie()
{
    return makeSwf({});
}

} // namespace

TEST(ProjectorLayouts, EachLayoutGivesBackTheExactMovie)
{
    const QByteArray fws = movie();
    const QByteArray cws = compressCws(fws);
    const QByteArray zws = compressZws(fws);
    struct Case {
        const char* name;
        Finder find;
        QByteArray file;
        QByteArray movie;
    };
    // Both compressed forms, a tiny ELF and the host's own player all appear.
    // FindLinuxProjectorMovie is given both widths, which shows it picks the header size by
    // itself.
    const Case cases[] = {
        {"32-bit on a tiny i386 ELF", FindLinux32ProjectorMovie, linux32Projector(tinyElf("\xC3"), fws), fws},
        {"32-bit on /bin/true", FindLinux32ProjectorMovie, linux32Projector(hostPlayer(), cws), cws},
        {"64-bit on /bin/true", FindLinux64ProjectorMovie, linux64Projector(hostPlayer(), zws), zws},
        {"64-bit on a tiny x86-64 ELF", FindLinux64ProjectorMovie, linux64Projector(tinyElf("\xC3", true), fws), fws},
        {"either Linux layout, 64-bit", FindLinuxProjectorMovie, linux64Projector(hostPlayer(), fws), fws},
        {"either Linux layout, 32-bit", FindLinuxProjectorMovie, linux32Projector(tinyElf("\xC3"), cws), cws},
        {"classic Mac", FindMacPefProjectorMovie, macPefProjector(fws), fws},
    };
    for (const Case& c : cases) {
        // Labels a failing expectation with its case, since all cases share one loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extracted(c.find, c.file), c.movie);
    }
}

TEST(ProjectorLayouts, ThePlayerPartIsNeverRead)
{
    const QByteArray player = hostPlayer();
    const QByteArray file = linux64Projector(player, movie());
    CountingBuffer device(file);
    ASSERT_TRUE(FindLinuxProjectorMovie(device, file.size()));
    // The ELF header and its two tables, the movie header: a few KiB of a player far larger.
    EXPECT_LT(device.bytesRead, 16 * 1024);
    // Requires the player to be at least four times what was read. Without this, the 16 KiB bound
    // would also pass on a host whose player is small enough to be read whole.
    EXPECT_GT(player.size(), 4 * device.bytesRead);
}

TEST(ProjectorLayouts, WhatIsNoMovieGivesNothing)
{
    const QByteArray fws = movie();
    const QByteArray elf = tinyElf("\xC3");
    QByteArray overrun = linux32Projector(elf, fws);
    // The 32-bit header starts right after the player with a little-endian length; the locate test
    // puts the movie 8 bytes past the player. Setting that length to the movie size plus one makes
    // the span end one byte past the file.
    qToLittleEndian(quint32(fws.size() + 1), overrun.data() + elf.size());
    QByteArray overrun64 = linux64Projector(hostPlayer(), fws);
    // A 64-bit length of 2^40 (1,099,511,627,776) bytes, far beyond any file here.
    qToLittleEndian(quint64(1) << 40, overrun64.data() + hostPlayer().size());
    // Replaces the first four bytes so the movie starts with no SWF signature, while its length
    // and the rest of the file stay intact.
    QByteArray notSwf = linux32Projector(elf, "XWS\x06" + fws.mid(4));
    // A decoy inside the code of a player that has no movie attached: its
    // length names bytes that run to the end of the file, its signature follows.
    const QByteArray decoyOnly32 = decoyOnlyPlayer(false);
    const QByteArray decoyOnly64 = decoyOnlyPlayer(true);
    QByteArray pefWithoutMagic = macPefProjector(fws);
    // Zeroes the last byte of the file, which belongs to the PEF trailer's magic.
    pefWithoutMagic[pefWithoutMagic.size() - 1] = 0;
    QByteArray pefTooLong = macPefProjector(fws);
    // The trailer's last eight bytes start with a big-endian length. Setting it to the whole file
    // size puts the movie's start before byte 0.
    qToBigEndian(quint32(pefTooLong.size()), pefTooLong.data() + pefTooLong.size() - 8);

    struct Case {
        const char* name;
        Finder find;
        QByteArray file;
    };
    // The swapped-width cases show that a finder rejects a header of the other width instead of
    // misreading it. "not ELF" puts 4096 plain bytes in front of a projector with an empty player.
    const Case cases[] = {
        {"empty file", FindLinuxProjectorMovie, {}},
        {"ELF magic only", FindLinuxProjectorMovie, "\x7F" "ELF"},
        {"a bare player", FindLinuxProjectorMovie, hostPlayer()},
        {"length one past the end", FindLinux32ProjectorMovie, overrun},
        {"64-bit length far past the end", FindLinux64ProjectorMovie, overrun64},
        {"no SWF signature", FindLinux32ProjectorMovie, notSwf},
        {"32-bit header read as 64-bit", FindLinux64ProjectorMovie, linux32Projector(elf, fws)},
        {"64-bit header read as 32-bit", FindLinux32ProjectorMovie, linux64Projector(elf, fws)},
        {"decoy in a 32-bit player's code", FindLinuxProjectorMovie, decoyOnly32},
        {"decoy in a 64-bit player's code", FindLinuxProjectorMovie, decoyOnly64},
        {"Windows trailer is not a Linux layout", FindLinuxProjectorMovie, makeWindowsProjector(fws, hostPlayer())},
        {"not ELF", FindLinuxProjectorMovie, QByteArray(4096, 'x') + linux32Projector({}, fws)},
        {"PEF with a broken magic", FindMacPefProjectorMovie, pefWithoutMagic},
        {"PEF length past the start", FindMacPefProjectorMovie, pefTooLong},
        {"PEF magic without the PEF header", FindMacPefProjectorMovie, "MZ" + macPefProjector(fws).mid(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case here must give no span, not a wrong one.
        EXPECT_EQ(extracted(c.find, c.file), std::nullopt);
    }
}

// A file of any layout goes through one lookup: the Windows trailer decides
// when it names a movie or cannot be read, the other layouts only when the
// file has no such trailer.
TEST(ProjectorLayouts, LocatingTriesTheWindowsTrailerFirstThenTheOtherLayouts)
{
    const QByteArray fws = movie();
    const QByteArray elf = tinyElf("\xC3");
    const QByteArray linux32 = linux32Projector(elf, fws);
    const QByteArray pef = macPefProjector(fws);
    struct Case {
        const char* name;
        QByteArray file;
        std::optional<MovieSpan> span;
        LocateFailure failure;
    };
    // Offsets follow each layout. The Windows movie starts after a 64-byte player. A Windows
    // trailer on a Linux projector names the movie after the whole Linux file, so the trailer
    // wins. The Linux headers take 8 or 16 bytes after the player, and the PEF movie ends 8 bytes
    // before the end. An unreadable trailer gives StreamRead instead of falling through to the
    // other layouts.
    const Case cases[] = {
        {"Windows", makeWindowsProjector(fws, fakePlayer(64)), MovieSpan{64, fws.size()}, {}},
        {"Windows trailer on a Linux projector", makeWindowsProjector(fws, linux32),
         MovieSpan{linux32.size(), fws.size()}, {}},
        {"32-bit Linux", linux32, MovieSpan{elf.size() + 8, fws.size()}, {}},
        {"64-bit Linux", linux64Projector(elf, fws), MovieSpan{elf.size() + 16, fws.size()}, {}},
        {"classic Mac", pef, MovieSpan{pef.size() - 8 - fws.size(), fws.size()}, {}},
        {"Windows trailer naming more than the file", fakePlayer(64) + windowsTrailer(1000), std::nullopt,
         LocateFailure::StreamRead},
        {"no layout", fakePlayer(64), std::nullopt, LocateFailure::NotProjector},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer device;
        device.setData(c.file);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const LocatedMovie located = LocateProjectorMovie(device, c.file.size());
        EXPECT_EQ(located.span, c.span);
        // The failure is compared only when no span is expected, because success rows leave it
        // defaulted.
        if (!c.span) {
            EXPECT_EQ(located.failure, c.failure);
        }
    }
}

TEST(ProjectorLayouts, TheRealHeaderWinsOverADecoyInThePlayer)
{
    const QByteArray fws = movie();
    // The decoy's length points at the end of the finished file too.
    const QByteArray plain = tinyElf(codeWithDecoy(0, false));
    const qint64 decoyEnd = 52 + 32 + 64 + 8; // header, program header, code, decoy header
    // The tail is the rest of the player after the decoy header, plus the real 8-byte header, plus
    // the movie. A decoy length of that size names bytes ending exactly at the file's end, the
    // same end the real header names. The plain build measures the player, and the calculation
    // relies on the player keeping that size once the length is filled in.
    const qint64 tail = plain.size() - decoyEnd + 8 + fws.size();
    const QByteArray player = tinyElf(codeWithDecoy(tail, false));
    const QByteArray file = linux32Projector(player, fws);
    EXPECT_EQ(extracted(FindLinux32ProjectorMovie, file), fws);
}

TEST(ProjectorLayouts, MacAppBundleGivesItsMovieFile)
{
    TempDir dir;
    const QByteArray fws = movie();
    // makeMacApp returns the path of the movie file it wrote inside the bundle.
    const QString moviePath = makeMacApp(dir.file(QStringLiteral("Game.app")), fws);
    EXPECT_EQ(FindMacAppMovie(dir.file(QStringLiteral("Game.app"))), moviePath);
    // A trailing slash on the bundle path must find the same movie.
    EXPECT_EQ(TempDir::read(*FindMacAppMovie(dir.file(QStringLiteral("Game.app/")))), fws);

    // Bare.app is built with the false variant, Text.app holds something that is no movie, and
    // Folder.app has a folder where the movie file would be. Missing.app does not exist, and the
    // last name points inside a bundle instead of at one.
    makeMacApp(dir.file(QStringLiteral("Bare.app")), fws, false);
    makeMacApp(dir.file(QStringLiteral("Text.app")), "not a movie");
    dir.write(QStringLiteral("Folder.app/Contents/Resources/movie.swf/inside"), fws);
    for (const char* name : {"Bare.app", "Text.app", "Missing.app", "Folder.app", "Game.app/Contents/Resources/movie.swf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindMacAppMovie(dir.file(QString::fromLatin1(name))), std::nullopt);
    }
    // Looking changes nothing in the bundle.
    EXPECT_EQ(QDir(dir.file(QStringLiteral("Bare.app/Contents/Resources"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}
