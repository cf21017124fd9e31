#include "collection/Duplicates.h"

#include "platform/FileDescriptor.h"
#include "platform/OrderedWork.h"
#include "platform/ReadWriteAll.h"
#include "platform/UserFile.h"
#include "swf/BodyStream.h"
#include "swf/TagWalk.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <variant>
#include <xxhash.h>

namespace brindlex {

namespace {

// Files up to this size are read in one call and their bytes kept while the
// others of their size are read, so a copy is confirmed byte for byte
// against them without a second read, and decoded from memory if it must be.
constexpr qint64 kHeldFileBytes = 16 << 20;
// What the kept bytes of one version and declared length may take together; a copy of a file beyond
// it is confirmed by reading both again.
constexpr qint64 kHeldBudgetBytes = 64 << 20;
// Larger files are read a block of this size at a time.
constexpr qint64 kBlockBytes = 1 << 20;
// The decoded bytes the first comparison of movies in other forms hashes:
// bodies that differ almost always do so in their first tags.
constexpr qint64 kStartBytes = 4 * 1024;
constexpr qint64 kWholeBody = std::numeric_limits<qint64>::max();
// Walks handed to helper threads and not yet listed, and the kept bytes one
// of them may hold (more is read again from the file).
constexpr int kWalksWaiting = 8;
constexpr qint64 kWalkHeldBytes = 4 << 20;

using Digest = QByteArray;

template <typename T>
using Outcome = std::variant<T, CompareProblem>;

std::optional<CompareProblem> openForCompare(const MovieFile& file, FileDescriptor& fd)
{
    // The walk found it a regular file moments ago: no stat before the open
    // (the descriptor is still checked, and the stamp after the read).
    UserFile opened = openUserFile(file.path, {.listedAsFile = true});
    if (opened.isOpen()) {
        fd = std::move(opened.fd);
        return std::nullopt;
    }
    // Gone, or something else than a file now: not the one the walk found.
    const int error = opened.refusal.error;
    return error == 0 || error == ENOENT || error == ENOTDIR ? CompareProblem::Changed : CompareProblem::CannotOpen;
}

// Whether the file open in `fd` is still the one the walk found. Checked
// once the bytes are read: a write since the walk, or while they were read,
// moves the change time, and a file put in its place has another inode.
std::optional<CompareProblem> checkUnchanged(int fd, const MovieFile& file)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return CompareProblem::ReadError;
    if (StampOf(info) != file.movie.stamp)
        return CompareProblem::Changed;
    return std::nullopt;
}

// A read that came up short: the file shrank (a change) or the device failed.
CompareProblem shortRead(int fd, const MovieFile& file)
{
    return checkUnchanged(fd, file).value_or(CompareProblem::ReadError);
}

// XXH3 (128 bits) when every match is confirmed byte for byte; BLAKE2b-256
// when a memory keeps it, since a remembered hash then stands for the bytes.
struct RawHash {
    QByteArray value;
    [[nodiscard]] bool strong() const { return value.size() == 32; }
    friend bool operator==(const RawHash&, const RawHash&) = default;
};

class RawHasher {
public:
    explicit RawHasher(bool strong)
    {
        if (strong) {
            m_strong.emplace(QCryptographicHash::Blake2b_256);
        } else {
            m_state.reset(XXH3_createState());
            XXH3_128bits_reset(m_state.get());
        }
    }
    void add(const char* data, qint64 size)
    {
        if (m_strong)
            m_strong->addData(QByteArrayView(data, size));
        else
            XXH3_128bits_update(m_state.get(), data, size_t(size));
    }
    [[nodiscard]] RawHash result() const
    {
        if (m_strong)
            return {m_strong->result()};
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_state.get()));
        return {QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest)};
    }

private:
    std::optional<QCryptographicHash> m_strong;
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> m_state{nullptr, XXH3_freeState};
};

