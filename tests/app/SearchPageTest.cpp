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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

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

    // A search runs off the window's thread: lets the window take its rows
    // until it ends.
    void waitForSearch()
    {
        QElapsedTimer waited;
        waited.start();
        while (window->searchPage().searching() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(window->searchPage().searching());
    }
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

    // The mark of the row that lists `path`, once the view has shown the row
    // and its movie has been read (off the window's thread); with its index.
    std::pair<MovieRowModel::Mark, QModelIndex> markOnceRead(const QString& path)
    {
        int row = 0;
        while (row < list().rowCount() && list().path(row) != path)
            ++row;
        QElapsedTimer waited;
        waited.start();
        list().viewport()->repaint(); // the view asks for what it shows
        while (list().rows()->mark(row).text.isEmpty() && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return std::pair(list().rows()->mark(row), list().rows()->index(row, MovieRowModel::kPathColumn));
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
    waitForSearch();
    EXPECT_EQ(desktop.folderTitles(), QStringList{"Pick a folder"});
    EXPECT_EQ(ui().ledSearchFolder->text(), dir.file("one"));
    EXPECT_EQ(listed(), first);

    desktop.answerFolder(dir.file("two"));
    ui().btnSearch->click();
    waitForSearch();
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
    waitForSearch();
    select(0);
    ui().ledSearchFolder->setText("typed, never read");

    desktop.answerFolder(std::nullopt);
    window->searchPage().btnSearchClick();
    waitForSearch();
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
    waitForSearch();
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
    waitForSearch();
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
    waitForSearch();

    {
        const ScopedEnvironment cache("XDG_CACHE_HOME", encodeFileName(dir.file("cache")));
        ui().btnSearchIE->click();
        waitForSearch();
    }
    EXPECT_EQ(listed(), cached);
    EXPECT_EQ(ui().ledSearchFolder->text(), dir.file("t"));

    // No cache folder: the list is emptied and nothing is said.
    {
        const ScopedEnvironment cache("XDG_CACHE_HOME", encodeFileName(dir.file("no-such-cache")));
        ui().btnSearchIE->click();
        waitForSearch();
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
    waitForSearch();
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(TempDir::read(rescued + "Super Movie.swf"), fromFirefox);
    EXPECT_EQ(TempDir::read(rescued + "Intro.swf"), fromChromium);
    select(1);
    EXPECT_EQ(preview().movie(), rescued + "Super Movie.swf");

    // Pressed again: the same list, the copies reused.
    ui().btnSearchIE->click();
    waitForSearch();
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
        waitForSearch();
        EXPECT_EQ(desktop.folderStarts().back(), c.start);
    }
}

namespace {

// A tree big enough that a search is still running when the test acts on it.
QStringList makeWideTree(const TreeScratch& scratch, int folders, int moviesPerFolder)
{
    std::vector<QByteArray> names;
    for (int f = 0; f < folders; ++f) {
        for (int m = 0; m < moviesPerFolder; ++m) {
            const QByteArray name = "f" + QByteArray::number(f) + "/m" + QByteArray::number(m) + ".swf";
            scratch.write("tree/" + name, QByteArray());
            names.push_back(name);
        }
    }
    QStringList rows;
    for (const QByteArray& movie : inEnumerationOrder(scratch.bytes("tree"), names))
        rows << decodeFileName(scratch.bytes("tree/" + movie));
    return rows;
}

} // namespace

// Stop ends the search at once; the rows found before it stay, in the order
// of a full search, and the page no longer says it is searching.
TEST_F(SearchPageTest, StopKeepsWhatWasFoundInOrder)
{
    const TreeScratch scratch(true);
    const QStringList all = makeWideTree(scratch, 200, 50);
    window->searchPage().searchFolder(scratch.file("tree"));
    EXPECT_TRUE(window->searchPage().searching());
    EXPECT_TRUE(!ui().btnStopSearch->isHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the window is not blocked";
    // Some rows reach the list while the search goes on.
    while (window->searchPage().searching() && list().rowCount() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ui().btnStopSearch->click();
    EXPECT_FALSE(window->searchPage().searching());
    EXPECT_FALSE(!ui().btnStopSearch->isHidden());
    const QStringList kept = listed();
    EXPECT_GT(kept.size(), 0);
    EXPECT_EQ(kept, all.mid(0, kept.size()));
    // Nothing of the stopped search arrives later.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(listed(), kept);

    // Run to its end, the same search lists everything, as before.
    window->searchPage().searchFolder(scratch.file("tree"));
    waitForSearch();
    EXPECT_EQ(listed(), all);
    EXPECT_FALSE(!ui().btnStopSearch->isHidden());
}

// A second search, or closing the window, ends the first.
TEST_F(SearchPageTest, ASecondSearchOrClosingEndsTheFirst)
{
    const TreeScratch scratch(true);
    makeWideTree(scratch, 200, 50);
    const QStringList small = makeTree("small", {"a.swf", "b/c.swf"}, {"a.swf", "b/c.swf"});
    window->searchPage().searchFolder(scratch.file("tree"));
    window->searchPage().searchFolder(dir.file("small"));
    waitForSearch();
    EXPECT_EQ(listed(), small);

    window->searchPage().searchFolder(scratch.file("tree"));
    EXPECT_TRUE(window->searchPage().searching());
    window.reset(); // returns without waiting for the walk to end
}

// With "by content", every file whose bytes are a movie is listed, whatever
// its name; without, only names ending in .swf, as always.
TEST_F(SearchPageTest, ContentSearchFindsMoviesByTheirBytes)
{
    dir.write("c/a.swf", makeSwf({}));
    dir.write("c/renamed.bin", makeSwf({}));
    dir.write("c/sub/packed", compressCws(makeSwf({})));
    dir.write("c/text.swf", "not a movie");
    const std::vector<QByteArray> movies =
        inEnumerationOrder(encodeFileName(dir.file("c")), {"a.swf", "renamed.bin", "sub/packed"});
    QStringList byContent;
    for (const QByteArray& movie : movies)
        byContent << dir.file("c/" + QString::fromUtf8(movie));

    ui().chkSearchContent->setChecked(true);
    window->searchPage().searchFolder(dir.file("c"));
    waitForSearch();
    EXPECT_EQ(listed(), byContent);

    ui().chkSearchContent->setChecked(false);
    window->searchPage().searchFolder(dir.file("c"));
    waitForSearch();
    QStringList byName = listed();
    byName.sort();
    EXPECT_EQ(byName, (QStringList{dir.file("c/a.swf"), dir.file("c/text.swf")}));
}

// Cut-short and damaged movies carry a mark and a tooltip saying what is
// wrong, once their rows are shown; a complete movie carries none.
TEST_F(SearchPageTest, CutShortAndDamagedMoviesAreMarked)
{
    SwfMovie m;
    m.tags = {SwfTag::showFrame(), SwfTag::showFrame(), SwfTag::end()};
    const QByteArray whole = makeSwf(m);
    dir.write("m/whole.swf", whole);
    dir.write("m/cut.swf", whole.left(whole.size() - 3));
    QByteArray broken = compressCws(whole);
    broken.replace(10, 6, QByteArray(6, '\xFF'));
    dir.write("m/broken.swf", broken);
    ui().pgcBrindlex->setCurrentWidget(ui().tsSearch);
    window->show();
    window->searchPage().searchFolder(dir.file("m"));
    waitForSearch();
    ASSERT_EQ(list().rowCount(), 3);

    const auto markOf = [&](const QString& name) { return markOnceRead(dir.file("m/" + name)); };
    const auto [cut, cutIndex] = markOf("cut.swf");
    EXPECT_EQ(cut.text, "[不完整]");
    const QString present = QLocale().toString(whole.size() - 3);
    const QString declared = QLocale().toString(whole.size());
    EXPECT_TRUE(cut.toolTip.contains(present) && cut.toolTip.contains(declared)) << cut.toolTip.toStdString();
    EXPECT_EQ(cutIndex.data(Qt::DisplayRole).toString(), "[不完整] " + dir.file("m/cut.swf"));
    EXPECT_TRUE(cutIndex.data(Qt::ToolTipRole).toString().startsWith(cut.toolTip));
    EXPECT_EQ(markOf("broken.swf").first.text, "[已损坏]");
    EXPECT_EQ(markOf("whole.swf").first.text, "");
    // The row's path is the movie's, mark or not.
    EXPECT_EQ(list().path(cutIndex.row()), dir.file("m/cut.swf"));
}

// A mark keeps the movie's condition, not its words: choosing another
// language on the About page words every mark anew at once, with no search.
TEST_F(SearchPageTest, TheMarksFollowTheLanguage)
{
    shutDown();
    addShippedLanguages();
    rememberLanguage("Brindlex-chs.lng");
    start();
    SwfMovie m;
    m.tags = {SwfTag::showFrame(), SwfTag::showFrame(), SwfTag::end()};
    const QByteArray whole = makeSwf(m);
    const QString cut = dir.write("m/cut.swf", whole.left(whole.size() - 3));
    QByteArray bytes = compressCws(whole);
    bytes.replace(10, 6, QByteArray(6, '\xFF'));
    const QString broken = dir.write("m/broken.swf", bytes);
    ui().pgcBrindlex->setCurrentWidget(ui().tsSearch);
    window->show();
    window->searchPage().searchFolder(dir.file("m"));
    waitForSearch();
    ASSERT_EQ(list().rowCount(), 2);
    const auto [cutMark, cutIndex] = markOnceRead(cut);
    const auto [brokenMark, brokenIndex] = markOnceRead(broken);
    ASSERT_EQ(cutMark.text, "[不完整]");
    ASSERT_EQ(brokenMark.text, "[已损坏]");
    const QLocale locale;
    const QString present = locale.toString(whole.size() - 3), declared = locale.toString(whole.size());

    emit ui().cbLanguage->activated(ui().cbLanguage->findText("English"));
    EXPECT_EQ(cutIndex.data(Qt::DisplayRole).toString(), "[cut short] " + cut);
    EXPECT_EQ(cutIndex.data(Qt::ToolTipRole).toString(),
              "Cut short: only " + present + " of " + declared + " bytes are there; the rest of the movie is missing\n" +
                  cut);
    EXPECT_EQ(brokenIndex.data(Qt::DisplayRole).toString(), "[damaged] " + broken);
    EXPECT_TRUE(brokenIndex.data(Qt::ToolTipRole).toString().startsWith("Damaged: "));
    EXPECT_EQ(list().path(cutIndex.row()), cut);

    emit ui().cbLanguage->activated(ui().cbLanguage->findText("简体中文"));
    EXPECT_EQ(cutIndex.data(Qt::DisplayRole).toString(), "[不完整] " + cut);
    EXPECT_TRUE(cutIndex.data(Qt::ToolTipRole).toString().startsWith("动画不完整：只有 " + present + " / " + declared));
}

// While a search runs, its count is worded in the language chosen meanwhile.
TEST_F(SearchPageTest, TheCountOfARunningSearchFollowsTheLanguage)
{
    shutDown();
    addShippedLanguages();
    rememberLanguage("Brindlex-chs.lng");
    start();
    makeTree("t", {"a.swf"}, {"a.swf"});
    window->searchPage().searchFolder(dir.file("t"));
    ASSERT_TRUE(window->searchPage().searching()); // it ends only once the window hears of it
    EXPECT_TRUE(ui().lblSearchState->text().startsWith("正在搜索"));
    emit ui().cbLanguage->activated(ui().cbLanguage->findText("English"));
    EXPECT_TRUE(ui().lblSearchState->text().startsWith("Searching... ")) << ui().lblSearchState->text().toStdString();
    waitForSearch();
}

// A pipe named like a movie is listed, and selecting it answers at once: it
// is never opened (that would wait for a writer) and the preview says why.
TEST_F(SearchPageTest, APipeNamedLikeAMovieAnswersAtOnce)
{
    const QString movie = dir.write("p/a.swf", makeSwf({}));
    const QString pipe = dir.file("p/pipe.swf");
    ASSERT_EQ(::mkfifo(encodeFileName(pipe).constData(), 0644), 0);
    window->searchPage().searchFolder(dir.file("p"));
    waitForSearch();
    ASSERT_EQ(list().rowCount(), 2);
    const int pipeRow = list().path(0) == pipe ? 0 : 1;

    select(pipeRow);
    EXPECT_EQ(preview().movie(), pipe);
    EXPECT_TRUE(preview().shownMessage().contains(pipe)) << preview().shownMessage().toStdString();
    EXPECT_TRUE(preview().shownMessage().contains("不是普通文件"));

    select(1 - pipeRow);
    EXPECT_EQ(preview().movie(), movie);
    EXPECT_FALSE(preview().shownMessage().contains("不是普通文件"));
}

// Enter in the folder field searches the typed folder, checked as a chosen
// one: what cannot be listed gets the page's error, naming it and why, and
// leaves the results as they were.
TEST_F(SearchPageTest, EnterSearchesTheTypedFolder)
{
    const QStringList rows = makeTree("typed", {"m.swf", "sub/n.swf"}, {"m.swf", "sub/n.swf"});
    // A name that is not UTF-8, as a drop or an earlier search leaves it in the field.
    const TreeScratch scratch;
    const QByteArray oddRoot = scratch.bytes("\xff odd");
    scratch.write("\xff odd/o.swf", QByteArray());
    const QStringList odd{decodeFileName(oddRoot + "/o.swf")};
    dir.write("file.txt", "");
    ASSERT_EQ(::mkfifo(encodeFileName(dir.file("fifo")).constData(), 0644), 0);
    dir.write("locked/m.swf", "");
    ASSERT_EQ(::chmod(encodeFileName(dir.file("locked")).constData(), 0), 0);
    struct Case {
        QString typed;
        QStringList found; // empty: refused
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("typed"), rows, ""},
        {"  " + dir.file("typed") + " ", rows, ""},
        {decodeFileName(oddRoot), odd, ""},
        {dir.file("missing"), {}, "no such folder"},
        {dir.file("file.txt"), {}, "not a folder"},
        {dir.file("fifo"), {}, "not a folder"},
        {dir.file("locked"), {}, "cannot be read"},
    };
    addLanguage("Brindlex-eng.lng",
                "[Info]\r\nLanguage=English\r\n[Messages]\r\nSearchFolderMissing=Cannot search %s: no such folder\r\n"
                "SearchNotFolder=Cannot search %s: not a folder\r\nSearchFolderUnreadable=Cannot search %s: cannot be read\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        if (c.typed.endsWith("locked") && ::geteuid() == 0)
            continue; // root reads any folder
        list().clear();
        const size_t boxes = desktop.errorBoxes().size();
        ui().ledSearchFolder->setText(c.typed);
        emit ui().ledSearchFolder->returnPressed();
        waitForSearch();
        EXPECT_EQ(listed(), c.found);
        if (c.found.isEmpty()) {
            ASSERT_EQ(desktop.errorBoxes().size(), boxes + 1);
            const QString text = desktop.errorBoxes().back().text;
            EXPECT_TRUE(text.contains(c.typed.trimmed()) && text.contains(c.reason)) << text.toStdString();
            EXPECT_EQ(ui().ledSearchFolder->text(), c.typed) << "what the user typed stays";
        } else {
            EXPECT_EQ(desktop.errorBoxes().size(), boxes);
        }
    }
    ::chmod(encodeFileName(dir.file("locked")).constData(), 0755);

    // An empty field is no request.
    ui().ledSearchFolder->setText("  ");
    emit ui().ledSearchFolder->returnPressed();
    EXPECT_FALSE(window->searchPage().searching());
}
