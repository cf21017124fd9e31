#include "controls/PreviewModule.h"
#include "controls/ThumbnailProvider.h"
#include "controls/ThumbnailStore.h"
#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"
#include "support/LoaderFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// A blue stage of 550 x 400 with a red box near its top left corner.
QByteArray boxMovie(const std::vector<SwfTag>& more = {})
{
    SwfMovie movie;
    movie.tags = {SwfTag::setBackgroundColor(0x33, 0x66, 0xCC),
                  SwfTag::solidRectangle(1, 2000, 2000, 6000, 5000, 0xFF, 0x00, 0x00), SwfTag::placeObject(1, 1)};
    movie.tags.insert(movie.tags.end(), more.begin(), more.end());
    movie.tags.push_back(SwfTag::showFrame());
    movie.tags.push_back(SwfTag::end());
    return makeSwf(movie);
}

// A stage of one colour and nothing on it.
QByteArray blankMovie()
{
    SwfMovie movie;
    movie.tags = {SwfTag::setBackgroundColor(0x33, 0x66, 0xCC), SwfTag::showFrame(), SwfTag::end()};
    return makeSwf(movie);
}

ThumbnailKey keyOf(const QString& path)
{
    return {fileUri(path), modificationSeconds(path).value_or(-1)};
}

bool sameColour(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
           && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

} // namespace

TEST(ThumbnailStore, APictureCountsOnlyForTheMovieAsItIsNow)
{
    TempDir dir;
    const ThumbnailCache cache(dir.file("thumbnails"));
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(0x33, 0x66, 0xCC));
    const ThumbnailKey key{"file:///m/a.swf", 1700000000};
    ASSERT_TRUE(keepPicture(cache, key, picture, 128));
    const QImage stored(cache.picturePath(key.uri, 128));
    EXPECT_EQ(stored.text("Thumb::URI"), "file:///m/a.swf");
    EXPECT_EQ(stored.text("Thumb::MTime"), "1700000000");
    EXPECT_EQ(stored.size(), QSize(128, 64)) << "no larger than the normal folder's size";

    EXPECT_EQ(readPicture(cache, key, 128).pixel(5, 5), QColor(0x33, 0x66, 0xCC).rgb());
    EXPECT_TRUE(readPicture(cache, {key.uri, key.modified + 1}, 128).isNull()) << "the movie changed since";
    EXPECT_TRUE(readPicture(cache, key, 256).isNull()) << "no large picture was kept";

    EXPECT_FALSE(hasFailureNote(cache, key));
    ASSERT_TRUE(keepFailureNote(cache, key));
    EXPECT_TRUE(hasFailureNote(cache, key));
    EXPECT_FALSE(hasFailureNote(cache, {key.uri, key.modified + 1})) << "a changed movie is tried again";
}

