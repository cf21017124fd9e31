#pragma once

#include <QString>

class QWidget;

namespace brindlex {

// Sets a tool tip that shows `text` as it stands. Qt shows a tip that looks
// like HTML ("/tmp/<b>x</b>.swf") as HTML; hints come from language files and
// may hold paths, so such a text is handed to Qt escaped.
void setPlainToolTip(QWidget& widget, const QString& text);

// The tool tip text that Qt shows as `text` stands.
[[nodiscard]] QString plainToolTip(const QString& text);

} // namespace brindlex
