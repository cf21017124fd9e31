#pragma once

class QWidget;

namespace brindlex {

// Maps the Windows font faces that the design and the language files name
// ("宋体", "SimSun", "Tahoma", "Arial", "MS Sans Serif") to installed families
// of similar metrics. Call once at start-up, before the window is built.
void installFontSubstitutes();

// The window's flat look: the button-face ground, flat 1-pixel borders on
// buttons, edits, drop-down lists, check boxes and group boxes, a sky-blue
// fill with a highlight-coloured border under the pointer, and tabs drawn as
// flat buttons. Only colours, borders and spacing are set: fonts stay as the
// design and the language files make them.
void applyFlatTheme(QWidget* window);

} // namespace brindlex