// The engine draws the movies in the background; what cannot be drawn gets a
// placeholder (and a note when the movie itself is at fault), and the queue
// goes on to the end.
TEST(ThumbnailProvider, DrawsMoviesAndGivesEveryOtherAPlaceholder)
{
    TempDir dir;
    QDir().mkpath(dir.file("cache"));
    const ThumbnailCache cache(dir.file("cache/thumbnails"));
    const QString fws = dir.write("movies/box.swf", boxMovie());
    const QString cws = dir.write("movies/box.cws.swf", compressCws(boxMovie()));
    const QString foreign = decodeFileName(dir.path().toUtf8() + "/movies/\xB6\xAF/\xC3\xFB.swf");
    ASSERT_EQ(::mkdir((dir.path().toUtf8() + "/movies/\xB6\xAF").constData(), 0700), 0);
    {
        const QByteArray bytes = boxMovie();
        FILE* file = std::fopen(encodeFileName(foreign).constData(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        std::fclose(file);
    }
    // A script that jumps to itself for ever.
    const QString loops = dir.write("movies/loops.swf", boxMovie({SwfTag::doAction(QByteArray("\x99\x02\x00\xFB\xFF", 5))}));
    const QString broken = dir.write("movies/broken.swf", boxMovie().left(15));
    // Claims 4 GiB unpacked: the player would unpack it whole.
    const QString bomb = dir.write("movies/bomb.swf", compressCws(withDeclaredLength(boxMovie(), 0xFFFFFFFF)));
    const QString pipe = dir.file("movies/pipe.swf");
    ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
    const QString gone = dir.file("movies/gone.swf");

    ThumbnailProvider provider(cache, PreviewModule::program());
    QSignalSpy ready(&provider, &ThumbnailProvider::pictureReady);
    const QStringList all = {fws, cws, foreign, loops, broken, bomb, pipe, gone};
    for (const QString& path : all)
        EXPECT_EQ(provider.icon(path).pixel(16, 12), qRgba(0, 0, 0, 0)) << "blank while being made";
    QSet<QString> done;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& signal : ready)
                done.insert(signal.at(0).toString());
            return done.size() == all.size();
        },
        240000));

    const QImage placeholder = provider.icon(gone);
    for (const QString& path : {fws, cws, foreign, loops}) {
        SCOPED_TRACE(fileNameForDisplay(path).toStdString());
        const QImage icon = provider.icon(path);
        ASSERT_NE(icon, placeholder);
        // 550 x 400 fits 32 x 23, centred: the stage's colour at the bottom
        // right, the box near the top left.
        EXPECT_TRUE(sameColour(icon.pixel(28, 20), qRgb(0x33, 0x66, 0xCC))) << std::hex << icon.pixel(28, 20);
        EXPECT_TRUE(sameColour(icon.pixel(12, 10), qRgb(0xFF, 0x00, 0x00))) << std::hex << icon.pixel(12, 10);
        // Kept by a writer of its own after the picture is shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !readPicture(cache, keyOf(path), 128).isNull(); }, 5000))
            << "kept in the cache";
    }
    for (const QString& path : {broken, bomb, pipe, gone})
        EXPECT_EQ(provider.icon(path), placeholder);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasFailureNote(cache, keyOf(broken)); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasFailureNote(cache, keyOf(bomb)); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(cache.failurePath(fileUri(pipe)))) << "a pipe is not a broken movie";

    // A movie that changes is drawn again.
    const QString picture = cache.picturePath(fileUri(fws), 128);
    const QDateTime before = QFileInfo(picture).lastModified();
    struct utimbuf later {1900000000, 1900000000};
    ASSERT_EQ(::utime(fws.toUtf8().constData(), &later), 0);
    ThumbnailProvider again(cache, PreviewModule::program());
    QSignalSpy redrawn(&again, &ThumbnailProvider::pictureReady);
    (void)again.icon(fws);
    ASSERT_TRUE(QTest::qWaitFor([&] { return redrawn.count() == 1; }, 120000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !readPicture(cache, keyOf(fws), 128).isNull(); }, 5000));
    EXPECT_NE(QFileInfo(picture).lastModified(), before);
    // Qt cannot remove a name that is not UTF-8.
    ::unlink(encodeFileName(foreign).constData());
    ::rmdir((dir.path().toUtf8() + "/movies/\xB6\xAF").constData());
}

// A large picture is drawn at the cache's large size and kept there, where
// the next look finds it; a broken movie has none.
TEST(ThumbnailProvider, DrawsALargePictureOnRequestAndKeepsIt)
{
    TempDir dir;
    QDir().mkpath(dir.file("cache"));
    const ThumbnailCache cache(dir.file("cache/thumbnails"));
    const QString movie = dir.write("box.swf", boxMovie());
    const QString broken = dir.write("broken.swf", boxMovie().left(15));
    QHash<QString, QImage> large;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "drawn" : "from the cache");
        ThumbnailProvider provider(cache, PreviewModule::program());
        QObject::connect(&provider, &ThumbnailProvider::largeReady,
                         [&](const QString& path, const QImage& picture) { large.insert(path, picture); });
        large.clear();
        provider.requestLarge(movie);
        provider.requestLarge(broken);
        ASSERT_TRUE(QTest::qWaitFor([&] { return large.size() == 2; }, 120000));
        EXPECT_TRUE(large.value(broken).isNull());
        const QImage picture = large.value(movie);
        ASSERT_EQ(picture.size(), QSize(256, 186));
        EXPECT_TRUE(sameColour(picture.pixel(250, 180), qRgb(0x33, 0x66, 0xCC))) << std::hex << picture.pixel(250, 180);
        EXPECT_TRUE(sameColour(picture.pixel(80, 60), qRgb(0xFF, 0x00, 0x00))) << std::hex << picture.pixel(80, 60);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !readPicture(cache, keyOf(movie), 256).isNull(); }, 5000));
    }
}

