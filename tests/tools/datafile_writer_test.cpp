/*
 * Checks data files built in memory byte for byte: a table of 100 eight-byte position fields, an
 * optional gap, then the records one after another. One case reads the table back with
 * ReadSlotOffsets, so writer and reader must agree on the format.
 */
#include "tools/datafile_writer/datafile_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "collection/data_file.h"

namespace karuno::datafile {
namespace {

TEST(DataFileWriter, RecordText) {
    EXPECT_EQ(RecordText({"title", "", "1999"}), "title\r\n\r\n1999\r\n---\r\n");
    EXPECT_EQ(RecordText({}), "---\r\n");
}

TEST(DataFileWriter, TableHoldsOneBasedPositionsAndBlanks) {
    const std::vector<std::string> records = {RecordText({"a"}), RecordText({"bb"}), RecordText({"ccc"})};
    const std::string file = BuildDataFile(records, {.gap = "xyz", .fieldOverrides = {}});
    // The table takes 800 bytes and the gap 3, so the first record starts at byte 804, counted
    // from 1. The records before the next two are 8 and 9 bytes long, hence 812 and 821.
    EXPECT_EQ(file.substr(0, 24), "     804     812     821");
    EXPECT_EQ(file.substr(24, OffsetTableSize - 24), std::string(OffsetTableSize - 24, ' '));
    EXPECT_EQ(file.substr(OffsetTableSize), "xyz" + records[0] + records[1] + records[2]);

    SlotOffsets offsets;
    ReadSlotOffsets({file.data(), file.size()}, offsets);
    // Read back, positions count from 0, and a blank field gives -1.
    EXPECT_EQ(offsets[0], 803);
    EXPECT_EQ(offsets[2], 820);
    EXPECT_EQ(offsets[3], -1);
}

TEST(DataFileWriter, OverridesAndLimits) {
    const std::string file = BuildDataFile({RecordText({"a"}), RecordText({"b"})},
                                           {.gap = {}, .fieldOverrides = {{1, "-5"}, {99, "123456789"}}});
    EXPECT_EQ(file.substr(8, 8), "-5      ");
    EXPECT_EQ(file.substr(792, 8), "12345678");  // cut to the field
    EXPECT_EQ(file.substr(0, 8), "     801");

    // Slots run from 0 to 99, so a 101st record and an override for slot 100 are both refused.
    EXPECT_THROW(BuildDataFile(std::vector<std::string>(101, RecordText({}))), std::invalid_argument);
    EXPECT_THROW(BuildDataFile({}, {.gap = {}, .fieldOverrides = {{100, "1"}}}), std::invalid_argument);
    EXPECT_EQ(BuildDataFile({}), std::string(OffsetTableSize, ' '));
}

}  // namespace
}  // namespace karuno::datafile
