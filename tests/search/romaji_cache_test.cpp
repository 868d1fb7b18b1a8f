// The romaji words kept between runs: a file the cache wrote is read back
// in place of the dictionary, and every file that is not surely the
// user's own, whole and for the romaji asked is passed over and made anew.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "search/romaji_cache.h"
#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::Sjis;

// Gives each test an empty folder of its own as the cache home, since googletest builds a new
// fixture per test. A file found there was made by that same test.
class RomajiCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        ::unsetenv("KARUNO_NO_CACHE");
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    // Builds a new RomajiReadings on each call, as a new run would, so a second call can't be
    // answered from what the first object held. On failure the test is marked failed and an empty
    // list comes back, so callers can go on without a check.
    static std::vector<std::string> WordsOf(const char* romaji) {
        RomajiReadings readings(RomajiDictionaryPath());
        std::string problem;
        const auto words = readings.Words(romaji, problem);
        EXPECT_TRUE(words) << problem;
        return words.value_or(std::vector<std::string>{});
    }
    static bool Has(const std::vector<std::string>& words, const char* utf8) {
        return std::find(words.begin(), words.end(), Sjis(utf8)) != words.end();
    }

    testing::TempDir cache;
};

TEST_F(RomajiCacheTest, AFileItWroteIsReadInPlaceOfTheDictionary) {
    const std::vector<std::string> read = WordsOf("rokku");
    EXPECT_TRUE(Has(read, "ロック"));
    const std::string file = *RomajiReadings(RomajiDictionaryPath()).CacheFile("rokku");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(WordsOf("rokku"), read);
    // The words come from the file: planted ones are what is given.
    testing::WriteFileBytes(file, "KRNROMAJI 1\nrokku\nrokku\n" + Sjis("テスト") + "\nEND\n");
    ::chmod(file.c_str(), 0600);
    // The whole list is compared: had the dictionary been read as well, ロック would be in it.
    EXPECT_EQ(WordsOf("rokku"), (std::vector<std::string>{"rokku", Sjis("テスト")}));
}

TEST_F(RomajiCacheTest, AFileNotSurelyItsOwnIsPassedOverAndMadeAgain) {
    const std::string file = *RomajiReadings(RomajiDictionaryPath()).CacheFile("rokku");
    const std::string planted = "KRNROMAJI 1\nrokku\nrokku\n" + Sjis("テスト") + "\nEND\n";
    const struct {
        const char* why;
        std::function<void()> make;
    } cases[] = {
        {"readable by others", [&] { testing::WriteFileBytes(file, planted); ::chmod(file.c_str(), 0644); }},
        {"a link to a good file",
         [&] {
             // The target is good in content and mode, so being a link is all that can turn it
             // down.
             testing::WriteFileBytes(cache.File("elsewhere"), planted);
             ::chmod(cache.File("elsewhere").c_str(), 0600);
             ASSERT_EQ(::symlink(cache.File("elsewhere").c_str(), file.c_str()), 0);
         }},
        {"cut short", [&] { testing::WriteFileBytes(file, planted.substr(0, planted.size() - 4)); }},
        {"another romaji's", [&] { testing::WriteFileBytes(file, "KRNROMAJI 1\nrokka\nrokka\nEND\n"); }},
        {"an empty word", [&] { testing::WriteFileBytes(file, "KRNROMAJI 1\nrokku\nrokku\n\nEND\n"); }},
        {"another format", [&] { testing::WriteFileBytes(file, "KRNROMAJI 2\nrokku\nrokku\nEND\n"); }},
        {"too large", [&] {
             testing::WriteFileBytes(file, planted);
             // Here truncate lengthens the file, filling it with zero bytes to one byte past the
             // limit.
             ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(RomajiCacheFileMax + 1)), 0);
         }},
    };
    // The order matters: asking for the words makes the folder, the file just written is unlinked
    // because symlink refuses a name in use, and then the bad file takes its place. "Cut short"
    // loses its last 4 bytes, the closing "END\n".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WordsOf("rokku");  // the folder exists
        ::unlink(file.c_str());
        c.make();
        ::chmod(file.c_str(), 0600);
        // The chmod above gives the other cases 0600, so that their mode is not what turns them
        // down. It also undoes the 0644 of this one, which is set again here.
        if (std::string(c.why) == "readable by others") ::chmod(file.c_str(), 0644);
        const std::vector<std::string> words = WordsOf("rokku");
        EXPECT_TRUE(Has(words, "ロック"));
        EXPECT_FALSE(Has(words, "テスト"));
        // Made again: the next run reads the dictionary's words from it.
        struct stat info {};
        // lstat looks at the name itself, while stat would follow a link left in place and report
        // the good file behind it.
        ASSERT_EQ(::lstat(file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST_F(RomajiCacheTest, NoCacheWhenCachesAreOffAndNoWordsWithoutTheDictionary) {
    ::setenv("KARUNO_NO_CACHE", "1", 1);
    EXPECT_FALSE(RomajiReadings(RomajiDictionaryPath()).CacheFile("rokku"));
    EXPECT_TRUE(Has(WordsOf("rokku"), "ロック"));
    ::unsetenv("KARUNO_NO_CACHE");
    // Caches are on again, but the lookup above ran with them off, so no file for rokku can stand
    // in for the missing dictionary.
    RomajiReadings missing(cache.File("no-dictionary"));
    std::string problem;
    EXPECT_FALSE(missing.Words("rokku", problem));
    EXPECT_NE(problem.find("cmigemo-common"), std::string::npos) << problem;
}

}  // namespace
}  // namespace karuno
