/*
 * Watches the list's viewport for pointer events and shows a picture beside the row the pointer
 * rests on. A move onto a different row calls hide() and restarts a single-shot timer. When the
 * timer fires, the row's path is looked up and passed to the ask callback. answer() shows the
 * reply only if its path still matches the rested row. Leaving the list, clicking, the wheel,
 * hiding the list or scrolling all go through hide(), which also clears the path, so late answers
 * are dropped.
 */
#include "controls/HoverPicture.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>

namespace brindlex {

namespace {

// As long as a tool tip takes: a pointer passing over the list asks for nothing.
constexpr int kRestDelay = 600;
// Room between the row and the picture.
constexpr int kGap = 4;

} // namespace

HoverPicture::HoverPicture(QAbstractItemView& list, PathOf pathOf, Ask ask)
    : QObject(&list), m_list(list), m_pathOf(std::move(pathOf)), m_ask(std::move(ask)),
      m_popup(new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint))
{
    m_popup->setObjectName(QStringLiteral("HoverPicture"));
    m_popup->setFrameShape(QFrame::Box);
    m_popup->setLineWidth(1);
    m_popup->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the popup to whatever lies beneath it.
    m_popup->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestDelay);
    connect(&m_rest, &QTimer::timeout, this, &HoverPicture::rested);
    // Without tracking, the viewport would send move events only while a button is held.
    list.setMouseTracking(true);
    list.viewport()->installEventFilter(this);
    for (QScrollBar* bar : {list.verticalScrollBar(), list.horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &HoverPicture::hide);
}

HoverPicture::~HoverPicture()
{
    delete m_popup;
}

bool HoverPicture::isShown() const
{
    return m_popup->isVisible();
}

void HoverPicture::hide()
{
    m_rest.stop();
    m_row = QPersistentModelIndex();
    m_path.clear();
    m_popup->hide();
}

bool HoverPicture::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QModelIndex at = m_list.indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (!at.isValid()) {
            hide();
        } else if (at.row() != m_row.row() || at.parent() != m_row.parent() || !m_row.isValid()) {
            hide();
            m_row = at;
            m_rest.start();
        }
        break;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::Hide:
        hide();
        break;
    default:
        break;
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

void HoverPicture::rested()
{
    if (!m_row.isValid())
        return;
    // An empty path means the row has no movie, and nothing is asked.
    m_path = m_pathOf(m_row.row());
    if (!m_path.isEmpty())
        m_ask(m_path);
}

void HoverPicture::answer(const QString& path, const QImage& picture)
{
    // An answer for an earlier row, for a row removed since, or with a null picture shows nothing.
    if (path != m_path || !m_row.isValid() || picture.isNull())
        return;
    m_popup->setPixmap(QPixmap::fromImage(picture));
    m_popup->adjustSize();
    place();
    m_popup->show();
}

// Beside the row: right of the list, level with the row, where the screen
// has room, else left of it; the list's rows stay in sight.
void HoverPicture::place()
{
    QWidget* viewport = m_list.viewport();
    const QRect row = m_list.visualRect(m_row.sibling(m_row.row(), 0));
    const QPoint rowTop = viewport->mapToGlobal(QPoint(0, row.top()));
    const QRect list(m_list.mapToGlobal(QPoint(0, 0)), m_list.size());
    const QSize size = m_popup->size();
    const QRect screen = m_list.screen() ? m_list.screen()->availableGeometry() : list;
    int x = list.right() + kGap;
    // With the list's right edge at 1000 and a 400-wide picture, x is 1004 and 1404 passes a
    // screen edge of 1279, so the picture moves left when it fits there (a list starting at 500
    // gives x 96); otherwise it stays on the right.
    if (x + size.width() > screen.right() && list.left() - kGap - size.width() >= screen.left())
        x = list.left() - kGap - size.width();
    // The max keeps the clamp range valid for a picture taller than the screen, pinning it to the
    // screen's top.
    const int y = std::clamp(rowTop.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height()));
    m_popup->move(x, y);
}

} // namespace brindlex
