#include "collection/collection_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

TEST(CollectionHome, ChoiceByWritableProgramFolderAndEnvironment) {
    struct Case {
        const char* what;
        bool programFolderWritable;
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"writable program folder", true, "/data", "/home/u", "/opt/karuno/"},
        {"writable, nothing else", true, "", "", "/opt/karuno/"},
        {"read-only, XDG_DATA_HOME set", false, "/data", "/home/u", "/data/karuno/"},
        {"read-only, XDG_DATA_HOME with slash", false, "/data/", "/home/u", "/data/karuno/"},
        {"read-only, XDG_DATA_HOME unset", false, "", "/home/u", "/home/u/.local/share/karuno/"},
        {"read-only, HOME with slash", false, "", "/home/u/", "/home/u/.local/share/karuno/"},
        {"read-only, relative XDG_DATA_HOME ignored", false, "data", "/home/u", "/home/u/.local/share/karuno/"},
        {"read-only, no home at all", false, "", "", "/opt/karuno/"},
    };
    for (const Case& c : cases) {
        CollectionHomeSetting setting;
        setting.programDir = "/opt/karuno/";
        setting.xdgDataHome = c.xdgDataHome;
        setting.home = c.home;
        std::string asked;
        setting.canWrite = [&](const std::string& dir) {
            asked = dir;
            return c.programFolderWritable;
        };
        EXPECT_EQ(ChooseCollectionDir(setting), c.expected) << c.what;
        EXPECT_EQ(asked, "/opt/karuno/") << c.what;
    }
}

// The check creates a file, so it holds for root as well: /proc refuses
// new files whatever the permission bits say.
TEST(CollectionHome, WritabilityIsTriedOnTheFileSystem) {
    TempDir dir;
    EXPECT_TRUE(FolderIsWritable(dir.path()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the trial file is removed again";
    EXPECT_FALSE(FolderIsWritable("/proc/"));
    EXPECT_FALSE(FolderIsWritable(dir.File("missing/")));
    if (::getuid() != 0) {
        std::filesystem::create_directory(dir.File("locked"));
        ::chmod(dir.File("locked").c_str(), 0555);
        EXPECT_FALSE(FolderIsWritable(dir.File("locked/")));
        ::chmod(dir.File("locked").c_str(), 0755);
    }
}

// The whole rule from the process environment, with a program whose folder
// nobody can write.
TEST(CollectionHome, EnvironmentOfAnInstalledProgram) {
    TempDir dir;
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg != nullptr ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";

    ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment("/proc/karuno")), dir.File("data/karuno/"));
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment("/proc/karuno")),
              dir.File(".local/share/karuno/"));
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment(dir.File("karuno"))), dir.path());

    if (oldXdg != nullptr) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome != nullptr) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

TEST(CollectionHome, FolderIsMadeWithItsParents) {
    TempDir dir;
    std::string error;
    const std::string folder = dir.File("share/karuno/");
    ASSERT_TRUE(CreateCollectionDir(folder, error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(CreateCollectionDir(folder, error)) << "an existing folder is fine";

    WriteFileBytes(dir.File("file"), "x");
    EXPECT_FALSE(CreateCollectionDir(dir.File("file/karuno/"), error));
    EXPECT_NE(error.find("file"), std::string::npos) << error;
}

}  // namespace
}  // namespace karuno
