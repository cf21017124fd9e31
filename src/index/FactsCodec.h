#pragma once
// What a reading of one movie found, as the index keeps it: a version byte,
// then each field as a variable-length integer (7 bits a byte, low first;
// signed ones zig-zagged), texts as a length and UTF-8 bytes, an optional
// field as a 0/1 byte before it. Small, since a collection holds hundreds of
// thousands of rows. Decoding checks every length and every enum's range:
// a value that does not decode whole is no value.

#include "swf/Reader.h"
#include "swf/TagWalk.h"

#include <QByteArray>
#include <optional>

namespace brindlex {

// The header (none for a movie cut inside it) and the walk of its tags.
struct MovieFacts {
    std::optional<SwfSummary> summary;
    SwfTagFacts walk;
};

[[nodiscard]] QByteArray encodeMovieFacts(const MovieFacts& facts);
[[nodiscard]] std::optional<MovieFacts> decodeMovieFacts(const QByteArray& bytes);

// The pieces, for other values the index keeps.
class FactsWriter {
public:
    void unsignedNumber(quint64 value);
    void signedNumber(qint64 value);
    void bytes(const QByteArray& value);
    void flag(bool value) { unsignedNumber(value ? 1 : 0); }
    [[nodiscard]] const QByteArray& result() const { return m_out; }

private:
    QByteArray m_out;
};

class FactsReader {
public:
    explicit FactsReader(const QByteArray& bytes) : m_bytes(bytes) {}
    // Each sets failed() when the bytes end or the value is out of range.
    quint64 unsignedNumber(quint64 max = ~quint64(0));
    qint64 signedNumber();
    QByteArray bytes();
    bool flag() { return unsignedNumber(1) != 0; }
    void fail() { m_failed = true; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool atEnd() const { return m_at == m_bytes.size(); }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    bool m_failed = false;
};

// A value of `version`, whose fields after the version `read` takes: none
// unless the version matches and every byte is taken, none missing.
template <typename Read>
[[nodiscard]] auto decodeValue(const QByteArray& bytes, quint64 version, Read read)
    -> std::optional<decltype(read(std::declval<FactsReader&>()))>
{
    FactsReader in(bytes);
    if (in.unsignedNumber() != version)
        return std::nullopt;
    auto value = read(in);
    if (in.failed() || !in.atEnd())
        return std::nullopt;
    return value;
}

} // namespace brindlex
