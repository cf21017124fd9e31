/*
 * Tests exporting selected playlist movies as packages from the playlist's context menu. The
 * fixture first installs an English language file that supplies the bundle caption and the result
 * line's format, then starts the window. Each test writes loader movies, adds them through a
 * canned open dialog, selects them, finds the menu action by its caption and triggers it. With
 * several movies selected the export asks for a folder and runs while events are pumped until a
 * result line appears. With one movie selected it asks for a save path instead.
 */
#include "app/Main.h"
#include "app/PackageExport.h"
#include "app/PlaylistPage.h"
#include "support/MovieCode.h"
#include "support/SwfFixture.h"
#include "support/WindowFixture.h"
#include "ui_Main.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>

#include <gtest/gtest.h>

using namespace brindlex;
using brindlex::test::WindowFixture;

namespace {

class PackageExportTest : public WindowFixture {
protected:
    void SetUp() override
    {
        // ExportResult's four %s slots are filled as written, total, with missing files and
        // failed; with two movies of which one misses a file this reads "2 of 2 written; 1 with
        // missing files; 0 failed".
        addLanguage("Brindlex-eng.lng", "[Info]\r\nLanguage=English\r\n[Messages]\r\n"
                                        "ExportBundle=Export as a Ruffle bundle\r\n"
                                        "ExportResult=%s of %s written; %s with missing files; %s failed\r\n");
        rememberLanguage("Brindlex-eng.lng");
        // The language is registered and remembered before start(), so the captions searched for
        // below are the ones the window shows.
        start();
    }

    QString loader(const QString& name, const std::vector<QByteArray>& names)
    {
        // Writes the movie that loaderMovie builds from names at name under the temporary folder
        // and returns the written path.
        return dir.write(name, test::code::loaderMovie(names));
    }

    QAction* action(TMovieListView& list, const QString& caption)
    {
        // Captions must match exactly, so a trailing "..." or another language misses; nullptr
        // when nothing matches, which callers assert against.
        for (QAction* a : list.actions()) {
            if (a->text() == caption)
                return a;
        }
        return nullptr;
    }

    void waitForResult()
    {
        QElapsedTimer waited;
        waited.start();
        // Polls in 10 ms slices until the result line is set, giving up after 60 seconds so a hang
        // fails the expectations that follow instead of blocking forever.
        while (window->packageExport().resultLine().isEmpty() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

} // namespace

TEST_F(PackageExportTest, ThePlaylistsSelectionLeavesAsAPackageEach)
{
    // a.swf names child.swf, which is written next, and gone.swf, which never exists, so a is the
    // one package counted with missing files; b names nothing.
    const QString a = loader("one/a.swf", {"child.swf", "gone.swf"});
    dir.write("one/child.swf", test::makeSwf({}));
    const QString b = loader("two/b.swf", {});
    TMovieListView& list = *ui().lvPlaylist;
    desktop.answerOpen(QStringList{a, b});
    window->playlistPage().btnAddClick();
    list.selectAll();

    QAction* bundle = action(list, "Export as a Ruffle bundle");
    ASSERT_NE(bundle, nullptr);
    // Built-in captions where the language file has none.
    EXPECT_NE(action(list, QString::fromUtf8("导出为网页游戏存档的收录包(.zip)...")), nullptr);
    EXPECT_NE(action(*ui().lvSearchResult, "Export as a Ruffle bundle"), nullptr);

    // The folder must exist before answerFolder hands it back as the export's destination.
    QDir().mkpath(dir.file("out"));
    desktop.answerFolder(dir.file("out"));
    bundle->trigger();
    waitForResult();
    // A movie missing a referenced file is still written: it counts under "with missing files",
    // not under "failed".
    EXPECT_EQ(window->packageExport().resultLine(), "2 of 2 written; 1 with missing files; 0 failed");
    // Each package takes its movie's base name with .ruf, and both land in the one chosen folder.
    EXPECT_EQ(QDir(dir.file("out")).entryList(QDir::Files), (QStringList{"a.ruf", "b.ruf"}));
    const auto* progress = window->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    // The progress dialog stays after the export and its label begins with the same result line.
    EXPECT_TRUE(progress->labelText().startsWith(window->packageExport().resultLine()));
}

// One movie: the save dialog proposes a package named after it, beside it,
// under the menu item's words without the dots that say a dialog follows.
TEST_F(PackageExportTest, OneMovieIsProposedBesideItselfUnderItsOwnName)
{
    const QString a = loader("one/a game.swf", {});
    TMovieListView& list = *ui().lvPlaylist;
    desktop.answerOpen(QStringList{a});
    window->playlistPage().btnAddClick();
    list.selectAll();

    // The proposed path is the movie's own path with .swf swapped for the caption's format: .ruf
    // for the bundle, .zip for the built-in caption.
    for (const auto& [caption, proposed] : {std::pair{QStringLiteral("Export as a Ruffle bundle"), dir.file("one/a game.ruf")},
                                            std::pair{QString::fromUtf8("导出为网页游戏存档的收录包(.zip)..."), dir.file("one/a game.zip")}}) {
        SCOPED_TRACE(caption.toStdString());
        QAction* item = action(list, caption);
        ASSERT_NE(item, nullptr);
        // Answering nullopt cancels the save dialog, so no package is written, as the final check
        // confirms.
        desktop.answerSave(std::nullopt);
        item->trigger();
        ASSERT_FALSE(desktop.saveCalls().empty());
        EXPECT_EQ(desktop.saveCalls().back().proposed, proposed);
        EXPECT_FALSE(desktop.saveCalls().back().title.endsWith("...")) << desktop.saveCalls().back().title.toStdString();
        // Only the first six characters are compared, because the title drops the caption's
        // trailing dots.
        EXPECT_TRUE(desktop.saveCalls().back().title.startsWith(caption.left(6)));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("one/a game.ruf")));
}
