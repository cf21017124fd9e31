#pragma once

// Writes a package whole or not at all: a zip through an AtomicFile, a folder
// through a FolderSwap. A failure (a file that changed or went away, a full
// disk, a target that cannot be written) leaves no package and the target as
// it was.

#include "package/PackageLayout.h"

#include <QString>

namespace brindlex {

// True when `target` names a zip (".ruf" or ".zip", any case), false for a folder.
[[nodiscard]] bool isZipTarget(const QString& target);

// Writes `layout` to `target` (absolute, as decodeFileName spells it). An
// existing folder is replaced only when it is a package of the same kind
// (its metadata file is there); an existing file only when it is a zip.
// Raises AppError.
void writePackage(const PackageLayout& layout, PackageKind kind, const QString& target);

} // namespace brindlex
