#include "movie/FindMovies.h"

#include "platform/FileSystemName.h"

#include <QByteArray>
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
    kOther = 'o',
    // A folder, a link (possibly to a folder), or a name the file system did
    // not type: opening it as a folder tells.
    kMaybeFolder = 'd',
};

[[nodiscard]] bool endsInMovieExtension(const char* name, size_t length)
{
    return length >= 4 && std::memcmp(name + length - 4, ".swf", 4) == 0;
}

// Reads the folder at `path` into `folder`; false when it cannot be listed or
// when it is one of `ancestors` (a link back up the tree).
[[nodiscard]] bool readFolder(Folder& folder, const std::vector<Folder>& ancestors)
{
    const int fd = ::open(folder.path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    for (const Folder& above : ancestors) {
        if (above.device == info.st_dev && above.inode == info.st_ino) {
            ::close(fd);
            return false;
        }
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    folder.device = info.st_dev;
    folder.inode = info.st_ino;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        folder.entries += maybeFolder ? kMaybeFolder : kOther;
        folder.entries.append(name, qsizetype(std::strlen(name)) + 1);
    }
    // A read error ends the listing: what was read so far stands.
    ::closedir(dir);
    return true;
}

} // namespace

void FindMovies(const QString& folder, MovieRows& rows)
{
    // An empty text would otherwise become "/" and search the whole disk.
    if (folder.isEmpty())
        return;

    std::vector<Folder> stack;
    Folder root;
    root.text = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    root.path = encodeFileName(root.text);
    if (!readFolder(root, stack))
        return;
    stack.push_back(std::move(root));

    while (!stack.empty()) {
        Folder& current = stack.back();
        if (current.next >= current.entries.size()) {
            stack.pop_back();
            continue;
        }
        const char kind = current.entries.at(current.next);
        const char* name = current.entries.constData() + current.next + 1;
        const size_t length = std::strlen(name);
        current.next += qsizetype(length) + 2;

        QString nameText;
        if (endsInMovieExtension(name, length)) {
            nameText = decodeFileName(name, qsizetype(length));
            rows.push_back({QString(), current.text + nameText});
        }
        if (kind != kMaybeFolder)
            continue;
        Folder child;
        child.path.reserve(current.path.size() + qsizetype(length) + 1);
        child.path.append(current.path).append(name, qsizetype(length)).append('/');
        if (!readFolder(child, stack))
            continue;
        if (nameText.isNull())
            nameText = decodeFileName(name, qsizetype(length));
        child.text = current.text + nameText + QLatin1Char('/');
        // `current` may move when the stack grows; it is not used after this.
        stack.push_back(std::move(child));
    }
}

} // namespace brindlex
