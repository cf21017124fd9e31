#pragma once

// Opening a player bundle (".ruf", a zip or a folder) to play it here: its
// ruffle-bundle.toml names the movie (`url = "file:///game.swf"`), and
// content/ is the movie's folder. A zip's ruffle-bundle.toml and content/ are
// unpacked into a private scratch folder (0700, removed when the last holder
// lets go); nothing is written anywhere else, and nothing outside content/ is
// ever played.
//
// Refused, with a message that says why: a zip that does not open, more than
// kMaxWholeFolderFiles entries, more than kMaxBundleBytes unpacked (by the
// sizes the zip gives and by the bytes that come out), an entry whose name is
// absolute, has a `..`, `.` or empty segment, a backslash or a drive letter,
// an entry named twice; a missing, oversized or malformed ruffle-bundle.toml,
// one without [bundle] name and url; a url that is not file:///, or that
// leaves content/; a movie that is not in content/.

#include "platform/MessageLookup.h"

#include <QString>
#include <memory>

namespace brindlex {

inline constexpr qint64 kMaxBundleBytes = qint64(1) << 30;
inline constexpr qint64 kMaxBundleInfoBytes = 64 * 1024;

struct OpenedPlayerBundle {
    QString name;  // [bundle] name
    QString movie; // the file to play, inside `content`
    QString content;
    std::shared_ptr<void> scratch; // holds a zip's unpacked copy while it is played
};

// ".ruf", any case.
[[nodiscard]] bool isPlayerBundleName(const QString& path);

// Raises AppError. `maxBytes`: the most a zip may unpack to. `messages`
// words a path that is no ordinary file (a pipe, a device); without it, the
// built-in wording.
[[nodiscard]] OpenedPlayerBundle openPlayerBundle(const QString& path, qint64 maxBytes = kMaxBundleBytes,
                                                  const MessageLookup& messages = {});

} // namespace brindlex
