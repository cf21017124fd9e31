/*
 * Keeps what the duplicates comparison learns about each movie file in the movie index, with a
 * mutex-guarded table in between. recall and learn both go through knownLocked, which loads a
 * file's record from the index the first time the file is seen with its current stamp. learn
 * merges into that record and marks it changed, and keep writes the changed records back and
 * flushes the index. encodeComparison and decodeComparison give the record's byte form, built on
 * the FactsCodec pieces.
 */
#include "index/IndexedComparisons.h"

#include "index/FactsCodec.h"

namespace brindlex {

namespace {

constexpr quint64 kComparisonVersion = 1;
// Every digest is either empty or exactly this long; decoding fails on any other length.
constexpr qsizetype kDigestBytes = 32;

void writeDigest(FactsWriter& out, const std::optional<QByteArray>& digest)
{
    out.flag(digest.has_value());
    if (digest)
        out.bytes(*digest);
}

std::optional<QByteArray> readDigest(FactsReader& in)
{
    if (!in.flag())
        return std::nullopt;
    QByteArray digest = in.bytes();
    // Empty says the body does not decode; anything else is a whole digest.
    if (!digest.isEmpty() && digest.size() != kDigestBytes)
        in.fail();
    return digest;
}

} // namespace

QByteArray encodeComparison(const LearntComparison& learnt)
{
    FactsWriter out;
    out.unsignedNumber(kComparisonVersion);
    out.signedNumber(learnt.offset);
    out.bytes(learnt.raw);
    writeDigest(out, learnt.start);
    writeDigest(out, learnt.whole);
    out.flag(learnt.standing.has_value());
    if (learnt.standing) {
        out.unsignedNumber(quint64(learnt.standing->state));
        out.signedNumber(learnt.standing->bytesPresent);
    }
    return out.result();
}

std::optional<LearntComparison> decodeComparison(const QByteArray& bytes)
{
    return decodeValue(bytes, kComparisonVersion, [](FactsReader& in) {
        LearntComparison learnt;
        learnt.offset = in.signedNumber();
        learnt.raw = in.bytes();
        // raw follows the same rule as the digests: empty or exactly 32 bytes.
        if (!learnt.raw.isEmpty() && learnt.raw.size() != kDigestBytes)
            in.fail();
        learnt.start = readDigest(in);
        learnt.whole = readDigest(in);
        if (in.flag()) {
            MovieStanding standing;
            standing.state = MovieState(in.unsignedNumber(2));
            standing.bytesPresent = in.signedNumber();
            learnt.standing = standing;
        }
        // Checked after all fields are read; a negative offset fails the whole record.
        if (learnt.offset < 0)
            in.fail();
        return learnt;
    });
}

IndexedComparisons::Known& IndexedComparisons::knownLocked(const MovieFile& file)
{
    auto known = m_known.find(file.path);
    // An entry kept for another stamp is replaced, so a changed file starts from whatever the
    // index holds for its new stamp, or from nothing.
    if (known != m_known.end() && known->stamp == file.movie.stamp)
        return *known;
    Known fresh{file.movie.stamp, file.path, {}, false};
    if (const std::optional<QByteArray> value = m_index.recall(file.path, file.movie.stamp, MovieIndex::Part::Comparison)) {
        // A stored record that does not decode counts as nothing learnt.
        if (std::optional<LearntComparison> learnt = decodeComparison(*value))
            fresh.learnt = std::move(*learnt);
    }
    return *m_known.insert(file.path, std::move(fresh));
}

LearntComparison IndexedComparisons::recall(const MovieFile& file)
{
    const std::lock_guard lock(m_mutex);
    return knownLocked(file).learnt;
}

void IndexedComparisons::learn(const MovieFile& file, const LearntComparison& learnt)
{
    const std::lock_guard lock(m_mutex);
    Known& known = knownLocked(file);
    LearntComparison& kept = known.learnt;
    // Of another movie in the file (found as a projector one run, not the next).
    if (kept.offset != learnt.offset)
        kept = {.offset = learnt.offset};
    // Only the parts the new learning holds replace the kept ones; parts it lacks keep what was
    // found before.
    if (!learnt.raw.isEmpty())
        kept.raw = learnt.raw;
    if (learnt.start)
        kept.start = learnt.start;
    if (learnt.whole)
        kept.whole = learnt.whole;
    if (learnt.standing)
        kept.standing = learnt.standing;
    // Set even when nothing differed, so keep writes this record again.
    known.changed = true;
}

void IndexedComparisons::keep()
{
    const std::lock_guard lock(m_mutex);
    for (Known& known : m_known) {
        // Only changed records are written, then all are marked unchanged; the flush runs even
        // when nothing was written.
        if (known.changed)
            m_index.remember(known.path, known.stamp, MovieIndex::Part::Comparison, encodeComparison(known.learnt));
        known.changed = false;
    }
    m_index.flush();
}

} // namespace brindlex
