#include "platform/QtDesktopServices.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace brindlex;

namespace {

// The real error box, as the user sees it: its title, icon, button and the
// message shown as it stands, also when a path in it looks like HTML.
TEST(ErrorBoxTest, ShowsTheMessageAsItStands)
{
    const QString message = "Cannot open file /tmp/<b>x</b>.swf";
    QString title;
    QString shown;
    Qt::TextFormat format = Qt::RichText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        shown = box->text();
        format = box->textFormat();
        icon = box->icon();
        buttons = box->standardButtons();
        box->accept();
    });

    QtDesktopServices desktop;
    desktop.showErrorBox("Brindlex for Pavanor", message);

    EXPECT_EQ(title, "Brindlex for Pavanor");
    EXPECT_EQ(shown, message);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

} // namespace
