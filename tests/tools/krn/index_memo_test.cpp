// index and memo: the files they write, compared with what the program writes.
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "collection/index_files.h"
#include "collection/memo_store.h"
#include "tests/support/child_process.h"
#include "tests/support/sjis.h"
#include "tests/tools/krn/krn_fixture.h"

namespace karuno::testing {
namespace {

using KrnIndex = KrnCollection;
using KrnMemo = KrnCollection;
using KrnSearch = KrnCollection;

// Sorted because a directory is listed in no fixed order. As the whole list is compared, a test
// also fails on an index file that should be gone.
std::vector<std::string> IndexFiles(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find("IDX") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs set several times on one folder, with each step building on the files the last one left.
// ZATUIDX2.KRN is there from the start and must outlast each change to EIGA.
TEST_F(KrnIndex, SetMakesTheNamedFieldsAndTheYearAndKeepsOtherCategories) {
    ASSERT_EQ(Krn({"index", dir.path(), "set", "ZATU", "分類"}).code, 0);
    EXPECT_EQ(IndexFiles(dir.path()), (std::vector<std::string>{"ZATUIDX2.KRN"}));

    KrnResult set = Krn({"index", dir.path(), "set", "EIGA", "ID", "題名", "-v"});
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_NE(set.err.find("映　画　項目"), std::string::npos);  // progress on standard error, with -v
    // Two fields were named but three files appear: 題名 gives IDX1, ID gives IDXD, and IDX7, the
    // year, is added unasked.
    EXPECT_EQ(IndexFiles(dir.path()),
              (std::vector<std::string>{"EIGAIDX1.KRN", "EIGAIDX7.KRN", "EIGAIDXD.KRN", "ZATUIDX2.KRN"}));

    // Naming other fields drops the category's old ones; none drops all.
    ASSERT_EQ(Krn({"index", dir.path(), "set", "EIGA", "国"}).code, 0);
    // 国 gives IDX8. The year's file is there again although it was not named, while IDX1 and IDXD
    // are gone.
    EXPECT_EQ(IndexFiles(dir.path()), (std::vector<std::string>{"EIGAIDX7.KRN", "EIGAIDX8.KRN", "ZATUIDX2.KRN"}));
    ASSERT_EQ(Krn({"index", dir.path(), "set", "EIGA"}).code, 0);
    EXPECT_EQ(IndexFiles(dir.path()), (std::vector<std::string>{"ZATUIDX2.KRN"}));

    // The index file holds the folded field of every record, as the builder writes it.
    const std::string index = ReadFileBytes(dir.File("ZATUIDX2.KRN"));
    // The first line is the number of records, which status later compares with the data files.
    // With one line for each of the 300 records that makes 301 line ends.
    EXPECT_EQ(index.rfind("300\r\n", 0), 0u);
    EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 301);

    EXPECT_EQ(Krn({"index", dir.path(), "set", "TAMB", "4"}).code, 2);  // no box for it
}

// Creating or deleting a file needs write permission on its folder, so mode 0555 stops both.
// Permission bits do not hold root back, so krn has to run here without root's rights.
TEST_F(KrnIndex, AFolderThatCannotBeWrittenFailsWithTheBuildersMessage) {
    ASSERT_EQ(Krn({"index", dir.path(), "set", "ZATU", "分類"}).code, 0);
    ::chmod(dir.path().c_str(), 0555);
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"a file to delete", {"index", dir.path(), "set", "ZATU"}},
        {"a file to write", {"index", dir.path(), "set", "COOK", "名称"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The outcome comes back as an exit status, 0 for the expected failure and 1 for another
        // result, so the lambda returns a number instead of using EXPECT, and the checks follow
        // here.
        const int status = AsUnprivilegedUser([&] {
            const KrnResult result = Krn(testCase.args);
            return result.code == 2 && result.err.find("ディスクへ書き込めません") != std::string::npos ? 0 : 1;
        });
        ASSERT_TRUE(WIFEXITED(status));
        // This must come before the comparison with 0: a run that could not give up its rights
        // says nothing about krn and is skipped, not failed.
        if (WEXITSTATUS(status) == CannotDropRights) GTEST_SKIP() << "cannot run as an unprivileged user";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "exit 2 with the builder's message";
        // Holds for both cases: the file that was to be deleted is still there, and no COOK file
        // was begun.
        EXPECT_EQ(IndexFiles(dir.path()), (std::vector<std::string>{"ZATUIDX2.KRN"}));
    }
    ::chmod(dir.path().c_str(), 0700);
}

// The copied data file adds records that COOKIDX1.KRN does not know of. Searching through the
// index would miss them, so krn has to fall back to the data files, and the row count shows that
// it found them.
TEST_F(KrnSearch, AStaleCategoryIsSearchedThroughItsDataFilesWithANote) {
    ASSERT_EQ(Krn({"index", dir.path(), "set", "COOK", "名称"}).code, 0);
    const KrnResult fresh = Krn({"search", dir.path(), "COOK", "名称=a", "-v"});
    EXPECT_NE(fresh.err.find("through index files"), std::string::npos) << fresh.err;
    std::filesystem::copy_file(dir.File("COOK0000.KRN"), dir.File("COOK0007.KRN"));

    const KrnResult stale = Krn({"search", dir.path(), "COOK", "名称=a", "-v"});
    EXPECT_NE(stale.err.find("through data files"), std::string::npos) << stale.err;
    EXPECT_NE(stale.err.find("the index files of COOK are stale"), std::string::npos) << stale.err;
    // The multiplication comes first on purpose, as 4 / 3 alone is 1 in integers. With 30 rows
    // before, 10 of them from file 0, the copy brings 10 more: 30 * 4 / 3 = 40.
    EXPECT_EQ(RowSerials(stale.out).size(), RowSerials(fresh.out).size() * 4 / 3) << "file 7 repeats file 0";
}

TEST_F(KrnIndex, StatusShowsStaleFilesAndRefreshRewritesThem) {
    ASSERT_EQ(Krn({"index", dir.path(), "set", "COOK", "名称"}).code, 0);
    EXPECT_EQ(Lines(Krn({"index", dir.path(), "status"}).out)[4], "料　理: COOKIDX1.KRN(名称) - up to date");

    std::filesystem::copy_file(dir.File("COOK0000.KRN"), dir.File("COOK0007.KRN"));
    KrnResult status = Krn({"index", dir.path(), "status"});
    // Stale files are a finding, not an error, so the exit code stays 0.
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(Lines(status.out)[4],
              "料　理: COOKIDX1.KRN(名称) - stale, refresh it (COOKIDX1.KRN was built for another number of records)");
    EXPECT_EQ(Lines(status.out)[0], "映　画: no index files");

    // No fields are named: refresh takes them from the index files present, so the same single
    // file comes back, now with 400 as its count.
    ASSERT_EQ(Krn({"index", dir.path(), "refresh", "COOK"}).code, 0);
    EXPECT_EQ(IndexFiles(dir.path()), (std::vector<std::string>{"COOKIDX1.KRN"}));
    EXPECT_EQ(ReadFileBytes(dir.File("COOKIDX1.KRN")).rfind("400\r\n", 0), 0u);
    EXPECT_EQ(Lines(Krn({"index", dir.path(), "status"}).out)[4], "料　理: COOKIDX1.KRN(名称) - up to date");
}

TEST_F(KrnMemo, StoresInTheProgramsMemoFileAndReadsBack) {
    // Without a text, memo reads. A record that has no memo gives an empty line.
    EXPECT_EQ(Krn({"memo", dir.path(), "BOOK", "0312"}).out, "\n");
    ASSERT_EQ(Krn({"memo", dir.path(), "BOOK", "0312", "二度目に読む"}).code, 0);
    EXPECT_EQ(Krn({"memo", dir.path(), "BOOK", "0312"}).out, "二度目に読む\n");
    EXPECT_EQ(Lines(Krn({"show", dir.path(), "BOOK", "0312"}).out).back(), "Memo:二度目に読む");

    // The program's store reads the same memo.
    Engine engine;
    OpenEngine(engine, 2);
    // Serial 0312 splits into block 3 and entry 12 within it. The stored bytes are Shift_JIS, so
    // the expected text is converted before it is compared.
    LoadMemoBlock(engine.memo, 3);
    EXPECT_EQ(std::string(MemoEntry(engine.memo, 12)), Sjis("二度目に読む"));
    EXPECT_EQ(ReadFileBytes(dir.File("BOOKMEMO.KRN")).size(), 1000u + 6000u);
}

// The limit counts bytes as stored, not characters. あ takes 2 bytes in Shift_JIS, so with 57
// letters it makes 58 characters but 59 bytes and is refused. The third text is short enough and
// is refused for its line break.
TEST_F(KrnMemo, AMemoLongerThan58BytesIsRefusedAndTheStoredOneKept) {
    const std::string fits = std::string(58, 'a');
    ASSERT_EQ(Krn({"memo", dir.path(), "EIGA", "0000", fits}).code, 0);
    const std::string before = ReadFileBytes(dir.File("EIGAMEMO.KRN"));
    for (const std::string& memo : {std::string(59, 'b'), std::string("あ") + std::string(57, 'c'), std::string("a\nb")}) {
        KrnResult refused = Krn({"memo", dir.path(), "EIGA", "0000", memo});
        EXPECT_EQ(refused.code, 2);
        EXPECT_FALSE(refused.err.empty());
    }
    // Compares the whole file, so a refusal that touched another record's memo would show as well.
    EXPECT_EQ(ReadFileBytes(dir.File("EIGAMEMO.KRN")), before);
    EXPECT_EQ(Krn({"memo", dir.path(), "EIGA", "0000"}).out, fits + "\n");
    // Serial 0200 would belong to data file 2, so a short, valid memo is refused too when its
    // record does not exist.
    EXPECT_EQ(Krn({"memo", dir.path(), "EIGA", "0200", "x"}).code, 2);  // no data file 2
}

}  // namespace
}  // namespace karuno::testing
