/*
 * Shows a picture pinned top-left in a label; with autoSize on, each new picture, and turning
 * autoSize on, resize the label to the picture.
 */
#include "controls/Image.h"

#include <QImage>
#include <QPixmap>

namespace brindlex {

TImage::TImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void TImage::setPicture(const QPixmap& picture)
{
    setPixmap(picture);
    fitToPicture();
}

void TImage::setPicture(const QImage& picture)
{
    setPicture(QPixmap::fromImage(picture));
}

void TImage::setAutoSize(bool on)
{
    m_autoSize = on;
    fitToPicture();
}

void TImage::fitToPicture()
{
    if (!m_autoSize)
        return;
    const QPixmap picture = pixmap();
    // The device-independent size is used, so a 200×200 pixmap at ratio 2 gives a 100×100 label.
    if (!picture.isNull())
        resize(picture.deviceIndependentSize().toSize());
}

} // namespace brindlex
