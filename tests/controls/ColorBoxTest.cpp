/*
 * Checks the colour combo box against the list it shows: a custom entry first, then named colours,
 * each with a caption and a 24-bit value whose low byte is red. Each test gets a fresh box wired
 * to a fake desktop. The test sets the colour that desktop answers with answerColour and reads
 * back each colour a request was preset to with colourPresets. Selection is checked both by value
 * and by position. Colour requests are driven by key presses sent straight to the box, or by
 * replaying the steps an opened list takes when an entry is picked.
 */
#include "controls/ColorBox.h"
#include "support/FakeDesktop.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using brindlex::TColorBox;
using brindlex::test::FakeDesktop;

namespace {

// One expected row of the box: the caption it shows and its colour value, with red in the low
// byte.
struct Entry {
    const char* caption;
    quint32 colour;
};

// The list as the user sees it: the custom entry, 16 standard, 4 extended colours.
const Entry kEntries[] = {
    {"Custom...", 0x000000}, {"Black", 0x000000},   {"Maroon", 0x000080},   {"Green", 0x008000},
    {"Olive", 0x008080},     {"Navy", 0x800000},    {"Purple", 0x800080},   {"Teal", 0x808000},
    {"Gray", 0x808080},      {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},      {"Lime", 0x00FF00},
    {"Yellow", 0x00FFFF},    {"Blue", 0xFF0000},    {"Fuchsia", 0xFF00FF},  {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},     {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF},
    {"Med Gray", 0xA4A0A0},
};
// Indices into kEntries counting the custom entry as 0, so White is the seventeenth row and Black
// the second.
constexpr int kWhite = 16;
constexpr int kBlack = 1;

class ColorBoxTest : public ::testing::Test {
protected:
    // The box gets the fake desktop before any test body runs, so every colour request in these
    // tests reaches it.
    ColorBoxTest() { m_box.setDesktop(&m_desktop); }

    void press(Qt::Key key)
    {
        // A key press with no modifiers, delivered synchronously, so its effect can be checked as
        // soon as press returns.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&m_box, &event);
    }

    FakeDesktop m_desktop;
    TColorBox m_box;
};

TEST_F(ColorBoxTest, EntriesInOrderWithPrettyNamesAndValues)
{
    // Counts must match before the loop starts, since the loop indexes kEntries by the box's own
    // count.
    ASSERT_EQ(m_box.count(), int(std::size(kEntries)));
    for (int i = 0; i < m_box.count(); ++i) {
        SCOPED_TRACE(kEntries[i].caption);
        EXPECT_EQ(m_box.itemText(i), QLatin1String(kEntries[i].caption));
        EXPECT_EQ(m_box.colourAt(i), kEntries[i].colour);
    }
    // A new box starts on the custom entry.
    EXPECT_EQ(m_box.currentIndex(), 0);
}

TEST_F(ColorBoxTest, PrettyNameDropsThePrefixAndSpacesTheWords)
{
    EXPECT_EQ(TColorBox::prettyName(QStringLiteral("clMoneyGreen")), QStringLiteral("Money Green"));
    EXPECT_EQ(TColorBox::prettyName(QStringLiteral("clBlack")), QStringLiteral("Black"));
}

TEST_F(ColorBoxTest, ColourValuesHoldRedInTheLowByte)
{
    // 0x563412 splits from the low end into the bytes 0x12, 0x34 and 0x56, which become red, green
    // and blue.
    EXPECT_EQ(TColorBox::toQColor(0x563412), QColor(0x12, 0x34, 0x56));
}

TEST_F(ColorBoxTest, SelectByValuePrefersTheFirstEqualEntryElseFillsTheCustomOne)
{
    // At start the custom entry holds black, so black selects it and not Black.
    m_box.selectColour(0x000000);
    EXPECT_EQ(m_box.currentIndex(), 0);

    m_box.selectColour(0xFFFFFF);
    EXPECT_EQ(m_box.currentIndex(), kWhite);
    EXPECT_EQ(m_box.customColour(), 0x000000u) << "a listed colour leaves the custom entry alone";

    m_box.selectColour(0x563412);
    // 0x563412 matches no listed colour, so it is stored in the custom entry and that entry is
    // selected.
    EXPECT_EQ(m_box.currentIndex(), 0);
    EXPECT_EQ(m_box.customColour(), 0x563412u);
    EXPECT_EQ(m_box.selectedColour(), 0x563412u);

    // Now black is no longer the custom colour: the Black entry wins.
    m_box.selectColour(0x000000);
    EXPECT_EQ(m_box.currentIndex(), kBlack);

    // A custom entry holding white comes before White.
    m_box.setCustomColour(0xFFFFFF);
    m_box.selectColour(0xFFFFFF);
    EXPECT_EQ(m_box.currentIndex(), 0);
}

TEST_F(ColorBoxTest, SelectByPositionAndReadTheColour)
{
    // Entry 10 is Red, whose value is 0x0000FF.
    m_box.selectIndex(10);
    EXPECT_EQ(m_box.selectedColour(), 0x0000FFu);
    m_box.selectIndex(0);
    // The custom entry reports whatever colour it holds at that moment.
    EXPECT_EQ(m_box.selectedColour(), m_box.customColour());
}

TEST_F(ColorBoxTest, EnterOnTheCustomEntryAsksForAColourPresetToIt)
{
    m_box.selectColour(0x563412);
    m_desktop.answerColour(0x00AABB);
    press(Qt::Key_Return);
    // The request was preset to the colour the custom entry held before the answer replaced it.
    ASSERT_EQ(m_desktop.colourPresets(), std::vector<quint32>{0x563412});
    EXPECT_EQ(m_box.customColour(), 0x00AABBu);
    EXPECT_EQ(m_box.selectedColour(), 0x00AABBu);

    // Cancelling keeps the colour.
    press(Qt::Key_Enter);
    // Key_Enter makes a request just as Key_Return does, so a second preset is recorded.
    EXPECT_EQ(m_desktop.colourPresets().size(), 2u);
    EXPECT_EQ(m_box.customColour(), 0x00AABBu);
}

TEST_F(ColorBoxTest, EnterOnAFixedColourAsksNothing)
{
    m_box.selectIndex(kWhite);
    press(Qt::Key_Return);
    EXPECT_TRUE(m_desktop.colourPresets().empty());
}

TEST_F(ColorBoxTest, PickingTheCustomEntryFromTheOpenedListAsksForAColour)
{
    m_desktop.answerColour(0x123456);
    m_box.selectIndex(kWhite);
    // The opened list closes, then reports the pick.
    m_box.hidePopup();
    // The pick is replayed in the order an opened list produces it: the list hides, the index
    // moves, then activated is emitted.
    m_box.setCurrentIndex(0);
    emit m_box.activated(0);
    // The preset is black, the colour the custom entry holds when the box is new.
    EXPECT_EQ(m_desktop.colourPresets(), std::vector<quint32>{0x000000});
    EXPECT_EQ(m_box.customColour(), 0x123456u);
}

TEST_F(ColorBoxTest, SteppingOntoTheCustomEntryWithTheListClosedAsksNothing)
{
    m_box.hidePopup(); // a list opened and cancelled earlier
    m_box.selectIndex(1);
    // Up from Black lands on the custom entry, but with the list closed this is only a move, so
    // nothing is recorded.
    press(Qt::Key_Up);
    EXPECT_EQ(m_box.currentIndex(), 0);
    EXPECT_TRUE(m_desktop.colourPresets().empty());
}

} // namespace
