/*
 * Keeps one Mersenne Twister, made on first use and shared by every call. seed() restarts its
 * sequence, and drawBelow maps its output uniformly onto 0 to bound - 1.
 */
#include "platform/RandomSource.h"

#include <QDateTime>
#include <QTime>
#include <random>

namespace brindlex::RandomSource {

namespace {
std::mt19937& generator()
{
    static std::mt19937 engine;
    return engine;
}
} // namespace

void seedFromClock()
{
    seed(static_cast<quint32>(QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay()));
}

void seed(quint32 value)
{
    generator().seed(value);
}

quint32 drawBelow(quint32 bound)
{
    Q_ASSERT(bound > 0);
    std::uniform_int_distribution<quint32> draw(0, bound - 1);
    return draw(generator());
}

} // namespace brindlex::RandomSource
