// add, edit and rm: records written where they are read.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "collection/data_file_bytes.h"
#include "collection/data_file_writer.h"
#include "tests/support/sjis.h"
#include "tests/tools/krn/krn_fixture.h"

namespace karuno::testing {
namespace {

using KrnRecords = KrnCollection;

// $VISUAL for the length of a test.
class Editor {
public:
    explicit Editor(const std::string& command) { ::setenv("VISUAL", command.c_str(), 1); }
    ~Editor() { ::unsetenv("VISUAL"); }
};

ino_t Inode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The path the message names after "the text is kept in ".
std::string KeptFile(const std::string& err) {
    const std::string mark = "the text is kept in ";
    const std::size_t at = err.find(mark);
    if (at == std::string::npos) return {};
    std::string path = err.substr(at + mark.size());
    return path.substr(0, path.find_first_of("\n;"));
}

std::string Record(const TempDir& dir, int category, int file, int slot) {
    std::string problem;
    return ReadRecordText(dir.path(), category,
                          {static_cast<std::uint8_t>(file), static_cast<std::uint8_t>(slot)}, problem)
        .value_or("?");
}

constexpr int Cook = 4;

TEST_F(KrnRecords, AddTakesAFreeSlotAndShowsTheRecord) {
    // An emptied slot of the last data file is taken first, then a new file.
    ASSERT_EQ(Krn({"rm", dir.path(), "COOK", "0307"}).code, 0);
    const KrnResult added = Krn({"add", dir.path(), "COOK", "-"},
                                "カレー\n主菜\nC-1\n\n辛口。\n---\n肉じゃが\n\n\n---\n");
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.out, "0307\n0400\n");
    const KrnResult shown = Krn({"show", dir.path(), "COOK", "0307"});
    EXPECT_NE(shown.out.find("名称：カレー"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("辛口。"), std::string::npos);
    EXPECT_EQ(Record(dir, Cook, 4, 0), Sjis("肉じゃが\r\n\r\n\r\n---\r\n"));
    EXPECT_EQ(Record(dir, Cook, 4, 1), datafile::EmptyRecordText(Cook));
    const KrnResult listed = Krn({"search", dir.path(), "COOK", "名称=カレー"});
    EXPECT_NE(listed.out.find("0307"), std::string::npos) << listed.out;
}

TEST_F(KrnRecords, TextsThatAreNoRecordOfTheCategoryAreRefused) {
    const std::string before = ReadFileBytes(dir.File("COOK0003.KRN"));
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        const char* message;
    } cases[] = {
        {"too many field lines", {"add", dir.path(), "COOK", "-"}, "a\nb\nc\nd\n---\n", "more than 3 field lines"},
        {"too few", {"add", dir.path(), "COOK", "-"}, "a\n---\n", "1 field lines"},
        {"nothing", {"add", dir.path(), "COOK", "-"}, "\n\n\n---\n", "holds no record"},
        {"two records for one", {"edit", dir.path(), "COOK", "0300", "-"}, "a\n\n\n---\nb\n\n\n---\n", "holds 2 records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KrnResult result = Krn(c.args, c.input);
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadFileBytes(dir.File("COOK0003.KRN")), before);
    EXPECT_FALSE(std::filesystem::exists(dir.File("COOK0004.KRN")));
}

TEST_F(KrnRecords, EditStoresTheEditorsChangeOnlyWhenThereIsOne) {
    ASSERT_EQ(Krn({"rm", dir.path(), "COOK", "0305"}).code, 0);
    ASSERT_EQ(Krn({"add", dir.path(), "COOK", "-"}, "#1 元の題\n主菜\n\n\n一行目\n---\n").out, "0305\n");
    {
        Editor unchanged("true");
        const ino_t inode = Inode(dir.File("COOK0003.KRN"));
        const KrnResult result = Krn({"edit", dir.path(), "COOK", "0305"});
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_NE(result.err.find("unchanged"), std::string::npos);
        EXPECT_EQ(Inode(dir.File("COOK0003.KRN")), inode);
    }
    {
        // The header above the record is left out again; a title that
        // begins with # is the record's own.
        Editor changes("sed -i 's/元の題/新しい題/'");
        const KrnResult result = Krn({"edit", dir.path(), "COOK", "0305"});
        ASSERT_EQ(result.code, 0) << result.err;
    }
    EXPECT_EQ(Record(dir, Cook, 3, 5), Sjis("#1 新しい題\r\n主菜\r\n\r\n一行目\r\n---\r\n"));
}

// A record changed by another writer while the editor was open is never
// overwritten, and the user's text is kept in the file the message names.
TEST_F(KrnRecords, EditNeverOverwritesAChangeMadeWhileTheEditorWasOpen) {
    const std::string other = "別の手\n\n\n---\n";
    // The "editor" stores another text through a second krn, then edits its file.
    Editor racing("f() { printf '" + other + "' | " + std::string(KRN_BINARY) + " edit " + dir.path() +
                  " COOK 0102 - && sed -i '$s/---/ＵＳＥＲ\\n---/' \"$1\"; }; f");
    const KrnResult result = Krn({"edit", dir.path(), "COOK", "0102"});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("COOK 0102 was changed by another writer"), std::string::npos) << result.err;
    EXPECT_EQ(Record(dir, Cook, 1, 2), Sjis("別の手\r\n\r\n\r\n---\r\n"));
    const std::string kept = KeptFile(result.err);
    ASSERT_FALSE(kept.empty()) << result.err;
    EXPECT_NE(ReadFileBytes(kept).find("ＵＳＥＲ"), std::string::npos);
    // The kept text can be given again, once the user has looked.
    EXPECT_EQ(Krn({"edit", dir.path(), "COOK", "0102", "-"}, ReadFileBytes(kept)).code, 0);
    EXPECT_NE(Record(dir, Cook, 1, 2).find(Sjis("ＵＳＥＲ")), std::string::npos);
    std::filesystem::remove(kept);
}

TEST_F(KrnRecords, AnEditorThatFailsOrIsMissingWritesNothing) {
    const std::string before = ReadFileBytes(dir.File("COOK0000.KRN"));
    {
        Editor fails("false");
        const KrnResult result = Krn({"edit", dir.path(), "COOK", "0001"});
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find("the editor (false) failed"), std::string::npos) << result.err;
        std::filesystem::remove(KeptFile(result.err));
    }
    ::unsetenv("EDITOR");
    const KrnResult none = Krn({"add", dir.path(), "COOK"});
    EXPECT_EQ(none.code, 2);
    EXPECT_NE(none.err.find("set VISUAL or EDITOR"), std::string::npos) << none.err;
    EXPECT_EQ(ReadFileBytes(dir.File("COOK0000.KRN")), before);
}

