/*
 * Runs the command-line tool's duplicates command on movies written into a TempDir, then checks
 * its stdout, stderr and exit status byte for byte. The expected text is built from the same
 * file-system bytes the tool prints. path() encodes a TempDir name, and inWalkOrder orders names
 * as inEnumerationOrder reports them, so no test depends on directory order. In the text form
 * groups are separated by a blank line; with --json each group is one array per line. The last
 * test pairs every real movie from the npm folder with a decompressed copy, and checks that find
 * --content agrees with find by name there.
 */
#include "swf/Reader.h"
#include "support/CliRunner.h"
#include "support/MovieTree.h"
#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex::test;

namespace {

// The default test movie with one field changed.
template <typename Change>
QByteArray movieWith(Change change)
{
    // The callback changes a default-constructed SwfMovie before it is encoded, so two calls with
    // different changes give movies that differ only in what each callback set.
    SwfMovie movie;
    change(movie);
    return makeSwf(movie);
}

// QFile::encodeName yields the bytes the file system stores for the name, which is what the tool
// writes to stdout, so comparisons hold even for names that are not UTF-8.
QByteArray path(const TempDir& dir, const QString& name)
{
    return QFile::encodeName(dir.file(name));
}

// `names` below `folder` in the order the search meets them, each ended by `separator`.
QByteArray inWalkOrder(const TempDir& dir, const QString& folder, const std::vector<QByteArray>& names,
                       const QByteArray& separator)
{
    QByteArray out;
    // Each entry gets the folder prefix and a '/' and is followed by the separator, so the result
    // ends with one; callers either add a group's blank line after it or chop it off.
    for (const QByteArray& name : inEnumerationOrder(path(dir, folder), names))
        out += path(dir, folder) + '/' + name + separator;
    return out;
}

TEST(DuplicatesCommandTest, GroupsTheSameMovieWhateverItsCompressionAndWritesNothing)
{
    TempDir dir;
    // one exists as plain FWS, as CWS under an unrelated extension, inside a projector, and with
    // trailing bytes; two exists as plain and as ZWS with no extension; 3.swf differs only in
    // version, so it has no partner.
    const QByteArray one = makeSwf({});
    const QByteArray two = movieWith([](SwfMovie& m) { m.frameCount = 2; });
    dir.write("t/1.swf", one);
    dir.write("t/2.swf", two);
    dir.write("t/sub/1-copy.bin", compressCws(one));
    dir.write("t/sub/2-copy", compressZws(two));
    dir.write("t/sub/3.swf", movieWith([](SwfMovie& m) { m.version = 9; }));
    dir.write("t/z-1-in-a-projector.exe", makeWindowsProjector(compressZws(one)));
    dir.write("t/z-1-again.swf", one + "trailing bytes");
    // Snapshot of every file, compared after both runs to show the command creates, changes and
    // removes nothing.
    const auto before = TempDir::filesBelow(dir.path());

    // Both folders are searched in turn; a file met twice counts once.
    const CliResult lines = runCli({"duplicates", dir.file("t/sub"), dir.file("t")});
    EXPECT_EQ(lines.status, 0) << lines.err.constData();
    EXPECT_TRUE(lines.err.isEmpty());
    // Worked order: sub is searched first, so 1-copy.bin opens the first group, followed by t's
    // copies of one in walk order, 1.swf and z-1-again.swf (trailing bytes do not keep it out).
    // Without --projectors the .exe is absent, and 3.swf is not listed because it is alone. The
    // second group is 2-copy then 2.swf, and each group ends with an empty line.
    const QByteArray expected = path(dir, "t/sub/1-copy.bin") + '\n' + inWalkOrder(dir, "t", {"1.swf", "z-1-again.swf"}, "\n")
                                + '\n' + path(dir, "t/sub/2-copy") + '\n' + path(dir, "t/2.swf") + "\n\n";
    EXPECT_EQ(lines.out, expected);

    // With --projectors the Windows projector that holds a ZWS copy of one joins the first group,
    // placed by inWalkOrder after z-1-again.swf.
    const CliResult json = runCli({"duplicates", "--json", "--projectors", dir.file("t/sub"), dir.file("t")});
    EXPECT_EQ(json.status, 0);
    // Each path with its movie's state.
    const QByteArray complete = "\",\"state\":\"complete\"}";
    QByteArray firstGroup =
        inWalkOrder(dir, "t", {"1.swf", "z-1-again.swf", "z-1-in-a-projector.exe"}, complete + ",{\"path\":\"");
    // The separator ,{"path":" is 10 bytes, sizeof minus its terminating NUL, so chopping it
    // leaves firstGroup ending with the last member's closing brace.
    firstGroup.chop(qsizetype(sizeof(",{\"path\":\"") - 1));
    const QByteArray expectedJson = "[{\"path\":\"" + path(dir, "t/sub/1-copy.bin") + complete + ",{\"path\":\""
                                    + firstGroup + "]\n[{\"path\":\"" + path(dir, "t/sub/2-copy") + complete
                                    + ",{\"path\":\"" + path(dir, "t/2.swf") + complete + "]\n";
    EXPECT_EQ(json.out, expectedJson);
    EXPECT_EQ(TempDir::filesBelow(dir.path()), before);
}

TEST(DuplicatesCommandTest, BadInputIsNeitherListedNorGroupedAndDamageIsSaid)
{
    TempDir dir;
    // Long enough that cutting its stream's end leaves the header whole.
    const QByteArray movie = movieWith([](SwfMovie& m) {
        // 1 << 63 prints as 19 digits, so repeating it 40 times gives 760 bytes of metadata.
        m.tags = {SwfTag::metadata(QByteArray::number(Q_UINT64_C(1) << 63).repeated(40)), SwfTag::showFrame(),
                  SwfTag::end()};
    });
    QByteArray cutShort = compressCws(movie);
    // Dropping the last 8 compressed bytes leaves a stream that ends early; this is the only file
    // the expected stderr names.
    cutShort.chop(8);
    QByteArray lyingZws = compressZws(movie);
    // The expected group still holds lying.zws, so decoding does not stop at this field's value.
    lyingZws[8] = char(0xFF); // its compressed length
    lyingZws[9] = char(0xFF);
    // 8 << 20 is 8,388,608 zero bytes appended to the movie before compression.
    QByteArray bomb = compressCws(movie + QByteArray(8 << 20, '\0'));
    dir.write("t/a.swf", movie);
    dir.write("t/b.cws", compressCws(movie));
    dir.write("t/cut.cws", cutShort);
    dir.write("t/empty", {});
    // The movie's 8-byte header with its first byte set to 'C' looks like CWS but is followed by
    // 500 bytes of 0x17; the expected output neither lists nor reports it.
    dir.write("t/garbage.cws", movie.left(8).replace(0, 1, "C") + QByteArray(500, '\x17'));
    dir.write("t/lying.zws", lyingZws);
    dir.write("t/bomb.cws", bomb);
    // Starts with the FWS signature but is only text; like the empty file and the FIFO it yields
    // no line and no message, and the FIFO must not stall the walk.
    dir.write("t/text", "FWS\nThis is a note, not a movie.\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("t/fifo")), 0644), 0);

    const CliResult result = runCli({"duplicates", dir.file("t")});
    // Status 1 comes from cut.cws, the single file reported on stderr.
    EXPECT_EQ(result.status, 1);
    // The bomb is the movie its header declares; the lying ZWS still decodes to it.
    QList<QByteArray> groups = result.out.split('\n');
    QList<QByteArray> members;
    for (const QByteArray& line : groups)
        if (!line.isEmpty())
            members << line.mid(line.lastIndexOf('/') + 1);
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (QList<QByteArray>{"a.swf", "b.cws", "bomb.cws", "lying.zws"}));
    // One blank line in the whole output means all four members form a single group.
    EXPECT_EQ(result.out.count("\n\n"), 1) << "one group";
    EXPECT_EQ(result.err,
              ("brindlex-cli: " + dir.file("t/cut.cws") + ": the movie's data is damaged or cut short; not compared\n")
                  .toUtf8());
}

TEST(DuplicatesCommandTest, CopiesThatAreNotCompleteAreListedWithTheirState)
{
    TempDir dir;
    // Text that does not compress to nothing, so that half the stream holds the header.
    QByteArray text;
    // Each step updates n and appends n >> 8 in base 36, which keeps the text varied until it
    // reaches 4000 bytes.
    for (quint32 n = 1; text.size() < 4000; n = n * 1103515245u + 12345u)
        text += QByteArray::number(n >> 8, 36);
    const QByteArray movie = movieWith([&](SwfMovie& m) {
        m.tags = {SwfTag::metadata(text), SwfTag::showFrame(), SwfTag::end()};
    });
    // Alone under their header: beside a complete movie of that header they
    // would be decoded and left out as damaged.
    QByteArray cutShort = compressCws(movie);
    // Byte 3 is the version; 9 sets these copies apart from the complete version-10 pair.
    cutShort[3] = 9;
    cutShort.chop(cutShort.size() / 2);
    // All its bytes are there, but its last tag runs past the declared end.
    QByteArray damaged = movie;
    // Version 10 again, and after chopping the last two bytes the length field at offsets 4 to 7
    // is rewritten to the new size, so the declared length matches the file.
    damaged[3] = 10;
    damaged.chop(2);
    damaged.replace(4, 4, littleEndian32(quint32(damaged.size())));
    dir.write("t/a-cut.cws", cutShort);
    dir.write("t/b-cut-copy.cws", cutShort);
    dir.write("t/c-damaged.swf", damaged);
    dir.write("t/d-damaged-copy.swf", damaged);
    dir.write("t/e.swf", movie);
    dir.write("t/f-copy.swf", movie);

    const CliResult listed = runCli({"duplicates", dir.file("t")});
    EXPECT_EQ(listed.status, 0);
    QStringList groups;
    // Groups are split at blank lines, each reduced to its sorted base names joined by a space,
    // and the groups sorted, so neither group order nor member order matters.
    for (const QString& group : QString::fromUtf8(listed.out).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        QStringList names;
        for (const QString& line : group.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            names << QFileInfo(line).fileName();
        names.sort();
        groups << names.join(QLatin1Char(' '));
    }
    groups.sort();
    // Status 0 even though stderr has lines: notes about incomplete copies do not make the run
    // fail.
    EXPECT_EQ(groups, (QStringList{"a-cut.cws b-cut-copy.cws", "c-damaged.swf d-damaged-copy.swf",
                                   "e.swf f-copy.swf"}))
        << listed.out.constData() << listed.err.constData();
    // Each copy that is not complete says so, a cut one with how much is there.
    const QString declared = QLocale(QLocale::English).toString(movie.size());
    const QRegularExpression cut(QStringLiteral("^brindlex-cli: (.*): cut short: [0-9,]+ of %1 bytes$").arg(declared));
    const QRegularExpression broken(QStringLiteral("^brindlex-cli: (.*): damaged$"));
    QStringList noted;
    for (const QByteArray& line : listed.err.split('\n')) {
        if (line.isEmpty())
            continue;
        const QString note = QString::fromUtf8(line);
        // A line matching neither pattern fails the assertion, so every stderr line must be one of
        // these two notes.
        const QRegularExpressionMatch match = cut.match(note).hasMatch() ? cut.match(note) : broken.match(note);
        ASSERT_TRUE(match.hasMatch()) << line.constData();
        noted << QFileInfo(match.captured(1)).fileName();
    }
    noted.sort();
    EXPECT_EQ(noted, (QStringList{"a-cut.cws", "b-cut-copy.cws", "c-damaged.swf", "d-damaged-copy.swf"}));

    const CliResult json = runCli({"duplicates", "--json", dir.file("t")});
    EXPECT_EQ(json.status, 0);
    QStringList states;
    // Each line is one group's array; the empty line after the last newline parses to an empty
    // array and adds nothing.
    for (const QByteArray& line : json.out.split('\n')) {
        for (const QJsonValue& member : QJsonDocument::fromJson(line).array())
            states << member[QStringLiteral("path")].toString().section(QLatin1Char('/'), -1) + ": "
                          + member[QStringLiteral("state")].toString();
    }
    states.sort();
    EXPECT_EQ(states, (QStringList{"a-cut.cws: cut short", "b-cut-copy.cws: cut short", "c-damaged.swf: damaged",
                                   "d-damaged-copy.swf: damaged", "e.swf: complete", "f-copy.swf: complete"}));
}

TEST(DuplicatesCommandTest, UnreadableFilesAndMissingFoldersAreReported)
{
    TempDir dir;
    dir.write("t/a.swf", makeSwf({}));
    dir.write("t/b.swf", makeSwf({}));
    // The missing folder is named first, yet t is still searched and its two identical files are
    // grouped; status 1 records the missing folder.
    const CliResult missing = runCli({"duplicates", dir.file("missing"), dir.file("t")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, inWalkOrder(dir, "t", {"a.swf", "b.swf"}, "\n") + '\n');
    EXPECT_EQ(missing.err, ("brindlex-cli: " + dir.file("missing") + ": no such folder\n").toUtf8());

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the search as another user";
    dir.write("t/c.swf", makeSwf({}));
    // Mode 0 leaves c.swf unreadable for anyone but root, while 0755 on the TempDir lets the other
    // user walk into t.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("t/c.swf")), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()), 0755), 0);
    CliOptions options;
    options.asNobody = true;
    const CliResult closed = runCli({"duplicates", dir.file("t")}, options);
    EXPECT_EQ(closed.status, 1);
    // Only the unreadable file is reported; a.swf and b.swf are still compared.
    EXPECT_EQ(closed.err, ("brindlex-cli: Cannot open file " + dir.file("t/c.swf") + '\n').toUtf8());
}

} // namespace

namespace {

// The movies that npm packages ship, as users have them.
QStringList realMovies()
{
    QStringList movies;
    // BRINDLEX_NPM_MODULES is a compile-time path; every *.swf below it is collected recursively
    // and sorted, so index i names the same movie in both loops below.
    QDirIterator it(QStringLiteral(BRINDLEX_NPM_MODULES), {QStringLiteral("*.swf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        movies << it.next();
    movies.sort();
    return movies;
}

TEST(DuplicatesCommandTest, RealMoviesAreFoundByContentAndKnownDecompressed)
{
    const QStringList movies = realMovies();
    ASSERT_FALSE(movies.isEmpty()) << "no movies below " BRINDLEX_NPM_MODULES;

    // In the packages' folders, what the content test finds is what the name search finds.
    const auto sortedLines = [](const QByteArray& out) {
        QList<QByteArray> lines = out.split('\n');
        lines.removeAll(QByteArray());
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const CliResult byContent = runCli({"find", "--content", "--projectors", BRINDLEX_NPM_MODULES});
    const CliResult byName = runCli({"find", BRINDLEX_NPM_MODULES});
    EXPECT_EQ(byContent.status, 0) << byContent.err.constData();
    EXPECT_EQ(sortedLines(byContent.out), sortedLines(byName.out));

    // Each real movie beside a copy decompressed by the preview's reader.
    TempDir dir;
    for (qsizetype i = 0; i < movies.size(); ++i) {
        dir.write(QStringLiteral("t/%1-stored.swf").arg(i), TempDir::read(movies[i]));
        // The reader keeps the header as stored: the signature says how the rest is.
        const QByteArray plain = brindlex::ReadUncompressedPrefix(movies[i], 1 << 30).replace(0, 1, "F");
        dir.write(QStringLiteral("t/%1-plain").arg(i), plain);
    }
    const CliResult result = runCli({"duplicates", "--json", dir.file("t")});
    EXPECT_EQ(result.status, 0) << result.err.constData();
    // One JSON line per real movie means each stored copy and its plain copy formed one group.
    EXPECT_EQ(result.out.count('\n'), movies.size());
    for (const QByteArray& line : sortedLines(result.out)) {
        const QJsonArray group = QJsonDocument::fromJson(line).array();
        // Exactly two members per line, together with the line count, means no two different real
        // movies were grouped together.
        ASSERT_EQ(group.size(), 2) << line.constData();
        EXPECT_EQ(group[0].toString().section(QLatin1Char('-'), 0, -2).toStdString(),
                  group[1].toString().section(QLatin1Char('-'), 0, -2).toStdString());
    }
}

} // namespace
