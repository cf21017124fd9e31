#pragma once

// The files named on the window program's command line, as a file manager
// passes them when the user opens files with the program.

#include <QStringList>

namespace brindlex {

// argv[1] onwards, taken as bytes through FileSystemName (a name that is not
// UTF-8 still opens), each made absolute against the working folder. The
// first "--", the usual end of options, names no file; nothing else is an
// option here. Qt's own options are gone already: QApplication takes them out
// of argv.
[[nodiscard]] QStringList FileArguments(int argc, const char* const* argv);

// `name` (as decodeFileName spells it) made absolute against the working
// folder, every byte kept; not cleaned.
[[nodiscard]] QString absoluteFileName(const QString& name);

} // namespace brindlex
