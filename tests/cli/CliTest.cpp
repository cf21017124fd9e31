#include "support/CliRunner.h"

#include <gtest/gtest.h>

using brindlex::test::runCli;

namespace {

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
