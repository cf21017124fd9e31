/*
 * Drives the main window with drag-enter, drag-move and drop events that carry text/uri-list data,
 * the way a desktop file manager sends them, and checks what each page takes. The playlist appends
 * movies, the movies inside folders and playlist files. The properties page opens one movie, and
 * the search page searches one folder. The About page and the command line send each file to the
 * page it belongs to, and selected playlist rows can be dragged out as file URLs. The fixture's
 * fake desktop records error boxes and open-dialog calls, and helpers poll because adding and
 * searching run off the window's thread.
 */
#include "app/ConversionPage.h"
#include "app/PlaylistPage.h"
#include "app/PropertiesPage.h"
#include "app/SearchPage.h"
#include "controls/FlashPlayer.h"
#include "controls/MovieListView.h"
#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"
#include "support/MovieTree.h"
#include "support/SwfFixture.h"
#include "support/WindowFixture.h"
#include "ui_Main.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// The NotFlash message has a %s for the path. The bad-movie test expects the path in its place
// with a period added at the end, as in "<path> is no movie.".
const QByteArray kLanguage = "[Info]\r\nLanguage=Test\r\n[Messages]\r\nNotFlash=%s is no movie\r\n";

// What the cursor said while the drag was over the control, and what the drop did.
struct DropResult {
    // True only when both the enter event and the move event were accepted, which is what lets the
    // cursor show that a drop is allowed.
    bool entered = false;
    bool dropped = false;
    // The action the drop event ended with. A source that sees MoveAction removes the originals,
    // which is why the playlist tests require CopyAction here.
    Qt::DropAction action = Qt::IgnoreAction;
};

// The window, with drops sent as a file manager sends them: the drag enters,
// moves, and drops a text/uri-list of file URLs.
class DragAndDropTest : public WindowFixture {
protected:
    // The test language is installed and remembered before start(), so the window loads it while
    // starting. The window is shown so that widgets have real geometry for drop points and row
    // rectangles.
    void SetUp() override
    {
        addLanguage("Brindlex-tst.lng", kLanguage);
        rememberLanguage("Brindlex-tst.lng");
        start();
        window->show();
    }
    void TearDown() override { shutDown(); }

    static QByteArray urls(const QStringList& paths)
    {
        QByteArray list;
        for (const QString& path : paths)
            list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        return list;
    }

