#include "app/SearchPage.h"
#include "controls/FlashPlayer.h"
#include "controls/MovieListView.h"
#include "controls/MovieRowModel.h"
#include "platform/FileSystemName.h"
#include "support/CacheFixture.h"
#include "support/FakeDesktop.h"
#include "support/MovieTree.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"
#include "ui_Main.h"

#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace brindlex;
using brindlex::test::buildTree;
using brindlex::test::inEnumerationOrder;
using brindlex::test::TempDir;
using namespace brindlex::test; // the cache entry writers

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class SearchPageTest : public WindowFixture {
protected:
    void SetUp() override
    {
        addLanguage("Brindlex-eng.lng",
                    "[Info]\r\nLanguage=English\r\n[frmBrindlex]\r\n[Messages]\r\nSelSearchFolder=Pick a folder\r\n");
        rememberLanguage("Brindlex-eng.lng");
        start();
    }

    TMovieListView& list() { return *ui().lvSearchResult; }
    FlashPlayer& preview() { return *ui().SwfPreview; }

    // A tree of movies under the scratch folder; its expected rows in list order.
    QStringList makeTree(const QByteArray& name, const std::vector<QByteArray>& lines,
                         const std::vector<QByteArray>& movies)
    {
        const QByteArray root = encodeFileName(dir.file(QString::fromUtf8(name)));
        buildTree(root, lines);
        QStringList rows;
        for (const QByteArray& movie : inEnumerationOrder(root, movies))
            rows << decodeFileName(root + '/' + movie);
        return rows;
    }

    [[nodiscard]] QStringList listed()
    {
        QStringList paths;
        for (int row = 0; row < list().rowCount(); ++row) {
            EXPECT_TRUE(list().title(row).isEmpty());
            paths << list().path(row);
        }
        return paths;
    }

    void select(int row, QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect)
    {
        list().selectionModel()->select(list().rows()->index(row, 0), how | QItemSelectionModel::Rows);
    }
};

TEST_F(SearchPageTest, SearchListsTheChosenTreeInPlaceOfThePreviousResults)
{
    const QStringList first = makeTree("one", {"a/b.swf", "c.swf", "d.txt", ".h.swf"}, {"a/b.swf", "c.swf", ".h.swf"});
    const QStringList second = makeTree("two", {"x.swf/y.swf"}, {"x.swf", "x.swf/y.swf"});

    desktop.answerFolder(dir.file("one"));
    ui().btnSearch->click();
    EXPECT_EQ(desktop.folderTitles(), QStringList{"Pick a folder"});
    EXPECT_EQ(ui().ledSearchFolder->text(), dir.file("one"));
    EXPECT_EQ(listed(), first);

    desktop.answerFolder(dir.file("two"));
    ui().btnSearch->click();
    EXPECT_EQ(ui().ledSearchFolder->text(), dir.file("two"));
    EXPECT_EQ(listed(), second);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(desktop.errorBoxes().empty());
}

TEST_F(SearchPageTest, CancellingTheFolderBrowserChangesNothing)
{
    const QStringList rows = makeTree("t", {"m.swf"}, {"m.swf"});
    desktop.answerFolder(dir.file("t"));
    window->searchPage().btnSearchClick();
    select(0);
    ui().ledSearchFolder->setText("typed, never read");

    desktop.answerFolder(std::nullopt);
    window->searchPage().btnSearchClick();
    EXPECT_EQ(desktop.folderTitles().size(), 2);
    EXPECT_EQ(ui().ledSearchFolder->text(), "typed, never read");
    EXPECT_EQ(listed(), rows);
    EXPECT_EQ(preview().movie(), rows.at(0));
}

TEST_F(SearchPageTest, TheRowThatTheSelectionEventNamesPlaysWithNoColourForced)
{
    const QStringList rows = makeTree("t", {"a.swf", "b.swf", "c.swf"}, {"a.swf", "b.swf", "c.swf"});
    desktop.answerFolder(dir.file("t"));
    window->searchPage().btnSearchClick();
    EXPECT_TRUE(preview().movie().isEmpty());  // nothing plays before a row is chosen

    preview().setBGColor("#FF0000");
    select(1);
    EXPECT_EQ(preview().movie(), rows.at(1));
    EXPECT_EQ(preview().bgColor(), "");

    select(2);
    EXPECT_EQ(preview().movie(), rows.at(2));

    // Deselecting names the row too: its movie is loaded again.
    preview().setMovie("something else");
    select(2, QItemSelectionModel::Deselect);
    EXPECT_EQ(preview().movie(), rows.at(2));

    // A new search empties the list but leaves the preview playing.
    desktop.answerFolder(dir.file("t"));
    window->searchPage().btnSearchClick();
    EXPECT_EQ(preview().movie(), rows.at(2));
    EXPECT_EQ(listed(), rows);
}

