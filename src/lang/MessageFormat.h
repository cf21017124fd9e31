#pragma once

// Message texts that take one argument, such as "%s is not a Flash movie".

#include <QString>
#include <QStringView>

namespace brindlex {

// Every "%s" (or "%S") becomes `argument` and "%%" becomes one "%"; any other
// text, a lone "%" included, stays as it is. A pattern without "%s" shows no
// argument. The argument itself is not scanned for "%".
[[nodiscard]] QString formatMessage(QStringView pattern, QStringView argument);

} // namespace brindlex
