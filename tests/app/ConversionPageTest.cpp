/*
 * Drives the conversion page through its widgets: files reach the queue from the fake desktop's
 * open dialog or by drag and drop, the destination is a chosen folder or the source's own, and
 * pressing convert runs the batch. The fixture's desktop holds the answers its dialogs give and
 * records the dialogs and error boxes shown, while dir is a temporary folder for projectors and
 * movies. A failed entry leaves the queue, steps the bar and stops the batch, so the batch tests
 * check queue, bar, hint and disk together.
 */
#include "app/ConversionPage.h"
#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"
#include "ui_Main.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace brindlex;
using namespace brindlex::test;
using brindlex::test::fakePlayer;
using brindlex::test::makeWindowsProjector;
using brindlex::test::TempDir;
using brindlex::test::WindowFixture;

namespace {

// The window in a language that names the page's two messages, and a folder of files.
class ConversionPageTest : public WindowFixture {
protected:
    void SetUp() override
    {
        // Only these two messages are named, so every other text, such as the open dialog's title
        // checked below, keeps its built-in words.
        addLanguage("Brindlex-tst.lng", "[Info]\r\nLanguage=Test\r\n[frmBrindlex]\r\n[Messages]\r\n"
                                        "NotFlashProjector=%s is no projector\r\nSelConvDest=Pick the folder\r\n");
        start();
        // Emits the choice a user would make of the first entry; the tests that follow expect this
        // language's words for both messages.
        emit ui().cbLanguage->activated(0);
    }

    ConversionPage& page() { return window->conversionPage(); }

    QStringList queue()
    {
        QStringList items;
        for (int i = 0; i < ui().lbEXE2SWF->count(); ++i)
            items.append(ui().lbEXE2SWF->item(i)->text());
        return items;
    }
    // The list's tooltip, which the tests show following the current row, emptied when rows are
    // deleted or a batch ends, and kept when a batch stops.
    QString hint() { return ui().lbEXE2SWF->toolTip(); }
    // Every error box text shown since start, so later clicks add to earlier ones rather than
    // replacing them.
    QStringList errors() const
    {
        QStringList texts;
        for (const auto& box : desktop.errorBoxes())
            texts.append(box.text);
        return texts;
    }

    // Writes a Windows projector carrying `movie` under the temporary folder and gives its path.
    QString projector(const QString& name, const QByteArray& movie)
    {
        return dir.write(name, makeWindowsProjector(movie));
    }
    // Sets the open dialog's answer before clicking Add, so the files arrive by the path a user's
    // choice takes.
    void queueFiles(const QStringList& files)
    {
        desktop.answerOpen(files);
        ui().btnAddEXE->click();
    }
};

} // namespace

// A fresh page: empty queue, destination usable, both boxes clear and the bar at Qt's default
// range of 0 to 100.
TEST_F(ConversionPageTest, StartsEmptyWithTheDestinationEnabled)
{
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_TRUE(ui().ledConvDest->isEnabled());
    EXPECT_TRUE(ui().btnConvDest->isEnabled());
    EXPECT_FALSE(ui().ckbConvToOrig->isChecked());
    EXPECT_FALSE(ui().ckbDelOrig->isChecked());
    EXPECT_EQ(ui().prgEXE2SWF->maximum(), 100);
}

