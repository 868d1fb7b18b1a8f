// The journal of a commit of several data files: the next writer puts in
// place what a killed commit left, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include "collection/commit_journal.h"
#include "collection/data_file_writer.h"
#include "tests/support/temp_dir.h"

namespace karuno::testing {
namespace {

constexpr int Cook = 4;

TEST(CommitJournal, TheNextWriterFinishesWhatAKilledCommitLeft) {
    TempDir dir;
    WriteFileBytes(dir.File(".COOK0001.KRN.0000beef"), "new one");     // left by the kill
    WriteFileBytes(dir.File(".COOK0000.KRN.0000cafe"), "replacing");   // left by the kill
    WriteFileBytes(dir.File("COOK0000.KRN"), "old");
    WriteFileBytes(dir.File("COOK0003.KRN"), "someone else's");
    WriteFileBytes(dir.File(".COOK0003.KRN.0000dead"), "never over another file");
    ASSERT_TRUE(WriteCommitJournal(dir.path(), Cook,
                                   {{false, ".COOK0000.KRN.0000cafe", "COOK0000.KRN"},
                                    {true, ".COOK0001.KRN.0000beef", "COOK0001.KRN"},
                                    {true, ".COOK0002.KRN.00000000", "COOK0002.KRN"},  // put in place before the kill
                                    {true, ".COOK0003.KRN.0000dead", "COOK0003.KRN"},
                                    {true, "../.elsewhere", "COOK0004.KRN"},
                                    {false, ".x", "../outside"}}));
    const DataFileChange change(dir.path(), Cook);  // every writer finishes it first
    ASSERT_TRUE(change.IsHeld());
    EXPECT_EQ(ReadFileBytes(dir.File("COOK0000.KRN")), "replacing");
    EXPECT_EQ(ReadFileBytes(dir.File("COOK0001.KRN")), "new one");
    EXPECT_FALSE(std::filesystem::exists(dir.File("COOK0002.KRN")));
    EXPECT_EQ(ReadFileBytes(dir.File("COOK0003.KRN")), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(dir.File("COOK0004.KRN")));
    EXPECT_FALSE(std::filesystem::exists(CommitJournalPath(dir.path(), Cook)));
    EXPECT_EQ(FinishInterruptedCommit(dir.path(), Cook), 0) << "once";
}

}  // namespace
}  // namespace karuno::testing