TEST_F(KrnRecords, RmEmptiesTheSlotAndClearsItsMemo) {
    ASSERT_EQ(Krn({"memo", dir.path(), "COOK", "0004", "よく作る"}).code, 0);
    const KrnResult removed = Krn({"rm", dir.path(), "COOK", "0004"});
    ASSERT_EQ(removed.code, 0) << removed.err;
    EXPECT_TRUE(datafile::IsEmptyRecord(Record(dir, Cook, 0, 4)));
    EXPECT_EQ(Krn({"memo", dir.path(), "COOK", "0004"}).out, "\n");
    const KrnResult again = Krn({"rm", dir.path(), "COOK", "0004"});
    EXPECT_EQ(again.code, 0);
    EXPECT_NE(again.err.find("holds no record"), std::string::npos) << again.err;
    EXPECT_EQ(Krn({"rm", dir.path(), "COOK", "0204"}).code, 2);  // no data file 2
}

// Every change can be undone, and the undoing too.
TEST_F(KrnRecords, HistoryListsChangesAndRestoreBringsThemBack) {
    TempDir state;
    const char* before = std::getenv("XDG_STATE_HOME");
    const std::string kept = before != nullptr ? before : "";
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    const std::string original = Record(dir, Cook, 0, 2);
    ASSERT_EQ(Krn({"edit", dir.path(), "COOK", "0002", "-"}, "書き換え\n\n\n---\n").code, 0);
    ASSERT_EQ(Krn({"memo", dir.path(), "COOK", "0002", "一つ目"}).code, 0);
    ASSERT_EQ(Krn({"memo", dir.path(), "COOK", "0002", ""}).code, 0);  // a wrong paste clears it

    const KrnResult history = Krn({"history", dir.path(), "COOK", "0002"});
    ASSERT_EQ(history.code, 0) << history.err;
    const std::vector<std::string> rows = Lines(history.out);
    ASSERT_EQ(rows.size(), 3u) << history.out;
    EXPECT_TRUE(rows[0].starts_with("3  ")) << rows[0];
    EXPECT_NE(rows[0].find("COOK 0002  memo    一つ目"), std::string::npos) << rows[0];
    EXPECT_NE(rows[2].find("COOK 0002  record  " + Utf8(original.substr(0, original.find("\r\n")))), std::string::npos)
        << rows[2];
    EXPECT_EQ(Krn({"history", dir.path(), "ZATU"}).code, 1);

    const KrnResult memo = Krn({"restore", dir.path(), "3"});
    ASSERT_EQ(memo.code, 0) << memo.err;
    EXPECT_EQ(memo.out, "COOK 0002: memo restored from change 3; what it replaced is change 4\n");
    EXPECT_EQ(Krn({"memo", dir.path(), "COOK", "0002"}).out, "一つ目\n");
    ASSERT_EQ(Krn({"restore", dir.path(), "1"}).code, 0);
    EXPECT_EQ(Record(dir, Cook, 0, 2), original);
    ASSERT_EQ(Krn({"restore", dir.path(), "5"}).code, 0);  // the restore undone
    EXPECT_EQ(Record(dir, Cook, 0, 2), Sjis("書き換え\r\n\r\n\r\n---\r\n"));
    const KrnResult again = Krn({"restore", dir.path(), "5"});
    EXPECT_NE(again.err.find("already"), std::string::npos) << again.err;
    EXPECT_EQ(Krn({"restore", dir.path(), "99"}).code, 2);
    ::setenv("XDG_STATE_HOME", kept.c_str(), 1);
}