TEST_F(ConversionPageTest, AddRemoveAndTheHint)
{
    queueFiles({"/p/a.exe", "/p/b.exe", "/p/c.exe"});
    ASSERT_EQ(desktop.openCalls().size(), 1u);
    EXPECT_EQ(desktop.openCalls()[0].name, "OpenEXEFlash");
    EXPECT_EQ(desktop.openCalls()[0].title, "添加到转换列表");
    EXPECT_TRUE(desktop.openCalls()[0].allowMultiSelect);
    // A second pick appends even a path already queued; the cancelled dialog after it adds
    // nothing.
    queueFiles({"/p/a.exe"});
    desktop.answerOpen(std::nullopt);
    ui().btnAddEXE->click();
    EXPECT_EQ(queue(), (QStringList{"/p/a.exe", "/p/b.exe", "/p/c.exe", "/p/a.exe"})) << "duplicates kept, in order";

    QListWidget* list = ui().lbEXE2SWF;
    list->setCurrentRow(1);
    EXPECT_EQ(hint(), "/p/b.exe");
    // With rows 0 and 2 selected and row 2 current, the hint follows the current row, and Delete
    // then removes both selected rows, leaving b and the second a.
    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    list->setCurrentRow(2, QItemSelectionModel::Select);
    EXPECT_EQ(hint(), "/p/c.exe") << "the entry with the focus";
    ui().btnDelEXE->click();
    EXPECT_EQ(queue(), (QStringList{"/p/b.exe", "/p/a.exe"}));
    EXPECT_EQ(hint(), "");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ConversionPageTest, DestinationFolderAndBesideTheSource)
{
    // A chosen folder gains a trailing slash, while the root, which already ends in one, is kept
    // as it is.
    desktop.answerFolder("/media/out");
    ui().btnConvDest->click();
    EXPECT_EQ(desktop.folderTitles(), QStringList{"Pick the folder"});
    EXPECT_EQ(ui().ledConvDest->text(), "/media/out/");
    desktop.answerFolder(std::nullopt);
    ui().btnConvDest->click();
    EXPECT_EQ(ui().ledConvDest->text(), "/media/out/") << "cancel changes nothing";
    desktop.answerFolder("/");
    ui().btnConvDest->click();
    EXPECT_EQ(ui().ledConvDest->text(), "/");

    // Ticking beside-the-source clears and locks the destination; unticking unlocks it but leaves
    // it empty.
    ui().ckbConvToOrig->click();
    EXPECT_TRUE(ui().ckbConvToOrig->isChecked());
    EXPECT_EQ(ui().ledConvDest->text(), "");
    EXPECT_FALSE(ui().ledConvDest->isEnabled());
    EXPECT_FALSE(ui().btnConvDest->isEnabled());
    ui().ckbConvToOrig->click();
    EXPECT_EQ(ui().ledConvDest->text(), "") << "the old destination does not come back";
    EXPECT_TRUE(ui().ledConvDest->isEnabled());
    EXPECT_TRUE(ui().btnConvDest->isEnabled());
}

// Three projectors with a bad one in the middle, into a destination, deleting
// the sources: the batch stops at the bad one and goes on when pressed again.
TEST_F(ConversionPageTest, BatchStopsAtTheFirstErrorAndGoesOnWhenPressedAgain)
{
    // The middle file fails as no projector, and an older out/bad.swf already in the destination
    // must be left as it was.
    const QString first = projector("in/first.exe", "movie one");
    const QByteArray badBytes = fakePlayer(200);
    const QString bad = dir.write("in/bad.exe", badBytes);
    const QString third = projector("in/third.EXE", "movie three");
    QDir().mkpath(dir.file("out"));
    const QString oldBadOutput = dir.write("out/bad.swf", "older");
    ui().ledConvDest->setText(dir.file("out")); // typed, without the trailing delimiter
    ui().ckbDelOrig->setChecked(true);
    queueFiles({first, bad, third});
    ui().lbEXE2SWF->setCurrentRow(2);

    // Three entries give the bar a range of 0 to 2; first and bad each step it, so it stands at 2
    // when bad stops the batch and leaves the queue with only third.
    ui().btnEXE2SWF->click();
    EXPECT_EQ(errors(), QStringList{bad + " is no projector."});
    EXPECT_EQ(queue(), QStringList{third});
    EXPECT_EQ(ui().prgEXE2SWF->maximum(), 2);
    EXPECT_EQ(ui().prgEXE2SWF->value(), 2) << "stepped for the failed entry too";
    EXPECT_EQ(hint(), third) << "the hint stays as it was";
    // The first projector's movie lands in the typed folder and its source is deleted; the bad
    // source, the old output and the unreached third stay untouched.
    EXPECT_EQ(TempDir::read(dir.file("out/first.swf")), "movie one");
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(TempDir::read(bad), badBytes);
    EXPECT_EQ(TempDir::read(oldBadOutput), "older");
    EXPECT_TRUE(QFileInfo::exists(third));

    // Pressed again, the batch resumes with third alone: no new error box, the bar back at 0 and
    // out holding the old bad.swf beside the two movies.
    ui().btnEXE2SWF->click();
    EXPECT_EQ(errors().size(), 1);
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(TempDir::read(dir.file("out/third.swf")), "movie three");
    EXPECT_FALSE(QFileInfo::exists(third));
    EXPECT_EQ(ui().prgEXE2SWF->value(), 0);
    EXPECT_EQ(hint(), "");
    EXPECT_EQ(QDir(dir.file("out")).entryList(QDir::Files, QDir::Name),
              (QStringList{"bad.swf", "first.swf", "third.swf"}));
}

