#include "controls/FlashPlayer.h"

#include <QPainter>

namespace brindlex {

FlashPlayer::FlashPlayer(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void FlashPlayer::setMovie(const QString& movie)
{
    m_movie = movie;
    update();
}

void FlashPlayer::setBackgroundColor(int colour)
{
    m_backgroundColor = colour;
    update();
}

void FlashPlayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace brindlex
