/*
 * Filters drag events on the given controls. It answers at DragEnter and reuses that answer for
 * every DragMove, then asks again at Drop with the paths present at that moment. An accepted drop
 * is always turned into a copy and passed to `take` through a queued call, so the drop event
 * returns first. An error raised there is shown by runGuarded.
 */
#include "app/DropTarget.h"

#include "app/ErrorDisplay.h"
#include "platform/FileUrls.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace brindlex {

namespace {

bool carriesUrls(const QDropEvent& event)
{
    return event.mimeData() != nullptr && event.mimeData()->hasFormat(QLatin1String(kUriListType));
}

// Whether the drag began in `target` or a control that holds it.
bool startedIn(const QDropEvent& event, QObject* target)
{
    const auto* source = qobject_cast<const QWidget*>(event.source());
    const auto* widget = qobject_cast<const QWidget*>(target);
    // A drag from another application has no source widget, so it always counts as coming from
    // outside.
    return source != nullptr && widget != nullptr && (source == widget || source->isAncestorOf(widget));
}

} // namespace

// `targets` must hold at least one control, since the first one is taken as the owner.
DropTarget::DropTarget(std::initializer_list<QWidget*> targets, DesktopServices& desktop, Accepts accepts, Take take)
    : QObject(*targets.begin()), m_targets(targets), m_desktop(desktop), m_accepts(std::move(accepts)), m_take(std::move(take))
{
    for (QWidget* target : m_targets) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

bool DropTarget::mayTake(const QDropEvent& event, QObject* target, const QStringList& paths) const
{
    // Copy must be among the offered actions, because an accepted drag is always set to
    // CopyAction.
    return (event.possibleActions() & Qt::CopyAction) && !startedIn(event, target) && !paths.isEmpty()
           && m_accepts(paths);
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drag = static_cast<QDropEvent*>(event);
    if (!carriesUrls(*drag))
        return QObject::eventFilter(watched, event);

    // DragMove is not checked again; it keeps the answer given at DragEnter.
    if (type == QEvent::DragEnter)
        m_accepting = mayTake(*drag, watched, localPathsOf(drag->mimeData()));
    QStringList dropped;
    if (type == QEvent::Drop) {
        dropped = localPathsOf(drag->mimeData());
        m_accepting = mayTake(*drag, watched, dropped);
    }
    if (!m_accepting) {
        drag->ignore();
        // Consumed, so the control itself never sees a refused drag that carries URLs.
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type == QEvent::Drop) {
        // Reset so that the next drag is refused until its own DragEnter accepts it.
        m_accepting = false;
        QMetaObject::invokeMethod(
            this, [this, dropped] { runGuarded(m_desktop, [&] { m_take(dropped); }); }, Qt::QueuedConnection);
    }
    return true;
}

} // namespace brindlex
