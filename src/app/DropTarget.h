#pragma once

// Files dropped from a file manager, or dragged from one of the window's own
// lists, onto a control. The control shows the usual feedback: the cursor
// says copy over it when it can take what is dragged, and no when it cannot.
//
// A drop is always a copy: the source never removes its files because they
// went here. Drags that carry no URLs pass to the control untouched (text
// into an edit); URLs that name no local file are refused without a word; a
// list does not take rows dragged out of itself.

#include <QObject>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

class QDropEvent;
class QWidget;

namespace brindlex {

class DesktopServices;

class DropTarget : public QObject {
    Q_OBJECT

public:
    // Whether the controls can take the dragged paths. Asked once when a drag
    // enters and again at the drop, when the files may have changed.
    using Accepts = std::function<bool(const QStringList& paths)>;
    // Takes the dropped paths, after the drop has been answered, so that the
    // source is not kept waiting; an error it raises is shown as a handler's.
    using Take = std::function<void(const QStringList& paths)>;

    // Makes every control of `targets` take drops; owned by the first one.
    DropTarget(std::initializer_list<QWidget*> targets, DesktopServices& desktop, Accepts accepts, Take take);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool mayTake(const QDropEvent& event, QObject* target, const QStringList& paths) const;

    std::vector<QWidget*> m_targets;
    DesktopServices& m_desktop;
    Accepts m_accepts;
    Take m_take;
    bool m_accepting = false; // the answer for the drag in progress
};

} // namespace brindlex
