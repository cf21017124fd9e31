/*
 * Groups movie files whose decoded bodies are identical by narrowing them in three passes. First,
 * files are split by version and declared length. Next, a hash of the first block of each body
 * splits them further. Finally, only groups whose bodies are longer than that block are hashed in
 * full. Each split drops groups of one, so a file is only read while it still has a possible
 * match. Files that fail while being hashed are recorded as skipped instead of grouped. All
 * hashing streams through one shared buffer, so the passes must run one after another.
 */
#include "movie/MovieDuplicates.h"

#include "platform/FileDescriptor.h"
#include "platform/UserFile.h"
#include "movie/SwfBodyStream.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unordered_map>
#include <variant>

namespace brindlex {

namespace {

constexpr qint64 kBufferBytes = 64 * 1024;

using Digest = QByteArray;

// Hashes the first `limit` decoded body bytes of `file`'s movie (all of them
// when the body is shorter), checking that the file is still the one found.
std::variant<Digest, CompareProblem> digestBody(const MovieFile& file, qint64 limit, char* buffer)
{
    const UserFile opened = openUserFile(file.path);
    if (!opened.isOpen())
        return opened.refusal.error == ENOENT || opened.refusal.error == 0 ? CompareProblem::Changed
                                                                           : CompareProblem::CannotOpen;
    const FileDescriptor& fd = opened.fd;
    // The file's stamp is compared before reading and again after, so a replaced or rewritten file
    // is not hashed as the old one.
    if (StampOf(opened.info) != file.movie.stamp)
        return CompareProblem::Changed;

    QFile device;
    if (!device.open(fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return CompareProblem::CannotOpen;
    SwfBodyStream stream(device, file.movie.offset);
    if (stream.state() == SwfBodyStream::State::ReadError)
        return CompareProblem::ReadError;
    // A changed version or declared length means this is no longer the movie that was grouped by
    // its header.
    if (stream.state() != SwfBodyStream::State::Reading || stream.version() != file.movie.version
        || stream.declaredLength() != file.movie.declaredLength)
        return CompareProblem::Changed;

    // The body is the declared length minus the 8 header bytes. For example, a declared length of
    // 40008 with a 64 KiB limit hashes 40000 bytes.
    const qint64 want = qMin<qint64>(limit, qint64(file.movie.declaredLength) - 8);
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    qint64 done = 0;
    while (done < want) {
        const qint64 got = stream.read(buffer, qMin(kBufferBytes, want - done));
        // Hashing stops early at the end or at an error. The stream's state then tells which
        // problem to report.
        if (got <= 0)
            break;
        hash.addData(QByteArrayView(buffer, got));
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
    // Written to while it was read: what was hashed may be half old, half new.
    struct stat after {};
    if (::fstat(fd.get(), &after) != 0 || StampOf(after) != file.movie.stamp)
        return CompareProblem::Changed;
    return hash.result();
}

// Splits `members` (ascending indexes) by `keyOf`, keeping groups of two or
// more in order of their first member, members in order.
template <typename Key, typename KeyOf>
std::vector<std::vector<qsizetype>> splitBy(const std::vector<qsizetype>& members, KeyOf keyOf)
{
    // The std::map orders groups by key, not by position. The sort below restores the order of
    // each group's first member.
    std::map<Key, std::vector<qsizetype>> byKey;
    for (qsizetype index : members) {
        if (std::optional<Key> key = keyOf(index))
            byKey[*key].push_back(index);
    }
    std::vector<std::vector<qsizetype>> groups;
    for (auto& [key, group] : byKey) {
        // A key shared by a single member cannot be a duplicate, so that member is dropped.
        if (group.size() > 1)
            groups.push_back(std::move(group));
    }
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return groups;
}

} // namespace

DuplicateGroups GroupDuplicateMovies(const std::vector<MovieFile>& files)
{
    DuplicateGroups result;
    std::map<qsizetype, CompareProblem> problems;

    // Version and declared length, from the headers already read; a file met
    // again through a link is left out.
    std::vector<qsizetype> distinct;
    // The offset is part of the key, so different movies at different offsets within one file
    // still count separately.
    std::set<std::tuple<dev_t, ino_t, qint64>> seen;
    for (qsizetype i = 0; i < qsizetype(files.size()); ++i) {
        const ContentMovie& m = files[size_t(i)].movie;
        if (seen.insert({m.stamp.device, m.stamp.inode, m.offset}).second)
            distinct.push_back(i);
    }
    const auto headerKey = [&](qsizetype i) -> std::optional<quint64> {
        const ContentMovie& m = files[size_t(i)].movie;
        // The version occupies the high 32 bits and the declared length the low bits, so equal
        // keys mean both fields are equal.
        return quint64(m.version) << 32 | m.declaredLength;
    };

    const auto buffer = std::make_unique<char[]>(size_t(kBufferBytes));
    const auto digestKey = [&](qint64 limit) {
        // The limit is captured by value so that each pass keeps its own limit. The files, buffer
        // and problems map are shared by reference.
        return [&, limit](qsizetype i) -> std::optional<Digest> {
            auto digest = digestBody(files[size_t(i)], limit, buffer.get());
            if (const auto* problem = std::get_if<CompareProblem>(&digest)) {
                // The problems map is keyed by index, so a file that fails in both passes is
                // recorded once, with its latest problem.
                problems[i] = *problem;
                return std::nullopt;
            }
            return std::get<Digest>(std::move(digest));
        };
    };

    for (const auto& sameHeader : splitBy<quint64>(distinct, headerKey)) {
        for (auto& sameStart : splitBy<Digest>(sameHeader, digestKey(kFirstBlockBytes))) {
            // The first block was the whole body: nothing more to compare.
            if (qint64(files[size_t(sameStart.front())].movie.declaredLength) - 8 <= kFirstBlockBytes) {
                result.groups.push_back(std::move(sameStart));
                continue;
            }
            for (auto& same : splitBy<Digest>(sameStart, digestKey(std::numeric_limits<qint64>::max())))
                result.groups.push_back(std::move(same));
        }
    }
    // Groups from different header groups come out interleaved, so they are sorted again by first
    // member.
    std::sort(result.groups.begin(), result.groups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    // The map iterates in ascending index order, which is the order the files were given.
    for (const auto& [index, problem] : problems)
        result.skipped.push_back({index, problem});
    return result;
}

} // namespace brindlex
