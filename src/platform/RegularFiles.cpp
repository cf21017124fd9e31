#include "platform/RegularFiles.h"

#include <QHash>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <unistd.h>

namespace brindlex {

namespace {

// A folder is listed when it holds at least this many of the paths...
constexpr std::size_t kListFrom = 16;
// ...and, judging by its size, not many more entries than that: a folder of a
// million entries is not listed for twenty names. File systems give a folder
// a size of some bytes per entry; 16 is low for all of them.
constexpr qint64 kBytesPerEntry = 16;
constexpr qint64 kEntriesPerPath = 32;
constexpr std::size_t kStatsPerThread = 8192;

bool isRegularFile(const char* path)
{
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

struct QtHash {
    std::size_t operator()(const QByteArray& bytes) const { return qHash(bytes); }
};

// The folder part of a path and its last component, as views into it; an
// empty name when the last component cannot be looked up in a listing.
struct Split {
    QByteArray folder;
    QByteArray name;
};

Split split(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    Split parts;
    parts.name = QByteArray::fromRawData(path.constData() + slash + 1, path.size() - slash - 1);
    if (parts.name == "." || parts.name == "..")
        parts.name.clear();
    parts.folder = slash < 0 ? QByteArray::fromRawData(".", 1)
                   : slash == 0 ? QByteArray::fromRawData("/", 1)
                                : QByteArray::fromRawData(path.constData(), slash);
    return parts;
}

// The entries of `folder` with their types, or an empty hash when it cannot
// be listed or is too large to be worth listing for `wanted` names.
QHash<QByteArray, unsigned char> listing(const QByteArray& folder, std::size_t wanted)
{
    QHash<QByteArray, unsigned char> entries;
    const QByteArray terminated(folder.constData(), folder.size()); // `folder` may be a view into a longer path
    const int fd = ::open(terminated.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return entries;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size / kBytesPerEntry > kEntriesPerPath * qint64(wanted)) {
        ::close(fd);
        return entries;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return entries;
    }
    while (const dirent* entry = ::readdir(dir))
        entries.insert(QByteArray(entry->d_name), entry->d_type);
    ::closedir(dir);
    return entries;
}

} // namespace

std::vector<std::uint8_t> regularFiles(const std::vector<QByteArray>& paths)
{
    constexpr std::uint8_t kAsk = 2; // not settled by a listing
    std::vector<std::uint8_t> answers(paths.size(), kAsk);

    // The paths by folder; consecutive paths mostly share theirs. The map's
    // nodes stay where they are, so `previous` stays valid.
    std::unordered_map<QByteArray, std::vector<std::size_t>, QtHash> byFolder;
    std::vector<Split> parts(paths.size());
    std::vector<std::size_t>* previous = nullptr;
    for (std::size_t at = 0; at < paths.size(); ++at) {
        parts[at] = split(paths[at]);
        if (parts[at].name.isEmpty())
            continue;
        if (previous == nullptr || at == 0 || parts[at - 1].name.isEmpty() || parts[at].folder != parts[at - 1].folder)
            previous = &byFolder[parts[at].folder];
        previous->push_back(at);
    }
    for (const auto& [folder, members] : byFolder) {
        if (members.size() < kListFrom)
            continue;
        const QHash<QByteArray, unsigned char> entries = listing(folder, members.size());
        if (entries.isEmpty())
            continue;
        for (std::size_t at : members) {
            const auto entry = entries.constFind(parts[at].name);
            if (entry == entries.constEnd() || *entry == DT_LNK || *entry == DT_UNKNOWN)
                continue;
            answers[at] = *entry == DT_REG ? 1 : 0;
        }
    }

    std::vector<std::size_t> asked;
    for (std::size_t at = 0; at < paths.size(); ++at) {
        if (answers[at] == kAsk)
            asked.push_back(at);
    }
    const auto ask = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            answers[asked[i]] = !paths[asked[i]].isEmpty() && isRegularFile(paths[asked[i]].constData()) ? 1 : 0;
    };
    const std::size_t threads =
        std::clamp<std::size_t>(asked.size() / kStatsPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t chunk = (asked.size() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(ask, t * chunk, std::min(asked.size(), (t + 1) * chunk));
    ask(0, std::min(asked.size(), chunk));
    for (std::thread& helper : helpers)
        helper.join();
    return answers;
}

} // namespace brindlex
