/*
 * Checks how the collection's folder is chosen and made. The rule is first run by ChooseCollection
 * on settings filled in by hand, with a function in place of the disk; then
 * CollectionHomeFromEnvironment fills such a setting from real environment variables and temporary
 * folders. A folder named by the user comes first, then the program's folder if it holds data
 * files, then the XDG folder, and the program's folder again when no home is usable. The remaining
 * tests check how data files are recognised and how a missing folder is created.
 */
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

TEST(CollectionHome, ChoiceByDataFilesAndEnvironment) {
    // The program folder /opt/karuno/ or the XDG folder holds data files.
    struct Case {
        const char* what;
        const char* commandLine;
        const char* environment;
        // This and the next field are the answers holdsData gives for the program's folder and for
        // the XDG folder.
        bool programData;
        bool xdgData;
        const char* xdgDataHome;
        const char* home;
        const char* expected;
        CollectionReason reason;
    };
    using R = CollectionReason;
    // The first three rows leave all the later choices open as well, so a wrong order of the rules
    // would show. Expected folders end in a slash whether or not the setting did: "/c" gives
    // "/c/".
    const Case cases[] = {
        {"command line wins", "/c", "/e", true, true, "/data", "/home/u", "/c/", R::CommandLine},
        {"then KARUNO_DIR", "", "/e/", true, true, "/data", "/home/u", "/e/", R::Environment},
        {"program folder with data", "", "", true, true, "/data", "/home/u", "/opt/karuno/",
         R::ProgramFolderWithData},
        {"empty program folder, XDG with data", "", "", false, true, "/data", "/home/u", "/data/karuno/",
         R::DataHomeWithData},
        {"XDG with data from HOME", "", "", false, true, "", "/home/u", "/home/u/.local/share/karuno/",
         R::DataHomeWithData},
        // Whether or not the program's folder is writable: an installed
        // program's own folder is no place for a new collection.
        {"nothing anywhere", "", "", false, false, "/data/", "/home/u", "/data/karuno/", R::DataHome},
        {"nothing anywhere, XDG_DATA_HOME unset", "", "", false, false, "", "/home/u/",
         "/home/u/.local/share/karuno/", R::DataHome},
        {"relative XDG_DATA_HOME ignored", "", "", false, false, "data", "/home/u",
         "/home/u/.local/share/karuno/", R::DataHome},
        {"relative HOME ignored", "", "", false, true, "", "home/u", "/opt/karuno/", R::NoHome},
        {"no home at all", "", "", false, false, "", "", "/opt/karuno/", R::NoHome},
    };
    for (const Case& c : cases) {
        CollectionHomeSetting setting;
        setting.commandLineDir = c.commandLine;
        setting.environmentDir = c.environment;
        setting.programDir = "/opt/karuno/";
        setting.xdgDataHome = c.xdgDataHome;
        setting.home = c.home;
        // Every folder but the program's gets the XDG answer, so a wrongly built XDG path is
        // caught by the comparison of dir and not here.
        setting.holdsData = [&](const std::string& dir) {
            return dir == "/opt/karuno/" ? c.programData : c.xdgData;
        };
        const CollectionChoice choice = ChooseCollection(setting);
        EXPECT_EQ(choice.dir, c.expected) << c.what;
        EXPECT_EQ(choice.reason, c.reason) << c.what;
    }
}

TEST(CollectionHome, DataFilesAreToldByName) {
    TempDir dir;
    WriteFileBytes(dir.File("EIGAMEMO.KRN"), "");
    WriteFileBytes(dir.File("README"), "");
    EXPECT_FALSE(FolderHoldsDataFiles(dir.path())) << "a memo file alone is no data";
    // An empty file in lower case is enough: the name decides, without regard to case or contents.
    WriteFileBytes(dir.File("eiga0000.krn"), "");
    EXPECT_TRUE(FolderHoldsDataFiles(dir.path()));
    EXPECT_FALSE(FolderHoldsDataFiles(dir.File("missing")));
}

// The whole rule from the process environment, with a program whose folder
// nobody can write.
TEST(CollectionHome, EnvironmentOfAnInstalledProgram) {
    TempDir dir;
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv calls below may overwrite the text getenv points to.
    // Later the old pointer is only compared with null.
    const std::string savedXdg = oldXdg != nullptr ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    ::unsetenv("KARUNO_DIR");

    ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    // The data folder has not been made; the choice only names a folder and does not need it to
    // exist.
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment("/proc/karuno")), dir.File("data/karuno/"));
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment("/proc/karuno")),
              dir.File(".local/share/karuno/"));
    // A program in a folder the user may write (a prefix of one's own, a
    // build tree) keeps a new collection in the XDG folder too, and finds
    // one there.
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment(dir.File("karuno"))),
              dir.File(".local/share/karuno/"));
    std::filesystem::create_directories(dir.File(".local/share/karuno"));
    WriteFileBytes(dir.File(".local/share/karuno/EIGA0000.KRN"), "");
    // The same folder as before, but now an existing collection is found there instead of a place
    // for a new one.
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment(dir.File("karuno"))),
              dir.File(".local/share/karuno/"));
    // A collection kept beside the program stays where it is.
    WriteFileBytes(dir.File("EIGA0000.KRN"), "");
    // The XDG folder still holds its own EIGA0000.KRN, so this shows the program's folder going
    // before it.
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment(dir.File("karuno"))), dir.path());
    ::setenv("KARUNO_DIR", "/elsewhere", 1);
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment(dir.File("karuno"))), "/elsewhere/");
    // KARUNO_DIR is still set here, and the folder given as an argument goes before it.
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment(dir.File("karuno"), "/given")), "/given/");
    // A folder named relative to the working folder is made absolute.
    EXPECT_EQ(ChooseCollectionDir(CollectionHomeFromEnvironment(dir.File("karuno"), "notes/../given")),
              std::filesystem::current_path().string() + "/given/");
    ::unsetenv("KARUNO_DIR");

    // XDG_DATA_HOME needs no else, since it was unset above and is still so. HOME was set by this
    // test and must be removed if there was none.
    if (oldXdg != nullptr) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome != nullptr) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

TEST(CollectionHome, FolderIsMadeWithItsParents) {
    TempDir dir;
    std::string error;
    // Neither share nor karuno exists yet, so both have to be made in one call.
    const std::string folder = dir.File("share/karuno/");
    ASSERT_TRUE(CreateCollectionDir(folder, error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // Only the owner may enter the new folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(CreateCollectionDir(folder, error)) << "an existing folder is fine";

    // A plain file stands where a parent folder is needed, so nothing can be made below it, and
    // the message must name the place.
    WriteFileBytes(dir.File("file"), "x");
    EXPECT_FALSE(CreateCollectionDir(dir.File("file/karuno/"), error));
    EXPECT_NE(error.find("file"), std::string::npos) << error;
}

}  // namespace
}  // namespace karuno
