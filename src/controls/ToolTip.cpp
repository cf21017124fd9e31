#include "controls/ToolTip.h"

#include <QTextDocument>
#include <QWidget>

namespace brindlex {

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Kept on one line with its blanks, as a plain tip is.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void setPlainToolTip(QWidget& widget, const QString& text)
{
    widget.setToolTip(plainToolTip(text));
}

} // namespace brindlex
