/*
 * Plain-text caption whose autoSize resize runs after every text change, font change or autoSize
 * switch, and is then announced through autoSized().
 */
#include "controls/Label.h"

#include <QEvent>

namespace brindlex {

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setAutoFillBackground(false);
    // Captions come from language files and show paths: never markup.
    setTextFormat(Qt::PlainText);
}

void TLabel::setText(const QString& text)
{
    QLabel::setText(text);
    fitToText();
}

void TLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    fitToText();
}

int TLabel::fontPixelSize() const
{
    // A font set in points reports a pixel size of -1, which is shown here as 0.
    return font().pixelSize() > 0 ? font().pixelSize() : 0;
}

void TLabel::setFontPixelSize(int pixels)
{
    // Zero or a negative size is ignored and the font is left as it was.
    if (pixels <= 0)
        return;
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

QColor TLabel::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TLabel::setFontColor(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

void TLabel::fitToText()
{
    if (!m_autoSize || text().isEmpty())
        return;
    if (wordWrap())
        resize(width(), heightForWidth(width()));
    else
        resize(sizeHint());
    // Sent even when Qt holds back the resize events of a hidden label, so bound controls still
    // reposition.
    emit autoSized();
}

} // namespace brindlex