// pack --append goes through the same writer: the empty record it filled
// is in the history, and restoring it empties the slot again.
TEST_F(KrnRecords, PackAppendKeepsTheEmptyRecordsItFilledInTheHistory) {
    TempDir state;
    const char* before = std::getenv("XDG_STATE_HOME");
    const std::string kept = before != nullptr ? before : "";
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    WriteFileBytes(state.File("one.txt"), "足した\n肉\nA1\n---\n");
    const KrnResult append = Krn({"pack", "--append", "COOK", state.File("one.txt"), "-o", dir.path()});
    ASSERT_EQ(append.code, 0) << append.err;
    const KrnResult history = Krn({"history", dir.path(), "COOK"});
    ASSERT_EQ(Lines(history.out).size(), 1u) << history.out;
    EXPECT_NE(history.out.find("record  (no record)"), std::string::npos) << history.out;
    const std::string serial = history.out.substr(history.out.find("COOK ") + 5, 4);
    ASSERT_EQ(Krn({"restore", dir.path(), "1"}).code, 0);
    EXPECT_TRUE(datafile::IsEmptyRecord(Record(dir, Cook, std::stoi(serial.substr(0, 2)), std::stoi(serial.substr(2)))));
    ::setenv("XDG_STATE_HOME", kept.c_str(), 1);
}

