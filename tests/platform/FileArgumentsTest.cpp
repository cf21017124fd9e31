/*
 * Checks that FileArguments drops argv[0], the first "--" and empty arguments, and turns every
 * other argument into an absolute path, with relative ones resolved against the current folder and
 * the raw bytes kept.
 */
#include "platform/FileArguments.h"
#include "platform/FileSystemName.h"

#include <QDir>
#include <gtest/gtest.h>
#include <vector>

using namespace brindlex;

TEST(FileArguments, NamesAsBytesMadeAbsolute)
{
    const std::vector<const char*> argv = {"brindlex", "/m/a.swf", "b.kvl", "--", "-c.exe", "--", "d/caf\xE9.swf", ""};
    const QString here = QDir::currentPath();
    const QStringList files = FileArguments(int(argv.size()), argv.data());
    ASSERT_EQ(files.size(), 5);
    EXPECT_EQ(files[0], "/m/a.swf");
    EXPECT_EQ(files[1], here + "/b.kvl");
    // "-c.exe" comes after the first "--" and is listed as a file, and the second "--" is kept as
    // a file name.
    EXPECT_EQ(files[2], here + "/-c.exe") << "only a first \"--\" is no file";
    EXPECT_EQ(files[3], here + "/--");
    // Encoding the decoded name must give back the original bytes, including the 0xE9 byte that is
    // not UTF-8 on its own.
    EXPECT_EQ(encodeFileName(files[4]), QFile::encodeName(here) + "/d/caf\xE9.swf") << "the bytes survive";
    // With argc 1 only the program name is seen, so the list is empty.
    EXPECT_TRUE(FileArguments(1, argv.data()).isEmpty());
}
