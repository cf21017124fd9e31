#include "projector/Conversion.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystemName.h"
#include "support/MovieTree.h"
#include "support/ProjectorFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

QString messageText(const QString& key)
{
    return key == QLatin1String("NotFlashProjector") ? QStringLiteral("%s is no projector") : key;
}

} // namespace

TEST(ConversionOutputPath, ExtensionOfTheLastComponentAndTheDestination)
{
    struct Case {
        const char* source;
        const char* destination;
        const char* output;
    };
    const Case cases[] = {
        {"/a/b.exe", "", "/a/b.swf"},
        {"/a/b.EXE", "/out/", "/out/b.swf"},
        {"/a/b.c.exe", "", "/a/b.c.swf"},
        {"/a/b", "", "/a/b.swf"},
        {"/a.d/b", "", "/a.d/b.swf"},
        {"/a.d/b", "/out/", "/out/b.swf"},
        {"/a/b.", "", "/a/b.swf"},
        {"/a/.exe", "", "/a/.swf"},
        {"/a/b.exe", "/out", "/out/b.swf"},   // a typed folder without its delimiter gets one
        {"/a/b.exe", "/a/", "/a/b.swf"},
        {"/a/a/b.exe", "/x/", "/x/b.swf"},    // the folder's name repeated in the path moves once
        {"b.exe", "", "b.swf"},
        {"b.exe", "out", "out/b.swf"},
        {"/a/b.swf", "", "/a/b.swf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.destination);
        EXPECT_EQ(ConversionOutputPath(c.source, c.destination), QString::fromUtf8(c.output));
    }
}

TEST(ConvertProjector, DeletesTheSourceOnlyAfterASuccessfulConversion)
{
    const TempDir dir;
    const QString good = dir.write("in/good.exe", makeWindowsProjector("movie"));
    const QString bad = dir.write("in/bad.exe", fakePlayer(100));
    const ConversionOptions options{dir.file("out"), true};
    QDir().mkpath(dir.file("out"));

    EXPECT_EQ(ConvertProjector(good, options, messageText), dir.file("out/good.swf"));
    EXPECT_EQ(TempDir::read(dir.file("out/good.swf")), "movie");
    EXPECT_FALSE(QFileInfo::exists(good));

    EXPECT_THROW((void)ConvertProjector(bad, options, messageText), AppError);
    EXPECT_TRUE(QFileInfo::exists(bad));
    EXPECT_FALSE(QFileInfo::exists(dir.file("out/bad.swf")));

    // Once deleted, the same entry again is nothing to do.
    EXPECT_EQ(ConvertProjector(good, options, messageText), std::nullopt);
}

// A bundle converts like a projector file but is never deleted.
TEST(ConvertProjector, MacBundleFolders)
{
    const TempDir dir;
    makeMacApp(dir.file("in/Game.app"), "FWS movie");
    const ConversionOptions deleting{{}, true};
    for (const QString& source : {dir.file("in/Game.app"), dir.file("in/Game.app/")}) {
        SCOPED_TRACE(source.toStdString());
        EXPECT_EQ(ConvertProjector(source, deleting, messageText), dir.file("in/Game.swf"));
        EXPECT_EQ(TempDir::read(dir.file("in/Game.swf")), "FWS movie");
        EXPECT_EQ(TempDir::read(dir.file("in/Game.app/Contents/Resources/movie.swf")), "FWS movie");
    }
    try {
        (void)ConvertProjector(dir.file("in"), deleting, messageText);
        ADD_FAILURE() << "a folder that is no bundle converted";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), dir.file("in") + " is no projector");
    }
    // The output would be the bundle's own movie: refused, the movie kept.
    makeMacApp(dir.file("movie.app"), "FWS inside");
    EXPECT_THROW((void)ConvertProjector(dir.file("movie.app"), {dir.file("movie.app/Contents/Resources"), true},
                                        messageText),
                 AppError);
    EXPECT_EQ(TempDir::read(dir.file("movie.app/Contents/Resources/movie.swf")), "FWS inside");
}

