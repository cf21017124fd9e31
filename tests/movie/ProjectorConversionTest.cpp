/*
 * Tests the projector-to-movie conversion: ConversionOutputPath picks the .swf path,
 * ConvertProjector writes it and may delete the source, and ProjectorSourceFor maps a file picked
 * inside a Mac bundle to the bundle. Projector files and bundles are built in a TempDir by the
 * fixture helpers, and errors surface as AppError whose text comes from the messageText lookup
 * passed in.
 */
#include "movie/ProjectorConversion.h"
#include "platform/AppError.h"
#include "support/ProjectorFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// Message lookup given to ConvertProjector. Only NotFlashProjector has a template; its %s is
// filled with the source path, and any other key comes back as the key itself.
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
    // Only the extension of the last path component is replaced, so "/a.d/b" gains ".swf" rather
    // than losing ".d". A trailing dot or a name that is all extension is replaced as well. A
    // destination replaces only the folder.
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
    // The options are the output folder and true to delete the source after it converts; the
    // folder is created first.
    const ConversionOptions options{dir.file("out"), true};
    QDir().mkpath(dir.file("out"));

    EXPECT_EQ(ConvertProjector(good, options, messageText), dir.file("out/good.swf"));
    EXPECT_EQ(TempDir::read(dir.file("out/good.swf")), "movie");
    EXPECT_FALSE(QFileInfo::exists(good));

    // A failed conversion leaves the source in place and writes no partial output.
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
    // With and without a trailing slash the bundle converts next to itself as Game.swf. The
    // bundle's own movie is kept, so the second pass still finds it despite the delete flag.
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
    // The destination is the bundle's Resources folder, so the output would be its movie.swf. The
    // call must throw and leave that file unchanged.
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
    // Each case pairs the file a user picked with the source that conversion should use.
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
    // Files under Contents/MacOS and the bundle's movie.swf stand for the bundle. Another
    // projector inside it, Info.plist, Bare.APP's player and a relative path with no bundle above
    // it each stay themselves.
    for (const auto& c : cases)
        EXPECT_EQ(ProjectorSourceFor(c.chosen), c.source) << c.chosen.toStdString();
}

TEST(ConvertProjector, KeepsTheSourceWhenNotAskedToDelete)
{
    const TempDir dir;
    const QString source = dir.write("p.exe", makeWindowsProjector("movie"));
    // Default options delete nothing and write the output beside the source.
    EXPECT_EQ(ConvertProjector(source, {}, messageText), dir.file("p.swf"));
    EXPECT_TRUE(QFileInfo::exists(source));
}
