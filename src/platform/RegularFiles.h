#pragma once

// Which of many paths name a regular file, links followed: for each path what
// one stat() of it says (a folder, a missing entry and an empty path do not
// count), for a whole list at once.
//
// A stat costs a system call, and a system call is most of the time a list of
// 100,000 paths takes. A folder that holds many of the paths is listed once
// instead: an entry the listing shows as a regular file is one. Whatever the
// listing cannot settle is still asked with a stat of its own: a link, an
// entry of unknown type, a name the listing lacks (on a file system that
// ignores letter case a name may be found under another spelling), and every
// path of a folder with few of them or one that cannot be listed.

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace brindlex {

// One flag per path, in order: 1 for a regular file. Paths are file-system bytes.
[[nodiscard]] std::vector<std::uint8_t> regularFiles(const std::vector<QByteArray>& paths);

} // namespace brindlex
