// The real program on a sample collection, on an X server of its own: its
// window appears, a second start finds it and leaves without a window, and
// the window's close box ends it.
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/ui/x_session.h"
#include "tools/generator/collection_generator.h"

namespace karuno::testing {
namespace {

constexpr const char* MainTitle = "KARUNO for Windows";

TEST(ProgramSmokeTest, StartsOnceShowsItsWindowAndEndsOnClose) {
    // The program reads the collection in its own folder: a copy of it sits
    // beside a small generated collection.
    TempDir dir;
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    generator::GeneratorOptions options;
    options.files[0] = {0, 2};
    options.files[3] = {0};
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(dir.path(), options, error)) << error;

    XServer x;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";

    QProcess first;
    x.Start(first, program);
    ASSERT_TRUE(first.waitForStarted(WaitMilliseconds));
    ASSERT_TRUE(WaitFor([&] { return x.WindowsTitled(MainTitle).size() == 1; }))
        << first.readAllStandardError().toStdString();

    QProcess second;
    x.Start(second, program);
    ASSERT_TRUE(second.waitForFinished(WaitMilliseconds));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(x.WindowsTitled(MainTitle).size(), 1u);

    x.AskToClose(x.WindowsTitled(MainTitle).front());
    ASSERT_TRUE(first.waitForFinished(WaitMilliseconds));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(x.WindowsTitled(MainTitle).empty());
    // Closing on the title screen wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(dir.File("EIGAMEMO.KRN")));
}

}  // namespace
}  // namespace karuno::testing
