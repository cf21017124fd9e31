/*
 * Pairs a line edit with a TLabel created in the edit's parent. placeLabel() positions the label
 * from the edit's geometry, the label's size, the position and the spacing. It runs on every move,
 * resize, label resize, autoSized signal, setting change and reparenting. Visibility and the
 * edit's own enabled state are copied to the label, and the edit deletes the label in its
 * destructor.
 */
#include "controls/LabeledEdit.h"

#include "controls/Label.h"

#include <QEvent>

namespace brindlex {

// The label shares the edit's parent, so geometry(), which is in parent coordinates, can place it
// directly.
TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent), m_label(new TLabel(parent))
{
    m_label->installEventFilter(this);
    // The event filter sees resizes only while the label is shown; autoSized also covers a hidden
    // label.
    connect(m_label, &TLabel::autoSized, this, &TLabeledEdit::placeLabel);
    placeLabel();
}

TLabeledEdit::~TLabeledEdit()
{
    // The label belongs to the edit even though it lives in the edit's parent.
    delete m_label.data();
}

void TLabeledEdit::setLabelPosition(LabelPosition position)
{
    m_position = position;
    placeLabel();
}

void TLabeledEdit::setLabelSpacing(int pixels)
{
    m_spacing = pixels;
    placeLabel();
}

QString TLabeledEdit::labelText() const
{
    return m_label ? m_label->text() : QString();
}

void TLabeledEdit::setLabelText(const QString& text)
{
    if (m_label)
        m_label->setText(text);
    placeLabel();
}

void TLabeledEdit::setVisible(bool visible)
{
    QLineEdit::setVisible(visible);
    if (m_label)
        m_label->setVisible(visible);
}

void TLabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    placeLabel();
}

void TLabeledEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeLabel();
}

void TLabeledEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // Only the edit's own state counts: a disabled parent disables both anyway.
    if (event->type() == QEvent::EnabledChange && m_label)
        m_label->setEnabled(!testAttribute(Qt::WA_ForceDisabled));
}

bool TLabeledEdit::event(QEvent* event)
{
    const bool handled = QLineEdit::event(event);
    if (event->type() == QEvent::ParentChange && m_label && m_label->parentWidget() != parentWidget()) {
        // An edit explicitly hidden by its owner keeps its label hidden under the new parent.
        const bool hiddenByOwner = testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden();
        m_label->setParent(parentWidget());
        m_label->setVisible(!hiddenByOwner);
        placeLabel();
    }
    return handled;
}

bool TLabeledEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        placeLabel();
    return QLineEdit::eventFilter(watched, event);
}

void TLabeledEdit::placeLabel()
{
    if (!m_label)
        return;
    const QRect edit = geometry();
    const QSize label = m_label->size();
    QPoint at;
    switch (m_position) {
    case LabelPosition::Above:
        // An edit whose top is 100, with a 16-high label and spacing 3, puts the label's top at
        // 81.
        at = QPoint(edit.left(), edit.top() - label.height() - m_spacing);
        break;
    case LabelPosition::Below:
        // QRect::bottom() is top + height - 1, hence the +1.
        at = QPoint(edit.left(), edit.bottom() + 1 + m_spacing);
        break;
    case LabelPosition::Left:
        // The label is centred vertically: a 24-high edit and a 16-high label give an offset of 4.
        at = QPoint(edit.left() - label.width() - m_spacing, edit.top() + (edit.height() - label.height()) / 2);
        break;
    case LabelPosition::Right:
        at = QPoint(edit.right() + 1 + m_spacing, edit.top() + (edit.height() - label.height()) / 2);
        break;
    }
    m_label->move(at);
}

} // namespace brindlex