TEST(ThumbnailProvider, ACacheThatCannotBeWrittenStillShowsPictures)
{
    TempDir dir;
    dir.write("blocked", "a file where the cache's folder would be");
    const ThumbnailCache cache(dir.file("blocked/thumbnails"));
    const QString movie = dir.write("box.swf", boxMovie());
    ThumbnailProvider provider(cache, PreviewModule::program());
    QSignalSpy ready(&provider, &ThumbnailProvider::pictureReady);
    (void)provider.icon(movie);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, 120000));
    EXPECT_TRUE(sameColour(provider.icon(movie).pixel(28, 20), qRgb(0x33, 0x66, 0xCC)));
}

// Movies share the page. A movie that runs out of time on a page that still
// answers fails by itself: the movies beside it are not drawn again, and the
// page goes on drawing.
TEST(ThumbnailProvider, ALateMovieFailsAloneOnAPageThatAnswers)
{
    TempDir dir;
    const QString first = dir.write("first.swf", boxMovie());
    const QString second = dir.write("second.swf", boxMovie());
    PreviewModule& module = PreviewModule::program();
    ASSERT_NE(module.engine(), nullptr);
    std::unique_ptr<ThumbnailRenderer> renderer = module.engine()->createThumbnailRenderer(module.playerFolder());
    EXPECT_GT(renderer->atOnce(), 1);
    std::vector<std::pair<QString, ThumbnailOutcome>> outcomes;
    auto draw = [&](const QString& path) {
        renderer->draw({path, 128, 93, QStringLiteral("#3366cc")},
                       [&outcomes, path](ThumbnailOutcome outcome, const QImage&) { outcomes.push_back({path, outcome}); });
    };
    draw(first); // the page and its player come up
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 1; }, 120000));
    ASSERT_EQ(outcomes[0].second, ThumbnailOutcome::Drawn);

    // A stage in one colour is looked at again for seconds before it is
    // taken as it is: given half a second, both run out of time together, on
    // a page that answers. (A time too short to draw anything in is no proof:
    // a window held up by a busy machine may act on it after the page drew.)
    const QString blankFirst = dir.write("blank-first.swf", blankMovie());
    const QString blankSecond = dir.write("blank-second.swf", blankMovie());
    outcomes.clear();
    renderer->setTimeLimit(500);
    draw(blankFirst);
    draw(blankSecond);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 2; }, 120000));
    EXPECT_EQ(outcomes[0], std::make_pair(blankFirst, ThumbnailOutcome::MovieFailed));
    EXPECT_EQ(outcomes[1], std::make_pair(blankSecond, ThumbnailOutcome::MovieFailed));

    outcomes.clear();
    renderer->setTimeLimit(8000);
    draw(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 1; }, 120000));
    EXPECT_EQ(outcomes[0].second, ThumbnailOutcome::Drawn) << "the page after goes on drawing";
}

// A loader's picture shows what it loads, by the rules of the preview: a file
// beside it or below, and the one a site mirror keeps for its address. Two
// loaders on the page at once each get their own child.
TEST(ThumbnailProvider, ALoadersPictureShowsItsChild)
{
    TempDir dir;
    PreviewModule& module = PreviewModule::program();
    ASSERT_NE(module.engine(), nullptr);
    std::unique_ptr<ThumbnailRenderer> renderer = module.engine()->createThumbnailRenderer(module.playerFolder());
    QHash<QString, QImage> drawn;
    auto draw = [&](const QString& path) {
        renderer->draw({path, 128, 93, QString()}, [&drawn, path](ThumbnailOutcome, const QImage& picture) {
            drawn.insert(path, picture);
        });
    };
    auto middle = [&](const QString& path) {
        const QImage picture = drawn.value(path);
        return picture.isNull() ? QString() : picture.pixelColor(picture.width() / 2, picture.height() / 2).name();
    };
    for (const LoaderCase& c : kLoaderCases) {
        SCOPED_TRACE(c.loader);
        const QString path = dir.write(QLatin1String(c.loader), loaderMovie(c.url));
        dir.write(QLatin1String(c.child), childMovie());
        draw(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.contains(path); }, 120000));
        EXPECT_EQ(middle(path).toStdString(), "#00c000");
    }

    const QString one = dir.write("one/loader.swf", loaderMovie("child.swf"));
    dir.write("one/child.swf", childMovie(0x80));
    const QString two = dir.write("two/loader.swf", loaderMovie("child.swf"));
    dir.write("two/child.swf", childMovie(0x40));
    draw(one);
    draw(two);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.contains(one) && drawn.contains(two); }, 120000));
    EXPECT_EQ(middle(one).toStdString(), "#008000");
    EXPECT_EQ(middle(two).toStdString(), "#004000");
}
