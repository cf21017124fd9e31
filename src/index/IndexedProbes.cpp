/*
 * Encodes the content probe's findings for both ways of probing into one versioned value and keeps
 * it in the index's Content part. Each probe is written as flags and numbers through FactsWriter
 * and read back by readProbe, which rejects values no probe could have produced.
 * IndexedProbes::learn reads the stored pair, replaces one side and writes both back, so learning
 * one way never loses the other.
 */
#include "index/IndexedProbes.h"

#include "index/FactsCodec.h"

namespace brindlex {

namespace {

constexpr quint64 kProbesVersion = 1;

void writeProbe(FactsWriter& out, const std::optional<ContentProbe>& probe)
{
    // Layout: a presence flag, then a movie flag, then the movie's five fields only when both are
    // set; a no-movie probe is two flags.
    out.flag(probe.has_value());
    if (!probe)
        return;
    const bool movie = probe->verdict == ContentVerdict::Movie;
    out.flag(movie);
    if (!movie)
        return;
    const ContentMovie& m = probe->movie;
    out.unsignedNumber(quint64(m.compression));
    out.unsignedNumber(m.version);
    out.unsignedNumber(m.declaredLength);
    out.signedNumber(m.offset);
    out.flag(m.inProjector);
}

std::optional<ContentProbe> readProbe(FactsReader& in)
{
    // Absent: this way of probing has not been learnt for the file.
    if (!in.flag())
        return std::nullopt;
    ContentProbe probe;
    if (!in.flag())
        return probe; // no movie
    probe.verdict = ContentVerdict::Movie;
    ContentMovie& m = probe.movie;
    // Each number is read with the largest value its field may hold.
    m.compression = SwfCompression(in.unsignedNumber(2));
    m.version = quint8(in.unsignedNumber(kMaxMovieVersion));
    m.declaredLength = quint32(in.unsignedNumber(0xFFFFFFFFu));
    m.offset = in.signedNumber();
    m.inProjector = in.flag();
    // A version below the minimum, a length under eight bytes or a negative offset marks the value
    // as damaged, so decodeValue refuses it.
    if (m.version < kMinMovieVersion || m.declaredLength < 8 || m.offset < 0)
        in.fail();
    return probe;
}

} // namespace

QByteArray encodeProbes(const LearntProbes& probes)
{
    FactsWriter out;
    // The version goes first and is checked again by decodeValue.
    out.unsignedNumber(kProbesVersion);
    writeProbe(out, probes.plain);
    writeProbe(out, probes.withProjectors);
    return out.result();
}

std::optional<LearntProbes> decodeProbes(const QByteArray& bytes)
{
    return decodeValue(bytes, kProbesVersion, [](FactsReader& in) {
        LearntProbes probes;
        probes.plain = readProbe(in);
        probes.withProjectors = readProbe(in);
        return probes;
    });
}

// A stored pair that is missing or fails to decode counts as unknown for both ways.
std::optional<ContentProbe> IndexedProbes::recall(const QByteArray& path, const FileStamp& stamp, bool projectors)
{
    const std::optional<QByteArray> value = m_index.recall(path, stamp, MovieIndex::Part::Content);
    const std::optional<LearntProbes> probes = value ? decodeProbes(*value) : std::nullopt;
    if (!probes)
        return std::nullopt;
    return projectors ? probes->withProjectors : probes->plain;
}

void IndexedProbes::learn(const QByteArray& path, const FileStamp& stamp, bool projectors, const ContentProbe& probe)
{
    // Read first so the other way's probe survives; with no value for this stamp both sides start
    // unknown.
    const std::optional<QByteArray> value = m_index.recall(path, stamp, MovieIndex::Part::Content);
    LearntProbes probes = (value ? decodeProbes(*value) : std::nullopt).value_or(LearntProbes{});
    (projectors ? probes.withProjectors : probes.plain) = probe;
    m_index.remember(path, stamp, MovieIndex::Part::Content, encodeProbes(probes));
}

} // namespace brindlex
