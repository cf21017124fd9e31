#include <QProcess>
#include <gtest/gtest.h>

namespace {

// --help and --version answer without a display: the manual page is made from
// them while the program is built, on machines that have none.
TEST(ProgramHelp, HelpAndVersionNeedNoDisplay)
{
    struct Case {
        QStringList arguments;
        QByteArray startsWith;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: brindlex [options] [FILE...]\n"},
        {{"-h"}, "Usage: brindlex [options] [FILE...]\n"},
        {{"movie.swf", "--version"}, "brindlex 1.2.2002.711\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(BRINDLEX_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const QByteArray out = program.readAllStandardOutput();
        EXPECT_TRUE(out.startsWith(c.startsWith)) << out.constData();
        EXPECT_EQ(program.readAllStandardError(), QByteArray());
    }
}

} // namespace
