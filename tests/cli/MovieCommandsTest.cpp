// brindlex-cli info and patch: output, status and the bytes of the files.

#include "support/CliRunner.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brindlex::test;

namespace {

const QByteArray kNotFlashEnglish = "it is not a Flash movie, or it is damaged";

SwfMovie modernMovie()
{
    // Rectangle values are twentieths of a pixel: 8030 / 20 = 401.5 for the width and 10 / 20 =
    // 0.5 for the height.
    SwfMovie movie;
    movie.version = 10;
    movie.frameRate = 0x1DF8; // 29.96875
    movie.frameCount = 321;
    movie.xmax = 8030; // 401.5 -> 402
    movie.ymax = 10;   // 0.5 -> 0
    movie.tags = {SwfTag::fileAttributes(), SwfTag::metadata(QByteArray(500, 'm')),
                  SwfTag::setBackgroundColor(0x12, 0x34, 0x56), SwfTag::showFrame(), SwfTag::end()};
    return movie;
}

QByteArray noColourMovie()
{
    SwfMovie movie;
    // 0x1800 is 24.0 in 8.8 form; the colour tag follows the first ShowFrame, and the tests expect
    // no colour reported.
    movie.frameRate = 0x1800;
    movie.tags = {SwfTag::showFrame(), SwfTag::setBackgroundColor(1, 2, 3), SwfTag::end()};
    return makeSwf(movie);
}

// What the walk of the tags adds to a text line, for a complete movie of
// `size` bytes with one frame and no code.
QByteArray walked(qsizetype size, const QByteArray& attributes = {})
{
    // Fields after the header ones: state, bytes present (the whole size), frames present 1,
    // script none, the attributes, empty title and build date, and no for protect and debugger.
    return "\tcomplete\t" + QByteArray::number(size) + "\t1\tnone\t" + attributes + "\t\t\tno\tno";
}

class MovieCommandsTest : public ::testing::Test {
protected:
    TempDir dir;
    CliOptions options;
    void SetUp() override { options.workingDirectory = dir.path(); }
    // Every command runs in the TempDir, so movies are named by relative paths.
    CliResult run(const QStringList& arguments) { return runCli(arguments, options); }
};

TEST_F(MovieCommandsTest, InfoListsEachMovieOnOneLine)
{
    const QByteArray fws = makeSwf(modernMovie());
    dir.write("f.swf", fws);
    dir.write("c.swf", compressCws(fws));
    dir.write("z.swf", compressZws(fws));
    dir.write("n.swf", noColourMovie());
    // Version 10, the file length, 321 frames, 402 by 0 pixels, fps 29 truncated from 29.96875,
    // and the colour set by modernMovie.
    const QByteArray rest = "\t10\t" + QByteArray::number(fws.size()) + "\t321\t402\t0\t29\t29.96875\t#123456"
                            + walked(fws.size(), "as3") + "\n";
    const struct {
        const char* file;
        QByteArray line;
    } cases[] = {
        {"f.swf", "f.swf\tFWS" + rest},
        {"c.swf", "c.swf\tCWS" + rest},
        {"z.swf", "z.swf\tZWS" + rest},
        {"n.swf", "n.swf\tFWS\t6\t" + QByteArray::number(noColourMovie().size()) + "\t1\t550\t400\t24\t24\t"
                      + walked(noColourMovie().size()) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const CliResult result = run({"info", c.file});
        EXPECT_EQ(result.status, 0) << result.err.constData();
        EXPECT_EQ(result.out, c.line);
        EXPECT_EQ(result.err, QByteArray());
    }
}

TEST_F(MovieCommandsTest, InfoAsJson)
{
    dir.write("f.swf", makeSwf(modernMovie()));
    dir.write("n.swf", noColourMovie());
    const CliResult result = run({"info", "--json", "f.swf", "n.swf"});
    ASSERT_EQ(result.status, 0) << result.err.constData();
    const QList<QByteArray> lines = result.out.split('\n');
    // Three parts because the output ends with a newline after the second object.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("{\"path\":\"f.swf\",\"compression\":\"FWS\",\"version\":10,")) << lines[0].constData();
    const QJsonObject f = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(f.value("frames").toInt(), 321);
    EXPECT_EQ(f.value("width").toInt(), 402);
    EXPECT_EQ(f.value("height").toInt(), 0);
    EXPECT_EQ(f.value("fps").toInt(), 29);
    EXPECT_EQ(f.value("fps_exact").toDouble(), 29.96875);
    EXPECT_EQ(f.value("colour").toString(), "#123456");
    // 19 keys, one per column of the CSV header.
    EXPECT_EQ(f.keys().size(), 19);
    EXPECT_EQ(f.value("state").toString(), "complete");
    EXPECT_EQ(f.value("frames_present").toInt(), 1);
    EXPECT_EQ(f.value("script").toString(), "none");
    const QJsonObject n = QJsonDocument::fromJson(lines[1]).object();
    // The colour tag after the first frame gives null, not a value.
    EXPECT_TRUE(n.value("colour").isNull());
    EXPECT_EQ(n.value("fps_exact").toDouble(), 24.0);
}

TEST_F(MovieCommandsTest, InfoGoesOnPastBadFiles)
{
    const QByteArray fws = makeSwf(SwfMovie{});
    dir.write("good.swf", fws);
    dir.write("text.swf", "not a movie");
    QByteArray badZlib = compressCws(fws);
    // Bytes 9 to 12 fall just after the 8-byte header, inside the start of the zlib stream.
    badZlib.replace(9, 4, "\xFF\xFF\xFF\xFF");
    dir.write("badzlib.swf", badZlib);
    // Named like movies, but a pipe no one writes to, a device without end and
    // a folder: each is said for what it is, at once.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.swf")).constData(), 0644), 0);
    // A link to /dev/zero stands for a device that never ends.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.file("z.swf")));
    ASSERT_TRUE(QDir().mkdir(dir.file("folder.swf")));
    const CliResult result
        = run({"info", "text.swf", "missing.swf", "badzlib.swf", "pipe.swf", "z.swf", "folder.swf", "good.swf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.startsWith("good.swf\tFWS\t6\t")) << result.out.constData();
    EXPECT_EQ(result.out.count('\n'), 1);
    const QList<QByteArray> errors = result.err.trimmed().split('\n');
    // One error per bad argument in argument order, although good.swf, named last, is the only
    // line printed.
    ASSERT_EQ(errors.size(), 6) << result.err.constData();
    EXPECT_EQ(errors[0], "brindlex-cli: Cannot read text.swf: " + kNotFlashEnglish);
    EXPECT_EQ(errors[1], "brindlex-cli: Cannot open file missing.swf");
    EXPECT_TRUE(errors[2].startsWith("brindlex-cli: Cannot read badzlib.swf")) << errors[2].constData();
    EXPECT_EQ(errors[3], "brindlex-cli: pipe.swf is a pipe (FIFO), not an ordinary file");
    EXPECT_EQ(errors[4], "brindlex-cli: z.swf is a device, not an ordinary file");
    EXPECT_EQ(errors[5], "brindlex-cli: folder.swf is a folder, not an ordinary file");
}

TEST_F(MovieCommandsTest, InfoTellsStateFramesAndScript)
{
    const QString npm = QStringLiteral(BRINDLEX_NPM_MODULES "/soundmanager2/swf/");
    const QByteArray as2 = TempDir::read(npm + "soundmanager2.swf");
    const QByteArray as3 = TempDir::read(npm + "soundmanager2_flash9.swf");
    ASSERT_FALSE(as2.isEmpty() || as3.isEmpty()) << "no movies below " BRINDLEX_NPM_MODULES;
    const QByteArray fws = makeSwf(modernMovie());
    // The End tag's place taken by a tag that claims 4 GiB, all the declared bytes there.
    QByteArray overrun = fws.left(fws.size() - 2) + QByteArray::fromHex("ff15ffffffff");
    overrun = withDeclaredLength(overrun, quint32(overrun.size()));
    const QByteArray cws = compressCws(fws);
    const struct {
        const char* file;
        QByteArray bytes;
        const char* state;
        qint64 present;
        int frames;
        const char* script;
    } cases[] = {
        {"as2.swf", as2, "complete", 6754, 1, "AS1/2"},
        {"as3.swf", as3, "complete", 16000, 1, "AS3"},
        {"cut.swf", fws.left(fws.size() - 2), "cut short", fws.size() - 2, 1, "none"},
        {"cutcws.swf", cws.left(cws.size() - 10), "cut short", -1, -1, "none"},
        {"damaged.swf", compressCws(overrun), "damaged", overrun.size(), 1, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dir.write(c.file, c.bytes);
        const CliResult json = run({"info", "--json", c.file});
        EXPECT_EQ(json.status, 0) << json.err.constData();
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        EXPECT_EQ(o.value("state").toString(), c.state);
        // A negative expectation means that field is not checked for this case.
        if (c.present >= 0)
            EXPECT_EQ(o.value("bytes_present").toInteger(), c.present);
        if (c.frames >= 0)
            EXPECT_EQ(o.value("frames_present").toInt(), c.frames);
        EXPECT_EQ(o.value("script").toString(), c.script);
        const QList<QByteArray> text = run({"info", c.file}).out.split('\t');
        // 19 tab-separated fields in CSV header order: state is index 10, bytes_present 11, script
        // 13.
        ASSERT_EQ(text.size(), 19);
        EXPECT_EQ(text[10], c.state);
        EXPECT_EQ(text[11], QByteArray::number(o.value("bytes_present").toInteger()));
        EXPECT_EQ(text[13], c.script);
    }
    // Attributes, title and build date come from the real AS3 movie's own tags.
    const QJsonObject as3Facts = QJsonDocument::fromJson(run({"info", "--json", "as3.swf"}).out).object();
    EXPECT_EQ(as3Facts.value("file_attributes").toArray(), QJsonArray({"network", "as3", "metadata"}));
    EXPECT_EQ(as3Facts.value("title").toString(), "Apache Flex Application");
    EXPECT_EQ(as3Facts.value("build_date").toString(), "2017-06-07T01:32:46Z");
}

TEST_F(MovieCommandsTest, InfoAsCsv)
{
    SwfMovie movie = modernMovie();
    // A title with double quotes, a comma and a newline exercises CSV quoting.
    movie.tags[1] = SwfTag::metadata("<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                                     "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                                     "<dc:title>Say \"hi\", then\nbye</dc:title></rdf:Description></rdf:RDF>");
    const QByteArray fws = makeSwf(movie);
    dir.write("m.swf", fws);
    dir.write("a,\"b\".swf", fws);
    dir.write("cut.swf", fws.left(100));
    const CliResult result = run({"info", "--csv", "m.swf", "a,\"b\".swf", "cut.swf", "none.swf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "brindlex-cli: Cannot open file none.swf\n");
    const QByteArray rest = ",FWS,10," + QByteArray::number(fws.size()) + ",321,402,0,29,29.96875,#123456,";
    // Rows end with CRLF; a field with a comma or quote is quoted with inner quotes doubled, and
    // the newline in the title comes out as a space. In the cut row, rest loses its last 8 bytes,
    // "#123456,", so the colour is empty; 100 bytes are present, no frames and no title.
    EXPECT_EQ(result.out,
              "path,compression,version,file_length,frames,width,height,fps,fps_exact,colour,state,bytes_present,"
              "frames_present,script,file_attributes,title,build_date,protect,debugger\r\n"
              "m.swf" + rest + "complete," + QByteArray::number(fws.size()) + ",1,none,as3,\"Say \"\"hi\"\", then bye\",,no,no\r\n"
              "\"a,\"\"b\"\".swf\"" + rest + "complete," + QByteArray::number(fws.size()) + ",1,none,as3,\"Say \"\"hi\"\", then bye\",,no,no\r\n"
              "cut.swf" + rest.left(rest.size() - 8) + ",cut short,100,0,none,as3,,,no,no\r\n");
    // --csv and --json together are a usage error.
    EXPECT_EQ(run({"info", "--csv", "--json", "m.swf"}).status, 2);

    // A name that is not UTF-8 comes out as the file system spells it, as in the text form.
    const CliResult bytes = runCliInShell(
        QStringLiteral("cp m.swf \"$(printf 'caf\\351.swf')\" && exec \"$BRINDLEX_CLI\" info --csv caf*"), options);
    EXPECT_EQ(bytes.status, 0) << bytes.err.constData();
    EXPECT_TRUE(bytes.out.contains("\r\ncaf\xe9.swf,FWS,")) << bytes.out.constData();
}

TEST_F(MovieCommandsTest, InfoTellsACopyCutInsideItsHeader)
{
    const QByteArray fws = makeSwf(modernMovie());
    const QByteArray length = QByteArray::number(fws.size());
    const QByteArray unknown = "\t\t\t\t\t\t"; // frames, width, height, fps, fps_exact, colour
    const QByteArray walk = "\t0\tnone\t\t\t\tno\tno\n";
    // 4 bytes hold the signature and version, 7 stop inside the length, and 12 hold the length but
    // not the whole rectangle. The CWS and ZWS copies keep the 8 uncompressed header bytes plus a
    // few compressed ones, so bytes_present stays 8.
    const struct {
        const char* file;
        QByteArray bytes;
        QByteArray line; // after the path and its tab
        QByteArray json; // the header's fields in JSON
    } cases[] = {
        {"signature-version.swf", fws.left(4), "FWS\t10\t" + unknown + "\tcut short\t4" + walk,
         "\"compression\":\"FWS\",\"version\":10,\"file_length\":null"},
        {"length.swf", fws.left(7), "FWS\t10\t" + unknown + "\tcut short\t7" + walk,
         "\"compression\":\"FWS\",\"version\":10,\"file_length\":null"},
        {"rectangle.swf", fws.left(12), "FWS\t10\t" + length + unknown + "\tcut short\t12" + walk,
         "\"compression\":\"FWS\",\"version\":10,\"file_length\":" + length},
        {"zlib.swf", compressCws(fws).left(9), "CWS\t10\t" + length + unknown + "\tcut short\t8" + walk,
         "\"compression\":\"CWS\",\"version\":10,\"file_length\":" + length},
        {"lzma.swf", compressZws(fws).left(14), "ZWS\t10\t" + length + unknown + "\tcut short\t8" + walk,
         "\"compression\":\"ZWS\",\"version\":10,\"file_length\":" + length},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dir.write(c.file, c.bytes);
        const CliResult text = run({"info", c.file});
        EXPECT_EQ(text.status, 0) << text.err.constData();
        EXPECT_EQ(text.out, c.file + QByteArray("\t") + c.line);
        const CliResult json = run({"info", "--json", c.file});
        EXPECT_EQ(json.status, 0);
        // c.line has no path, so split index 9 is the state and index 10 the bytes-present count
        // inserted here.
        EXPECT_EQ(json.out, "{\"path\":\"" + QByteArray(c.file) + "\"," + c.json
                                + ",\"frames\":null,\"width\":null,\"height\":null,\"fps\":null,\"fps_exact\":null,"
                                  "\"colour\":null,\"state\":\"cut short\",\"bytes_present\":"
                                + c.line.split('\t')[10] + ",\"frames_present\":0,\"script\":\"none\","
                                  "\"file_attributes\":null,\"title\":null,\"build_date\":null,\"protect\":\"no\","
                                  "\"debugger\":\"no\"}\n");
        const CliResult csv = run({"info", "--csv", c.file});
        EXPECT_EQ(csv.status, 0);
        // Tabs become commas and chopped(1) drops the final '\n' before comparing with the CSV
        // row.
        EXPECT_TRUE(csv.out.endsWith("\r\n" + QByteArray(c.file) + ',' + QByteArray(c.line).replace('\t', ',').chopped(1) + "\r\n"))
            << csv.out.constData();
    }
    // Without the version byte nothing says it is a movie; a stream broken in
    // its header is not one that was cut.
    QByteArray badZlib = compressCws(fws);
    badZlib.replace(9, 4, "\xFF\xFF\xFF\xFF");
    // Three bytes hold only the signature, without the version.
    dir.write("signature.swf", fws.left(3));
    dir.write("badzlib.swf", badZlib);
    // Both are refused: status 1 and nothing on stdout.
    const CliResult refused = run({"info", "signature.swf", "badzlib.swf"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, QByteArray());
    EXPECT_EQ(refused.err, "brindlex-cli: Cannot read signature.swf: " + kNotFlashEnglish
                               + "\nbrindlex-cli: Cannot read badzlib.swf: " + kNotFlashEnglish + "\n");
}

// Movies are read on several threads: big LZMA movies beside small ones and
// files that fail at once, so that they finish out of order. Lines, errors
// and their interleaving must be what each argument gives alone, in the
// order given.
TEST_F(MovieCommandsTest, InfoPrintsInTheOrderOfItsArguments)
{
    SwfMovie big = modernMovie();
    // Tag 21 with 1 << 20 (1,048,576) noise bytes goes in before ShowFrame at index 3, making each
    // big copy a large LZMA movie.
    big.tags.insert(big.tags.begin() + 3, SwfTag{21, noiseBytes(1 << 20, 5)});
    const QByteArray bigZws = compressZws(makeSwf(big));
    const QByteArray small = makeSwf(SwfMovie{});
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.swf")).constData(), 0644), 0);
    dir.write("text.swf", "not a movie");
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i);
        dir.write("big" + n + ".swf", bigZws);
        dir.write("small" + n + ".swf", i % 2 ? compressCws(small) : small);
        dir.write("cut" + n + ".swf", small.left(20 + i));
        // Seven arguments per round: missing, pipe, cut and text fail or are cut short, and small
        // appears twice.
        names << "big" + n + ".swf" << "small" + n + ".swf" << "missing" + n + ".swf" << "small" + n + ".swf"
              << "pipe.swf" << "cut" + n + ".swf" << "text.swf";
    }
    for (const char* form : {"", "--json", "--csv"}) {
        SCOPED_TRACE(form);
        QString one;
        for (const QString& name : names)
            one += QStringLiteral("\"$BRINDLEX_CLI\" info %1 %2 2>&1 | sed '/^path,/d'; ").arg(QLatin1String(form), name);
        const CliResult alone = runCliInShell(one, options);
        const CliResult together = runCliInShell(
            QStringLiteral("\"$BRINDLEX_CLI\" info %1 %2 2>&1 | sed '/^path,/d'").arg(QLatin1String(form), names.join(' ')),
            options);
        EXPECT_EQ(together.out, alone.out);
        // 12 complete movies: four rounds, each with big and small twice.
        EXPECT_EQ(together.out.count("complete"), 4 * 3);
        // An empty form adds no option; failing arguments make the status 1.
        const CliResult status = run(QStringList{"info"} + (*form ? QStringList{form} : QStringList{}) + names);
        EXPECT_EQ(status.status, 1);
    }
}

TEST_F(MovieCommandsTest, PatchDoesThePagesSave)
{
    const QByteArray modern = makeSwf(modernMovie());
    // Nbits 14 here: R = 7, so the rate's integer byte is at 17 and the tags start at 20.
    const qsizetype colourAt = 20 + 6 + 6 + 501 + 2;
    const QByteArray plain = makeSwf(SwfMovie{});
    const QByteArray cws = compressCws(plain);
    const QByteArray none = noColourMovie();
    struct Case {
        const char* name;
        QStringList options;
        QByteArray before;
        int status;
        QByteArray after;     // expected file; empty: unchanged
        QByteArray errorPart; // in stderr
    };
    // A negative rate or an empty rgb leaves that part of the bytes unchanged.
    auto patched = [](QByteArray bytes, qsizetype rateAt, int rate, qsizetype colourAt, QByteArray rgb) {
        if (rate >= 0)
            bytes[rateAt] = char(rate);
        if (!rgb.isEmpty())
            bytes.replace(colourAt, 3, rgb);
        return bytes;
    };
    // In the default movie the rate byte is 18 and the colour bytes start at 23. "$1E" is hex for
    // 30; 300 is written as 300 mod 256 = 44, and -1 as 255.
    const Case cases[] = {
        {"fps and colour", {"--fps", "30", "--colour", "ABCDEF"}, modern, 0,
         patched(modern, 17, 30, colourAt, QByteArray::fromHex("ABCDEF")), {}},
        {"fps alone", {"--fps", "30"}, plain, 0, patched(plain, 18, 30, 0, {}), {}},
        {"colour alone, #-form", {"--colour", "#000080"}, plain, 0,
         patched(plain, 18, -1, 23, QByteArray::fromHex("000080")), {}},
        {"fps as the page reads it", {"--fps", "$1E"}, plain, 0, patched(plain, 18, 30, 0, {}), {}},
        {"300 writes 44", {"--fps=300"}, plain, 0, patched(plain, 18, 44, 0, {}), {}},
        {"-1 writes 255", {"--fps", "-1"}, plain, 0, patched(plain, 18, 255, 0, {}), {}},
        {"CWS", {"--fps", "30", "--colour", "123456"}, cws, 0,
         compressCws(patched(plain, 18, 30, 23, QByteArray::fromHex("123456"))), {}},
        {"CWS that stops decoding", {"--fps", "30"}, cws.left(cws.size() - 6), 1, {}, kNotFlashEnglish},
        {"no colour tag, fps only", {"--fps", "30"}, none, 0, patched(none, 18, 30, 0, {}), {}},
        {"no colour tag, colour asked", {"--fps", "30", "--colour", "123456"}, none, 1, {},
         "has no background colour"},
        {"rate 256", {"--fps", "256"}, plain, 2, {}, "The frame rate must be a whole number from 1 to 255"},
        {"rate 12.5", {"--fps", "12.5"}, plain, 2, {}, "The frame rate must be"},
        {"bad colour", {"--colour", "12345"}, plain, 2, {}, "RRGGBB"},
        {"nothing to do", {}, plain, 2, {}, "nothing to patch"},
        {"unknown option", {"--speed", "3"}, plain, 2, {}, "Usage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("m.swf", c.before);
        const CliResult result = run(QStringList{"patch"} + c.options + QStringList{"m.swf"});
        EXPECT_EQ(result.status, c.status) << result.err.constData();
        // An empty expectation means the file must be byte for byte as before.
        EXPECT_EQ(TempDir::read(path), c.after.isEmpty() ? c.before : c.after);
        EXPECT_EQ(result.out, QByteArray());
        if (!c.errorPart.isEmpty())
            EXPECT_TRUE(result.err.contains(c.errorPart)) << result.err.constData();
        else
            EXPECT_EQ(result.err, QByteArray());
    }
}

TEST_F(MovieCommandsTest, PatchKeepsEachFormAndInfoReadsTheNewValues)
{
    const QByteArray fws = makeSwf(modernMovie());
    dir.write("f.swf", fws);
    dir.write("c.swf", compressCws(fws));
    dir.write("z.swf", compressZws(fws));
    const CliResult patch = run({"patch", "--fps", "30", "--colour", "ABCDEF", "f.swf", "c.swf", "z.swf"});
    EXPECT_EQ(patch.status, 0) << patch.err.constData();
    // fps_exact becomes 30.96875 because only the integer byte changes and the fraction .96875
    // stays.
    const QByteArray rest = "\t10\t" + QByteArray::number(fws.size()) + "\t321\t402\t0\t30\t30.96875\t#ABCDEF"
                            + walked(fws.size(), "as3") + "\n";
    EXPECT_EQ(run({"info", "f.swf", "c.swf", "z.swf"}).out, "f.swf\tFWS" + rest + "c.swf\tCWS" + rest + "z.swf\tZWS" + rest);
}

TEST_F(MovieCommandsTest, PatchGoesOnPastFilesItCannotWrite)
{
    const QByteArray plain = makeSwf(SwfMovie{});
    const QString a = dir.write("a.swf", plain);
    const QString readOnly = dir.write("ro.swf", plain);
    const QString b = dir.write("b.swf", plain);
    // The owner's write bit marks a file read-only, also for root.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const CliResult result = run({"patch", "--fps", "30", "--colour", "123456", "a.swf", "ro.swf", "gone.swf", "b.swf"});
    EXPECT_EQ(result.status, 1);
    // Errors in argument order; a.swf and b.swf on either side are still patched, and gone.swf is
    // not created.
    EXPECT_EQ(result.err, "brindlex-cli: Cannot open file ro.swf\nbrindlex-cli: Cannot open file gone.swf\n");
    EXPECT_EQ(TempDir::read(readOnly), plain);
    EXPECT_FALSE(QFile::exists(dir.file("gone.swf")));
    for (const QString& path : {a, b}) {
        const QByteArray after = TempDir::read(path);
        // Offsets 18 and 23 are the default movie's rate and colour bytes, as in the table above.
        EXPECT_EQ(after[18], char(30));
        EXPECT_EQ(after.mid(23, 3), QByteArray::fromHex("123456"));
    }
}

TEST_F(MovieCommandsTest, HelpAndUsage)
{
    for (const char* command : {"info", "patch"}) {
        SCOPED_TRACE(command);
        const CliResult help = run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.contains("MOVIE...")) << help.out.constData();
        const CliResult none = run({command});
        EXPECT_EQ(none.status, 2);
        EXPECT_EQ(none.out, QByteArray());
    }
    EXPECT_TRUE(run({"patch", "--help"}).out.contains("--colour"));
    EXPECT_TRUE(run({"info", "--help"}).out.contains("--json"));
}

TEST_F(MovieCommandsTest, MessagesInTheRememberedLanguage)
{
    // SelLng in registry.ini under configHome selects the language of the messages.
    dir.write("config/Brindlex/registry.ini", "[Software\\Brindlex]\nSelLng=\"Brindlex-chs.lng\"\n");
    options.configHome = dir.file("config");
    dir.write("t.swf", "text");
    const CliResult result = run({"info", "t.swf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(QString::fromUtf8(result.err), QString::fromUtf8("brindlex-cli: 无法读取 t.swf：它不是Flash动画，或者已经损坏\n"));
}

} // namespace
