#pragma once

#include <QString>

namespace brindlex {

// The abstract socket name of the picture service of the session whose
// folder is `sessionFolder` ($XDG_RUNTIME_DIR), for the program at
// `program`: the user's, the session's and that very build's (a program
// replaced since starts a service of its own). Empty without a session.
[[nodiscard]] QString pictureServiceName(const QString& sessionFolder, const QString& program);

} // namespace brindlex
