#pragma once

// The names a language file may use on the window's widgets, and how each
// reaches the widget: a button's, label's or check box's Caption is its text,
// a group box's its title, a page's its tab text, the window's its title.

#include "lang/PropertyTable.h"

#include <QString>

namespace brindlex {

// The class name of the main window, whose Caption is its title.
inline constexpr const char* kMainWindowClass = "brindlex::TfrmBrindlex";

// The table for the program's widgets, built on first use.
[[nodiscard]] const PropertyTable& publishedProperties();

// Fills `table` for the widget kinds; `windowClass` names the class whose
// Caption is the window title.
void publishWidgetProperties(PropertyTable& table, const QString& windowClass);

// A language file's font request applied to the window's font: an empty face
// keeps the face (a face is cut to 31 characters), a positive size is in
// points, a negative one a height in pixels, 0 keeps the size. The character
// set is kept as the window's "CharSet" property, since Qt fonts carry none.
void applyFontRequest(QObject* window, const FontRequest& request);

} // namespace brindlex
