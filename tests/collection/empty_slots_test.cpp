// Empty slots, told from the offset table and the file's size alone, agree
// with the one rule of an empty record (datafile::IsEmptyRecord) for every
// record of its category's form; the scan counts the slots that hold one.
#include <gtest/gtest.h>

#include "collection/data_file_bytes.h"
#include "collection/empty_slots.h"
#include "tests/support/temp_dir.h"

namespace karuno::testing {
namespace {

constexpr int Cook = 4;

TEST(EmptySlots, TheTableAloneTellsWhatTheRecordsSay) {
    // 料理 records: three field lines and an end line.
    const std::vector<std::string> records = {
            datafile::EmptyRecordText(Cook),
            datafile::RecordText({"x", "", ""}),
            datafile::RecordText({"", "", ""}).replace(6, 3, "--- 1995/04/01"),  // a dated end line is kept
            datafile::RecordText({"", "", ""}) + "",
            datafile::RecordText({"", "", "", "comment"}),
            std::string(),  // a blank table field: no record
            datafile::EmptyRecordText(Cook),  // the last slot, which runs to the end of the file
    };
    const std::vector<bool> empty = {true, false, false, true, false, true, true};
    const std::string file = datafile::BuildDataFile(records);
    SlotOffsets offsets{};
    ReadSlotOffsets(file, offsets);
    // The slots after those given have no offset: empty.
    const EmptySlotSet slots = EmptySlotsOf(offsets, static_cast<std::int64_t>(file.size()), Cook);
    for (std::size_t s = 0; s < records.size(); ++s) {
        EXPECT_EQ(slots.test(s), empty[s]) << "slot " << s;
        EXPECT_EQ(datafile::IsEmptyRecord(records[s]), empty[s]) << "the byte rule, slot " << s;
    }
    EXPECT_EQ(slots.count(), 4u + (SlotsPerFile - records.size()));

    TempDir dir;
    WriteFileBytes(DataFilePath(dir.path(), Cook, 0), file);
    WriteFileBytes(DataFilePath(dir.path(), Cook, 2), "");  // holds nothing at all
    Collection collection;
    collection.dataDir = dir.path();
    ScanCollection(collection);
    CountRecords(collection);
    EXPECT_EQ(collection.categoryCounts[Cook], 200) << "the slots, by the names, as the index files count them";
    EXPECT_EQ(collection.recordCounts[Cook], 3);
    EXPECT_TRUE(IsEmptySlot(collection, Cook, 0, 0));
    EXPECT_FALSE(IsEmptySlot(collection, Cook, 0, 1));

    // A command in one category reads no other's tables: 映画's file is
    // left unread, its counts 0, 料理's counted as before.
    constexpr int Films = 0;
    const std::vector<std::string> films(2, datafile::RecordText(std::vector<std::string>(14, "x")));
    WriteFileBytes(DataFilePath(dir.path(), Films, 0), datafile::BuildDataFile(films));
    ScanCollection(collection);
    CountRecords(collection, Cook);
    EXPECT_EQ(collection.recordCounts[Cook], 3);
    EXPECT_EQ(collection.recordCounts[Films], 0);
    EXPECT_FALSE(IsEmptySlot(collection, Films, 0, 2));
    CountRecords(collection);
    EXPECT_EQ(collection.recordCounts[Films], 2);
    EXPECT_TRUE(IsEmptySlot(collection, Films, 0, 2));
}

}  // namespace
}  // namespace karuno::testing