// A file's bytes as stored: their hash, and the bytes themselves when kept.
struct RawContent {
    RawHash hash;
    QByteArray bytes;
};

Outcome<RawContent> readRaw(const MovieFile& file, bool keep, bool strong, char* block)
{
    FileDescriptor fd(-1);
    if (const auto problem = openForCompare(file, fd))
        return *problem;
    const qint64 size = file.movie.stamp.size;
    RawContent content;
    RawHasher hasher(strong);
    if (keep) {
        content.bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
        const qint64 got = readFully(fd.get(), content.bytes.data(), size);
        if (got != size)
            return got < 0 ? CompareProblem::ReadError : shortRead(fd.get(), file);
        hasher.add(content.bytes.constData(), size);
    } else {
        for (qint64 done = 0; done < size;) {
            const qint64 want = qMin(kBlockBytes, size - done);
            const qint64 got = readFully(fd.get(), block, want);
            if (got != want)
                return got < 0 ? CompareProblem::ReadError : shortRead(fd.get(), file);
            hasher.add(block, got);
            done += got;
        }
    }
    content.hash = hasher.result();
    if (const auto problem = checkUnchanged(fd.get(), file))
        return *problem;
    return content;
}

// Whether two files of one size hold the same bytes, read side by side: for
// copies whose bytes were not kept. A problem names the file it concerns.
struct ReadBoth {
    bool same = false;
    std::optional<std::pair<bool, CompareProblem>> problem; // true: the first file's
};

ReadBoth compareFiles(const MovieFile& first, const MovieFile& second, char* block)
{
    FileDescriptor a(-1);
    FileDescriptor b(-1);
    if (const auto problem = openForCompare(first, a))
        return {false, {{true, *problem}}};
    if (const auto problem = openForCompare(second, b))
        return {false, {{false, *problem}}};
    const qint64 half = kBlockBytes / 2;
    char* const other = block + half;
    const qint64 size = first.movie.stamp.size;
    bool same = true;
    for (qint64 done = 0; same && done < size;) {
        const qint64 want = qMin(half, size - done);
        const qint64 gotA = readFully(a.get(), block, want);
        if (gotA != want)
            return {false, {{true, gotA < 0 ? CompareProblem::ReadError : shortRead(a.get(), first)}}};
        const qint64 gotB = readFully(b.get(), other, want);
        if (gotB != want)
            return {false, {{false, gotB < 0 ? CompareProblem::ReadError : shortRead(b.get(), second)}}};
        same = std::memcmp(block, other, size_t(want)) == 0;
        done += want;
    }
    if (const auto problem = checkUnchanged(a.get(), first))
        return {false, {{true, *problem}}};
    if (const auto problem = checkUnchanged(b.get(), second))
        return {false, {{false, *problem}}};
    return {same, std::nullopt};
}

// Hashes the first `limit` decoded body bytes (all of them when the body is
// shorter) of the movie at `file.movie.offset` of `device`.
Outcome<Digest> digestBody(QIODevice& device, const MovieFile& file, qint64 limit, char* block)
{
    SwfBodyStream stream(device, file.movie.offset);
    if (stream.state() == SwfBodyStream::State::ReadError)
        return CompareProblem::ReadError;
    if (stream.state() != SwfBodyStream::State::Reading || stream.version() != file.movie.version
        || stream.declaredLength() != file.movie.declaredLength)
        return CompareProblem::Changed;

    const qint64 want = qMin(limit, qint64(file.movie.declaredLength) - 8);
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    qint64 done = 0;
    while (done < want) {
        const qint64 got = stream.read(block, qMin(kFirstBlockBytes, want - done));
        if (got <= 0)
            break;
        hash.addData(QByteArrayView(block, got));
        done += got;
    }
    if (done < want) {
        switch (stream.state()) {
        case SwfBodyStream::State::ReadError: return CompareProblem::ReadError;
        case SwfBodyStream::State::Truncated:
        case SwfBodyStream::State::Corrupt: return CompareProblem::Damaged;
        default: return CompareProblem::Changed;
        }
    }
    return hash.result();
}

