#include "controls/TabSheet.h"

#include <QTabWidget>

namespace brindlex {

TTabSheet::TTabSheet(QWidget* parent) : QWidget(parent) {}

QTabWidget* TTabSheet::pageControl() const
{
    // A page's parent is the tab widget's inner stack; the tab widget is above it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            return tabs->indexOf(const_cast<TTabSheet*>(this)) >= 0 ? tabs : nullptr;
    }
    return nullptr;
}

QString TTabSheet::caption() const
{
    if (QTabWidget* tabs = pageControl())
        return tabs->tabText(tabs->indexOf(const_cast<TTabSheet*>(this)));
    return m_caption;
}

void TTabSheet::setCaption(const QString& caption)
{
    m_caption = caption;
    if (QTabWidget* tabs = pageControl())
        tabs->setTabText(tabs->indexOf(this), caption);
}

} // namespace brindlex
