// The watch of a folder: a burst of writes is one message, hidden entries
// (lock and temporary files) none, and a change of a file in place one.

#include <QElapsedTimer>
#include <QThread>

#include <fstream>

#include "tests/platform/fixture.h"
#include "tests/support/temp_dir.h"

namespace karuno::platform::testing {
namespace {

using FolderChangesTest = PlatformTest;

constexpr unsigned ChangedMessage = WM_USER + 3;
constexpr std::chrono::milliseconds Quiet{150};
constexpr std::chrono::milliseconds Longest{600};

// Lets the loop run for `milliseconds`.
void RunFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        DispatchPendingMessages();
        QThread::msleep(5);
    }
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::app) << text; }

TEST_F(FolderChangesTest, ABurstOfWritesIsOneMessageAndHiddenFilesNone) {
    karuno::testing::TempDir dir;
    WindowHandle window = TopLevel();
    FolderChanges changes(dir.path(), window, ChangedMessage, Quiet, Longest);
    ASSERT_TRUE(changes.IsWatching());
    const auto told = [&] { return Messages(window, ChangedMessage).size(); };

    received.clear();
    for (int n = 0; n < 20; ++n) Write(dir.File(".karuno.lock"), "x");  // a lock file: nothing
    RunFor(400);
    EXPECT_EQ(told(), 0u);

    for (int n = 0; n < 10; ++n) {  // a burst, shorter than Longest
        Write(dir.File("COOK000" + std::to_string(n % 3) + ".KRN"), "x");
        RunFor(10);
    }
    RunFor(400);
    EXPECT_EQ(told(), 1u);

    // Writes that never stop are told at the latest Longest after the first.
    received.clear();
    QElapsedTimer clock;
    clock.start();
    while (told() == 0 && clock.elapsed() < 3000) {
        Write(dir.File("COOKMEMO.KRN"), "x");
        RunFor(20);
    }
    EXPECT_EQ(told(), 1u);
    EXPECT_LT(clock.elapsed(), 2 * Longest.count());
}

TEST_F(FolderChangesTest, AFolderThatIsNotThereIsNotWatched) {
    WindowHandle window = TopLevel();
    FolderChanges changes("/nonexistent-folder-of-the-test/", window, ChangedMessage, Quiet, Longest);
    EXPECT_FALSE(changes.IsWatching());
}

}  // namespace
}  // namespace karuno::platform::testing
