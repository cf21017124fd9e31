#pragma once

#include <QByteArray>
#include <QImage>

namespace brindlex {

// Decodes a JPEG held in memory. Corrupt, truncated or empty data gives a null
// image; libjpeg's warnings about damaged data count as failures too, so a
// half-grey picture is never shown as if it were whole.
[[nodiscard]] QImage decodeJpeg(const QByteArray& bytes);

// The About page's banner (":/banner.jpg"), decoded; null if the resource is missing.
[[nodiscard]] QImage loadBanner();

} // namespace brindlex
