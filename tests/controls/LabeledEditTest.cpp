/*
 * Tests the TLabel that TLabeledEdit keeps as a sibling in the edit's own parent. The label must
 * be placed on any of four sides with a set gap. It must follow the edit's geometry, text, enabled
 * and visible state, parent and lifetime. Each test builds an edit inside a plain QWidget through
 * the fixture and compares the label's corner with expectedLabelCorner.
 */
#include "controls/Label.h"
#include "controls/LabeledEdit.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

using brindlex::TLabel;
using brindlex::TLabeledEdit;
using Position = brindlex::TLabeledEdit::LabelPosition;

namespace {

// Where the label's top-left corner belongs for an edit at `edit` and a label of `label` size.
QPoint expectedLabelCorner(Position position, QRect edit, QSize label, int spacing)
{
    // Above and Below line up the left edges. Left and Right centre the label vertically with
    // integer division: an edit 20 high and a label 14 high give an offset of (20-14)/2 = 3.
    switch (position) {
    case Position::Above:
        return {edit.x(), edit.y() - spacing - label.height()};
    case Position::Below:
        return {edit.x(), edit.y() + edit.height() + spacing};
    case Position::Left:
        return {edit.x() - spacing - label.width(), edit.y() + (edit.height() - label.height()) / 2};
    case Position::Right:
        return {edit.x() + edit.width() + spacing, edit.y() + (edit.height() - label.height()) / 2};
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

class LabeledEditTest : public ::testing::Test {
protected:
    // m_group is declared before m_edit, so it already exists when the edit is created with it as
    // parent; the group then owns the edit and deletes it.
    LabeledEditTest() : m_edit(new TLabeledEdit(&m_group))
    {
        m_edit->setGeometry(72, 176, 145, 20);
        m_edit->setLabelText(QString::fromUtf8("帧速率："));
    }

    QWidget m_group;
    TLabeledEdit* m_edit;
};

TEST_F(LabeledEditTest, LabelLivesBesideTheEditInTheEditsParent)
{
    ASSERT_NE(m_edit->editLabel(), nullptr);
    EXPECT_EQ(m_edit->editLabel()->parentWidget(), &m_group);
    EXPECT_EQ(m_edit->editLabel()->text(), QString::fromUtf8("帧速率："));
    EXPECT_EQ(m_edit->labelSpacing(), 3);
}

TEST_F(LabeledEditTest, LabelIsPlacedOnEachSideWithTheGap)
{
    for (Position position : {Position::Above, Position::Below, Position::Left, Position::Right}) {
        for (int spacing : {3, 0, 10}) {
            SCOPED_TRACE(testing::Message() << "position " << int(position) << ", spacing " << spacing);
            m_edit->setLabelPosition(position);
            m_edit->setLabelSpacing(spacing);
            const TLabel* label = m_edit->editLabel();
            // The label is checked after every change of side and gap, so each change must move it
            // again, not only the first.
            EXPECT_EQ(label->pos(), expectedLabelCorner(position, m_edit->geometry(), label->size(), spacing));
        }
    }
}

TEST_F(LabeledEditTest, LabelFollowsTheEditAndItsOwnNewText)
{
    m_group.show(); // a hidden edit gets its move and resize events only when shown
    m_edit->setLabelPosition(Position::Left);
    const TLabel* label = m_edit->editLabel();

    m_edit->move(100, 50);
    EXPECT_EQ(label->pos(), expectedLabelCorner(Position::Left, m_edit->geometry(), label->size(), 3));

    m_edit->resize(145, 40);
    EXPECT_EQ(label->pos(), expectedLabelCorner(Position::Left, m_edit->geometry(), label->size(), 3));

    // A longer caption grows the label leftwards, keeping the gap to the edit.
    const int before = label->width();
    m_edit->setLabelText(QStringLiteral("A much longer caption"));
    EXPECT_GT(label->width(), before);
    // geometry().right() is the label's last pixel column, so right()+1 is its outer edge; adding
    // the default gap of 3 must land exactly on the edit's x.
    EXPECT_EQ(label->geometry().right() + 1 + 3, m_edit->x());
}

TEST_F(LabeledEditTest, LabelCatchesUpWithAnEditMovedWhileHidden)
{
    m_edit->setLabelPosition(Position::Above);
    // The edit is moved before its parent is ever shown; the check after show() proves the label
    // still ends up above the new place.
    m_edit->move(30, 100);
    m_group.show();
    const TLabel* label = m_edit->editLabel();
    EXPECT_EQ(label->pos(), expectedLabelCorner(Position::Above, m_edit->geometry(), label->size(), 3));
}

TEST_F(LabeledEditTest, LabelTextSetOnTheLabelDirectlyIsFollowedToo)
{
    m_edit->setLabelPosition(Position::Left);
    // The text goes to the label directly, bypassing setLabelText, and the label must still be
    // moved so the 3-pixel gap holds.
    m_edit->editLabel()->setText(QStringLiteral("Frame rate of the movie:"));
    EXPECT_EQ(m_edit->editLabel()->geometry().right() + 1 + 3, m_edit->x());
}

TEST_F(LabeledEditTest, LabelFollowsEnabledAndVisible)
{
    m_group.show();
    m_edit->setEnabled(false);
    EXPECT_FALSE(m_edit->editLabel()->isEnabled());
    m_edit->setEnabled(true);
    EXPECT_TRUE(m_edit->editLabel()->isEnabled());

    m_edit->hide();
    EXPECT_FALSE(m_edit->editLabel()->isVisible());
    m_edit->show();
    EXPECT_TRUE(m_edit->editLabel()->isVisible());
}

TEST_F(LabeledEditTest, DisablingTheParentKeepsTheLabelsOwnState)
{
    // The label is also a child of m_group, so disabling the group disables it as well; after
    // re-enabling, it must be enabled again.
    m_group.setEnabled(false);
    m_group.setEnabled(true);
    EXPECT_TRUE(m_edit->editLabel()->isEnabled());
}

TEST_F(LabeledEditTest, LabelMovesWithTheEditToANewParent)
{
    QWidget other;
    m_edit->setParent(&other);
    EXPECT_EQ(m_edit->editLabel()->parentWidget(), &other);
}

TEST_F(LabeledEditTest, LabelGoesWithTheEdit)
{
    QPointer<TLabel> label = m_edit->editLabel();
    // The label belongs to m_group, not to the edit, yet deleting the edit must delete it too; the
    // QPointer turns null once that object is destroyed.
    delete m_edit;
    EXPECT_TRUE(label.isNull());
}

} // namespace
