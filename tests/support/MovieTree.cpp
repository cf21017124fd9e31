/*
 * Builds and reads test folder trees as raw bytes through POSIX calls, so names that are not UTF-8
 * work. buildTree turns short lines into folders, files and links. TreeScratch owns the scratch
 * folder the trees live in. inEnumerationOrder sorts paths into the order readdir gives in a
 * depth-first walk. movieTreeCases holds the table of trees and the movies each must yield. Any
 * failed step throws std::runtime_error through fail.
 */
#include "support/MovieTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex::test {

namespace {

void fail(const QByteArray& what)
{
    // Every build failure throws with the offending path appended, so a test stops at the first
    // step that goes wrong.
    throw std::runtime_error(std::string("cannot build tree: ") + what.constData());
}

void makeFolders(const QByteArray& path)
{
    // The search starts at index 1 so that a leading '/' does not ask for an empty path. For
    // "/t/a/b" it makes "/t" and "/t/a", then the full path below.
    for (qsizetype slash = path.indexOf('/', 1); slash != -1; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = path.left(slash);
        // EEXIST is accepted, so building over folders that already exist, or that an earlier line
        // made, succeeds.
        if (::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
            fail(part);
    }
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
        fail(path);
}

QByteArray parentOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/'));
}

void writeFile(const QByteArray& file, const QByteArray& bytes)
{
    makeFolders(parentOf(file));
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // One write call must take every byte; a short write counts as a failure.
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // The descriptor is closed before fail throws, so a failed write does not leak it.
    if (fd >= 0)
        ::close(fd);
    if (!written)
        fail(file);
}

// The names of `folder` in the order readdir gives them.
std::map<QByteArray, int> ranks(const QByteArray& folder)
{
    std::map<QByteArray, int> result;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr)
        fail("cannot list " + folder);
    int rank = 0;
    // The map also holds "." and "..", each with its own rank.
    while (const dirent* entry = ::readdir(dir))
        result[QByteArray(entry->d_name)] = rank++;
    ::closedir(dir);
    return result;
}

} // namespace

TreeScratch::TreeScratch(bool inMemory)
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    // /dev/shm is used only when it exists as a writable folder; otherwise QTemporaryDir picks its
    // usual place.
    if (inMemory && shm.isDir() && shm.isWritable())
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/brindlex-tests-XXXXXX"));
    else
        m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

TreeScratch::~TreeScratch()
{
    // rm walks relative to each folder and takes names as bytes.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_dir->path()});
    // "--" stops rm from reading the scratch path as an option.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), m_dir->path()});
}

QByteArray TreeScratch::bytes(const QByteArray& name) const
{
    const QByteArray folder = QFile::encodeName(m_dir->path());
    // An empty name gives the scratch folder itself, with no trailing slash.
    return name.isEmpty() ? folder : folder + '/' + name;
}

QByteArray TreeScratch::write(const QByteArray& name, const QByteArray& bytes) const
{
    const QByteArray path = this->bytes(name);
    writeFile(path, bytes);
    return path;
}

