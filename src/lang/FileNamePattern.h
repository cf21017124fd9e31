#pragma once

// File-name wildcards as the system's folder listing reads them.
//
// "*" matches any run of characters. "?" matches one character other than a
// ".", and matches nothing where the name is at a "." or has ended, so a run
// of "?" just before a "." or at the end of the pattern also takes shorter
// names ("Brindlex-???.lng" lists "Brindlex-en.lng"). Every other character
// matches itself without regard to letter case. Names are compared in UTF-16
// units, as the system does.

#include <QStringView>

namespace brindlex {

[[nodiscard]] bool matchesFileNamePattern(QStringView name, QStringView pattern);

// The order in which the system's folder listing gives names: compared unit by
// unit in upper case (so "_" comes after the letters), and names that differ
// only in letter case in their exact order, so that every machine agrees.
[[nodiscard]] bool fileNameLess(QStringView a, QStringView b);

} // namespace brindlex