TEST_F(ConversionPageTest, SameFileTwiceWithDeleteAndVanishedSources)
{
    // Both twice entries name one file, so with deleting on the second finds its source already
    // gone, like vanishing, which is removed after queuing; none of this raises an error box.
    const QString twice = projector("in/twice.exe", "movie");
    const QString vanishing = projector("in/vanishing.exe", "gone");
    ui().ckbDelOrig->setChecked(true);
    // A folder that is no Mac bundle is not queued.
    queueFiles({twice, vanishing, twice, dir.file("in/never-there.exe"), dir.file("in")});
    QFile::remove(vanishing);

    ui().btnEXE2SWF->click();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(TempDir::read(dir.file("in/twice.swf")), "movie") << "beside the source when no destination is given";
    EXPECT_EQ(QDir(dir.file("in")).entryList(QDir::Files), QStringList{"twice.swf"});
    // Four entries reach the queue, the folder being left out, and the bar runs to one less, 3; a
    // finished batch sets its value back to 0.
    EXPECT_EQ(ui().prgEXE2SWF->maximum(), 3);
    EXPECT_EQ(ui().prgEXE2SWF->value(), 0);
}

TEST_F(ConversionPageTest, BesideTheSourceWinsOverADestinationAndAnOldOutputIsReplaced)
{
    // The longer old p.swf must be replaced whole, so reading back exactly new shows no tail of it
    // is left.
    const QString source = projector("in/p.exe", "new");
    dir.write("in/p.swf", "an older and longer movie");
    ui().ledConvDest->setText(dir.file("elsewhere/"));
    ui().ckbConvToOrig->setChecked(true); // checked without its click: the text stays, the box wins
    queueFiles({source});
    ui().btnEXE2SWF->click();
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(TempDir::read(dir.file("in/p.swf")), "new");
    EXPECT_TRUE(QFileInfo::exists(source)) << "kept without ckbDelOrig";
    // One entry: the bar's range would be 0 to 0, which Qt draws as busy.
    EXPECT_EQ(ui().prgEXE2SWF->maximum(), 1);
}

// Pressing convert with nothing queued only resets the bar's value and the hint; its range of 0 to
// 100 is left alone.
TEST_F(ConversionPageTest, EmptyQueueResetsPositionAndHintOnly)
{
    ui().prgEXE2SWF->setValue(40);
    ui().lbEXE2SWF->setToolTip("left over");
    ui().btnEXE2SWF->click();
    EXPECT_EQ(ui().prgEXE2SWF->value(), 0);
    EXPECT_EQ(ui().prgEXE2SWF->maximum(), 100);
    EXPECT_EQ(hint(), "");
}

TEST_F(ConversionPageTest, ErrorsOfTheExtractionReachTheErrorBox)
{
    // The destination folder does not exist, so writing p.swf fails: the source is kept despite
    // deleting, the entry leaves the queue, and the seven-byte file waits for the next press.
    const QString source = projector("in/p.exe", "movie");
    const QString shortFile = dir.write("in/short.exe", "1234567");
    ui().ledConvDest->setText(dir.file("missing-folder/"));
    ui().ckbDelOrig->setChecked(true);
    queueFiles({source, shortFile});
    ui().btnEXE2SWF->click();
    EXPECT_EQ(errors(), QStringList{"Cannot create file " + dir.file("missing-folder/p.swf") + "."});
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(queue(), QStringList{shortFile});
    ui().btnEXE2SWF->click();
    EXPECT_EQ(errors().last(), shortFile + " is no projector.");
    EXPECT_TRUE(queue().isEmpty());
}