std::optional<QByteArray> TreeScratch::read(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[65536];
    ssize_t got = 0;
    // The loop reads until read returns 0 or less, so a read error ends it like end of file and
    // returns the bytes read so far.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

void buildTree(const QByteArray& root, const std::vector<QByteArray>& lines)
{
    makeFolders(root);
    for (const QByteArray& line : lines) {
        // Lines are checked for an arrow first, so a link line is never taken as a folder or a
        // file.
        const qsizetype arrow = line.indexOf(" -> ");
        if (arrow != -1) {
            const QByteArray link = root + '/' + line.left(arrow);
            makeFolders(parentOf(link));
            // The target is stored as written, so a relative target resolves from the link's own
            // folder. Repeating a link line fails, because the link already exists.
            if (::symlink(line.mid(arrow + 4).constData(), link.constData()) != 0)
                fail(link);
        } else if (line.endsWith('/')) {
            makeFolders(root + '/' + line.chopped(1));
        } else {
            // A file's content is its own line, so tests can tell which file a search returned
            // from its bytes alone.
            writeFile(root + '/' + line, line);
        }
    }
}

std::vector<QByteArray> inEnumerationOrder(const QByteArray& root, std::vector<QByteArray> relativePaths)
{
    std::map<QByteArray, std::map<QByteArray, int>> folders;
    // A path's key is the list of readdir ranks of its names, one per level. opendir follows
    // links, so paths through a link get keys too.
    const auto key = [&](const QByteArray& path) {
        std::vector<int> result;
        QByteArray folder = root;
        for (const QByteArray& name : path.split('/')) {
            auto found = folders.find(folder);
            // Each folder is listed at most once and then kept in the map.
            if (found == folders.end())
                found = folders.emplace(folder, ranks(folder)).first;
            // at() throws std::out_of_range for a name that is not in the folder, so every path
            // must exist.
            result.push_back(found->second.at(name));
            folder += '/' + name;
        }
        return result;
    };
    std::vector<std::pair<std::vector<int>, QByteArray>> keyed;
    for (QByteArray& path : relativePaths)
        keyed.emplace_back(key(path), std::move(path));
    // A folder's key is a prefix of its entries' keys, so it sorts before them.
    std::sort(keyed.begin(), keyed.end());
    std::vector<QByteArray> result;
    for (auto& [k, path] : keyed)
        result.push_back(std::move(path));
    return result;
}

const std::vector<MovieTreeCase>& movieTreeCases()
{
    // The table is built on the first call and then shared by every caller.
    static const std::vector<MovieTreeCase> cases = {
        {"only the exact lower-case extension counts",
         {"a.swf", "b.SWF", "c.Swf", "d.swf.bak", "e.swfx", "swf", "f.sw", "g.swf~"},
         {"a.swf"}},
        {"a name that is only the extension", {".swf", "..swf"}, {".swf", "..swf"}},
        {"hidden movies and movies in hidden folders", {".h.swf", ".hidden/m.swf", ".hidden/.n.swf"},
         {".h.swf", ".hidden/m.swf", ".hidden/.n.swf"}},
        {"a folder named like a movie is listed and searched", {"x.swf/m.swf", "x.swf/y.swf/", "z.swf"},
         {"x.swf", "x.swf/m.swf", "x.swf/y.swf", "z.swf"}},
        {"an empty tree", {"a/", "a/b/", "c/"}, {}},
        {"depth first: a folder's movies stand where the folder stands",
         {"a/b/c.swf", "a/d.swf", "e.swf", "f/g.swf", "f/h/i/j.swf", "k.swf"},
         {"a/b/c.swf", "a/d.swf", "e.swf", "f/g.swf", "f/h/i/j.swf", "k.swf"}},
        {"a link cycle ends", {"sub/m.swf", "sub/up -> ..", "sub/loop.swf -> ../sub", "sub/self -> ."},
         {"sub/m.swf", "sub/loop.swf"}},
        {"a link to a folder outside the tree is followed", {"../outside/o.swf", "l -> ../outside", "m.swf"},
         {"l/o.swf", "m.swf"}},
        {"a folder reached by two links is searched twice", {"real/r.swf", "one -> real", "two -> real"},
         {"real/r.swf", "one/r.swf", "two/r.swf"}},
        {"links to missing targets and to files", {"gone.swf -> nowhere", "gone -> nowhere/x", "a.swf", "b.swf -> a.swf"},
         {"gone.swf", "a.swf", "b.swf"}},
        {"names with newlines and spaces", {"new\nline.swf", "sp ace/ t.swf", "tab\t/x.swf"},
         {"new\nline.swf", "sp ace/ t.swf", "tab\t/x.swf"}},
        {"names that are not UTF-8", {"\xff.swf", "\xfe\xfd/m.swf", "ok\xe4\xb8/\xc0\xaf.swf", "\xe4\xb8\xad.swf"},
         {"\xff.swf", "\xfe\xfd/m.swf", "ok\xe4\xb8/\xc0\xaf.swf", "\xe4\xb8\xad.swf"}},
    };
    return cases;
}

} // namespace brindlex::test
