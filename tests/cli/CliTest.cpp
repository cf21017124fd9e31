/*
 * Runs the command-line program through runCli and checks its exit statuses and which stream
 * carries the usage text. It also checks that every command's help names its full typed path, and
 * that a user's language file overrides the built-in messages.
 */
#include "support/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using brindlex::test::runCli;

namespace {

// No arguments or an unknown command must exit with 2 and print usage on stderr; --help exits with
// 0 and prints it on stdout.
TEST(CliTest, UsageAndHelp)
{
    struct Case {
        QStringList arguments;
        int status;
        bool helpOnStdout;
    };
    const Case cases[] = {
        {{}, 2, false},
        {{"--help"}, 0, true},
        {{"no-such-command"}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto result = runCli(c.arguments);
        EXPECT_EQ(result.status, c.status);
        const QByteArray& help = c.helpOnStdout ? result.out : result.err;
        EXPECT_TRUE(help.contains("Usage: brindlex-cli")) << help.constData();
    }
}

} // namespace

namespace {

// The commands a help lists: the word after "  brindlex-cli <path> " on each
// line of its Commands section.
QStringList commandsListed(const QByteArray& help, const QString& path)
{
    // inside turns on at the Commands: heading and off at the next blank line, so matching lines
    // elsewhere are ignored. With path "playlist", a line starting "  brindlex-cli playlist show "
    // yields "show".
    QStringList commands;
    bool inside = false;
    const QString prefix = "  brindlex-cli " + (path.isEmpty() ? QString() : path + ' ');
    for (const QString& line : QString::fromUtf8(help).split('\n')) {
        if (line == "Commands:")
            inside = true;
        else if (line.isEmpty())
            inside = false;
        else if (inside && line.startsWith(prefix))
            commands << line.mid(prefix.size()).section(' ', 0, 0);
    }
    return commands;
}

// Every command's help names it as a user types it, whatever folder the
// program was started from; the manual page is made from these helps.
TEST(CliTest, EveryHelpNamesItsCommandAsTyped)
{
    // Walks the command tree breadth first from the top-level help. A command whose help lists no
    // subcommands is a leaf.
    QStringList pending = {""};
    QStringList leaves;
    while (!pending.isEmpty()) {
        const QString path = pending.takeFirst();
        const auto help = runCli(path.split(' ', Qt::SkipEmptyParts) << "--help");
        ASSERT_EQ(help.status, 0) << path.toStdString();
        const QStringList commands = commandsListed(help.out, path);
        if (commands.isEmpty())
            leaves << path;
        for (const QString& command : commands)
            pending << (path.isEmpty() ? command : path + ' ' + command);
    }
    for (const char* expected : {"info", "patch", "extract", "find", "playlist show", "playlist make", "playlist html"})
        EXPECT_TRUE(leaves.contains(expected)) << expected;

    for (const QString& leaf : leaves) {
        SCOPED_TRACE(leaf.toStdString());
        const auto help = runCli(leaf.split(' ') << "--help");
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.startsWith("Usage: brindlex-cli " + leaf.toUtf8() + " [options]")) << help.out.constData();
        // An unknown option must exit with 2 and print the usage after a newline on stderr, so the
        // usage follows some earlier text.
        const auto wrong = runCli(leaf.split(' ') << "--no-such-option");
        EXPECT_EQ(wrong.status, 2);
        EXPECT_TRUE(wrong.err.contains("\nUsage: brindlex-cli " + leaf.toUtf8() + " [options]")) << wrong.err.constData();
    }
}

// The messages come from the user's own language file when it has the
// chosen file's name.
TEST(CliTest, TheUsersLanguageFileWins)
{
    QTemporaryDir data;
    QDir().mkpath(data.filePath("Brindlex/language"));
    QFile file(data.filePath("Brindlex/language/Brindlex-eng.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Info]\nLanguage=Mine\n[Messages]\nNotFlash=%s: no movie of mine\n");
    file.close();
    QFile notMovie(data.filePath("t.swf"));
    ASSERT_TRUE(notMovie.open(QIODevice::WriteOnly));
    notMovie.write("text");
    notMovie.close();

    brindlex::test::CliOptions options;
    // dataHome is the folder holding Brindlex/language, and the working directory lets the
    // relative t.swf resolve. The file is plain text, so info fails with status 1 and the user's
    // NotFlash message, with %s replaced by the file name.
    options.dataHome = data.path();
    options.workingDirectory = data.path();
    const auto result = runCli({"info", "t.swf"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "brindlex-cli: t.swf: no movie of mine\n");
}

} // namespace
