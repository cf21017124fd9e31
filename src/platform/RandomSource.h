#pragma once

// The process's one pseudo-random generator. Seeded once at start-up from the
// clock; the playlist's shuffle is its only user.

#include <QtGlobal>

namespace brindlex::RandomSource {

// Seeds from the milliseconds since midnight, universal time.
void seedFromClock();
void seed(quint32 value);
// A number drawn uniformly from 0 to bound - 1; bound must be positive.
[[nodiscard]] quint32 drawBelow(quint32 bound);

} // namespace brindlex::RandomSource