// The program's writer and krn processes changing the same records and
// records of their own at once: every change of every writer is kept.
TEST_F(KrnRecords, TheEngineAndKrnProcessesWritingAtOnceLoseNothing) {
    constexpr int Processes = 4;
    constexpr int Rounds = 5;
    ASSERT_EQ(Krn({"edit", dir.path(), "COOK", "0000", "-"}, "共有\n\n\n\n始め\n---\n").code, 0);
    for (int w = 0; w <= Processes; ++w)
        ASSERT_EQ(Krn({"edit", dir.path(), "COOK", "001" + std::to_string(w), "-"}, "自分\n\n\n\n始め\n---\n").code, 0);
    // Each krn process edits both records Rounds times, a line of its own
    // added before the end line each time; an edit refused because another
    // writer came first is made again.
    std::vector<pid_t> children;
    for (int w = 0; w < Processes; ++w) {
        const std::string script =
            "for i in $(seq 1 " + std::to_string(Rounds) + "); do for r in 0000 001" + std::to_string(w) +
            "; do n=0; until VISUAL=\"sed -i 's/^---$/k" + std::to_string(w) + ".$i\\n---/'\" " + KRN_BINARY +
            " -q edit " + dir.path() + " COOK $r 2>/dev/null; do n=$((n+1)); [ $n -lt 200 ] || exit 1; done; done; done";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(pid);
    }
    // The engine, as the program's record dialog uses it, at the same time.
    for (int i = 1; i <= Rounds; ++i) {
        for (const RecordRef ref : {RecordRef{0, 0}, RecordRef{0, 14}}) {
            for (int attempt = 0;; ++attempt) {
                ASSERT_LT(attempt, 200);
                const std::string now = Record(dir, Cook, ref.fileNumber, ref.slot);
                const std::string text = now.substr(0, now.size() - 5) + "e." + std::to_string(i) + "\r\n---\r\n";
                if (PutRecord(dir.path(), Cook, ref, now, text).written) break;
            }
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string shared = Utf8(Record(dir, Cook, 0, 0));
    for (int i = 1; i <= Rounds; ++i) {
        EXPECT_NE(shared.find("\r\ne." + std::to_string(i) + "\r\n"), std::string::npos) << shared;
        EXPECT_NE(Utf8(Record(dir, Cook, 0, 14)).find("\r\ne." + std::to_string(i) + "\r\n"), std::string::npos);
        for (int w = 0; w < Processes; ++w) {
            const std::string mark = "\r\nk" + std::to_string(w) + "." + std::to_string(i) + "\r\n";
            EXPECT_NE(shared.find(mark), std::string::npos) << mark << shared;
            EXPECT_NE(Utf8(Record(dir, Cook, 0, 10 + w)).find(mark), std::string::npos) << mark;
        }
    }
}

// A Syncthing copy of the memo file with one memo of its own and one that
// differs: the first is taken, the other shown, and the copy removed only
// once nothing of it is left; a data file's copy is shown, never merged.
TEST_F(KrnRecords, ConflictCopiesAreListedAndTheirMemosMerged) {
    ASSERT_EQ(Krn({"memo", dir.path(), "COOK", "0002", "こちら"}).code, 0);
    const std::string ours = ReadFileBytes(dir.File("COOKMEMO.KRN"));
    ASSERT_EQ(Krn({"memo", dir.path(), "COOK", "0105", "向こうだけ"}).code, 0);
    ASSERT_EQ(Krn({"memo", dir.path(), "COOK", "0002", "あちら"}).code, 0);
    const std::string copy = dir.File("COOKMEMO.sync-conflict-20260101-120000-ABCDEFG.KRN");
    std::filesystem::rename(dir.File("COOKMEMO.KRN"), copy);
    WriteFileBytes(dir.File("COOKMEMO.KRN"), ours);
    std::string data = ReadFileBytes(dir.File("COOK0000.KRN"));
    WriteFileBytes(dir.File("COOK0000 (conflicted copy 2026-01-01 120000).KRN"), data);
    ASSERT_EQ(Krn({"edit", dir.path(), "COOK", "0007", "-"}, "こちらの手\n\n\n---\n").code, 0);

    const KrnResult listed = Krn({"conflicts", dir.path()});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("a Nextcloud conflict copy of COOK0000.KRN\n  1 records differ"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("a Syncthing conflict copy of COOKMEMO.KRN\n  1 memos only in the copy, 1 different"),
              std::string::npos);
    EXPECT_EQ(Krn({"memo", dir.path(), "COOK", "0105"}).out, "\n");  // listing merges nothing

    const KrnResult merged = Krn({"conflicts", dir.path(), "--merge"});
    ASSERT_EQ(merged.code, 0) << merged.err;
    EXPECT_NE(merged.out.find("COOK 0105: taken from the copy: 向こうだけ"), std::string::npos) << merged.out;
    EXPECT_NE(merged.out.find("COOK 0002: the collection's memo こちら, the copy's あちら"), std::string::npos);
    EXPECT_EQ(Krn({"memo", dir.path(), "COOK", "0105"}).out, "向こうだけ\n");
    EXPECT_EQ(Krn({"memo", dir.path(), "COOK", "0002"}).out, "こちら\n");
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(ReadFileBytes(dir.File("COOK0000 (conflicted copy 2026-01-01 120000).KRN")), data);

    // The user chooses the copy's memo; the next merge removes the copy.
    ASSERT_EQ(Krn({"memo", dir.path(), "COOK", "0002", "あちら"}).code, 0);
    EXPECT_NE(Krn({"conflicts", dir.path(), "--merge"}).out.find("merged; the copy is removed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(copy));
    std::filesystem::remove(dir.File("COOK0000 (conflicted copy 2026-01-01 120000).KRN"));
    EXPECT_EQ(Krn({"conflicts", dir.path()}).code, 1);
}

}  // namespace
}  // namespace karuno::testing
