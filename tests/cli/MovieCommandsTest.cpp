// brindlex-cli info and patch: output, status and the bytes of the files.

#include "support/CliRunner.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace brindlex::test;

namespace {

const QByteArray kNotFlashEnglish = "it is not a Flash movie, or it is damaged";

SwfMovie modernMovie()
{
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
    movie.frameRate = 0x1800;
    movie.tags = {SwfTag::showFrame(), SwfTag::setBackgroundColor(1, 2, 3), SwfTag::end()};
    return makeSwf(movie);
}

class MovieCommandsTest : public ::testing::Test {
protected:
    TempDir dir;
    CliOptions options;
    void SetUp() override { options.workingDirectory = dir.path(); }
    CliResult run(const QStringList& arguments) { return runCli(arguments, options); }
};

TEST_F(MovieCommandsTest, InfoListsEachMovieOnOneLine)
{
    const QByteArray fws = makeSwf(modernMovie());
    dir.write("f.swf", fws);
    dir.write("c.swf", compressCws(fws));
    dir.write("z.swf", compressZws(fws));
    dir.write("n.swf", noColourMovie());
    const QByteArray rest = "\t10\t" + QByteArray::number(fws.size()) + "\t321\t402\t0\t29\t29.96875\t#123456\n";
    const struct {
        const char* file;
        QByteArray line;
    } cases[] = {
        {"f.swf", "f.swf\tFWS" + rest},
        {"c.swf", "c.swf\tCWS" + rest},
        {"z.swf", "z.swf\tZWS" + rest},
        {"n.swf", "n.swf\tFWS\t6\t" + QByteArray::number(noColourMovie().size()) + "\t1\t550\t400\t24\t24\t\n"},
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
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("{\"path\":\"f.swf\",\"compression\":\"FWS\",\"version\":10,")) << lines[0].constData();
    const QJsonObject f = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(f.value("frames").toInt(), 321);
    EXPECT_EQ(f.value("width").toInt(), 402);
    EXPECT_EQ(f.value("height").toInt(), 0);
    EXPECT_EQ(f.value("fps").toInt(), 29);
    EXPECT_EQ(f.value("fps_exact").toDouble(), 29.96875);
    EXPECT_EQ(f.value("colour").toString(), "#123456");
    EXPECT_EQ(f.keys().size(), 10);
    const QJsonObject n = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_TRUE(n.value("colour").isNull());
    EXPECT_EQ(n.value("fps_exact").toDouble(), 24.0);
}

TEST_F(MovieCommandsTest, InfoGoesOnPastBadFiles)
{
    const QByteArray fws = makeSwf(SwfMovie{});
    dir.write("good.swf", fws);
    dir.write("text.swf", "not a movie");
    QByteArray badZlib = compressCws(fws);
    badZlib.replace(9, 4, "\xFF\xFF\xFF\xFF");
    dir.write("badzlib.swf", badZlib);
    // Named like movies, but a pipe no one writes to, a device without end and
    // a folder: each is said for what it is, at once.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.swf")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.file("z.swf")));
    ASSERT_TRUE(QDir().mkdir(dir.file("folder.swf")));
    const CliResult result
        = run({"info", "text.swf", "missing.swf", "badzlib.swf", "pipe.swf", "z.swf", "folder.swf", "good.swf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.startsWith("good.swf\tFWS\t6\t")) << result.out.constData();
    EXPECT_EQ(result.out.count('\n'), 1);
    const QList<QByteArray> errors = result.err.trimmed().split('\n');
    ASSERT_EQ(errors.size(), 6) << result.err.constData();
    EXPECT_EQ(errors[0], "brindlex-cli: Cannot read text.swf: " + kNotFlashEnglish);
    EXPECT_EQ(errors[1], "brindlex-cli: Cannot open file missing.swf");
    EXPECT_TRUE(errors[2].startsWith("brindlex-cli: Cannot read badzlib.swf")) << errors[2].constData();
    EXPECT_EQ(errors[3], "brindlex-cli: pipe.swf is a pipe (FIFO), not an ordinary file");
    EXPECT_EQ(errors[4], "brindlex-cli: z.swf is a device, not an ordinary file");
    EXPECT_EQ(errors[5], "brindlex-cli: folder.swf is a folder, not an ordinary file");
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
    auto patched = [](QByteArray bytes, qsizetype rateAt, int rate, qsizetype colourAt, QByteArray rgb) {
        if (rate >= 0)
            bytes[rateAt] = char(rate);
        if (!rgb.isEmpty())
            bytes.replace(colourAt, 3, rgb);
        return bytes;
    };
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
    const QByteArray rest = "\t10\t" + QByteArray::number(fws.size()) + "\t321\t402\t0\t30\t30.96875\t#ABCDEF\n";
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
    EXPECT_EQ(result.err, "brindlex-cli: Cannot open file ro.swf\nbrindlex-cli: Cannot open file gone.swf\n");
    EXPECT_EQ(TempDir::read(readOnly), plain);
    EXPECT_FALSE(QFile::exists(dir.file("gone.swf")));
    for (const QString& path : {a, b}) {
        const QByteArray after = TempDir::read(path);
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
    dir.write("config/Brindlex/registry.ini", "[Software\\Brindlex]\nSelLng=\"Brindlex-chs.lng\"\n");
    options.configHome = dir.file("config");
    dir.write("t.swf", "text");
    const CliResult result = run({"info", "t.swf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(QString::fromUtf8(result.err), QString::fromUtf8("brindlex-cli: 无法读取 t.swf：它不是Flash动画，或者已经损坏\n"));
}

} // namespace
