// The title screen's find box in the real program on an X server of its
// own: a word that one record of 映画 and one of 音楽 hold, typed into the
// box; Enter opens 映画, the first category with a hit, on its one hit
// (the buttons' counts and 音楽's list are checked offscreen, in
// title_find_test). The memo written into the record opened shows which
// record the list held.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/x_session.h"
#include "collection/data_file_bytes.h"

namespace karuno::testing {
namespace {

constexpr const char* MainTitle = "KARUNO for Windows";

constexpr int FilmSlot = 41;
constexpr int MusicSlot = 7;

// 13 field lines, then the comment; the word only in slot FilmSlot.
std::string FilmRecord(int slot) {
    const std::string comment = slot == FilmSlot ? "ヴィオラの音がよい。" : "よい映画だった。";
    return datafile::RecordText({Sjis("映画" + std::to_string(slot)), "Film", Sjis("人間"), "", "", "",
                                 std::to_string(1950 + slot), "", "", "", "", "", std::to_string(slot),
                                 Sjis(comment)});
}
// 5 field lines, then the comment; the word only in slot MusicSlot.
std::string MusicRecord(int slot) {
    const std::string comment = slot == MusicSlot ? "ヴィオラ協奏曲" : "よい曲だった。";
    return datafile::RecordText({Sjis("曲" + std::to_string(slot)), "", Sjis("ロック"), "199001", std::to_string(slot),
                                 Sjis(comment)});
}

// The memo of slot `slot` of data file 0 in the memo file, or "".
std::string StoredMemo(const std::string& memoFile, int slot) {
    if (!std::filesystem::exists(memoFile)) return {};
    const std::string bytes = ReadFileBytes(memoFile);
    constexpr std::size_t MapSize = 1000;
    constexpr std::size_t EntrySize = 60;
    if (bytes.size() < MapSize + 6000 || bytes[0] != 0 || bytes[1] != 0) return {};
    const std::size_t entry = MapSize + EntrySize * static_cast<std::size_t>(slot);
    return std::string(bytes.c_str() + entry, strnlen(bytes.data() + entry, EntrySize));
}

TEST(TitleFindEndToEnd, AWordInTwoCategoriesOpensTheFirstOnItsHit) {
    TempDir dir;
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    std::vector<std::string> films, music;
    for (int slot = 0; slot < 100; ++slot) {
        films.push_back(FilmRecord(slot));
        music.push_back(MusicRecord(slot));
    }
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("EIGA0000.KRN"), films));
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("MUS_0000.KRN"), music));
    XServer x;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
    QProcess process;
    x.Start(process, program);
    ASSERT_TRUE(process.waitForStarted(WaitMilliseconds));
    const xcb_window_t main = x.WaitForWindow(MainTitle);
    ASSERT_NE(main, 0u) << process.readAllStandardError().toStdString();
    ASSERT_TRUE(x.WaitForFocus(main));

    x.Key('f', {KeyControl});  // the title screen's box
    x.Type("ヴィオラ");
    x.Key(KeyReturn);  // 映画, the first category with a hit, on its one hit
    x.Key(KeyReturn);  // which opens
    x.Type("映画の");
    x.Key(KeyEscape);  // back to the list, the memo stored
    const std::string filmMemos = dir.File("EIGAMEMO.KRN");
    EXPECT_TRUE(WaitFor([&] { return StoredMemo(filmMemos, FilmSlot) == Sjis("映画の"); }))
        << Utf8(StoredMemo(filmMemos, FilmSlot));
    for (int slot = 0; slot < 100; ++slot)
        EXPECT_TRUE(slot == FilmSlot || StoredMemo(filmMemos, slot).empty()) << slot;
    process.kill();
    process.waitForFinished(WaitMilliseconds);
}

}  // namespace
}  // namespace karuno::testing
