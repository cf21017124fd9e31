#include "controls/FlashPlayer.h"
#include "support/HeadlessWebEngine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Qt's own checks (QVERIFY, QTRY_COMPARE, ...) report to a Qt test run, and
// there is none here: they would only return from the test, which then
// passes. The first one that fails fails its test.
class QtChecksFailTheTest : public ::testing::EmptyTestEventListener {
    bool m_failedBefore = false;
    void OnTestStart(const ::testing::TestInfo&) override { m_failedBefore = QTest::currentTestFailed(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!m_failedBefore && QTest::currentTestFailed())
            ADD_FAILURE() << "a Qt check failed in this test: see its message above";
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Widget tests run without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    brindlex::test::prepareHeadlessWebEngine();
    // Pictures of movies go to a thumbnail cache of the tests' own, never the user's.
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toUtf8());
    brindlex::FlashPlayer::prepareApplication();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new QtChecksFailTheTest);
    return RUN_ALL_TESTS();
}
