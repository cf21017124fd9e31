/*
 * Makes a label that sizes itself to its text from construction.
 */
#include "controls/StaticText.h"

namespace brindlex {

TStaticText::TStaticText(QWidget* parent) : TLabel(parent)
{
    setAutoSize(true);
}

} // namespace brindlex
