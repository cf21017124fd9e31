#pragma once

// The pictures of a curation, drawn by brindlex-thumbnailer (the preview's
// player, run as its own process so that a core program needs no display and
// a movie that hangs the player hangs no caller): the stage about a second in,
// at the stage's own size, within what the archive takes.

#include "package/PackageLayout.h"
#include "platform/MessageLookup.h"

#include <QString>

namespace brindlex {

// Smallest and largest longer side of a picture, in pixels.
inline constexpr int kSmallestPicture = 256;
inline constexpr int kLargestPicture = 1024;

struct DrawnPictures {
    Pictures pictures; // empty when the player could not draw the movie
    QString note;      // why there are none, for the curation's notes; empty when drawn
};

// Runs the thumbnailer at `thumbnailer` for `movie`. Never raises: a curation
// without pictures is still a curation, and its notes say why.
[[nodiscard]] DrawnPictures drawCurationPictures(const QString& thumbnailer, const QString& movie,
                                                 const MessageLookup& messages);

} // namespace brindlex
