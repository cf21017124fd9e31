/*
 * Tests the window's playlist page: its buttons, the title edit, mouse and keyboard selection,
 * adding a folder on a worker thread, saving and loading playlists, and writing the HTML page. The
 * fixture starts the window with an English language file and shows the playlist tab. Helpers feed
 * paths through canned dialogs and set titles by typing into the title edit. They also render the
 * rows as a string of titles and a string of '*' and '.' marks, so each operation's result is
 * compared as one string. Dialog answers, error boxes and shell opens are recorded by desktop and
 * checked after each action.
 */
#include "app/PlaylistPage.h"
#include "controls/MovieListView.h"
#include "collection/FindMovies.h"
#include "playlist/HtmlPlaylist.h"
#include "support/WindowFixture.h"
#include "platform/FileSystemName.h"
#include "ui_Main.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace brindlex;
using brindlex::test::TempDir;
using brindlex::test::WindowFixture;

namespace {

// The window with an English language file, on its playlist page.
class PlaylistPageTest : public WindowFixture {
protected:
    void SetUp() override
    {
        // AddSWF and SelSearchFolder become the open and folder dialog titles that the adding
        // tests expect.
        addLanguage("Brindlex-eng.lng",
                    "[Info]\r\nLanguage=English\r\n[Messages]\r\nAddSWF=Add movies\r\nSelSearchFolder=Pick a folder\r\n");
        rememberLanguage("Brindlex-eng.lng");
        start();
        // The playlist tab is made current and the window shown, so row rectangles are laid out
        // and clicks and key presses reach visible widgets.
        window->ui().pgcBrindlex->setCurrentWidget(window->ui().tsPlaylist);
        window->show();
    }