TEST_F(SearchPageTest, TheCacheButtonSearchesTheCacheFolder)
{
    const QStringList cached = makeTree("cache", {"browser/Cache/movie.swf", "browser/Cache/x.bin"},
                                        {"browser/Cache/movie.swf"});
    makeTree("t", {"m.swf"}, {"m.swf"});
    desktop.answerFolder(dir.file("t"));
    window->searchPage().btnSearchClick();

    {
        const ScopedEnvironment cache("XDG_CACHE_HOME", encodeFileName(dir.file("cache")));
        ui().btnSearchIE->click();
    }
    EXPECT_EQ(listed(), cached);
    EXPECT_EQ(ui().ledSearchFolder->text(), dir.file("t"));

    // No cache folder: the list is emptied and nothing is said.
    {
        const ScopedEnvironment cache("XDG_CACHE_HOME", encodeFileName(dir.file("no-such-cache")));
        ui().btnSearchIE->click();
    }
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(desktop.errorBoxes().empty());
    EXPECT_EQ(desktop.folderTitles().size(), 1);
}

// Movies that Firefox and Chromium cached are found by content and listed as
// copies named after their addresses, after the movies named .swf; the preview
// plays a copy; the caches are left as they were.
TEST_F(SearchPageTest, TheCacheButtonListsTheMoviesBrowsersCached)
{
    const QStringList named = makeTree("cache", {"plugin/old.swf"}, {"plugin/old.swf"});
    const QByteArray fromFirefox = makeSwf({});
    const QByteArray fromChromium = compressCws(fromFirefox);
    FirefoxEntry firefox;
    firefox.body = gzipBytes(fromFirefox);
    firefox.contentEncoding = "gzip";
    dir.write("cache/" + kFirefoxEntries + '/' + firefoxEntryName(firefoxKey(firefox)),
              makeFirefoxEntry(firefox));
    ChromiumEntry chromium;
    chromium.body = fromChromium;
    chromium.url = "http://127.0.0.1:8765/x/Intro.SWF";
    dir.write("cache/" + kChromiumEntries + '/' + chromiumEntryName(chromium.keyPrefix + chromium.url),
              makeChromiumEntry(chromium));
    const auto cacheBefore = TempDir::filesBelow(dir.file("cache"));

    const ScopedEnvironment cache("XDG_CACHE_HOME", encodeFileName(dir.file("cache")));
    const ScopedEnvironment data("XDG_DATA_HOME", encodeFileName(dir.file("data")));
    const QString rescued = dir.file("data/Brindlex/Rescued/");
    const QStringList expected = named + QStringList{rescued + "Super Movie.swf", rescued + "Intro.swf"};
    ui().btnSearchIE->click();
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(TempDir::read(rescued + "Super Movie.swf"), fromFirefox);
    EXPECT_EQ(TempDir::read(rescued + "Intro.swf"), fromChromium);
    select(1);
    EXPECT_EQ(preview().movie(), rescued + "Super Movie.swf");

    // Pressed again: the same list, the copies reused.
    ui().btnSearchIE->click();
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(QDir(rescued).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(TempDir::filesBelow(dir.file("cache")), cacheBefore);
    EXPECT_TRUE(desktop.errorBoxes().empty());
}

TEST_F(SearchPageTest, TheResultListShowsOnlyPathsOneRowAtATime)
{
    EXPECT_EQ(list().selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list().selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list().editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(list().isHeaderHidden());
    EXPECT_EQ(list().columnWidth(0), 0);
    EXPECT_EQ(list().columnWidth(1), 210);
}

} // namespace

// The browser opens on the folder typed in the search field when there is one.
TEST_F(SearchPageTest, TheFolderBrowserStartsInTheTypedFolder)
{
    dir.write("typed/m.swf", "");
    const struct {
        QString typed;
        QString start;
    } cases[] = {
        {dir.file("typed"), dir.file("typed")},
        {"  " + dir.file("typed") + " ", dir.file("typed")},
        {dir.file("missing"), ""},
        {dir.file("typed/m.swf"), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ui().ledSearchFolder->setText(c.typed);
        desktop.answerFolder(std::nullopt);
        ui().btnSearch->click();
        EXPECT_EQ(desktop.folderStarts().back(), c.start);
    }
}