TEST(ProjectorSourceFor, FilesInsideABundleStandForIt)
{
    const TempDir dir;
    makeMacApp(dir.file("Game.app"), "FWS movie");
    makeMacApp(dir.file("Bare.APP"), {}, false);
    dir.write("Game.app/Contents/Resources/drive_c/game.exe", makeWindowsProjector("movie"));
    const struct {
        QString chosen;
        QString source;
    } cases[] = {
        {dir.file("Game.app/Contents/MacOS/Flash Player"), dir.file("Game.app")},
        {dir.file("Game.app/Contents/Resources/movie.swf"), dir.file("Game.app")},
        {dir.file("Game.app/Contents/Resources/drive_c/game.exe"), dir.file("Game.app/Contents/Resources/drive_c/game.exe")},
        {dir.file("Game.app/Contents/Info.plist"), dir.file("Game.app/Contents/Info.plist")},
        {dir.file("Bare.APP/Contents/MacOS/Flash Player"), dir.file("Bare.APP/Contents/MacOS/Flash Player")},
        {"/p/a.exe", "/p/a.exe"},
        {"Contents/MacOS/x", "Contents/MacOS/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectorSourceFor(c.chosen), c.source) << c.chosen.toStdString();
}

TEST(ConvertProjector, KeepsTheSourceWhenNotAskedToDelete)
{
    const TempDir dir;
    const QString source = dir.write("p.exe", makeWindowsProjector("movie"));
    EXPECT_EQ(ConvertProjector(source, {}, messageText), dir.file("p.swf"));
    EXPECT_TRUE(QFileInfo::exists(source));
}

namespace {

// Stands in for the disk calls and writes down, in order, each flush and
// removal a conversion makes, naming files by inode, and what the output
// held at that moment. A call may be made to fail as a failing disk would.
class DiskCallLog {
public:
    explicit DiskCallLog(QString output) : m_output(std::move(output)), m_saved(diskCalls())
    {
        s_current = this;
        diskCalls() = {&syncData, &syncFolder, &removeFile};
    }
    ~DiskCallLog()
    {
        diskCalls() = m_saved;
        s_current = nullptr;
    }
    DiskCallLog(const DiskCallLog&) = delete;
    DiskCallLog& operator=(const DiskCallLog&) = delete;

    QStringList steps;
    bool failDataSync = false;
    bool failFolderSync = false;

private:
    static ino_t inodeOf(int fd)
    {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
    }

    void note(const QString& what) { steps.append(what + " / output: " + QString::fromLatin1(TempDir::read(m_output))); }

    static int syncData(int fd)
    {
        s_current->note(QStringLiteral("data of inode %1").arg(inodeOf(fd)));
        return s_current->failDataSync ? (errno = EIO, -1) : s_current->m_saved.syncData(fd);
    }
    static int syncFolder(int fd)
    {
        s_current->note(QStringLiteral("folder of inode %1").arg(inodeOf(fd)));
        return s_current->failFolderSync ? (errno = EIO, -1) : s_current->m_saved.syncFolder(fd);
    }
    static int removeFile(const char* path)
    {
        s_current->note(QStringLiteral("remove ") + QString::fromLocal8Bit(path));
        return s_current->m_saved.removeFile(path);
    }

    static inline DiskCallLog* s_current = nullptr;
    QString m_output;
    DiskCalls m_saved;
};

QString inodeText(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? QString::number(info.st_ino) : QStringLiteral("none");
}

} // namespace

// With "Delete source file" on, the movie and its name are on the disk before
// the projector goes: a power cut leaves one of the two whole. A kept source
// needs no flush; an older output is replaced only once the new one is on the disk.
TEST(ConvertProjector, FlushesExactlyWhereAPowerCutCouldLoseTheOnlyCopy)
{
    struct Case {
        const char* name;
        bool deleteSource;
        bool olderOutput;
        QStringList steps; // "%data": the output's inode, "%folder": its folder's, "%source": the projector
    };
    const Case cases[] = {
        {"deleting, new output", true, false,
         {"data of inode %data / output: ", "folder of inode %folder / output: movie", "remove %source / output: movie"}},
        {"deleting, over an older output", true, true,
         {"data of inode %data / output: old", "folder of inode %folder / output: movie", "remove %source / output: movie"}},
        {"keeping, new output", false, false, {}},
        {"keeping, over an older output", false, true, {"data of inode %data / output: old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const QString source = dir.write("in/p.exe", makeWindowsProjector("movie"));
        const QString output = dir.file("out/p.swf");
        QDir().mkpath(dir.file("out"));
        if (c.olderOutput)
            dir.write("out/p.swf", "old");
        QStringList steps;
        {
            DiskCallLog log(output);
            EXPECT_EQ(ConvertProjector(source, {dir.file("out"), c.deleteSource}, messageText), output);
            steps = log.steps;
        }
        QStringList expected = c.steps;
        expected.replaceInStrings("%data", inodeText(output))
            .replaceInStrings("%folder", inodeText(dir.file("out")))
            .replaceInStrings("%source", source);
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(TempDir::read(output), "movie");
        EXPECT_EQ(QFileInfo::exists(source), !c.deleteSource);
    }
}

// A flush that fails is a failed conversion: the projector stays.
TEST(ConvertProjector, AFailedFlushKeepsTheSource)
{
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "the folder's flush fails" : "the movie's flush fails");
        const TempDir dir;
        const QByteArray projector = makeWindowsProjector("movie");
        const QString source = dir.write("p.exe", projector);
        dir.write("p.swf", "old");
        DiskCallLog log(dir.file("p.swf"));
        (folder ? log.failFolderSync : log.failDataSync) = true;
        try {
            (void)ConvertProjector(source, {{}, true}, messageText);
            ADD_FAILURE() << "reported as done";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), "Stream write error");
        }
        EXPECT_EQ(TempDir::read(source), projector);
        // The folder's flush comes after the rename: the movie is in place, not known to be on the disk.
        EXPECT_EQ(TempDir::read(dir.file("p.swf")), folder ? "movie" : "old");
        EXPECT_EQ(TempDir::filesBelow(dir.path()).size(), 2u) << "no temporary file stays";
    }
}

