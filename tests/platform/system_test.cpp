// The program's own path and the single running copy.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <filesystem>

#include "tests/platform/fixture.h"

namespace karuno::platform::testing {
namespace {

TEST(ProgramPathTest, IsTheRunningExecutable) {
    std::string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::path(path).is_absolute());
    EXPECT_EQ(std::filesystem::path(path).filename(), "test_platform");
}

TEST(SingleInstanceKeyTest, DiffersByCollectionFolder) {
    EXPECT_EQ(SingleInstanceKey("/a/karuno/"), SingleInstanceKey("/a/karuno/"));
    EXPECT_NE(SingleInstanceKey("/a/karuno/"), SingleInstanceKey("/b/karuno/"));
}

// Runs the probe (a second start) while this process keeps serving.
int SecondStart(const std::string& key) {
    QProcess probe;
    probe.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {QString::fromStdString(key)});
    if (!probe.waitForStarted(5000)) return -1;
    QElapsedTimer clock;
    clock.start();
    while (probe.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
        DispatchPendingMessages();
        probe.waitForFinished(10);
    }
    return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
}

TEST_F(PlatformTest, ASecondStartFindsTheFirstAsksItToComeForwardAndEndsWithZero) {
    std::string key = SingleInstanceKey(ProgramPath() + "-test-" + std::to_string(QCoreApplication::applicationPid()));
    EXPECT_EQ(SecondStart(key), 3) << "no copy runs yet";
    int raised = 0;
    {
        SingleInstanceServer server(key, [&] { ++raised; });
        ASSERT_TRUE(server.IsListening());
        EXPECT_EQ(SecondStart(key), 0);
        EXPECT_EQ(raised, 1);
    }
    EXPECT_EQ(SecondStart(key), 3) << "the first copy ended";
}

}  // namespace
}  // namespace karuno::platform::testing