    PlaylistPage& page() { return window->playlistPage(); }
    // A folder is added off the window's thread: lets the window take its rows until it ends.
    void waitForAdding()
    {
        QElapsedTimer waited;
        waited.start();
        while (page().adding() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asserted after the loop, so hitting the 20 second limit fails the test instead of
        // letting it go on with the adding still running.
        ASSERT_FALSE(page().adding());
    }
    TMovieListView& list() { return *ui().lvPlaylist; }
    const Playlist& rows() { return list().list(); }

    void add(const QStringList& paths)
    {
        desktop.answerOpen(paths);
        page().btnAddClick();
    }
    // Rows A, B, C, ... with those titles (typed in through the editor).
    void addTitled(const QString& titles)
    {
        QStringList paths;
        for (QChar t : titles)
            paths << QStringLiteral("/m/%1.swf").arg(t);
        add(paths);
        for (int i = 0; i < titles.size(); ++i) {
            // The new rows are the last titles.size() rows, so row size() - titles.size() + i
            // takes character i; focusing sets the current row without selecting it, and the typed
            // text goes to that row.
            focus(rows().size() - titles.size() + i);
            ui().ledSWFTitle->clear();
            // Typed key by key rather than set, because only keystrokes retitle a row.
            QTest::keyClicks(ui().ledSWFTitle, QString(titles[i]));
        }
        // Clears any selection so each test starts with no rows selected.
        list().selectionModel()->select(QItemSelection(), QItemSelectionModel::Clear);
    }
    void focus(int row) { list().selectionModel()->setCurrentIndex(list().rows()->index(row, 0), QItemSelectionModel::NoUpdate); }
    void selectOnly(std::initializer_list<int> positions)
    {
        list().selectionModel()->select(QItemSelection(), QItemSelectionModel::Clear);
        // Select together with Rows adds each whole row while keeping those selected before it.
        for (int p : positions)
            list().selectionModel()->select(list().rows()->index(p, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString titles()
    {
        QString out;
        for (const MovieRow& row : rows().rows())
            out += row.title.isEmpty() ? QStringLiteral("_") : row.title;
        return out;
    }
    QString selection()
    {
        QString out;
        for (int i = 0; i < rows().size(); ++i)
            out += rows().isSelected(i) ? '*' : '.';
        return out;
    }
    QString edit() { return ui().ledSWFTitle->text(); }
};

} // namespace

TEST_F(PlaylistPageTest, AddTakesTheDialogsFilesAndPutsItsTitleBack)
{
    // The duplicate /a.swf is kept: rows are appended in the dialog's order, each with an empty
    // title.
    add({"/a.swf", "/b.swf", "/a.swf"});
    ASSERT_EQ(desktop.openCalls().size(), 1u);
    EXPECT_EQ(desktop.openCalls()[0].name, "OpenFlash");
    EXPECT_EQ(desktop.openCalls()[0].title, "Add movies");
    EXPECT_TRUE(desktop.openCalls()[0].allowMultiSelect);
    // After the dialog returns, OpenFlash's title is empty again, though the call was made with
    // "Add movies".
    EXPECT_EQ(window->OpenFlash->title(), "");
    EXPECT_EQ(rows().rows(), (MovieRows{{"", "/a.swf"}, {"", "/b.swf"}, {"", "/a.swf"}}));

    // A cancelled dialog adds nothing but is still asked with the same title.
    desktop.answerOpen(std::nullopt);
    page().btnAddClick();
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(window->OpenFlash->title(), "");
    EXPECT_EQ(desktop.openCalls().back().title, "Add movies");
}

// The folder is searched off the window's thread; once that ends the rows
// are those of a search of the folder, in its order, after the rows before.
TEST_F(PlaylistPageTest, AddFolderAppendsWhatTheSearchFinds)
{
    dir.write("tree/one.swf", "FWS");
    dir.write("tree/sub/two.swf", "FWS");
    // With /first.swf the expected rows number 3, so the search finds exactly two of these three
    // files.
    dir.write("tree/not.SWF", "FWS");
    add({"/first.swf"});
    // A cancelled folder dialog starts no adding and leaves the single row.
    desktop.answerFolder(std::nullopt);
    page().btnAddFolderClick();
    EXPECT_FALSE(page().adding());
    EXPECT_EQ(rows().size(), 1);
    desktop.answerFolder(dir.file("tree"));
    // The spy exists before the click, so the finish signal cannot be sent before it is watched.
    QSignalSpy finished(&page(), &PlaylistPage::addingFinished);
    page().btnAddFolderClick();
    EXPECT_TRUE(page().adding());
    EXPECT_TRUE(!ui().lblPlaylistState->isHidden() && !ui().btnStopAdding->isHidden()) << "the page says it is busy";
    EXPECT_FALSE(ui().btnAddFolder->isEnabled()) << "one folder at a time";
    waitForAdding();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(ui().lblPlaylistState->isHidden() && ui().btnStopAdding->isHidden());
    EXPECT_TRUE(ui().btnAddFolder->isEnabled());
    EXPECT_EQ(desktop.folderTitles(), QStringList({"Pick a folder", "Pick a folder"}));
    MovieRows expected{{QString(), "/first.swf"}};
    // The expected rows come from the same search the page runs off the window's thread, appended
    // after the row already there.
    FindMovies(dir.file("tree"), expected);
    EXPECT_EQ(rows().rows(), expected);
    EXPECT_EQ(expected.size(), 3u);
}

// Stop keeps what was added, in the search's order, and nothing comes later;
// New and Load replace the rows, and an adding under way ends with them.
TEST_F(PlaylistPageTest, StopOrANewListEndsTheAdding)
{
    MovieRows all;
    // 10000 empty files across 200 folders keep the search running long enough to be stopped part
    // way.
    for (int f = 0; f < 200; ++f) {
        for (int m = 0; m < 50; ++m)
            dir.write(QStringLiteral("wide/f%1/m%2.swf").arg(f).arg(m), QByteArray());
    }
    FindMovies(dir.file("wide"), all);

    desktop.answerFolder(dir.file("wide"));
    page().btnAddFolderClick();
    // Waits until at least one row has arrived, so the stop comes after some rows were taken.
    while (page().adding() && rows().size() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ui().btnStopAdding->click();
    EXPECT_FALSE(page().adding());
    EXPECT_TRUE(ui().btnStopAdding->isHidden());
    const MovieRows kept = rows().rows();
    ASSERT_GT(kept.size(), 0u);
    // The kept rows are a prefix of the full search's order: rows arrive in order and none are
    // skipped.
    EXPECT_EQ(kept, MovieRows(all.begin(), all.begin() + qsizetype(kept.size())));
    // Gives any rows still queued from the search time to arrive; none may come.
    QTest::qWait(100);
    EXPECT_EQ(rows().rows(), kept) << "nothing arrives after the stop";

    desktop.answerFolder(dir.file("wide"));
    page().btnAddFolderClick();
    ASSERT_TRUE(page().adding());
    // New empties the list and ends the adding at once, without events being processed first.
    page().btnNewClick();
    EXPECT_FALSE(page().adding());
    QTest::qWait(100);
    EXPECT_EQ(rows().size(), 0) << "the new list stays empty";
}

// Closing the window while a folder is added ends the adding.
TEST_F(PlaylistPageTest, ClosingEndsTheAdding)
{
    // 100 folders keep the search busy when the window is shut down.
    for (int f = 0; f < 100; ++f)
        dir.write(QStringLiteral("wide/f%1/m.swf").arg(f), QByteArray());
    desktop.answerFolder(dir.file("wide"));
    page().btnAddFolderClick();
    ASSERT_TRUE(page().adding());
    shutDown();
    SUCCEED() << "the thread was stopped and joined";
}

TEST_F(PlaylistPageTest, EveryButtonDoesItsOperationAndTheEditShowsTheLastChange)
{
    addTitled("ABCDE");
    // One button press: the rows selected before it, then the titles, selection marks and edit
    // text after it, where an empty edit skips that check.
    struct Step {
        const char* what;
        void (PlaylistPage::*button)();
        std::initializer_list<int> selected; // selected before the click
        const char* titles;
        const char* selection;
        const char* edit;
    };
    // Steps run in order on the same rows with a fresh selection each. Up with rows 2 and 3
    // selected on ABCDE moves C and D before B, giving ACDBE with marks ".**.."; down with rows 1
    // and 2 moves them back after B, giving ABCDE with "..**.". Crop keeps the selected rows 0 and
    // 2 of ACE, leaving AE.
    const Step steps[] = {
        {"up", &PlaylistPage::btnUpClick, {2, 3}, "ACDBE", ".**..", "D"},
        {"down", &PlaylistPage::btnDownClick, {1, 2}, "ABCDE", "..**.", "C"},
        {"reverse keeps the selection at its positions", &PlaylistPage::btnReverseClick, {0}, "EDCBA", "*....", "A"},
        {"sort takes the state along", &PlaylistPage::btnSortClick, {0}, "ABCDE", "....*", "E"},
        {"select all", &PlaylistPage::btnSelAllClick, {1}, "ABCDE", "*****", "E"},
        {"select none", &PlaylistPage::btnSelNoClick, {1, 3}, "ABCDE", ".....", "D"},
        {"invert", &PlaylistPage::btnInvSelClick, {1, 3}, "ABCDE", "*.*.*", "E"},
        {"delete", &PlaylistPage::btnDeleteClick, {1, 3}, "ACE", "...", "D"},
        {"crop", &PlaylistPage::btnCropClick, {0, 2}, "AE", "..", "E"},
        {"new", &PlaylistPage::btnNewClick, {}, "", "", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        selectOnly(step.selected);
        (page().*step.button)();
        EXPECT_EQ(titles(), step.titles);
        EXPECT_EQ(selection(), step.selection);
        if (*step.edit)
            EXPECT_EQ(edit(), step.edit);
    }
    EXPECT_EQ(edit(), "E") << "New leaves the edit's text";
}

TEST_F(PlaylistPageTest, ButtonsAreConnectedThroughTheWindow)
{
    addTitled("BA");
    // Real clicks, so this fails if a button is not connected to its slot.
    ui().btnSort->click();
    EXPECT_EQ(titles(), "AB");
    ui().btnSelAll->click();
    EXPECT_EQ(selection(), "**");
    ui().btnDelete->click();
    EXPECT_EQ(rows().size(), 0);
}

TEST_F(PlaylistPageTest, DeleteDeadAndShuffle)
{
    const QString there = dir.write("there.swf", "FWS");
    // The missing file and the folder dir.path() are removed; the existing file stays, both times
    // it was added.
    add({there, dir.file("gone.swf"), dir.path(), there});
    page().btnDelDeadClick();
    EXPECT_EQ(rows().rows(), (MovieRows{{"", there}, {"", there}}));

    add({"/a", "/b", "/c", "/d", "/e", "/f"});
    selectOnly({0});
    // Shuffling keeps all 8 rows; only the count and the selection are checked since the order is
    // random.
    page().btnRandomizeClick();
    EXPECT_EQ(rows().size(), 8);
    EXPECT_EQ(selection(), "*.......") << "the selection stays at its positions";
}

TEST_F(PlaylistPageTest, TypingRetitlesTheFocusedRowOnly)
{
    add({"/a.swf", "/b.swf"});
    // ClearAndSelect makes row 0 current and selected, which loads its title into the edit.
    list().selectionModel()->setCurrentIndex(list().rows()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(rows().focused(), 0);
    QTest::keyClicks(ui().ledSWFTitle, "Hi");
    EXPECT_EQ(rows().row(0).title, "Hi") << "each typed character retitles at once";

    list().selectionModel()->setCurrentIndex(list().rows()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(edit(), "") << "the edit shows the newly selected row";
    EXPECT_EQ(rows().row(0).title, "Hi");
    EXPECT_EQ(rows().row(1).title, "");

    // setText is a change by the program: the edit shows it, row 1's title does not change.
    ui().ledSWFTitle->setText("program's own");
    EXPECT_EQ(rows().row(1).title, "") << "a change without a keystroke renames nothing";
    ui().ledSWFTitle->setCursorPosition(0);
    // Delete at position 0 drops "p" from the edit without typing a character.
    QTest::keyClick(ui().ledSWFTitle, Qt::Key_Delete);
    EXPECT_EQ(edit(), "rogram's own");
    EXPECT_EQ(rows().row(1).title, "") << "Delete makes no character";
    QTest::keyClick(ui().ledSWFTitle, Qt::Key_End);
    // Backspace counts as typing, and the row takes the whole edit text at that moment, not only
    // the removed character.
    QTest::keyClick(ui().ledSWFTitle, Qt::Key_Backspace);
    EXPECT_EQ(rows().row(1).title, "rogram's ow") << "Backspace does";

    // Enter changes nothing and leaves the flag armed; the program's next
    // change of the edit still renames nothing.
    QTest::keyClick(ui().ledSWFTitle, Qt::Key_Return);
    page().btnSelAllClick();
    // The edit now shows row 0's title, yet row 1 keeps its own, so the change was not taken as
    // typing.
    EXPECT_EQ(edit(), "Hi");
    EXPECT_EQ(rows().row(1).title, "rogram's ow");
    EXPECT_EQ(rows().row(0).title, "Hi");
}

TEST_F(PlaylistPageTest, UpKeepsTheFocusWhereItWas)
{
    addTitled("ABC");
    selectOnly({1});
    focus(1);
    // B moves to row 0 and A to row 1; the focus stays at row 1, which now holds A.
    page().btnUpClick();
    EXPECT_EQ(titles(), "BAC");
    EXPECT_EQ(rows().focused(), 1);
    EXPECT_EQ(list().currentIndex().row(), 1);
    QTest::keyClicks(ui().ledSWFTitle, "x");
    // The edit still held B, so typing x makes it "Bx", and that becomes row 1's title: B, Bx, C
    // read "BBxC".
    EXPECT_EQ(titles(), "BBxC") << "the edit showed B; the focused row (now A's place) takes the text";

    selectOnly({0});
    // Deleting row 0 shifts the focused row up to 0 with it.
    page().btnDeleteClick();
    EXPECT_EQ(rows().focused(), 0) << "the focus goes with its row";
    EXPECT_EQ(list().currentIndex().row(), 0);
    selectOnly({0});
    // This time the focused row itself is deleted, so there is no focus and no current index.
    page().btnDeleteClick();
    EXPECT_EQ(rows().focused(), -1) << "a deleted focused row leaves none";
    EXPECT_FALSE(list().currentIndex().isValid());
}

TEST_F(PlaylistPageTest, ClicksSelectRowsInTheRows)
{
    addTitled("ABCD");
    QWidget* viewport = list().viewport();
    // The centre of a row's visual rectangle, in viewport coordinates, is where each click lands.
    const auto at = [&](int row) { return list().visualRect(list().rows()->index(row, 0)).center(); };
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(1));
    EXPECT_EQ(selection(), ".*..");
    EXPECT_EQ(edit(), "B");
    // Shift extends from the anchor at row 1 through row 3.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(3));
    EXPECT_EQ(selection(), ".***");
    // Control toggles row 2 off yet makes it current, so the edit shows C though C is unselected.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(2));
    EXPECT_EQ(selection(), ".*.*");
    EXPECT_EQ(edit(), "C");
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(0));
    EXPECT_EQ(selection(), "**.*");
    // A plain click replaces the whole selection with that row.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(2));
    EXPECT_EQ(selection(), "..*.");
    EXPECT_EQ(rows().focused(), 2);
    // Shift+Down extends from the focused row 2 to row 3; Ctrl+A then selects all rows.
    QTest::keyClick(&list(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "..**");
    QTest::keyClick(&list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selection(), "****");
}

TEST_F(PlaylistPageTest, OneNoticeToTheViewPerOperation)
{
    MovieRows many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({QString::number(i % 7), QStringLiteral("/m/%1.swf").arg(i)});
    // Rows are appended to the model directly, skipping the dialog.
    list().rows()->appendRows(many);
    QSignalSpy resets(list().rows(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(list().rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy removals(list().rows(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy edits(ui().ledSWFTitle, &QLineEdit::textChanged);
    // Each slot with whether it must reset the model: crop and delete remove rows and send a
    // reset, the others send one dataChanged.
    const std::pair<void (PlaylistPage::*)(), bool> buttons[] = {
        {&PlaylistPage::btnInvSelClick, false}, {&PlaylistPage::btnUpClick, false},   {&PlaylistPage::btnDownClick, false},
        {&PlaylistPage::btnSortClick, false},   {&PlaylistPage::btnReverseClick, false}, {&PlaylistPage::btnRandomizeClick, false},
        {&PlaylistPage::btnSelNoClick, false},  {&PlaylistPage::btnSelAllClick, false}, {&PlaylistPage::btnCropClick, true},
        {&PlaylistPage::btnDeleteClick, true},
    };
    for (const auto& [button, resetsRows] : buttons) {
        resets.clear();
        changes.clear();
        edits.clear();
        (page().*button)();
        // One notice whatever the row count, e.g. inverting 1000 rows sends one dataChanged, not
        // 1000.
        EXPECT_EQ(resets.count() + changes.count(), 1);
        EXPECT_EQ(resets.count(), resetsRows ? 1 : 0);
        EXPECT_LE(edits.count(), 1) << "the edit changes once, not once per row";
    }
    // Removals come as resets, never as rowsRemoved.
    EXPECT_EQ(removals.count(), 0);
}

TEST_F(PlaylistPageTest, SaveLoadAndTheHtmlPage)
{
    addTitled("BA");
    const QString kvl = dir.file("night.kvl");
    // A cancelled save writes no file.
    desktop.answerSave(std::nullopt);
    page().btnSaveClick();
    EXPECT_FALSE(QFile::exists(kvl));
    desktop.answerSave(kvl);
    page().btnSaveClick();
    ASSERT_EQ(desktop.saveCalls().size(), 2u);
    EXPECT_EQ(desktop.saveCalls()[0].name, "SavePlaylist");
    EXPECT_EQ(desktop.saveCalls()[0].defaultExt, "kvl");
    // Entries are numbered from 0 with lines ending in CRLF, and NumberOfEntries is written after
    // the first entry's title and file.
    EXPECT_EQ(TempDir::read(kvl), QByteArray("[playlist]\r\nSWFTitle0=B\r\nSWFFile0=/m/B.swf\r\nNumberOfEntries=2\r\n"
                                             "SWFTitle1=A\r\nSWFFile1=/m/A.swf\r\n"));

    page().btnNewClick();
    desktop.answerOpen(std::nullopt);
    // A cancelled load leaves the new, empty list.
    page().btnLoadClick();
    EXPECT_EQ(rows().size(), 0);
    desktop.answerOpen(QStringList{kvl});
    page().btnLoadClick();
    EXPECT_EQ(desktop.openCalls().back().name, "OpenPlaylist");
    EXPECT_EQ(titles(), "BA");
    // Loading a missing file clears the rows rather than keeping the earlier list.
    desktop.answerOpen(QStringList{dir.file("missing.kvl")});
    page().btnLoadClick();
    EXPECT_EQ(rows().size(), 0) << "a missing file empties the list";

    // With the language folder beside the program, the page goes into the program's folder as
    // playlist.htm.
    const QString htm = dir.file("app/playlist.htm");
    page().btnHTMLlistClick();
    EXPECT_FALSE(QFile::exists(htm)) << "no rows, no page";
    EXPECT_TRUE(desktop.shellOpened().isEmpty());
    addTitled("XY");
    page().btnHTMLlistClick();
    // The written bytes equal HtmlPlaylistBytes for these rows and this path, and the file is then
    // opened with the shell.
    EXPECT_EQ(TempDir::read(htm), HtmlPlaylistBytes(rows().rows(), htm));
    EXPECT_EQ(desktop.shellOpened(), QStringList{htm});
    EXPECT_TRUE(desktop.errorBoxes().empty());
}

TEST_F(PlaylistPageTest, RefusedWritesAreShownAndChangeNothing)
{
    add({"/a.swf"});
    const QString kvl = dir.write("ro.kvl", "old");
    // Owner read only, so the save into this file is refused.
    QFile::setPermissions(kvl, QFileDevice::ReadOwner);
    desktop.answerSave(kvl);
    ui().btnSave->click();
    const QString htm = dir.write("app/playlist.htm", "old page");
    QFile::setPermissions(htm, QFileDevice::ReadOwner);
    ui().btnHTMLlist->click();
    // The save and the page each report their refusal once; the files keep their old contents and
    // nothing is opened.
    ASSERT_EQ(desktop.errorBoxes().size(), 2u);
    EXPECT_EQ(desktop.errorBoxes()[0].text, "Unable to write to " + kvl + ".");
    EXPECT_EQ(desktop.errorBoxes()[1].text, "Cannot create file " + htm + ".");
    EXPECT_EQ(TempDir::read(kvl), "old");
    EXPECT_EQ(TempDir::read(htm), "old page");
    EXPECT_TRUE(desktop.shellOpened().isEmpty());
    EXPECT_EQ(rows().size(), 1);
}

// Installed (no language folder beside the program), the page goes to the
// user's data folder; one that refuses writes is reported like the program's.
TEST_F(PlaylistPageTest, AnInstalledProgramWritesThePageToTheUsersDataFolder)
{
    // Removing app/language makes the program count as installed.
    ASSERT_TRUE(QDir(dir.file("app/language")).removeRecursively());
    addTitled("XY");
    const QString htm = dir.file("data/Brindlex/playlist.htm");
    ui().btnHTMLlist->click();
    EXPECT_EQ(TempDir::read(htm), HtmlPlaylistBytes(rows().rows(), htm));
    EXPECT_EQ(desktop.shellOpened(), QStringList{htm});
    EXPECT_FALSE(QFile::exists(dir.file("app/playlist.htm")));

    dir.write("data/Brindlex/playlist.htm", "old page");
    // The data folder loses write permission, so the page cannot be created there even though the
    // file exists; permissions are restored right after the click, before an assertion can end the
    // test early.
    QFile::setPermissions(dir.file("data/Brindlex"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ui().btnHTMLlist->click();
    QFile::setPermissions(dir.file("data/Brindlex"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(desktop.errorBoxes().size(), 1u);
    EXPECT_EQ(desktop.errorBoxes()[0].text, "Cannot create file " + htm + ".");
    EXPECT_EQ(TempDir::read(htm), "old page");
    // Still only the one shell open from the first click.
    EXPECT_EQ(desktop.shellOpened().size(), 1);
    EXPECT_EQ(rows().size(), 2);
    EXPECT_TRUE(window->isVisible());
}

// A playlist that is no file (a pipe, a folder) is named with what it is,
// whether it is loaded, dropped or opened with the program; the rows stay.
TEST_F(PlaylistPageTest, APlaylistThatIsNoFileIsNamedAndTheRowsStay)
{
    // Adds the two NotFile messages; the expected texts end in a period the messages themselves
    // lack.
    addLanguage("Brindlex-eng.lng", "[Info]\r\nLanguage=English\r\n[Messages]\r\n"
                                    "NotFilePipe=%s is a pipe\r\nNotFileFolder=%s is a folder\r\n");
    const QString pipe = dir.file("pipe.kvl");
    // mkfifo makes a named pipe at the encoded path; 0 means it was created.
    ASSERT_EQ(::mkfifo(encodeFileName(pipe).constData(), 0644), 0);
    const QString folder = dir.file("folder.kvl");
    ASSERT_TRUE(QDir().mkpath(folder));
    add({"/m/a.swf"});
    const struct {
        QString path;
        QString said;
    } cases[] = {{pipe, pipe + " is a pipe."}, {folder, folder + " is a folder."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const size_t before = desktop.errorBoxes().size();
        desktop.answerOpen(QStringList{c.path});
        ui().btnLoad->click();
        // Each path goes through Load and through openFiles, so each case gives two error boxes
        // with the same text.
        window->openFiles({c.path});
        ASSERT_EQ(desktop.errorBoxes().size(), before + 2);
        EXPECT_EQ(desktop.errorBoxes()[before].text, c.said);
        EXPECT_EQ(desktop.errorBoxes()[before + 1].text, c.said);
        EXPECT_EQ(rows().size(), 1);
    }
}