// A projector whose name is not UTF-8 (typed in a shell, found by a search)
// converts under its own bytes: the movie is named from them, a destination
// is reached by its bytes, and the source is deleted by them.
TEST(ConvertProjector, NamesThatAreNotUtf8KeepTheirBytes)
{
    const QByteArray movie = "FWS movie";
    struct Case {
        const char* name;
        QByteArray source; // below the scratch folder
        QByteArray written; // what is written there
        QByteArray destination;
        QByteArray output;
        bool deleted;
    };
    const Case cases[] = {
        {"Windows, beside the projector", "in \xe9/caf\xe9 \xff.exe", makeWindowsProjector(movie), "",
         "in \xe9/caf\xe9 \xff.swf", true},
        {"64-bit Linux, into a folder", "in \xe9/g\xb6\xaf", linux64Projector(hostPlayer(), movie), "out \xff",
         "out \xff/g\xb6\xaf.swf", true},
        {"a bundle", "in \xe9/G\xe9.app", {}, "", "in \xe9/G\xe9.swf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TreeScratch scratch;
        if (c.written.isEmpty())
            scratch.write(c.source + "/Contents/Resources/movie.swf", movie);
        else
            scratch.write(c.source, c.written);
        QString destination;
        if (!c.destination.isEmpty()) {
            buildTree(scratch.bytes(c.destination), {});
            destination = decodeFileName(scratch.bytes(c.destination));
        }
        const QString source = decodeFileName(scratch.bytes(c.source));
        ASSERT_TRUE(holdsUndecodedBytes(source));
        EXPECT_EQ(ConvertProjector(source, {destination, true}, messageText), decodeFileName(scratch.bytes(c.output)));
        EXPECT_EQ(TreeScratch::read(scratch.bytes(c.output)), movie);
        EXPECT_EQ(fileStatus(source).exists, !c.deleted);
    }
}
