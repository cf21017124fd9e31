#pragma once

// Texts that a language file writes as one line: lists of items and dotted
// property paths, both cut apart with the blanks around the pieces dropped.

#include <QStringList>
#include <QStringView>

namespace brindlex {

// Blanks are the space and the control characters below it.
[[nodiscard]] QStringView trimBlanks(QStringView text);

// The items of `value`: each text before a `separator`, trimmed, is an item,
// also when empty; what follows the last separator is an item when it is not
// blank. "a,b," gives a and b; ",a" gives an empty item and a. An empty
// separator leaves the whole trimmed value as the one item.
[[nodiscard]] QStringList splitSeparatedItems(QStringView value, QStringView separator);

} // namespace brindlex
