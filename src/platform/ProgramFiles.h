#pragma once

// The program's own files (language files, the preview's player, the preview
// module) lie beside the program in a build tree, and under share/ and lib/
// once installed. Every lookup goes through here, so the two layouts cannot
// drift apart.

#include <QString>

namespace brindlex {

// The folder `name` (say "language" or "ruffle") of the program's data: beside
// the program when it is there (a build tree), else the installed one
// (bin/../share/brindlex/name). Ends without '/'. The installed path is
// returned even when it does not exist, so that messages can name it.
[[nodiscard]] QString ProgramDataFolder(const QString& name);
// The same for a program whose folder is `programFolder` (tests).
[[nodiscard]] QString ProgramDataFolder(const QString& name, const QString& programFolder);

// The file of a run-time module (say "brindlex-preview.so"): beside the
// program when it is there, else in the installed modules folder
// (bin/../lib/.../brindlex/).
[[nodiscard]] QString ProgramModuleFile(const QString& fileName);
[[nodiscard]] QString ProgramModuleFile(const QString& fileName, const QString& programFolder);

// True when the program runs from a folder of its own, its data beside it (a
// build tree), false when it is installed among other programs (bin/).
[[nodiscard]] bool RunsFromOwnFolder(const QString& programFolder);

// The user's own folder for what the program keeps and what the user adds
// (rescued movies, language files, the HTML playlist when the program's
// folder is not its own): $XDG_DATA_HOME/Brindlex/, else
// ~/.local/share/Brindlex/ (also when the variable holds a relative path, as
// the XDG rules say). Ends with '/'. Not created here.
[[nodiscard]] QString UserDataFolder();

} // namespace brindlex
