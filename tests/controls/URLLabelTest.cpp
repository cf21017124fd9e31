/*
 * Drives a TURLLabel with synthetic enter, leave and mouse events and with direct calls. The tests
 * check its default look, how hover underlines and recolours it, and how leaving restores the
 * remembered colour. They also check that a click asks the injected FakeDesktop to open the
 * address before the clicked signal fires, and which addresses are passed on at all. Each test
 * gets a fresh label on a plain page widget, so no state carries between tests.
 */
#include "controls/URLLabel.h"
#include "support/FakeDesktop.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

using brindlex::TURLLabel;
using brindlex::test::FakeDesktop;

namespace {

// The label is a child of m_page, which deletes it, so the raw pointer is never deleted here.
class URLLabelTest : public ::testing::Test {
protected:
    URLLabelTest()
    {
        m_label = new TURLLabel(&m_page);
        // A size of 189 x 13 gives the release-outside test a known right edge.
        m_label->setGeometry(8, 192, 189, 13);
        m_label->setDesktop(&m_desktop);
    }

    void enter()
    {
        // Local, window and screen positions are all (2, 2), which lies inside the 189 x 13 label.
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        // sendEvent delivers the event synchronously, so the hover state is already applied when
        // enter() returns and a test can assert on it at once.
        QApplication::sendEvent(m_label, &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(m_label, &event);
    }
    void mouse(QEvent::Type type, QPoint at)
    {
        // The changing button is always left, but the held-buttons mask is left only on a press,
        // because on release no button is still down. The global point is mapped from the label so
        // that both positions agree.
        QMouseEvent event(type, at, m_label->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_label, &event);
    }

    QWidget m_page;
    FakeDesktop m_desktop;
    TURLLabel* m_label;
};

TEST_F(URLLabelTest, FreshLabelShowsItsDefaultAddressInBlueWithAPointingHand)
{
    EXPECT_EQ(m_label->url(), TURLLabel::kDefaultUrl);
    EXPECT_EQ(m_label->text(), TURLLabel::kDefaultUrl);
    EXPECT_EQ(m_label->linkColor(), QColor(Qt::blue));
    EXPECT_TRUE(m_label->decoration());
    EXPECT_EQ(m_label->fontColor(), QColor(Qt::blue));
    EXPECT_EQ(m_label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(m_label->autoFillBackground());
}

TEST_F(URLLabelTest, SettingTheAddressLeavesTheCaptionAlone)
{
    m_label->setText(QStringLiteral("Email: hello@brindlex.example"));
    m_label->setUrl(QStringLiteral("mailto:hello@brindlex.example"));
    EXPECT_EQ(m_label->text(), QStringLiteral("Email: hello@brindlex.example"));
}

TEST_F(URLLabelTest, HoverWithLinkColourEqualToFontColourOnlyUnderlines)
{
    enter();
    EXPECT_TRUE(m_label->font().underline());
    EXPECT_EQ(m_label->fontColor(), QColor(Qt::blue));
    leave();
    EXPECT_FALSE(m_label->font().underline());
    EXPECT_EQ(m_label->fontColor(), QColor(Qt::blue));
}

TEST_F(URLLabelTest, HoverRecoloursAndLeavingRestoresTheRememberedColour)
{
    m_label->setFontColor(QColor(0x80, 0, 0));
    m_label->setLinkColor(QColor(0, 0x80, 0));
    enter();
    EXPECT_EQ(m_label->fontColor(), QColor(0, 0x80, 0));
    EXPECT_TRUE(m_label->font().underline());
    leave();
    EXPECT_EQ(m_label->fontColor(), QColor(0x80, 0, 0));
    EXPECT_FALSE(m_label->font().underline());
}

TEST_F(URLLabelTest, WithoutDecorationHoverChangesNothingButStillNotifies)
{
    m_label->setDecoration(false);
    m_label->setLinkColor(Qt::red);
    QList<QObject*> entered, left;
    QObject::connect(m_label, &TURLLabel::mouseEnter, [&](QObject* sender) { entered << sender; });
    QObject::connect(m_label, &TURLLabel::mouseLeave, [&](QObject* sender) { left << sender; });

    enter();
    EXPECT_EQ(m_label->fontColor(), QColor(Qt::blue));
    EXPECT_FALSE(m_label->font().underline());
    leave();
    EXPECT_EQ(m_label->fontColor(), QColor(Qt::blue));

    EXPECT_EQ(entered, QList<QObject*>{m_label});
    EXPECT_EQ(left, QList<QObject*>{m_label});
}

TEST_F(URLLabelTest, NotificationsSeeTheDecoratedState)
{
    bool underlinedOnEnter = false;
    bool underlinedOnLeave = true;
    QObject::connect(m_label, &TURLLabel::mouseEnter, [&] { underlinedOnEnter = m_label->font().underline(); });
    QObject::connect(m_label, &TURLLabel::mouseLeave, [&] { underlinedOnLeave = m_label->font().underline(); });
    enter();
    leave();
    EXPECT_TRUE(underlinedOnEnter);
    EXPECT_FALSE(underlinedOnLeave);
}

// A font underlined before any hover is not remembered: leaving sets the underline off instead of
// restoring the earlier font.
TEST_F(URLLabelTest, DesignTimeUnderlineIsLostOnFirstLeave)
{
    QFont underlined = m_label->font();
    underlined.setUnderline(true);
    m_label->setFont(underlined);
    enter();
    leave();
    EXPECT_FALSE(m_label->font().underline());
}

TEST_F(URLLabelTest, ClickOpensTheAddressNotTheCaptionThenRunsOnClick)
{
    m_label->setText(QStringLiteral("Email: hello@brindlex.example"));
    m_label->setUrl(QStringLiteral("mailto:hello@brindlex.example"));
    QStringList openedWhenClicked;
    int clicks = 0;
    QObject::connect(m_label, &TURLLabel::clicked, [&] {
        ++clicks;
        // This snapshot records what the shell had received at the moment clicked fired, which
        // proves the order of the two steps.
        openedWhenClicked = m_desktop.shellOpened();
    });

    mouse(QEvent::MouseButtonPress, QPoint(3, 3));
    mouse(QEvent::MouseButtonRelease, QPoint(3, 3));

    EXPECT_EQ(m_desktop.shellOpened(), QStringList{QStringLiteral("mailto:hello@brindlex.example")});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(openedWhenClicked, m_desktop.shellOpened()) << "OnClick must run after the shell was asked";
}

TEST_F(URLLabelTest, ReleaseOutsideTheLabelIsNoClick)
{
    int clicks = 0;
    QObject::connect(m_label, &TURLLabel::clicked, [&] { ++clicks; });
    m_label->setUrl(QStringLiteral("http://brindlex.example/"));
    mouse(QEvent::MouseButtonPress, QPoint(3, 3));
    // x = 189 + 20 = 209 lies past the right edge, so this press-release pair is not a click and
    // nothing is opened.
    mouse(QEvent::MouseButtonRelease, QPoint(m_label->width() + 20, 3));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(m_desktop.shellOpened().isEmpty());
}

TEST_F(URLLabelTest, OnlyWebAndMailAddressesAreHandedToTheShell)
{
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"http://brindlex.example/", true},
        {"https://brindlex.example/a/b?c=d#e", true},
        {"HTTP://brindlex.example", true},
        {"mailto:hello@brindlex.example", true},
        {"mailto:a@brindlex.example,b@brindlex.example", true},
        {"", false},
        {"http://", false},                       // no host
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"ftp://brindlex.example/", false},
        {"mailto:", false},
        {"mailto:nobody", false},
        {"mailto:@brindlex.example", false},
        {"http://brindlex.example/ with blanks", false},
        {"http://brindlex.example/\n", false},
        {"http://brindlex.example/;mailto:hello@brindlex.example", false}, // the default pair
    };
    // Each case gets its own FakeDesktop so the opened count belongs to that case alone. Each case
    // also gets its own connection, which is removed after the click so counts do not pile up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        FakeDesktop desktop;
        m_label->setDesktop(&desktop);
        m_label->setUrl(QString::fromUtf8(c.url));
        int clicks = 0;
        const auto connection = QObject::connect(m_label, &TURLLabel::clicked, [&] { ++clicks; });
        // click() runs the same open-then-notify path as a mouse click, without building any
        // events.
        m_label->click();
        QObject::disconnect(connection);

        EXPECT_EQ(desktop.shellOpened().size(), c.opened ? 1 : 0);
        EXPECT_EQ(clicks, 1) << "OnClick runs whether or not anything was opened";
    }
    // The label's own default address is refused as well.
    EXPECT_FALSE(TURLLabel::isSafeToOpen(TURLLabel::kDefaultUrl));
}

TEST_F(URLLabelTest, ClickWithoutADesktopStillRunsOnClick)
{
    // With no desktop set, nothing can be opened, yet clicked still fires exactly once.
    m_label->setDesktop(nullptr);
    m_label->setUrl(QStringLiteral("http://brindlex.example/"));
    int clicks = 0;
    QObject::connect(m_label, &TURLLabel::clicked, [&] { ++clicks; });
    m_label->click();
    EXPECT_EQ(clicks, 1);
}

} // namespace
