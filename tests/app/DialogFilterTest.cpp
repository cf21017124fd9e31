/*
 * Checks that CommonDialog turns a filter string of description|patterns pairs into the
 * ";;"-joined name filters that QFileDialog takes, and that a non-native QFileDialog given those
 * filters still filters by the patterns of the first pair. When a description already holds its
 * patterns it is shown unchanged. Otherwise the patterns are added in parentheses, separated by
 * spaces, and the description's trailing space is dropped.
 */
#include "platform/CommonDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <gtest/gtest.h>

using namespace brindlex;

namespace {

// Language files write a filter's patterns into its description; the dialog
// shows that text once and still filters by the patterns.
TEST(DialogFilter, ShowsTheDescriptionOnceAndFiltersByThePatterns)
{
    struct Case {
        const char* filter;
        const char* shown;
        QStringList patterns; // of the first filter
    };
    // A description such as "Movies" gets its patterns added, for example "Movies (*.swf *.spl)".
    // A description that already ends in parentheses is kept as it stands.
    const Case cases[] = {
        {"Flash movie(*.swf)|*.swf", "Flash movie(*.swf)", {"*.swf"}},
        {"Flash projector(*.exe)|*.exe|All files(*)|*", "Flash projector(*.exe);;All files(*)", {"*.exe"}},
        {"Flash动画(*.swf)|*.swf", "Flash动画(*.swf)", {"*.swf"}},
        {"Movies|*.swf", "Movies (*.swf)", {"*.swf"}},
        {"Movies(*.swf)|*.swf;*.spl", "Movies(*.swf) (*.swf *.spl)", {"*.swf", "*.spl"}},
        {"Playlist (*.kvl) |*.kvl", "Playlist (*.kvl)", {"*.kvl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        CommonDialog design(CommonDialog::Kind::Open, "OpenFlash", nullptr);
        design.setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(design.qtNameFilters(), QString::fromUtf8(c.shown));

        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters(design.qtNameFilters().split(";;"));
        // The non-native dialog owns a QFileSystemModel child, and its name filters show which
        // patterns Qt read from the first filter text.
        const auto* files = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->nameFilters(), c.patterns);
    }
}

} // namespace