TEST_F(ConversionPageTest, DroppedFilesJoinTheQueueInOrder)
{
    queueFiles({"/p/first.exe"});
    // Of the four dropped URLs only the two files are taken, in drop order after the entry already
    // queued; the folder and the web address are left out.
    const QString a = dir.write("drop/a.exe", "a");
    const QString b = dir.write("drop/b.exe", "b");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(dir.file("drop")), QUrl("https://example.org/x.exe"),
                  QUrl::fromLocalFile(a)});
    QWidget* viewport = ui().lbEXE2SWF->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // taken once the source has its answer
    EXPECT_EQ(queue(), (QStringList{"/p/first.exe", b, a})) << "files only, in the order dropped";

    // A drag carrying text and no URLs is refused as it enters.
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// Linux players of both widths, a classic Mac one and a Mac bundle, the bundle
// chosen in the dialog by its player inside it: each becomes its exact movie.
TEST_F(ConversionPageTest, ProjectorsOfEveryPlayerConvert)
{
    // One movie in three forms, uncompressed, CWS and ZWS, so each output can be compared byte for
    // byte with what its projector carries.
    const QByteArray fws = makeSwf({});
    const QByteArray cws = compressCws(fws);
    const QByteArray zws = compressZws(fws);
    const QString linux32 = dir.write("in/game32", linux32Projector(tinyElf("\xC3"), fws));
    const QString linux64 = dir.write("in/game64", linux64Projector(hostPlayer(), cws));
    const QString classic = dir.write("in/classic", macPefProjector(zws));
    makeMacApp(dir.file("in/Game.app"), cws);
    ui().ckbDelOrig->setChecked(true);
    // The bundle is picked by its player file inside it, and the queue shows the bundle folder
    // instead.
    queueFiles({linux32, linux64, classic, dir.file("in/Game.app/Contents/MacOS/Flash Player")});
    EXPECT_EQ(queue(), (QStringList{linux32, linux64, classic, dir.file("in/Game.app")}));

    ui().btnEXE2SWF->click();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(TempDir::read(dir.file("in/game32.swf")), fws);
    EXPECT_EQ(TempDir::read(dir.file("in/game64.swf")), cws);
    EXPECT_EQ(TempDir::read(dir.file("in/classic.swf")), zws);
    EXPECT_EQ(TempDir::read(dir.file("in/Game.swf")), cws);
    // The output for a bundle takes the bundle's name without .app.
    EXPECT_EQ(QDir(dir.file("in")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"Game.app", "Game.swf", "classic.swf", "game32.swf", "game64.swf"}))
        << "the projector files deleted, the bundle kept";
    EXPECT_EQ(TempDir::read(dir.file("in/Game.app/Contents/Resources/movie.swf")), cws);
}

TEST_F(ConversionPageTest, BadProjectorsOfOtherPlayersChangeNothing)
{
    // Four sources that each fail as no projector, among them an app bundle with an empty movie.
    const QByteArray fws = makeSwf({});
    const QStringList sources = {dir.write("in/overrun", overrunLinuxProjector(tinyElf("\xC3"), fws, false)), dir.write("in/decoy32", decoyOnlyPlayer(false)),
                                 dir.write("in/decoy64", decoyOnlyPlayer(true)), dir.file("in/Bare.app")};
    makeMacApp(sources.last(), {}, false);
    ui().ckbDelOrig->setChecked(true);
    queueFiles(sources);
    const auto before = TempDir::filesBelow(dir.file("in"));
    for (int i = 0; i < sources.size(); ++i)
        ui().btnEXE2SWF->click();
    QStringList expected;
    for (const QString& source : sources)
        expected << source + " is no projector.";
    EXPECT_EQ(errors(), expected);
    EXPECT_TRUE(queue().isEmpty());
    // The listing from before shows that no failure added or removed a file below in.
    EXPECT_EQ(TempDir::filesBelow(dir.file("in")), before);
    EXPECT_TRUE(QFileInfo(sources.last()).isDir());
}

TEST_F(ConversionPageTest, DroppedBundleFoldersJoinTheQueue)
{
    makeMacApp(dir.file("drop/Game.app"), makeSwf({}));
    makeMacApp(dir.file("drop/Bare.app"), {}, false);
    makeMacApp(dir.file("drop/Renamed"), makeSwf({}));
    QDir().mkpath(dir.file("drop/plain"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.file("drop/plain")), QUrl::fromLocalFile(dir.file("drop/Game.app")),
                  QUrl::fromLocalFile(dir.file("drop/Bare.app")), QUrl::fromLocalFile(dir.file("drop/Renamed")),
                  QUrl::fromLocalFile(dir.file("drop/Game.app/Contents/Resources/movie.swf"))});
    // As the file manager does it: the drag enters, then drops.
    QWidget* viewport = ui().lbEXE2SWF->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    for (QEvent* event : std::initializer_list<QEvent*>{&enter, &drop}) {
        QCoreApplication::sendEvent(viewport, event);
        EXPECT_TRUE(event->isAccepted());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // Bare.app is queued too, and the movie inside Game.app queues Game.app a second time, after
    // the others in drop order.
    EXPECT_EQ(queue(), (QStringList{dir.file("drop/Game.app"), dir.file("drop/Bare.app"), dir.file("drop/Renamed"),
                                    dir.file("drop/Game.app")}))
        << "bundles by name or by content; the movie inside a bundle stands for it; other folders left out";
}