    // A file manager offers copy and move, and proposes move when asked to (Shift).
    DropResult drop(QWidget* target, const QByteArray& uriList, Qt::DropAction proposed = Qt::CopyAction,
                    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction)
    {
        // One QMimeData backs all three events. Each event is given the proposed action before it
        // is sent, so the target sees the same offer at every step.
        QMimeData data;
        data.setData(kUriListType, uriList);
        data.setText(QString::fromUtf8(uriList)); // as GTK file managers add it
        // All three events point at the centre of the target, in the target's own coordinates.
        const QPoint at = target->rect().center();
        DropResult result;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(proposed);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(proposed);
        QApplication::sendEvent(target, &move);
        // The cursor only shows a drop is allowed if both the enter and the move were accepted, so
        // either one refusing counts as a refusal.
        result.entered = enter.isAccepted() && move.isAccepted();
        QDropEvent dropped(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        dropped.setDropAction(proposed);
        QApplication::sendEvent(target, &dropped);
        result.dropped = dropped.isAccepted();
        result.action = dropped.dropAction();
        // The drop is taken once the source has its answer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        return result;
    }

    // Writes a small valid movie (a background colour tag and one frame) under the fixture folder
    // and returns its path. Passing a different red value makes two movies differ in their bytes.
    QString movie(const QString& name, quint8 red = 0xFF)
    {
        SwfMovie m;
        m.tags = {SwfTag::setBackgroundColor(red, 0, 0), SwfTag::showFrame()};
        return dir.write(name, makeSwf(m));
    }
    // The texts of every error box the fake desktop has recorded so far, oldest first.
    QStringList errors()
    {
        QStringList texts;
        for (const auto& box : desktop.errorBoxes())
            texts << box.text;
        return texts;
    }
    // The playlist's rows once the adding of dropped folders has ended (it runs
    // off the window's thread).
    QStringList playlistPaths()
    {
        QElapsedTimer waited;
        waited.start();
        // The wait is capped at 20 seconds so a stuck worker fails the test instead of blocking
        // it. The EXPECT_FALSE below reports a wait that timed out.
        while (window->playlistPage().adding() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(window->playlistPage().adding());
        QStringList paths;
        for (const MovieRow& row : ui().lvPlaylist->list().rows())
            paths << row.path;
        return paths;
    }
    // The rows of the search once it has ended (it runs off the window's thread).
    QStringList results()
    {
        QElapsedTimer waited;
        waited.start();
        // Waits up to 20 seconds for the search to end, then collects path(row) for each row of
        // lvSearchResult in view order.
        while (window->searchPage().searching() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QStringList paths;
        for (int row = 0; row < ui().lvSearchResult->rowCount(); ++row)
            paths << ui().lvSearchResult->path(row);
        return paths;
    }
    // The entries of the conversion list lbEXE2SWF, in list order.
    QStringList queue()
    {
        QStringList items;
        for (int i = 0; i < ui().lbEXE2SWF->count(); ++i)
            items << ui().lbEXE2SWF->item(i)->text();
        return items;
    }
    // Drops go to the viewport because an item view receives drag events on its viewport, not on
    // the view itself.
    QWidget* playlist() { return ui().lvPlaylist->viewport(); }

    // Names that are not UTF-8 live apart: QTemporaryDir cannot remove them.
    TreeScratch scratch;
    // Creates a movie under the scratch tree whose name is given as raw bytes. It opens the file
    // with ::open on encodeFileName's bytes and lets QFile take over the descriptor, which it
    // closes on destruction. It returns the name in decodeFileName's QString form, the form the
    // window is expected to show.
    QString oddMovie(const QByteArray& name)
    {
        QFile file;
        const QString path = decodeFileName(scratch.bytes(name));
        const int fd = ::open(encodeFileName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        EXPECT_TRUE(fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        file.write(makeSwf({}));
        return path;
    }
};

} // namespace

TEST_F(DragAndDropTest, PlaylistTakesMoviesAndFoldersInTheOrderDroppedAtTheEnd)
{
    // One movie is added through the Add button first, so the test can see that dropped rows are
    // appended after the existing ones.
    const QString first = movie("first.swf");
    desktop.answerOpen(QStringList{first});
    window->playlistPage().btnAddClick();
    const QString b = movie("in/b.swf");
    const QString inFolder = movie("in/folder/c.swf");
    const QString a = movie("in/a.swf");
    const QString noExtension = dir.write("in/cache_entry", makeSwf({}));
    dir.write("in/notes.txt", "words");
    const QString odd = oddMovie("caf\xE9.swf");

    // The list mixes a movie, a folder, a text file, a second movie, a file without an extension
    // and a missing file, in that order.
    QByteArray list = urls({b, dir.file("in/folder"), dir.file("in/notes.txt"), a, noExtension, dir.file("in/gone.swf")});
    list += "https://example.org/x.swf\r\n";
    // The name that is not UTF-8 is written by hand as percent-encoded raw bytes, as a file
    // manager writes such a name, instead of going through QUrl.
    list += "file://" + scratch.bytes().toPercentEncoding("/") + "/caf%E9.swf\r\n";
    // Shift makes the file manager propose a move: the files must stay where they are.
    const DropResult result = drop(playlist(), list, Qt::MoveAction);
    EXPECT_TRUE(result.entered);
    EXPECT_TRUE(result.dropped);
    EXPECT_EQ(result.action, Qt::CopyAction) << "a move would make the file manager delete the movies";
    // cache_entry counts as a movie by its content. The text file, the missing file and the remote
    // URL are dropped, and the folder is replaced by the movie inside it.
    EXPECT_EQ(playlistPaths(), (QStringList{first, b, inFolder, a, noExtension, odd}))
        << "movies and the movies of folders; other files, gone files and remote URLs left out";
    EXPECT_TRUE(QFile::exists(b));
    // Dropped movies get no title, so the title stays empty in every row.
    for (const MovieRow& row : ui().lvPlaylist->list().rows())
        EXPECT_TRUE(row.title.isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

// Each case is dropped alone with copy proposed. The refusal must come at enter and move, before
// any drop, and the one kept row must remain. The last case offers only MoveAction, and a source
// that cannot copy is refused.
TEST_F(DragAndDropTest, PlaylistRefusesBeforeTheDropWhatItCannotTake)
{
    desktop.answerOpen(QStringList{"/m/kept.swf"});
    window->playlistPage().btnAddClick();
    dir.write("notes.txt", "words");
    dir.write("garbage.kvl", QByteArray("\x00\x01garbage", 9));
    QDir().mkpath(dir.file("empty-folder"));
    const struct {
        const char* name;
        QByteArray list;
        Qt::DropActions offered;
    } cases[] = {
        {"remote only", "https://example.org/a.swf\r\nsmb://nas/a.swf\r\n", Qt::CopyAction},
        {"other files", urls({dir.file("notes.txt")}), Qt::CopyAction},
        {"gone files", urls({dir.file("gone.swf"), dir.file("gone.kvl"), dir.file("gone-folder")}), Qt::CopyAction},
        {"a playlist that is garbage", urls({dir.file("garbage.kvl")}), Qt::CopyAction},
        {"a source that only moves", urls({movie("m.swf")}), Qt::MoveAction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DropResult result = drop(playlist(), c.list, Qt::CopyAction, c.offered);
        EXPECT_FALSE(result.entered) << "the cursor says no";
        EXPECT_FALSE(result.dropped);
        EXPECT_EQ(playlistPaths(), QStringList{"/m/kept.swf"});
    }
    // An empty folder is accepted at the drop even though it adds no rows, while a missing folder
    // is refused at enter.
    EXPECT_TRUE(drop(playlist(), urls({dir.file("empty-folder")})).dropped) << "an empty folder is a folder";
    EXPECT_EQ(playlistPaths(), QStringList{"/m/kept.swf"});
    EXPECT_TRUE(errors().isEmpty());
}

// A dropped playlist file loads as Load does and replaces the rows. Later items of the same drop
// are then appended.
TEST_F(DragAndDropTest, PlaylistFileLoadsAsLoadDoesAndBadOnesKeepTheList)
{
    desktop.answerOpen(QStringList{"/m/kept.swf"});
    window->playlistPage().btnAddClick();
    // The file has two entries, 0 and 1, and entry 1 has an empty title.
    const QString kvl = dir.write("list.kvl", "[playlist]\r\nSWFTitle0=One\r\nSWFFile0=/m/1.swf\r\n"
                                              "SWFTitle1=\r\nSWFFile1=/m/2.swf\r\nNumberOfEntries=2\r\n");
    const QString later = movie("later.swf");
    EXPECT_TRUE(drop(playlist(), urls({kvl, later})).dropped);
    EXPECT_EQ(playlistPaths(), (QStringList{"/m/1.swf", "/m/2.swf", later})) << "the file in place of the rows, then the movie";
    EXPECT_EQ(ui().lvPlaylist->list().row(0).title, "One");
    // The only open-dialog call is the one made by the Add click above.
    EXPECT_TRUE(desktop.openCalls().size() == 1u) << "no dialog, no question";

    // A playlist that vanishes between the drag and the drop says so; the list stays whole.
    const QString going = dir.write("going.kvl", "[playlist]\r\nSWFFile0=/m/x.swf\r\nNumberOfEntries=1\r\n");
    const QString movieToo = movie("too.swf");
    QMimeData data;
    data.setData(kUriListType, urls({movieToo, going}));
    // Only an enter event is sent, then the file is removed. So the check at enter still sees
    // going.kvl, and the load at the drop fails.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(playlist(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QFile::remove(going);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(playlist(), &dropped);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // Because one item of the drop failed, the movie dropped with it is not added either.
    EXPECT_EQ(errors(), QStringList{"Cannot open file " + going + "."});
    EXPECT_EQ(playlistPaths(), (QStringList{"/m/1.swf", "/m/2.swf", later})) << "nothing of that drop was taken";

    // Garbage that slips past the cursor (a drop without a drag first) changes nothing either.
    const QString garbage = dir.write("garbage.kvl", "no playlist here\r\n");
    // openPlaylist is called directly, so no check at enter runs. Content that is not a playlist
    // still leaves the three rows.
    window->playlistPage().openPlaylist(garbage);
    EXPECT_EQ(playlistPaths().size(), 3);
}

TEST_F(DragAndDropTest, AHundredThousandFilesJoinInOneInsertion)
{
    const QString a = movie("a.swf");
    const QString b = movie("b.swf");
    // 50,000 repetitions of two paths give 100,000 URLs.
    QStringList many;
    for (int i = 0; i < 50000; ++i)
        many << a << b;
    desktop.answerOpen(QStringList{"/m/kept.swf"});
    window->playlistPage().btnAddClick();
    // The spies on the row model show how the view learned of the new rows: one rowsInserted
    // signal and no reset.
    QSignalSpy inserted(ui().lvPlaylist->rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(ui().lvPlaylist->rows(), &QAbstractItemModel::modelReset);
    EXPECT_TRUE(drop(playlist(), uriListFromPaths(many)).dropped);
    const QStringList paths = playlistPaths();
    // 100001 is the kept row plus 2 × 50,000 dropped paths.
    ASSERT_EQ(paths.size(), 100001);
    EXPECT_EQ(paths.first(), "/m/kept.swf");
    EXPECT_EQ(paths.mid(1), many);
    EXPECT_EQ(inserted.size(), 1) << "the view lays the rows out once";
    EXPECT_EQ(reset.size(), 0);
}

// The targets are the page, the player, a group, an edit and a button of the properties page.
// After the open movie is closed, dropping one movie on any of them opens it without a dialog, and
// the label, player, size text and buttons all update.
TEST_F(DragAndDropTest, OneMovieOpensAnywhereOnThePropertiesPage)
{
    ui().pgcBrindlex->setCurrentWidget(ui().tsProperty);
    const QString red = movie("red.swf", 0xFF);
    const QString other = movie("other.swf", 0x10);
    const QWidget* const targets[] = {ui().tsProperty, ui().Swflash, ui().gbProperty, ui().ledFrameRate, ui().btnOpenSWF};
    for (const QWidget* target : targets) {
        SCOPED_TRACE(target->objectName().toStdString());
        window->propertiesPage().btnCloseSWFClick();
        const DropResult result = drop(const_cast<QWidget*>(target), urls({red}));
        EXPECT_TRUE(result.entered);
        EXPECT_TRUE(result.dropped);
        EXPECT_EQ(ui().lblSWFFile->text(), red);
        EXPECT_EQ(ui().Swflash->movie(), red);
        EXPECT_FALSE(ui().stxFileSize->text().isEmpty());
        EXPECT_TRUE(ui().btnSaveProp->isEnabled());
        EXPECT_TRUE(ui().btnCloseSWF->isEnabled());
        EXPECT_TRUE(ui().btnRefreshSWF->isEnabled());
        EXPECT_FALSE(ui().ledFrameRate->text().contains("file:")) << "a drop onto the edit opens the movie, it types no URL";
    }
    EXPECT_TRUE(desktop.openCalls().empty()) << "no dialog";
    // Opening by drop leaves the OpenFlash dialog's multi-select setting as the window built it.
    EXPECT_TRUE(window->OpenFlash->allowMultiSelect());

    // Two movies, a folder, another file: refused before the drop, the open movie kept.
    dir.write("notes.txt", "x");
    // Two movies, a folder, a text file and a remote URL are each refused at enter, and the open
    // movie stays in the player.
    for (const QByteArray& list : {urls({red, other}), urls({dir.path()}), urls({dir.file("notes.txt")}),
                                   QByteArray("https://example.org/a.swf\r\n")}) {
        SCOPED_TRACE(list.toStdString());
        EXPECT_FALSE(drop(ui().tsProperty, list).entered);
        EXPECT_EQ(ui().Swflash->movie(), red);
    }
}

TEST_F(DragAndDropTest, ABadMovieDroppedSaysWhyAndKeepsTheOpenOne)
{
    // A good movie is opened first, so each failing drop below can be checked against what is
    // already shown.
    const QString good = movie("good.swf");
    EXPECT_TRUE(drop(ui().tsProperty, urls({good})).dropped);
    const QString size = ui().stxFileSize->text();
    const QString bad = dir.write("bad.swf", "not a movie");
    const struct {
        QString path;
        QString message;
    } cases[] = {{bad, bad + " is no movie."}, {dir.file("gone.swf"), "Cannot open file " + dir.file("gone.swf") + "."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A .swf file is accepted at enter by its name alone, and it only fails when it is opened.
        EXPECT_TRUE(drop(ui().tsProperty, urls({c.path})).entered) << "a movie by its name";
        // This is an ASSERT so that errors().last() is never called on an empty list.
        ASSERT_FALSE(errors().isEmpty());
        EXPECT_EQ(errors().last(), c.message) << "the message Open gives";
        EXPECT_EQ(ui().lblSWFFile->text(), good);
        EXPECT_EQ(ui().Swflash->movie(), good);
        EXPECT_EQ(ui().stxFileSize->text(), size);
        EXPECT_TRUE(ui().btnSaveProp->isEnabled()) << "Save still patches the movie that is shown";
    }
}

// Both the folder field and the results viewport take a folder drop. The field then shows the
// folder, and the search finds the movies in it and its subfolder but not those in elsewhere.
TEST_F(DragAndDropTest, AFolderDroppedOnTheSearchPageIsSearched)
{
    const QString x = movie("tree/x.swf");
    const QString y = movie("tree/sub/y.swf");
    movie("elsewhere/z.swf");
    for (QWidget* target : {static_cast<QWidget*>(ui().ledSearchFolder), ui().lvSearchResult->viewport()}) {
        SCOPED_TRACE(target->objectName().toStdString());
        ui().lvSearchResult->clear();
        EXPECT_TRUE(drop(target, urls({dir.file("tree")})).dropped);
        EXPECT_EQ(ui().ledSearchFolder->text(), dir.file("tree"));
        QStringList found = results();
        // The search finishes in no fixed order. After sorting, "tree/sub/y.swf" comes before
        // "tree/x.swf" because 's' sorts before 'x'.
        found.sort();
        EXPECT_EQ(found, (QStringList{y, x}));
    }
    // Files, two folders, a folder gone: refused, the results as they were.
    const QStringList before = results();
    // A file, two folders and a missing folder are each refused, and both the results and the
    // field stay as they were.
    for (const QByteArray& list : {urls({x}), urls({dir.file("tree"), dir.file("elsewhere")}), urls({dir.file("gone")})}) {
        SCOPED_TRACE(list.toStdString());
        EXPECT_FALSE(drop(ui().lvSearchResult->viewport(), list).entered);
        EXPECT_EQ(results(), before);
        EXPECT_EQ(ui().ledSearchFolder->text(), dir.file("tree"));
    }
    // Text dragged into the field is still text.
    QMimeData text;
    text.setText("typed");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui().ledSearchFolder, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(DragAndDropTest, SelectedRowsDragOutAsFileUrls)
{
    const QString a = movie("a.swf");
    // The name is made from the folder's encoded bytes plus two raw bytes, then decoded. No file
    // is written for it, because answerOpen only supplies paths.
    const QString odd = decodeFileName(encodeFileName(dir.file("")) + "\xB6\xAF.swf");
    desktop.answerOpen(QStringList{a, "/m/b.swf", odd});
    window->playlistPage().btnAddClick();
    ui().pgcBrindlex->setCurrentWidget(ui().tsPlaylist);
    TMovieListView& list = *ui().lvPlaylist;
    // The centre of a row's column-1 cell, in viewport coordinates.
    const auto rowAt = [&](int row) { return list.visualRect(list.rows()->index(row, 1)).center(); };
    // Rows 0 and 2 are selected, and row 1 ("/m/b.swf") is not.
    list.selectionModel()->select(QItemSelection(list.rows()->index(0, 0), list.rows()->index(0, 1)),
                                  QItemSelectionModel::ClearAndSelect);
    list.selectionModel()->select(QItemSelection(list.rows()->index(2, 0), list.rows()->index(2, 1)),
                                  QItemSelectionModel::Select);

    // A press on a selected row keeps the others selected, so that they all go.
    QMouseEvent press(QEvent::MouseButtonPress, rowAt(2), list.viewport()->mapToGlobal(rowAt(2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    // The first step of 2 pixels stays inside startDragDistance and the second goes past it, as a
    // real mouse would, which starts the drag.
    for (const int step : {2, QApplication::startDragDistance() + 5}) {
        const QPoint away = rowAt(2) + QPoint(step, 0);
        QMouseEvent move(QEvent::MouseMove, away, list.viewport()->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &move);
    }
    // Without a display the drag ends at once; the view's drag object is still there.
    const QDrag* drag = list.findChild<QDrag*>();
    ASSERT_NE(drag, nullptr) << "the drag started";
    const QByteArray carried = drag->mimeData()->data(kUriListType);
    // Decoded, the list gives back exactly the two selected paths, in row order.
    EXPECT_EQ(localPathsFromUriList(carried), (QStringList{a, odd}));
    EXPECT_TRUE(carried.contains("%B6%AF.swf\r\n")) << "the name's own bytes";
    EXPECT_EQ(drag->supportedActions(), Qt::CopyAction) << "a copy only: the movies stay where they are";
    // The conversion list accepts the dragged list at its viewport.
    EXPECT_TRUE(drop(ui().lbEXE2SWF->viewport(), carried).dropped) << "another list of the window takes them";
    EXPECT_EQ(list.selectedPaths(), (QStringList{a, odd})) << "the drag changed no selection";

    // A plain click on one of them still selects it alone.
    QMouseEvent pressAgain(QEvent::MouseButtonPress, rowAt(0), list.viewport()->mapToGlobal(rowAt(0)), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
    // A press on a row that is already selected does not change the selection yet.
    QApplication::sendEvent(list.viewport(), &pressAgain);
    EXPECT_EQ(list.selectedPaths(), (QStringList{a, odd}));
    QMouseEvent release(QEvent::MouseButtonRelease, rowAt(0), list.viewport()->mapToGlobal(rowAt(0)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Only the release without a drag in between narrows the selection to the row clicked.
    QApplication::sendEvent(list.viewport(), &release);
    EXPECT_EQ(list.selectedPaths(), QStringList{a});}

// The command line and the About page: each file where it belongs, the first one's page in front.
TEST_F(DragAndDropTest, FilesGoWhereTheyBelong)
{
    const QString swf = movie("m/a.swf");
    const QString cached = dir.write("m/cache_entry", makeSwf({}));
    const QString kvl = dir.write("m/list.kvl", "[playlist]\r\nSWFFile0=/m/1.swf\r\nNumberOfEntries=1\r\n");
    const QString garbage = dir.write("m/garbage.kvl", "\x01\x02");
    const QString projector = dir.write("m/game.exe", "MZ");
    const QString odd = oddMovie("\xB6\xAF.swf");
    const QString gone = dir.file("m/gone.exe");
    // Each case restarts the window and passes files to openFiles, as from the command line. It
    // then checks the page in front, the open movie, the playlist rows, the conversion queue and
    // the new error boxes. In the failing case the first file is a .swf, so the properties page
    // comes to the front although nothing opens, and the later playlist still loads.
    const struct {
        const char* name;
        QStringList files;
        const char* page;
        QString movie;
        QStringList playlist;
        QStringList queue;
        QStringList errors;
    } cases[] = {
        {"a movie", {swf}, "tsProperty", swf, {}, {}, {}},
        {"a movie by its content", {cached}, "tsProperty", cached, {}, {}, {}},
        {"a name that is not UTF-8", {odd}, "tsProperty", odd, {}, {}, {}},
        {"a playlist", {kvl}, "tsPlaylist", {}, {"/m/1.swf"}, {}, {}},
        {"anything else", {projector}, "tsEXE2SWF", {}, {}, {projector}, {}},
        {"each where it belongs, the first picks the page", {kvl, projector, swf}, "tsPlaylist", swf, {"/m/1.swf"},
         {projector}, {}},
        {"a failing file says so, the next goes on", {dir.file("m/gone.swf"), gone, dir.file("m"), kvl},
         "tsProperty", {}, {"/m/1.swf"}, {},
         {"Cannot open file " + dir.file("m/gone.swf") + ".", "Cannot open file " + gone + ".",
          dir.file("m") + " 是文件夹，不是普通文件."}},
        {"a playlist that is garbage loads nothing", {garbage}, "tsPlaylist", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case. The error count taken after start means only errors raised
        // by openFiles are compared.
        shutDown();
        start();
        const qsizetype before = errors().size();
        window->openFiles(c.files);
        EXPECT_EQ(ui().pgcBrindlex->currentWidget()->objectName(), c.page);
        EXPECT_EQ(ui().Swflash->movie(), c.movie);
        EXPECT_EQ(ui().lblSWFFile->text(), c.movie);
        EXPECT_EQ(playlistPaths(), c.playlist);
        EXPECT_EQ(queue(), c.queue);
        EXPECT_EQ(errors().mid(before), c.errors);
    }
    // Opening from the command line never shows a file dialog.
    EXPECT_TRUE(desktop.openCalls().empty());

    // Dropped on the About page, files go the same way.
    ui().pgcBrindlex->setCurrentWidget(ui().tsAbout);
    // On the About page, a projector and then a playlist are both routed, and the first one's page
    // (conversion) comes to the front.
    EXPECT_TRUE(drop(ui().imgLogo, urls({projector, kvl})).dropped);
    EXPECT_EQ(ui().pgcBrindlex->currentWidget(), ui().tsEXE2SWF);
    EXPECT_EQ(queue(), QStringList{projector});
    EXPECT_EQ(playlistPaths(), QStringList{"/m/1.swf"});
    // A missing file is refused at enter on the About page.
    EXPECT_FALSE(drop(ui().tsAbout, urls({gone})).entered);
}
