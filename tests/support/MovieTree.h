#pragma once

// Folder trees for the movie search, built from short lines, and the table of
// trees that both the search and `brindlex-cli find` are checked against.
// Everything is bytes: names need not be UTF-8.

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

namespace brindlex::test {

// Builds below `root`, in the order given (folders on the way are made):
//   "a/b.swf"      a file whose content is its own line
//   "a/x.swf/"     a folder
//   "a/l -> ../x"  a symbolic link to the text after the arrow
// Lines may reach outside `root` ("../outside/o.swf"). Throws when a step fails.
void buildTree(const QByteArray& root, const std::vector<QByteArray>& lines);

// `relativePaths` (below `root`) in the order of a depth-first walk that takes
// each folder's entries in the file system's own order, a folder before what
// it holds.
[[nodiscard]] std::vector<QByteArray> inEnumerationOrder(const QByteArray& root,
                                                         std::vector<QByteArray> relativePaths);

// A scratch folder for trees that QDir cannot remove (names that are not
// UTF-8, paths beyond the longest the system takes): rm(1) clears it.
// `inMemory` puts it on /dev/shm when there is one: big and deep trees are
// made there in a fraction of the time a journalled disk takes.
class TreeScratch {
public:
    explicit TreeScratch(bool inMemory = false);
    ~TreeScratch();
    TreeScratch(const TreeScratch&) = delete;
    TreeScratch& operator=(const TreeScratch&) = delete;

    [[nodiscard]] QString path() const { return m_dir->path(); }
    [[nodiscard]] QString file(const QString& name) const { return m_dir->filePath(name); }
    // The path as file-system bytes.
    [[nodiscard]] QByteArray bytes(const QByteArray& name = {}) const;
    // Writes `bytes` to the file `name` (folders on the way are made); its path as bytes.
    QByteArray write(const QByteArray& name, const QByteArray& bytes) const;
    // The bytes of the file at `path`, or nullopt when it cannot be opened.
    [[nodiscard]] static std::optional<QByteArray> read(const QByteArray& path);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

struct MovieTreeCase {
    const char* name;
    std::vector<QByteArray> lines;  // the tree, built below "<scratch>/root"
    std::vector<QByteArray> rows;   // the movies expected below root, in any order
};

[[nodiscard]] const std::vector<MovieTreeCase>& movieTreeCases();

} // namespace brindlex::test
