#include "platform/ProgramFiles.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace brindlex;
using brindlex::test::TempDir;

// A build tree keeps the files beside the program; an installed one keeps
// them under share/ and lib/ next to bin/.
TEST(ProgramFiles, BesideTheProgramFirstThenTheInstalledPlaces)
{
    TempDir root;
    const QString bin = root.path() + "/usr/bin";
    ASSERT_TRUE(QDir().mkpath(bin));

    const QString installedData = ProgramDataFolder("language", bin);
    EXPECT_TRUE(installedData.startsWith(root.path() + "/usr/")) << qPrintable(installedData);
    EXPECT_TRUE(installedData.endsWith("/brindlex/language")) << qPrintable(installedData);
    const QString installedModule = ProgramModuleFile("brindlex-preview.so", bin);
    EXPECT_TRUE(installedModule.startsWith(root.path() + "/usr/lib")) << qPrintable(installedModule);
    EXPECT_TRUE(installedModule.endsWith("/brindlex/brindlex-preview.so")) << qPrintable(installedModule);

    EXPECT_FALSE(RunsFromOwnFolder(bin));
    ASSERT_TRUE(QDir().mkpath(bin + "/language"));
    EXPECT_TRUE(RunsFromOwnFolder(bin));
    QFile module(bin + "/brindlex-preview.so");
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.close();
    EXPECT_EQ(ProgramDataFolder("language", bin), bin + "/language");
    EXPECT_EQ(ProgramModuleFile("brindlex-preview.so", bin), bin + "/brindlex-preview.so");

    // A file where a folder is looked for (and the reverse) is not taken.
    QFile notAFolder(bin + "/ruffle");
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    EXPECT_NE(ProgramDataFolder("ruffle", bin), bin + "/ruffle");
    ASSERT_TRUE(QDir().mkpath(bin + "/other.so"));
    EXPECT_NE(ProgramModuleFile("other.so", bin), bin + "/other.so");
}
