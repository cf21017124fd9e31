#include "collection/FindMovies.h"

#include "platform/FileSystemName.h"

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brindlex {

namespace {

// One folder on the current path. Its entries are read in full when it is
// opened and the folder is closed at once, the way find(1) does: a tree
// thousands of levels deep then holds one descriptor at a time, not one per
// level, and the walk is a loop over this stack, not a recursion.
struct Folder {
    QByteArray path;    // file-system bytes, ending in '/'
    QString text;       // the same as rows spell it
    dev_t device = 0;
    ino_t inode = 0;
    // Entries in enumeration order, each a kind byte, the name, then NUL.
    QByteArray entries;
    qsizetype next = 0;
};

enum EntryKind : char {
    kFile = 'f',
    kSpecial = 's',
    // A folder, a link (possibly to a folder), or a name the file system did
    // not type: opening it as a folder tells.
    kMaybeFolder = 'd',
};

[[nodiscard]] char kindOf(unsigned char type)
{
    switch (type) {
    case DT_REG: return kFile;
    case DT_DIR:
    case DT_LNK:
    case DT_UNKNOWN: return kMaybeFolder;
    default: return kSpecial;
    }
}

[[nodiscard]] bool endsInMovieExtension(const char* name, size_t length)
{
    return length >= 4 && std::memcmp(name + length - 4, ".swf", 4) == 0;
}

enum class Listing { Read, NotFolder, Refused };

// Reads the folder at `path` into `folder`. NotFolder when the name leads to
// no folder or to one of `ancestors` (a link back up the tree), Refused when
// it is a folder that cannot be listed.
[[nodiscard]] Listing readFolder(Folder& folder, const std::vector<Folder>& ancestors)
{
    const int fd = ::open(folder.path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // The kernel checks for a folder before it checks permission.
        const bool noFolder = errno == ENOTDIR || errno == ENOENT || errno == ELOOP || errno == ENAMETOOLONG;
        return noFolder ? Listing::NotFolder : Listing::Refused;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return Listing::Refused;
    }
    for (const Folder& above : ancestors) {
        if (above.device == info.st_dev && above.inode == info.st_ino) {
            ::close(fd);
            return Listing::NotFolder;
        }
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return Listing::Refused;
    }
    folder.device = info.st_dev;
    folder.inode = info.st_ino;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        folder.entries += kindOf(entry->d_type);
        folder.entries.append(name, qsizetype(std::strlen(name)) + 1);
    }
    // A read error ends the listing: what was read so far stands.
    ::closedir(dir);
    return Listing::Read;
}

} // namespace

QByteArray WalkEntry::path() const
{
    return folderPath + QByteArray(name, length);
}

QString WalkEntry::text() const
{
    return folderText + decodeFileName(name, length);
}

bool WalkFolderTree(const QString& folder, const std::function<void(const WalkEntry&)>& visit, std::stop_token stop)
{
    // An empty text would otherwise become "/" and search the whole disk.
    if (folder.isEmpty())
        return false;

    std::vector<Folder> stack;
    Folder root;
    root.text = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    root.path = encodeFileName(root.text);
    if (readFolder(root, stack) != Listing::Read)
        return false;
    stack.push_back(std::move(root));

    while (!stack.empty() && !stop.stop_requested()) {
        Folder& current = stack.back();
        if (current.next >= current.entries.size()) {
            stack.pop_back();
            continue;
        }
        const char kind = current.entries.at(current.next);
        const char* name = current.entries.constData() + current.next + 1;
        const auto length = qsizetype(std::strlen(name));
        current.next += length + 2;

        if (kind != kMaybeFolder) {
            visit({kind == kFile ? WalkEntry::Kind::File : WalkEntry::Kind::Special, current.path, current.text,
                   name, length});
            continue;
        }
        Folder child;
        child.path.reserve(current.path.size() + length + 1);
        child.path.append(current.path).append(name, length).append('/');
        if (const Listing listing = readFolder(child, stack); listing != Listing::Read) {
            const auto kind = listing == Listing::Refused ? WalkEntry::Kind::Unlisted : WalkEntry::Kind::Unknown;
            visit({kind, current.path, current.text, name, length});
            continue;
        }
        const WalkEntry entry{WalkEntry::Kind::Folder, current.path, current.text, name, length};
        visit(entry);
        child.text = entry.text() + QLatin1Char('/');
        // `current` (and `entry`, which points into it) may move when the
        // stack grows; neither is used after this.
        stack.push_back(std::move(child));
    }
    return true;
}

void FindMovies(const QString& folder, MovieRows& rows)
{
    FindMovies(folder, [&rows](MovieRow&& row) { rows.push_back(std::move(row)); }, {});
}

void FindMovies(const QString& folder, const MovieRowSink& found, std::stop_token stop)
{
    WalkFolderTree(
        folder,
        [&found](const WalkEntry& entry) {
            if (endsInMovieExtension(entry.name, size_t(entry.length)))
                found({QString(), entry.text()});
        },
        std::move(stop));
}

} // namespace brindlex
