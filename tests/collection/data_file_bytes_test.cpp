#include "collection/data_file_bytes.h"

#include <gtest/gtest.h>

#include <span>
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
    EXPECT_EQ(file.substr(0, 24), "804     812     821     ");
    EXPECT_EQ(file.substr(24, OffsetTableSize - 24), std::string(OffsetTableSize - 24, ' '));
    EXPECT_EQ(file.substr(OffsetTableSize), "xyz" + records[0] + records[1] + records[2]);

    SlotOffsets offsets;
    ReadSlotOffsets({file.data(), file.size()}, offsets);
    EXPECT_EQ(offsets[0], 803);
    EXPECT_EQ(offsets[2], 820);
    EXPECT_EQ(offsets[3], -1);
}

TEST(DataFileWriter, OverridesAndLimits) {
    const std::string file = BuildDataFile({RecordText({"a"}), RecordText({"b"})},
                                           {.gap = {}, .fieldOverrides = {{1, "-5"}, {99, "123456789"}}});
    EXPECT_EQ(file.substr(8, 8), "-5      ");
    EXPECT_EQ(file.substr(792, 8), "12345678");  // cut to the field
    EXPECT_EQ(file.substr(0, 8), "801     ");

    EXPECT_THROW(BuildDataFile(std::vector<std::string>(101, RecordText({}))), std::invalid_argument);
    EXPECT_THROW(BuildDataFile({}, {.gap = {}, .fieldOverrides = {{100, "1"}}}), std::invalid_argument);
    EXPECT_EQ(BuildDataFile({}), std::string(OffsetTableSize, ' '));
}

// The table as a reader takes it that reads a field's digits from its
// first byte on without stopping at the field's end: field 99 may run on
// into record 0, any other field into the next one.
SlotOffsets ReadOnOffsets(const std::string& file) {
    SlotOffsets offsets;
    for (int s = 0; s < SlotsPerFile; ++s)
        offsets[s] = ReadDecimal(std::span<const char>(file).subspan(OffsetFieldStart(s))) - 1;
    return offsets;
}

TEST(DataFileWriter, EveryFieldEndsInsideItsEightBytes) {
    const std::string digits = RecordText({"2001 a space odyssey", "1968"});
    std::string rightAligned;  // a table as other writers make it: "     801" ...
    for (int s = 0; s < 50; ++s) rightAligned += "     " + std::to_string(801 + 4 * s);
    rightAligned.resize(OffsetTableSize, ' ');
    for (int s = 0; s < 50; ++s) rightAligned += "12\r\n";
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"record 0 begins with digits", BuildDataFile(std::vector<std::string>(100, digits))},
        {"seven-digit positions", BuildDataFile(std::vector<std::string>(100, std::string(49000, '9') + "\r\n---\r\n"))},
        {"filled after right-aligned fields", ExtendDataFile(rightAligned, 50, std::vector<std::string>(50, digits))},
        {"only field 99 filled", ExtendDataFile(BuildDataFile(std::vector<std::string>(99, digits)), 99, {digits})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlotOffsets offsets;
        ReadSlotOffsets({c.file.data(), c.file.size()}, offsets);
        EXPECT_EQ(ReadOnOffsets(c.file), offsets);
        EXPECT_GT(offsets[99], offsets[98]);
        EXPECT_GT(offsets[0], 0);
    }
    // Kept right-aligned fields are written again left-aligned, the same
    // numbers, down to a field without a number.
    std::string gapped = rightAligned;
    gapped.replace(OffsetFieldStart(20), OffsetFieldWidth, "        ");
    const std::string extended = ExtendDataFile(gapped, 50, {digits});
    EXPECT_EQ(extended.substr(19 * 8, 24), "     877        885     ");
    EXPECT_EQ(extended.substr(48 * 8, 24), "993     997     1001    ");
}

// The one rule for a slot that holds no record.
TEST(DataFileWriter, EmptyRecords) {
    const struct {
        std::string record;
        bool empty;
    } cases[] = {
        {"", true},                          // a blank table field
        {EmptyRecordText(4), true},          // what fills a COOK file
        {"\r\n\r\n---\r\n", true},           // fewer field lines, still nothing
        {"---", true},                       // the end of the file cut the end line
        {"\r\n\r\n\r\n---x\r\n", false},     // the end line carries text
        {"\r\nx\r\n\r\n---\r\n", false},     // one field holds a byte
        {"\r\n\r\n\r\n\r\n \r\n---\r\n", false}, // a blank in the comment is text
    };
    for (const auto& c : cases) EXPECT_EQ(IsEmptyRecord(c.record), c.empty) << c.record;
    EXPECT_EQ(EmptyRecordText(4), "\r\n\r\n\r\n---\r\n");
    EXPECT_EQ(EmptyRecordText(0).size(), 13u * 2 + 5);
}

// A slot without a record keeps a blank field when the records around it
// are written again.
TEST(DataFileWriter, ExtendingKeepsBlankFieldsBlank) {
    const std::string file = ExtendDataFile(std::string(OffsetTableSize, ' '), 0, {"a\r\n---\r\n", "", "b\r\n---\r\n"});
    SlotOffsets offsets;
    ReadSlotOffsets({file.data(), file.size()}, offsets);
    EXPECT_EQ(offsets[0], 800);
    EXPECT_EQ(offsets[1], -1);
    EXPECT_EQ(offsets[2], 808);
}

}  // namespace
}  // namespace karuno::datafile
