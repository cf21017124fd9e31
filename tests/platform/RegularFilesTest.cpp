/*
 * Compares regularFiles, which answers a whole batch of paths, with one stat per path. The tree
 * holds plain files, a name with a Latin-1 byte, folders, links to a file and a folder, a dangling
 * link, a link loop and a FIFO. Forty extra names go in one folder so the batch takes its listing
 * route. The same names are also asked again relative to the working folder.
 */
#include "platform/RegularFiles.h"

#include "support/MovieTree.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// stat follows links, so a link to a regular file counts and a dangling or looping link does not.
// An empty path is false without calling stat.
bool statSaysRegular(const QByteArray& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// Whether a folder is listed or each name asked on its own, the answer is what
// one stat of each path gives.
TEST(RegularFiles, AnswerWhatAStatOfEachPathSays)
{
    const TreeScratch scratch;
    const QByteArray root = scratch.bytes("many");
    buildTree(root, {"file.swf", "caf\xe9.swf", "folder.swf/", "link.swf -> file.swf", "dangling.swf -> gone.swf",
                     "folder link -> folder.swf", "loop -> loop", "few/one.swf", "few/sub/"});
    ASSERT_EQ(::mkfifo((root + "/fifo.swf").constData(), 0644), 0);
    std::vector<QByteArray> names = {"file.swf", "caf\xe9.swf", "folder.swf", "link.swf", "dangling.swf", "folder link",
                                     "loop", "fifo.swf", "missing.swf", "FILE.SWF", ".", "..", "", "folder.swf/",
                                     "file.swf/", "few/one.swf", "few/sub", "few/none.swf", "few/../file.swf"};
    for (int i = 0; i < 40; ++i) // enough names in one folder that it is listed
        names.push_back(i % 2 ? "file.swf" : "missing " + QByteArray::number(i));
    std::vector<QByteArray> paths;
    for (const QByteArray& name : names)
        paths.push_back(root + '/' + name);
    // An empty path, the root folder and a bare relative name without a slash.
    paths.push_back({});
    paths.push_back("/");
    paths.push_back("no-slash-here");

    // The same paths once more relative to the working folder.
    const QByteArray home = QDir::currentPath().toLocal8Bit();
    // Both the answers and the expected values are computed while the working folder is the tree,
    // so relative names resolve inside it.
    ASSERT_EQ(::chdir(root.constData()), 0);
    const std::size_t absolute = paths.size();
    for (const QByteArray& name : names)
        paths.push_back(name);
    const std::vector<std::uint8_t> answers = regularFiles(paths);
    std::vector<bool> expected;
    for (const QByteArray& path : paths)
        expected.push_back(statSaysRegular(path));
    // Goes back to the earlier working folder before any assertion can end the test.
    ASSERT_EQ(::chdir(home.constData()), 0);

    ASSERT_EQ(answers.size(), paths.size());
    for (std::size_t at = 0; at < paths.size(); ++at) {
        SCOPED_TRACE((at < absolute ? "" : "relative: ") + paths[at].toStdString());
        EXPECT_EQ(answers[at] != 0, expected[at]);
    }
    // Index 0 is file.swf and index 3 is link.swf, so each of them must be true.
    EXPECT_TRUE(answers[0]) << "the plain file itself";
    EXPECT_TRUE(answers[3]) << "a link to a file";
}