// The same for a file whose bytes were not kept: opened again, and checked
// to be unchanged once decoded.
Outcome<Digest> digestFile(const MovieFile& file, qint64 limit, char* block)
{
    FileDescriptor fd(-1);
    if (const auto problem = openForCompare(file, fd))
        return *problem;
    QFile device;
    if (!device.open(fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return CompareProblem::CannotOpen;
    Outcome<Digest> digest = digestBody(device, file, limit, block);
    if (const auto problem = checkUnchanged(fd.get(), file))
        return *problem;
    return digest;
}

// Files with the same bytes, the first one's kept when it could be.
struct ByteSet {
    std::vector<qsizetype> members; // ascending
    RawHash hash;
    QByteArray bytes; // none for a file alone in its size, which is never read here
};

// What walking the sets of one movie found: the members of each set with
// their standing (none when no member could be walked), and the files that
// could not be walked.
struct WalkedSets {
    std::vector<std::pair<std::vector<qsizetype>, std::optional<MovieStanding>>> sets;
    std::map<qsizetype, CompareProblem> problems;
};

// The standing of one member of `set` stands for all: the same bytes walk
// the same way. A member that cannot be walked leaves the set.
std::optional<MovieStanding> walkSet(const std::vector<MovieFile>& files, ByteSet& set,
                                     std::map<qsizetype, CompareProblem>& problems, ComparisonMemory* memory)
{
    while (!set.members.empty()) {
        const qsizetype first = set.members.front();
        const MovieFile& movie = files[size_t(first)];
        if (memory) {
            const LearntComparison learnt = memory->recall(movie);
            if (learnt.standing && learnt.offset == movie.movie.offset)
                return learnt.standing;
        }
        SwfTagFacts facts;
        std::optional<CompareProblem> problem;
        if (!set.bytes.isNull()) {
            QBuffer device(&set.bytes);
            device.open(QIODevice::ReadOnly);
            facts = WalkSwfTags(device, movie.movie.offset);
        } else {
            FileDescriptor fd(-1);
            problem = openForCompare(movie, fd);
            QFile device;
            if (!problem
                && !device.open(fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
                problem = CompareProblem::CannotOpen;
            if (!problem) {
                facts = WalkSwfTags(device, movie.movie.offset);
                problem = checkUnchanged(fd.get(), movie);
            }
        }
        if (!problem && facts.outcome == SwfWalkOutcome::Walked) {
            const MovieStanding standing{facts.state, facts.bytesPresent};
            if (memory) {
                for (qsizetype index : set.members)
                    memory->learn(files[size_t(index)], {.offset = movie.movie.offset, .standing = standing});
            }
            return standing;
        }
        // Not the movie the walk found, or that file alone could not be read.
        problems[first] = problem.value_or(facts.outcome == SwfWalkOutcome::ReadError ? CompareProblem::ReadError
                                                                                       : CompareProblem::Changed);
        set.members.erase(set.members.begin());
    }
    return std::nullopt;
}

WalkedSets walkSets(const std::vector<MovieFile>& files, std::vector<ByteSet>& sets, ComparisonMemory* memory)
{
    WalkedSets walked;
    for (ByteSet& set : sets) {
        std::optional<MovieStanding> standing = walkSet(files, set, walked.problems, memory);
        walked.sets.emplace_back(std::move(set.members), standing);
    }
    return walked;
}

class Grouping {
public:
    Grouping(const std::vector<MovieFile>& files, DuplicateGroups& result, ComparisonMemory* memory)
        : m_files(files), m_result(result), m_memory(memory), m_walks([this](WalkedSets&& walked) { listWalked(std::move(walked)); },
                                                   0, kWalksWaiting)
    {
    }

    // Waits for the walks still running; then problems() and the groups are complete.
    void finish() { m_walks.finish(); }

    // The members of `sameHeader` (one version and declared length) that
    // hold the same movie, in groups of two or more.
    void group(const std::vector<qsizetype>& sameHeader)
    {
        std::vector<ByteSet> sets = byteSets(sameHeader);
        // Only copies of one file, or plain movies that fill their files (the
        // same movie only when their bytes are the same): nothing to decode.
        const auto plain = [&](const ByteSet& set) {
            const ContentMovie& m = file(set.members.front()).movie;
            return m.compression == SwfCompression::None && m.offset == 0 && m.stamp.size == m.declaredLength;
        };
        if (sets.size() <= 1 || std::all_of(sets.begin(), sets.end(), plain)) {
            for (ByteSet& set : sets)
                list({&set});
            return;
        }
        // Sets in other forms may still hold one movie: decode one member of
        // each, and only sets that share their start to the end.
        std::map<Digest, std::vector<ByteSet*>> byStart;
        for (ByteSet& set : sets) {
            if (std::optional<Digest> start = digestSet(set, kStartBytes))
                byStart[*start].push_back(&set);
        }
        const bool startIsAll = qint64(file(sameHeader.front()).movie.declaredLength) - 8 <= kStartBytes;
        for (const auto& [start, sameStart] : byStart) {
            if (sameStart.size() < 2) {
                list(sameStart);
                continue;
            }
            std::map<Digest, std::vector<ByteSet*>> byBody;
            for (ByteSet* set : sameStart) {
                // The start was the whole body: nothing more to compare.
                if (const std::optional<Digest> body = startIsAll ? start : digestSet(*set, kWholeBody))
                    byBody[*body].push_back(set);
            }
            for (const auto& [body, same] : byBody)
                list(same);
        }
    }

    [[nodiscard]] const std::map<qsizetype, CompareProblem>& problems() const { return m_problems; }

private:
    // Lists `sets` (one movie) as a group when they hold two files or more,
    // with the state of each. The walks run on helper threads while the next
    // files are read and hashed; their results come back through listWalked.
    void list(const std::vector<ByteSet*>& sets)
    {
        size_t files = 0;
        for (const ByteSet* set : sets)
            files += set->members.size();
        if (files < 2)
            return;
        // The copies share the kept bytes; past a small amount a walk opens
        // the file again instead, so the walks waiting do not hold much.
        std::vector<ByteSet> copies;
        qint64 held = 0;
        for (const ByteSet* set : sets) {
            copies.push_back({set->members, set->hash, {}});
            if (!set->bytes.isNull() && held + set->bytes.size() <= kWalkHeldBytes) {
                held += set->bytes.size();
                copies.back().bytes = set->bytes;
            }
        }
        m_walks.add([&files = m_files, memory = m_memory, copies = std::move(copies)]() mutable {
            return walkSets(files, copies, memory);
        });
    }

    // A movie's sets once walked: grouped by state, so a copy cut short and
    // a complete one are never one group.
    void listWalked(WalkedSets&& walked)
    {
        for (const auto& [index, problem] : walked.problems)
            m_problems[index] = problem;
        std::map<MovieState, std::vector<qsizetype>> byState;
        for (auto& [members, standing] : walked.sets) {
            if (!standing)
                continue;
            for (qsizetype index : members)
                m_result.standings[index] = *standing;
            std::vector<qsizetype>& same = byState[standing->state];
            same.insert(same.end(), members.begin(), members.end());
        }
        for (auto& [state, members] : byState) {
            if (members.size() < 2) {
                m_result.standings.erase(members.front());
                continue;
            }
            std::sort(members.begin(), members.end());
            m_result.groups.push_back(std::move(members));
        }
    }

    [[nodiscard]] const MovieFile& file(qsizetype index) const { return m_files[size_t(index)]; }

    Outcome<RawContent> readOrRecallRaw(qsizetype index, bool keep)
    {
        if (!m_memory)
            return readRaw(file(index), keep, false, m_block.get());
        const LearntComparison learnt = m_memory->recall(file(index));
        if (learnt.raw.size() == 32)
            return RawContent{{learnt.raw}, {}};
        Outcome<RawContent> raw = readRaw(file(index), keep, true, m_block.get());
        if (const auto* content = std::get_if<RawContent>(&raw))
            m_memory->learn(file(index), {.offset = file(index).movie.offset, .raw = content->hash.value});
        return raw;
    }

    // A body digest the memory holds: the digest, or Damaged.
    std::optional<Outcome<Digest>> recallDigest(qsizetype index, qint64 limit)
    {
        if (!m_memory)
            return std::nullopt;
        const LearntComparison learnt = m_memory->recall(file(index));
        const std::optional<QByteArray>& known = limit == kStartBytes ? learnt.start : learnt.whole;
        if (!known || learnt.offset != file(index).movie.offset)
            return std::nullopt;
        if (known->isEmpty())
            return CompareProblem::Damaged;
        return *known;
    }

    // What the bytes alone decide holds for every member of the set.
    void learnDigest(const ByteSet& set, qint64 limit, const Outcome<Digest>& digest)
    {
        const auto* body = std::get_if<Digest>(&digest);
        const bool damaged = !body && std::get<CompareProblem>(digest) == CompareProblem::Damaged;
        if (!m_memory || (!body && !damaged))
            return;
        const QByteArray value = body ? *body : QByteArray("");
        for (qsizetype index : set.members) {
            LearntComparison learnt{.offset = file(index).movie.offset};
            (limit == kStartBytes ? learnt.start : learnt.whole) = value;
            m_memory->learn(file(index), learnt);
        }
    }

    // `members` split into sets of byte-identical files, in order of their
    // first member. Files are first told apart by size, which costs no read.
    std::vector<ByteSet> byteSets(const std::vector<qsizetype>& members)
    {
        m_kept = 0;
        std::map<qint64, std::vector<qsizetype>> bySize;
        for (qsizetype index : members)
            bySize[file(index).movie.stamp.size].push_back(index);
        std::vector<ByteSet> sets;
        for (auto& [size, sameSize] : bySize) {
            if (sameSize.size() == 1) {
                sets.push_back({sameSize, {}, {}});
                continue;
            }
            splitByBytes(size, sameSize, sets);
        }
        std::sort(sets.begin(), sets.end(),
                  [](const ByteSet& a, const ByteSet& b) { return a.members.front() < b.members.front(); });
        return sets;
    }

    void splitByBytes(qint64 size, const std::vector<qsizetype>& sameSize, std::vector<ByteSet>& sets)
    {
        const size_t first = sets.size();
        for (qsizetype index : sameSize) {
            const bool keep = size <= kHeldFileBytes && m_kept + size <= kHeldBudgetBytes;
            Outcome<RawContent> raw = readOrRecallRaw(index, keep);
            if (const auto* problem = std::get_if<CompareProblem>(&raw)) {
                m_problems[index] = *problem;
                continue;
            }
            RawContent& content = std::get<RawContent>(raw);
            Match match = Match::Different;
            for (size_t s = first; s < sets.size() && match == Match::Different; ++s) {
                if (!(sets[s].hash == content.hash))
                    continue;
                match = sameBytes(sets[s], index, content);
                if (match == Match::Same)
                    sets[s].members.push_back(index);
            }
            if (match == Match::Different) {
                m_kept += content.bytes.size();
                sets.push_back({{index}, content.hash, std::move(content.bytes)});
            }
        }
        // A set whose every member was taken out (see sameBytes) holds nothing.
        sets.erase(std::remove_if(sets.begin() + qsizetype(first), sets.end(),
                                  [](const ByteSet& s) { return s.members.empty(); }),
                   sets.end());
    }

    // Whether the file at `index`, whose hash matches `set`'s, holds its
    // bytes: a hash only says where to look.
    enum class Match { Same, Different, Dropped };
    Match sameBytes(ByteSet& set, qsizetype index, const RawContent& content)
    {
        if (!set.bytes.isNull() && !content.bytes.isNull())
            return set.bytes == content.bytes ? Match::Same : Match::Different;
        // A cryptographic hash stands for the bytes.
        if (content.hash.strong())
            return Match::Same;
        // Read side by side with a member of the set; one that has changed
        // since it was hashed leaves the set.
        while (!set.members.empty()) {
            const qsizetype member = set.members.front();
            const ReadBoth both = compareFiles(file(member), file(index), m_block.get());
            if (!both.problem)
                return both.same ? Match::Same : Match::Different;
            if (!both.problem->first) {
                m_problems[index] = both.problem->second;
                return Match::Dropped;
            }
            m_problems[member] = both.problem->second;
            set.members.erase(set.members.begin());
        }
        return Match::Different;
    }

    // The decoded body's digest of one member stands for the set, whose
    // members leave it when the body cannot be had.
    std::optional<Digest> digestSet(ByteSet& set, qint64 limit)
    {
        while (!set.members.empty()) {
            const qsizetype first = set.members.front();
            Outcome<Digest> digest;
            std::optional<Outcome<Digest>> known = recallDigest(first, limit);
            if (known) {
                digest = std::move(*known);
            } else if (set.bytes.isNull()) {
                digest = digestFile(file(first), limit, m_block.get());
            } else {
                QBuffer device(&set.bytes);
                device.open(QIODevice::ReadOnly);
                digest = digestBody(device, file(first), limit, m_block.get());
            }
            if (!known)
                learnDigest(set, limit, digest);
            if (auto* body = std::get_if<Digest>(&digest))
                return std::move(*body);
            const CompareProblem problem = std::get<CompareProblem>(digest);
            if (problem == CompareProblem::Damaged || !set.bytes.isNull()) {
                // The same bytes decode the same way.
                for (qsizetype index : set.members)
                    m_problems[index] = problem;
                set.members.clear();
                return std::nullopt;
            }
            // That file alone could not be read again: another copy may.
            m_problems[first] = problem;
            set.members.erase(set.members.begin());
        }
        return std::nullopt;
    }

    const std::vector<MovieFile>& m_files;
    DuplicateGroups& m_result;
    ComparisonMemory* const m_memory;
    std::map<qsizetype, CompareProblem> m_problems;
    qint64 m_kept = 0; // bytes kept for the movies of one header
    const std::unique_ptr<char[]> m_block = std::make_unique<char[]>(size_t(kBlockBytes));
    // Last: its helpers are stopped before the members above go.
    OrderedWork<WalkedSets> m_walks;
};

} // namespace

DuplicateGroups GroupDuplicateMovies(const std::vector<MovieFile>& files, ComparisonMemory* memory)
{
    // Version and declared length, from the headers already read; a file met
    // again through a link is left out.
    std::map<quint64, std::vector<qsizetype>> byHeader;
    std::set<std::tuple<dev_t, ino_t, qint64>> seen;
    for (qsizetype i = 0; i < qsizetype(files.size()); ++i) {
        const ContentMovie& m = files[size_t(i)].movie;
        if (seen.insert({m.stamp.device, m.stamp.inode, m.offset}).second)
            byHeader[quint64(m.version) << 32 | m.declaredLength].push_back(i);
    }

    DuplicateGroups result;
    Grouping grouping(files, result, memory);
    for (const auto& [header, sameHeader] : byHeader) {
        if (sameHeader.size() > 1)
            grouping.group(sameHeader);
    }
    grouping.finish();
    std::sort(result.groups.begin(), result.groups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    for (const auto& [index, problem] : grouping.problems())
        result.skipped.push_back({index, problem});
    return result;
}

} // namespace brindlex
