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
    EXPECT_EQ(ConvertProjector(dir.file("in"), options, messageText), std::nullopt) << "a folder is no source";
}

TEST(ConvertProjector, KeepsTheSourceWhenNotAskedToDelete)
{
    const TempDir dir;
    const QString source = dir.write("p.exe", makeWindowsProjector("movie"));
    EXPECT_EQ(ConvertProjector(source, {}, messageText), dir.file("p.swf"));
    EXPECT_TRUE(QFileInfo::exists(source));
}
