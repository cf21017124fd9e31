/*
 * Fills a combo box with a custom entry at index 0 and the named colours after it, each entry's
 * colour kept in its item data and drawn as an outlined swatch. The colour dialog opens only for
 * the custom entry: on Enter while it is current, or on a pick of it from the opened list.
 * hidePopup sets m_listClosing and onActivated reads it, while any key, wheel turn or list opening
 * clears it, so stepping onto the entry does not open the dialog.
 */
#include "controls/ColorBox.h"

#include "platform/DesktopServices.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace brindlex {

namespace {

struct NamedColour {
    const char* identifier;
    quint32 value;
};

// The standard colours, then the extended ones, in the list's order.
constexpr NamedColour kColours[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080},  {"clGreen", 0x008000},      {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080},  {"clTeal", 0x808000},       {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},     {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},       {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
};

// Role holding each entry's colour; only entry 0's value is ever rewritten, by setCustomColour.
constexpr int kColourRole = Qt::UserRole;

} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(22, 12));
    // The custom entry must stay at index 0: customColour, selectedColour and selectColour all
    // rely on it.
    addItem(swatch(0), QStringLiteral("Custom..."), 0u);
    for (const NamedColour& c : kColours)
        addItem(swatch(c.value), prettyName(QLatin1String(c.identifier)), c.value);
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &TColorBox::onActivated);
}

QString TColorBox::prettyName(const QString& identifier)
{
    // An identifier without the "cl" prefix is kept whole; the first letter never gets a space
    // before it.
    const QString bare = identifier.startsWith(QLatin1String("cl")) ? identifier.mid(2) : identifier;
    QString pretty;
    for (qsizetype i = 0; i < bare.size(); ++i) {
        if (i > 0 && bare[i].isUpper())
            pretty += QLatin1Char(' ');
        pretty += bare[i];
    }
    return pretty;
}

QColor TColorBox::toQColor(quint32 colour)
{
    // Red sits in the low byte, so clRed's 0x0000FF becomes QColor(255, 0, 0).
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

quint32 TColorBox::colourAt(int index) const
{
    return itemData(index, kColourRole).toUInt();
}

quint32 TColorBox::selectedColour() const
{
    return colourAt(currentIndex() >= 0 ? currentIndex() : 0);
}

void TColorBox::setCustomColour(quint32 colour)
{
    colour &= 0xFFFFFF;
    setItemData(0, colour, kColourRole);
    setItemIcon(0, swatch(colour));
}

void TColorBox::selectColour(quint32 colour)
{
    colour &= 0xFFFFFF;
    // The first match wins and the custom entry is checked first: while it still holds 0x000000,
    // selectColour(0) selects it, not the black entry.
    for (int i = 0; i < count(); ++i) {
        if (colourAt(i) == colour) {
            setCurrentIndex(i);
            return;
        }
    }
    setCustomColour(colour);
    setCurrentIndex(0);
}

void TColorBox::keyPressEvent(QKeyEvent* event)
{
    m_listClosing = false;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex() == 0) {
        pickCustomColour();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TColorBox::wheelEvent(QWheelEvent* event)
{
    m_listClosing = false;
    QComboBox::wheelEvent(event);
}

void TColorBox::showPopup()
{
    m_listClosing = false;
    QComboBox::showPopup();
}

void TColorBox::hidePopup()
{
    // A pick from the list closes it first and reports the activation right after.
    m_listClosing = true;
    QComboBox::hidePopup();
}

void TColorBox::onActivated(int index)
{
    // Read and cleared at once, so only the activation that follows hidePopup counts as a pick
    // from the list.
    const bool fromList = m_listClosing;
    m_listClosing = false;
    if (fromList && index == 0)
        pickCustomColour();
}

void TColorBox::pickCustomColour()
{
    if (!m_desktop)
        return;
    quint32 picked = 0;
    // The custom colour is the dialog's starting colour; it is replaced only when the dialog
    // reports a pick, and the selection is left as it was.
    if (m_desktop->pickColour(customColour(), picked))
        setCustomColour(picked);
}

QIcon TColorBox::swatch(quint32 colour) const
{
    QPixmap pixmap(iconSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(toQColor(colour));
    // Shrunk by one pixel so that the outline's right and bottom edges fall inside the pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace brindlex
