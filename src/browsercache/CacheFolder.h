#pragma once

// Where browsers keep what they download while pages are viewed.

#include <QString>

namespace brindlex {

// The per-user cache folder of the desktop: $XDG_CACHE_HOME when it is set to
// an absolute path, otherwise ~/.cache. Browsers (and other programs) keep
// their caches below it. Empty when that folder does not exist.
[[nodiscard]] QString GetCacheFolder();

} // namespace brindlex
