// The window's place and the find options kept between starts: the file's
// form, what is refused of a damaged, foreign or unsafe file, and the
// window taking back what it kept.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/inspect.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/program_fixture.h"
#include "ui/window_memory.h"

namespace karuno::testing {
namespace {

using namespace platform;
using ui::WindowMemory;

// The stream is a temporary, closed at the end of its statement, so the text is on file before the
// mode changes. chmod sets the mode exactly, whatever the umask took from a newly created file.
void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
}

TEST(WindowMemoryForm, ReadsWhatItWritesAndNothingElse) {
    // Rect holds edges, the file holds a size: from -20 to 880 is a width of 900, from 40 to 640 a
    // height of 600.
    const WindowMemory kept{Rect{-20, 40, 880, 640}, true, true, false};
    const std::string text = ui::FormatWindowMemory(kept);
    EXPECT_EQ(text, "karuno window 1\nframe -20 40 900 600\noptions 1 1 0\n");
    EXPECT_EQ(ui::ParseWindowMemory(text), kept);
    const char* refused[] = {
        "",
        "karuno window 2\nframe 0 0 900 600\noptions 0 0 0\n",   // another form
        "karuno window 1\nframe 0 0 900 600\noptions 0 0 0",     // cut
        "karuno window 1\nframe 0 0 900\noptions 0 0 0\n",       // a number missing
        "karuno window 1\nframe 0 0 900 600 7\noptions 0 0 0\n", // one too many
        "karuno window 1\nframe 0 0 90 600\noptions 0 0 0\n",    // too small to see
        "karuno window 1\nframe 0 0 99999999999 600\noptions 0 0 0\n",
        "karuno window 1\nframe 0 0 900 600\noptions 0 2 0\n",
        "karuno window 1\nframe 0 x 900 600\noptions 0 0 0\n",
        "karuno window 1\noptions 0 0 0\nframe 0 0 900 600\n",
        "\x89PNG\r\n\x1a\n",
    };
    for (const char* text : refused) EXPECT_FALSE(ui::ParseWindowMemory(text)) << text;
}

TEST(WindowMemoryFile, OnlyAPrivateRegularFileIsRead) {
    TempDir dir;
    const std::string path = dir.File("state/karuno/window");
    const WindowMemory kept{Rect{10, 20, 810, 620}, false, true, true};
    ASSERT_TRUE(ui::SaveWindowMemory(path, kept));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.File("state/karuno").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ui::LoadWindowMemory(path), kept);

    // The files below hold or lead to text that is valid in itself, so a refusal comes from the
    // mode, the link or the length.
    const std::string text = ui::FormatWindowMemory(kept);
    const std::string other = dir.File("state/karuno/other");
    WriteFile(other, text, 0644);
    EXPECT_FALSE(ui::LoadWindowMemory(other)) << "others may read it";
    const std::string link = dir.File("state/karuno/link");
    std::filesystem::create_symlink(path, link);
    EXPECT_FALSE(ui::LoadWindowMemory(link)) << "through a link";
    const std::string large = dir.File("state/karuno/large");
    // Mode 0600 here, so that the permissions cannot be what gets it refused.
    WriteFile(large, text + std::string(8192, '\n'), 0600);
    EXPECT_FALSE(ui::LoadWindowMemory(large)) << "larger than the form";
    EXPECT_FALSE(ui::LoadWindowMemory(dir.File("state/karuno"))) << "a folder";
    EXPECT_FALSE(ui::LoadWindowMemory(dir.File("missing")));
}

class WindowMemoryTest : public ProgramTest {
protected:
    // The environment has to be in place before a test calls Start(), so that the program sees
    // this folder and not the user's own.
    void SetUp() override {
        ProgramTest::SetUp();
        ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        ::unsetenv("KARUNO_FORGET_WINDOW");
    }
    // The environment belongs to the whole process: the memory is turned off again for the tests
    // that run after this one.
    void TearDown() override {
        ProgramTest::TearDown();
        ::setenv("KARUNO_FORGET_WINDOW", "1", 1);
    }
    // A member, so the folder outlasts TearDown: the fixture is destroyed only after it.
    TempDir state;
};

TEST_F(WindowMemoryTest, TheNextStartTakesBackThePlaceSizeAndOptions) {
    Start();
    const std::optional<std::string> path = ui::WindowMemoryPath();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, state.path() + "/karuno/window");
    MoveWindow(app->windows.main, 30, 40, 700, 520, true);
    // Read back instead of assumed to be 30, 40, 700, 520: the comparison below is with the place
    // the window really got.
    const Rect kept = GetWindowRect(app->windows.main);
    app->titleFind.box.SetChecked(ui::TitleFindOptions.strong, true);
    ui::RememberWindow(*app);

    // As a new start finds the window and its options.
    MoveWindow(app->windows.main, 0, 0, 640, 480, true);
    // Place and option now both differ from what was kept, so only the recall can bring them back.
    app->titleFind.box.SetChecked(ui::TitleFindOptions.strong, false);
    ui::RecallWindow(*app);
    EXPECT_EQ(GetWindowRect(app->windows.main), kept);
    EXPECT_TRUE(app->titleFind.box.Checked(ui::TitleFindOptions.strong));
    // The option was set in the title screen's box alone; the recall has to set it in the list's
    // box as well.
    EXPECT_TRUE(app->listFind.box.Checked(ui::ListFindOptions.strong));
    EXPECT_FALSE(app->listFind.box.Checked(ui::ListFindOptions.fuzzy));

    // A place on no screen keeps only the size.
    ASSERT_TRUE(ui::SaveWindowMemory(*path, WindowMemory{Rect{90000, 90000, 90720, 90540}, false, false, false}));
    // The kept edges give 90720 - 90000 = 720 by 90540 - 90000 = 540. Only the size is checked
    // exactly; the left edge just has to differ from the kept one by being smaller.
    ui::RecallWindow(*app);
    const Rect now = GetWindowRect(app->windows.main);
    EXPECT_EQ(now.Width(), 720);
    EXPECT_EQ(now.Height(), 540);
    EXPECT_LT(now.left, 90000);

    // Turned off, nothing is read or kept.
    ::setenv("KARUNO_FORGET_WINDOW", "1", 1);
    EXPECT_FALSE(ui::WindowMemoryPath());
}

}  // namespace
}  // namespace karuno::testing
