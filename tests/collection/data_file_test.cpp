/*
 * Checks reading of a data file that opens with an 800-byte table of 100 eight-byte position
 * fields, followed by record text. The tests go from the bottom up: numbers and slot offsets
 * first, then record ends and the marking of unusable offsets, then lines and the text channel,
 * and last the two ways to fetch records by slot. One way keeps a file open and reads the slot
 * asked for; the other moves a window over the file as the slots are asked for in order. Both run
 * over the same damaged files and must agree on which slots are empty. Expected texts come from
 * records that carry their slot number, so bytes from a wrong slot show up as a mismatch.
 */
#include "collection/data_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/collection/collection_fixtures.h"
#include "tests/support/temp_dir.h"
#include "collection/data_file_bytes.h"

namespace karuno {
namespace {

using testing::CollectionIn;
using testing::SizedRecord;
using testing::TempDir;
using testing::WriteFileBytes;

// The span only points into the string, so the string must outlive it. The closing NUL is not part
// of the span.
std::span<const char> Bytes(const std::string& text) { return {text.data(), text.size()}; }

// Slot s begins with the tag and its number, as in "E1.0". Built without a gap, equal sizes make
// the offsets easy to work out: with 200 bytes each, slot 1 begins at 800 + 200 = 1000.
std::vector<std::string> Records(int count, std::size_t size, const std::string& tag = "R") {
    std::vector<std::string> records;
    for (int s = 0; s < count; ++s) records.push_back(SizedRecord(tag + std::to_string(s), 3, size));
    return records;
}

// ---- Numbers and offsets ----

TEST(DataFile, ReadsDecimalsAsTheOffsetTableIsRead) {
    struct Case {
        std::string text;
        // The lowest 32-bit value is spelled -2147483647 - 1 below because the literal 2147483648
        // does not fit an int. 4294967297 is 2^32 + 1, so wrapping leaves 1.
        std::int32_t value;
    } cases[] = {
        {"803", 803},      {"     803", 803}, {"803     ", 803}, {"\t\r\n\v\f 7x", 7},
        {"+12", 12},       {"-50", -50},      {"", 0},          {"   ", 0},
        {"abc", 0},        {"- 5", 0},        {"0", 0},         {"4294967297", 1},  // wraps in 32 bits
        {"2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDecimal(Bytes(c.text)), c.value) << '"' << c.text << '"';
}

TEST(DataFile, SlotOffsetsComeFromTheirOwnFieldsOnly) {
    std::string header(800, ' ');
    // Overwrites just as many bytes as the text has, from byte 8 * s on, so the header stays 800
    // bytes long and an empty text leaves the field blank.
    auto field = [&](int s, const std::string& text) { header.replace(8 * s, text.size(), text); };
    field(0, "     803");
    field(1, "803     ");
    field(2, "");  // blank, followed by the number of field 3
    field(3, "    1900");
    field(4, "0");
    field(5, "-50");
    field(6, "99999999");
    field(99, "   12345");
    header += "67890";  // digits right after the table do not lengthen field 99

    SlotOffsets offsets;
    ReadSlotOffsets(Bytes(header), offsets);
    // The table counts positions from 1 and the offsets count from 0, hence 803 becomes 802.
    // Blanks before or after the digits make no difference.
    EXPECT_EQ(offsets[0], 802);
    EXPECT_EQ(offsets[1], 802);
    // A blank field reads as 0, and 0 - 1 gives the -1 that marks an empty slot. Skipping blanks
    // across the field's border would find 1900 and give 1899 here.
    EXPECT_EQ(offsets[2], -1);
    EXPECT_EQ(offsets[3], 1899);
    EXPECT_EQ(offsets[4], -1);
    EXPECT_EQ(offsets[5], -51);
    EXPECT_EQ(offsets[6], 99999998);
    EXPECT_EQ(offsets[7], -1);
    // The text in field 99 fills its last byte, so the digits after the table touch it. A read
    // without a limit would take 1234567890.
    EXPECT_EQ(offsets[99], 12344);

    // A header cut short reads as blanks from its end on.
    ReadSlotOffsets(Bytes(header).first(10), offsets);
    EXPECT_EQ(offsets[0], 802);
    EXPECT_EQ(offsets[1], 79);  // "80" is all that is left of field 1
    EXPECT_EQ(offsets[2], -1);
}

// The end is the smallest offset strictly above the slot's own, wherever it stands in the table.
// Slot 0 at 800 ends at 1000, not at slot 1's 1400; slots 2 and 3 share 1000 and both end at 1200;
// slot 1 has the highest offset and ends at the file size.
TEST(DataFile, ARecordEndsAtTheNextHigherOffset) {
    SlotOffsets offsets;
    // The 94 slots not set below must be empty, or their offsets would count as possible ends.
    offsets.fill(-1);
    const std::int32_t table[] = {800, 1400, 1000, 1000, -1, 1200};
    std::copy(std::begin(table), std::end(table), offsets.begin());
    const std::int64_t ends[] = {1000, 2000, 1200, 1200, -1, 1400};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(RecordEnd(offsets, s, 2000), ends[s]) << s;

    // All slots at once, as each on its own, on tables in and out of order
    // with repeats, empty slots and offsets past the end of the file.
    std::mt19937 random(20261225);
    for (int round = 0; round < 2000; ++round) {
        // About one slot in five is empty. Odd rounds draw the others from only 60 values, which
        // brings many repeats; even rounds spread them over 6000.
        for (std::int32_t& offset : offsets)
            offset = random() % 5 == 0 ? -1 : static_cast<std::int32_t>(800 + random() % (round % 2 ? 60 : 6000));
        if (round % 3 == 0) std::sort(offsets.begin(), offsets.end());  // in order, the empty slots first
        if (round % 3 == 1) {  // in order around empty slots
            std::vector<std::int32_t> kept;
            for (std::int32_t offset : offsets)
                if (offset >= 0) kept.push_back(offset);
            std::sort(kept.begin(), kept.end());
            // The sorted values go back into the non-empty slots they were taken from. Both loops
            // use the same test, so the iterator gives out exactly as many values as were kept.
            auto next = kept.begin();
            for (std::int32_t& offset : offsets)
                if (offset >= 0) offset = *next++;
        }
        // Sizes run from 800 to 7799 while offsets reach 6799, so in some rounds part of the table
        // points past the end.
        const std::int64_t fileSize = 800 + static_cast<std::int64_t>(random() % 7000);
        const std::array<std::int64_t, SlotsPerFile> all = RecordEnds(offsets, fileSize);
        for (int s = 0; s < SlotsPerFile; ++s) ASSERT_EQ(all[s], RecordEnd(offsets, s, fileSize)) << round << " " << s;
    }
}

// An offset is kept when it is at least 0 and below the file size; otherwise it becomes -1. Offset
// 2000 in a file of 2000 bytes has no byte to read, and a size of 0 empties every slot. Order and
// repeats play no part, since record ends are found by value.
TEST(DataFile, DamagedOffsetsAreMarkedEmpty) {
    struct Case {
        std::vector<std::int32_t> offsets;  // the first slots; the rest are -1
        std::int64_t fileSize;
        std::vector<std::int32_t> kept;
    } cases[] = {
        {{800, 900, 1000}, 2000, {800, 900, 1000}},
        {{800, 900, 850, 1000}, 2000, {800, 900, 850, 1000}},     // out of order: kept
        {{800, 900, 900, 1000}, 2000, {800, 900, 900, 1000}},     // repeats: kept
        {{800, -51, 1000}, 2000, {800, -1, 1000}},                // negative
        {{800, 99999998, 1000}, 2000, {800, -1, 1000}},           // past the end
        {{800, 2000}, 2000, {800, -1}},                           // at the very end
        {{0, 10, 800}, 900, {0, 10, 800}},                        // inside the table is allowed
        {{800, 900}, 0, {-1, -1}},                                // no file
    };
    for (const Case& c : cases) {
        SlotOffsets offsets;
        offsets.fill(-1);
        std::copy(c.offsets.begin(), c.offsets.end(), offsets.begin());
        MarkDamagedOffsets(offsets, c.fileSize);
        EXPECT_EQ(std::vector<std::int32_t>(offsets.begin(), offsets.begin() + c.kept.size()), c.kept);
        // The slots behind the listed ones began as -1 and must still be empty afterwards.
        for (std::size_t s = c.kept.size(); s < offsets.size(); ++s) EXPECT_EQ(offsets[s], -1);
    }
}

// ---- ExtractLine ----

TEST(DataFile, ExtractLineCopiesOneLineOfAtMost80Bytes) {
    const std::string longLine(100, 'L');
    const std::string noLineFeed(8000, 'x');
    // 79 letters and a two-byte character make 81 bytes, so the limit of 80 keeps only the
    // character's first byte.
    const std::string sjis79 = std::string(79, 'a') + "\x82\xA0" + "\r\n";  // cut inside あ
    struct Case {
        std::string text;
        int n;
        std::string line;  // may hold NUL bytes: what dest holds before its final NUL
    } cases[] = {
        {"first\r\nsecond\r\n---\r\n", 0, "first"},
        {"first\r\nsecond\r\n---\r\n", 1, "second"},
        {"\r\nX\r\n", 0, ""},
        {longLine + "\r\n", 0, std::string(80, 'L')},
        {noLineFeed + "tail\r\nnext\r\n", 1, "tail"},  // the skip stops after 8000 bytes
        {std::string("A\0B\r\n", 5), 0, std::string("A\0B", 3)},  // NUL stops neither skip nor copy
        {std::string("\0\n", 2) + "two\r\n", 1, "two"},
        {"A\nB\r\n", 0, "A\nB"},                     // only a CR ends the copy
        {"ABC", 0, "ABC"},                           // the end of the text ends it too
        {"A\r\n", 2, ""},                            // no such line
        {sjis79, 0, std::string(79, 'a') + "\x82"},  // the cut counts bytes
        {std::string(7999, 'x') + "\nAB\r\n", 1, "AB"},       // an LF at the last byte examined counts
        {std::string(7999, 'x') + "\nAB\nC\r\n", 2, "AB\nC"}, // and the skip ends right after it
        {std::string(8000, 'x') + "\nAB\r\n", 1, "\nAB"},     // one byte further it does not
    };
    for (const Case& c : cases) {
        ExtractedLine dest;
        // With the buffer full of '?', the NUL check below passes only if ExtractLine wrote the
        // NUL itself.
        dest.fill('?');
        ExtractLine(dest, Bytes(c.text), c.n);
        // The length comes from the expected line, so bytes after a NUL inside the line are
        // compared as well.
        EXPECT_EQ(std::string(dest.data(), c.line.size()), c.line) << "line " << c.n;
        EXPECT_EQ(dest[c.line.size()], '\0') << "line " << c.n;
    }
}

// ---- TextChannel ----

TEST(DataFile, TextChannelDropsCrAndEndsAtControlZ) {
    TempDir dir;
    // The literal is split after \x1A because the "af" of "after" would otherwise be read as
    // further hex digits.
    const std::string text = "L1\r\nL2\r\r\n\rL3\r\n\x1A" "after\r\n";
    WriteFileBytes(dir.File("T.KRN"), text);
    TextChannel channel;
    ASSERT_TRUE(channel.Open(dir.File("T.KRN")));

    // One byte more than the 63 asked for leaves room for the closing NUL.
    char line[64];
    std::vector<std::string> lines;
    while (channel.ReadLine(line, 63) > 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"L1\n", "L2\n", "L3\n"}));
    EXPECT_TRUE(channel.AtEnd());

    // A seek clears the end state, so text behind the 0x1A can be read. The six bytes counted are
    // "after" and the LF; the CR is dropped.
    channel.Seek(static_cast<std::int64_t>(text.find("after")));
    EXPECT_EQ(channel.ReadLine(line, 63), 6);
    EXPECT_STREQ(line, "after\n");

    channel.Seek(0);
    EXPECT_EQ(channel.ReadLine(line, 2), 2);  // cut at maxBytes, the rest comes next
    EXPECT_STREQ(line, "L1");
    EXPECT_EQ(channel.ReadLine(line, 63), 1);
    EXPECT_STREQ(line, "\n");

    // A seek to a negative offset leaves the channel at its end, so the next read gives 0 bytes
    // and an empty line.
    channel.Seek(-5);
    EXPECT_EQ(channel.ReadLine(line, 63), 0);
    EXPECT_STREQ(line, "");
    channel.Seek(1 << 20);
    EXPECT_EQ(channel.ReadLine(line, 63), 0);

    // Seeking and reading must also be harmless on a channel that has no file, with 0 bytes as the
    // answer.
    TextChannel neverOpened;
    neverOpened.Seek(0);
    EXPECT_EQ(neverOpened.ReadLine(line, 63), 0);
}

// The text channel as stated, one byte at a time over the file's bytes.
struct ByteByByteChannel {
    // Held by reference, so the string must outlive the model and stay unchanged while it is read.
    const std::string& bytes;
    std::int64_t position = 0;
    bool atEnd = false;

    // A negative offset sets the end state and leaves the position as it was; any other offset
    // clears the end state, even one past the last byte, where the next read sets it again.
    void Seek(std::int64_t offset) {
        atEnd = offset < 0;
        if (!atEnd) position = offset;
    }
    std::string ReadLine(int maxBytes) {
        std::string line;
        // Only kept bytes count towards maxBytes, since a CR is skipped before it reaches the
        // line. A limit of 0 reads nothing and does not touch the end state.
        while (static_cast<int>(line.size()) < maxBytes && !atEnd) {
            if (position >= static_cast<std::int64_t>(bytes.size()) || bytes[position] == '\x1A') {
                atEnd = true;
                // Steps over the 0x1A. No read goes on from here without a seek, so in the test
                // below this position only serves as the centre for nearby seeks.
                ++position;
                break;
            }
            const char c = bytes[position++];
            if (c == '\r') continue;
            line.push_back(c);
            if (c == '\n') break;
        }
        return line;
    }
};

// Long files read through the channel's read-ahead: CRs, LFs and 0x1A at
// and around every multiple of 4096 bytes (so at the borders of any piece
// size), long lines cut by maxBytes, and seeks forwards, backwards, inside
// and outside what was read ahead.
TEST(DataFile, TextChannelReadsLongFilesAsByteByByte) {
    TempDir dir;
    std::mt19937 random(8128);
    for (int round = 0; round < 6; ++round) {
        std::string bytes;
        const std::size_t size = 70000 + 9000 * round;
        while (bytes.size() < size) {
            // About one piece in twenty ends a line. A 0x1A comes only about once in 4000 pieces,
            // because each one stops the reading until the next seek.
            const int kind = static_cast<int>(random() % 40);
            if (kind == 0) bytes += "\r\n";
            else if (kind == 1) bytes += '\r';
            else if (kind == 2) bytes += '\n';
            else if (kind == 3 && random() % 100 == 0) bytes += '\x1A';
            else bytes += static_cast<char>('a' + random() % 26);
        }
        // The bound keeps two more bytes behind the border, so the longest edge, three bytes
        // placed at the border itself, overwrites existing bytes and the file keeps its length.
        for (std::size_t border = 4096; border + 2 < bytes.size(); border += 4096) {
            const char* edges[] = {"\r\n", "\n\r", "\x1A", "\r", "\r\r\n", "ab"};
            // The choice moves on by one with each border and each round, so over the six rounds a
            // border present in all of them meets each of the six edges.
            const std::string edge = edges[(border / 4096 + static_cast<std::size_t>(round)) % std::size(edges)];
            // At odd multiples of 4096 the edge starts on the border, at even ones a byte before
            // it. "\r\n" at 8191 thus has its CR before the border and its LF after it.
            bytes.replace(border - 1 + (border / 4096) % 2, edge.size(), edge);
        }
        WriteFileBytes(dir.File("L.KRN"), bytes);
        TextChannel channel;
        ASSERT_TRUE(channel.Open(dir.File("L.KRN")));
        ByteByByteChannel expected{bytes};

        // Reads ask for at most 1500 bytes, so 2000 leave room for the NUL.
        std::vector<char> line(2000);
        std::uniform_int_distribution<int> maxBytes(1, 1500);
        std::uniform_int_distribution<std::int64_t> anywhere(-3, static_cast<std::int64_t>(bytes.size()) + 3);
        for (int call = 0; call < 4000; ++call) {
            // Once the end is reached, reads would give nothing more, so a seek follows at once;
            // otherwise about one call in eight seeks.
            if (random() % 8 == 0 || expected.atEnd) {
                std::int64_t offset = anywhere(random);
                // Half of the seeks land within 50 bytes of the current position, forwards or
                // backwards, where bytes read ahead may still be usable. The others go anywhere,
                // up to three bytes outside the file.
                if (random() % 2 == 0) offset = static_cast<std::int64_t>(expected.position) - 50 + random() % 100;
                channel.Seek(offset);
                expected.Seek(offset);
            }
            // A quarter of the reads ask for 0 to 3 bytes, which cuts lines in the middle and
            // includes the limit that must read nothing.
            const int most = random() % 4 == 0 ? static_cast<int>(random() % 4) : maxBytes(random);
            const std::string want = expected.ReadLine(most);
            const int got = channel.ReadLine(line.data(), most);
            ASSERT_EQ(std::string(line.data(), static_cast<std::size_t>(std::max(got, 0))), want)
                << "round " << round << " call " << call << " max " << most;
            ASSERT_EQ(line[static_cast<std::size_t>(got)], '\0');
            ASSERT_EQ(channel.AtEnd(), expected.atEnd) << "round " << round << " call " << call;
        }
    }
}

// ---- The open data file ----

TEST(DataFile, OpenDataFileReusesOnlyTheSameCategoryAndNumber) {
    TempDir dir;
    const auto eiga = Records(100, 200, "E");
    const auto mus = Records(100, 200, "M");
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("EIGA0003.KRN"), eiga));
    // The gap of three bytes moves slot 1 from 1000 to 1003, so the offsets as well as the text
    // tell which file was read.
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("mus_0003.krn"), mus, {.gap = "gap", .fieldOverrides = {}}));
    Collection collection = CollectionIn(dir.path());
    OpenDataFileState state;

    OpenDataFile(state, collection, 0, 3);
    // openFile holds the file number plus one, so file 0 differs from the 0 that means nothing is
    // open.
    EXPECT_EQ(state.openFile, 4);
    EXPECT_EQ(state.slotOffsets[1], 1000);
    // Asking for five bytes must also leave a NUL behind them, as the string comparison on the
    // buffer depends on it.
    ASSERT_EQ(ReadRecordBytes(state, 1, 5), 5);
    EXPECT_STREQ(state.buffer.data(), "E1.0\r");

    // A second call reads nothing again: a file put in the old one's place
    // is not seen, and the open handles still read the old bytes.
    std::filesystem::rename(dir.File("mus_0003.krn"), dir.File("EIGA0003.KRN"));
    OpenDataFile(state, collection, 0, 3);
    // Reading the replaced file again would give 1003 here.
    EXPECT_EQ(state.slotOffsets[1], 1000);
    ASSERT_EQ(ReadRecordBytes(state, 1, 5), 5);
    EXPECT_STREQ(state.buffer.data(), "E1.0\r");

    // Another category with the same number is another file.
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("MUS_0003.KRN"), mus, {.gap = "gap", .fieldOverrides = {}}));
    OpenDataFile(state, collection, 1, 3);
    EXPECT_EQ(state.openCategory, 1);
    EXPECT_EQ(state.slotOffsets[1], 1003);
    // The seek places dataStream at the start of the record, and reading goes on from there as
    // text, without the CR.
    ASSERT_TRUE(SeekRecordText(state, 99));
    char line[1000];
    EXPECT_EQ(state.dataStream.ReadLine(line, 999), 6);
    EXPECT_STREQ(line, "M99.0\n");

    // After closing, the state can still be asked for records: reads give 0 bytes and seeks fail.
    CloseDataFile(state);
    EXPECT_EQ(state.openFile, 0);
    EXPECT_EQ(ReadRecordBytes(state, 1, 5), 0);
    EXPECT_FALSE(SeekRecordText(state, 1));
}

// ---- The record window ----

struct WindowCase {
    const char* name;
    std::vector<std::string> records;
    // The last slot that lies whole in the first window. In the varied case slot 45 begins at
    // 49130 and ends at 50130, past the 50000 bytes, so 46 slots begin in the window and the last
    // whole one is 44, the count less 2.
    int lastSlotAfterBegin;
};

// With endRecords, a record's text ends at its end line's CR; the last
// record keeps its LF, ended by the NUL after the data, and a record longer
// than the window is its first WindowSize bytes.
std::string EndRecordsText(const std::string& record, bool last) {
    // A record of exactly WindowSize bytes is not cut here; it goes on to the next line and loses
    // only its LF.
    if (record.size() > static_cast<std::size_t>(WindowSize)) return record.substr(0, WindowSize);
    return last ? record : record.substr(0, record.size() - 1);
}

// The parameter is endRecords, so each case runs with and without the NUL that ends a record.
class RecordWindowTest : public ::testing::TestWithParam<bool> {};

TEST_P(RecordWindowTest, DeliversEverySlotOnceInOrderAcrossWindows) {
    const bool endRecords = GetParam();
    std::vector<std::string> varied;
    for (int s = 0; s < 100; ++s) varied.push_back(SizedRecord("V" + std::to_string(s), 13, 1000 + 37 * (s % 5)));
    std::size_t firstWindowSlots = 0;  // slots that begin in the first window
    for (std::size_t at = 800; firstWindowSlots < varied.size() && at < 50000; ++firstWindowSlots)
        at += varied[firstWindowSlots].size();

    const WindowCase cases[] = {
        {"under one window", Records(100, 200), 99},
        {"exactly one window", Records(100, 492), 99},  // 800 + 100 * 492 = 50000 bytes
        {"more than two windows", varied, static_cast<int>(firstWindowSlots) - 2},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = datafile::BuildDataFile(c.records);
        WriteFileBytes(dir.File("ZATU0000.KRN"), file);
        RecordWindow window;
        ASSERT_TRUE(BeginRecordWindow(window, CollectionIn(dir.path()), 5, 0, endRecords));
        EXPECT_EQ(window.lastSlot, c.lastSlotAfterBegin);

        for (int s = 0; s < 100; ++s) {
            // Must be taken before the call, which moves lastSlot on when it fills the window
            // again.
            const bool refill = s > window.lastSlot;
            std::span<char> text = RecordInWindow(window, s);
            const std::string& record = c.records[s];
            if (refill) {
                // A new window begins exactly at the record asked for, so a record cut by the old
                // window's end is now read from its first byte.
                EXPECT_EQ(window.windowStart, static_cast<std::int32_t>(file.find(record))) << s;
            }
            // The span may reach beyond the record, so only a lower bound holds. The byte less
            // allows for the LF that the NUL replaces.
            ASSERT_GE(text.size(), record.size() - (endRecords && s < 99 ? 1 : 0)) << s;
            if (endRecords) {
                EXPECT_EQ(std::string(text.data()), EndRecordsText(record, s == 99)) << s;
                if (s < 99 && text.size() > record.size()) {
                    // The NUL has to fall on this record's own LF. One byte further it would wipe
                    // out the first byte of the record that the next call delivers.
                    EXPECT_EQ(text[record.size()], c.records[s + 1][0]) << s;  // next record untouched
                }
            } else {
                // Without endRecords no NUL closes the record, so the expected length sets how
                // much is compared.
                EXPECT_EQ(std::string(text.data(), record.size()), record) << s;
            }
        }
        EndRecordWindow(window);
    }
}

INSTANTIATE_TEST_SUITE_P(EndRecords, RecordWindowTest, ::testing::Bool());

// ---- Damaged data files ----

struct DamagedCase {
    const char* name;
    std::string file;
    std::vector<std::string> expected;  // text of each slot, "" for an empty record
};

// The base file has 100 records of 1000 bytes, so slot s begins at 800 + 1000 * s and its field
// holds one more than that.
std::vector<DamagedCase> DamagedCases() {
    const auto records = Records(100, 1000);
    const std::string normal = datafile::BuildDataFile(records);
    auto field = [&](int slot) { return normal.substr(8 * slot, 8); };
    auto withField = [&](int slot, const std::string& text) {
        return datafile::BuildDataFile(records, {.gap = {}, .fieldOverrides = {{slot, text}}});
    };
    // Starts from the undamaged texts and changes the named slots. When a slot loses its offset,
    // its bytes fall to the slot before it, which then runs on to the next higher offset.
    auto expectedWith = [&](std::vector<std::pair<int, std::string>> changes) {
        std::vector<std::string> expected = records;
        for (auto& [slot, text] : changes) expected[slot] = text;
        return expected;
    };
    std::vector<std::string> empty(100);

    // In the first case slot 5 takes over slot 3's offset, 3800, and ends at 4800, so it gives
    // record 3 again. Nothing begins at 5800 any more, so slot 4 runs from 4800 to 6800 and gives
    // records 4 and 5.
    std::vector<DamagedCase> cases;
    // A table out of order still names its records: each runs to the next
    // higher offset of the table.
    cases.push_back({"offset that does not ascend", withField(5, field(3)),
                     expectedWith({{4, records[4] + records[5]}, {5, records[3]}})});
    cases.push_back({"two offsets swapped",
                     datafile::BuildDataFile(records, {.gap = {}, .fieldOverrides = {{3, field(4)}, {4, field(3)}}}),
                     expectedWith({{3, records[4]}, {4, records[3]}})});
    // Slot 0 gets the highest offset and each later slot one 1000 bytes lower, so a window asked
    // for slots in ascending order has to move backwards through the file.
    datafile::Layout reversed;
    for (int s = 0; s < 100; ++s) reversed.fieldOverrides.emplace_back(s, field(99 - s));
    cases.push_back({"reversed table", datafile::BuildDataFile(records, reversed),
                     std::vector<std::string>(records.rbegin(), records.rend())});
    // -50 becomes offset -51 and is marked empty; slot 6 then runs from 6800 to 8800, over both
    // records.
    cases.push_back({"negative offset", withField(7, "-50"), expectedWith({{6, records[6] + records[7]}, {7, ""}})});
    cases.push_back({"offset past the end", withField(9, "99999999"), expectedWith({{8, records[8] + records[9]}, {9, ""}})});
    // 0 becomes -1, the same as a blank field. No higher offset is left for slot 98, so it runs to
    // the end of the file.
    cases.push_back({"offset field holding 0", withField(99, "0"), expectedWith({{98, records[98] + records[99]}, {99, ""}})});
    cases.push_back({"blank offset field", withField(50, ""), expectedWith({{49, records[49] + records[50]}, {50, ""}})});

    std::vector<std::string> ten(records.begin(), records.begin() + 10);
    ten.resize(100);
    cases.push_back({"ten records", datafile::BuildDataFile(std::vector<std::string>(records.begin(), records.begin() + 10)), ten});

    // 296 bytes hold 37 whole fields, but the lowest offset they name is 800, past the end of the
    // cut file, so no slot keeps a record.
    cases.push_back({"shorter than 800 bytes", normal.substr(0, 296), empty});
    cases.push_back({"five bytes", "12345", empty});
    cases.push_back({"empty file", "", empty});

    // One record is longer than a window and gives only its first WindowSize bytes; the next one
    // fills a window exactly.
    auto withLong = records;
    withLong[2] = SizedRecord("LONG", 3, 60000);
    withLong[3] = SizedRecord("EXACT", 3, 50000);
    cases.push_back({"records of 60000 and 50000 bytes", datafile::BuildDataFile(withLong), withLong});

    // Record 0 begins at 800 + 60000 = 60800, so the window has to jump forward before it can
    // deliver anything.
    cases.push_back({"first record beyond the first window",
                     datafile::BuildDataFile(records, {.gap = std::string(60000, ' '), .fieldOverrides = {}}), records});
    return cases;
}

TEST(DataFile, DamagedFilesGiveEmptyRecordsNeverWildReads) {
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.File("TAMB0001.KRN"), c.file);
        Collection collection = CollectionIn(dir.path());

        for (bool endRecords : {false, true}) {
            RecordWindow window;
            BeginRecordWindow(window, collection, 3, 1, endRecords);
            for (int s = 0; s < 100; ++s) {
                std::span<char> text = RecordInWindow(window, s);
                const std::string& expected = c.expected[s];
                ASSERT_LE(text.size(), static_cast<std::size_t>(WindowSize)) << s;
                if (expected.empty()) {
                    EXPECT_EQ(text.size(), 0u) << s;
                    // Even an empty span points at a readable NUL, so its data can be used as an
                    // empty C string.
                    EXPECT_EQ(text.data()[0], '\0') << s;
                } else if (endRecords) {
                    // Which record keeps its LF depends on its place in the file, not on its slot:
                    // in the reversed table it is slot 0 that holds the file's last bytes.
                    EXPECT_EQ(std::string(text.data()), EndRecordsText(expected, c.file.ends_with(expected))) << s;
                } else {
                    std::string head = expected.substr(0, WindowSize);
                    ASSERT_GE(text.size(), head.size()) << s;
                    EXPECT_EQ(std::string(text.data(), head.size()), head) << s;
                }
            }
            EndRecordWindow(window);
        }

        // The same file is now read by single slots, which must give the same texts and the same
        // empty slots as the window.
        OpenDataFileState state;
        OpenDataFile(state, collection, 3, 1);
        for (int s = 0; s < 100; ++s) {
            const std::string& expected = c.expected[s];
            int got = ReadRecordBytes(state, s, WindowSize);
            // The seek succeeds exactly for slots that hold a record. It comes between the read
            // and the comparison of the buffer, so it must leave the buffer's bytes alone.
            EXPECT_EQ(SeekRecordText(state, s), !expected.empty()) << s;
            if (expected.empty()) {
                EXPECT_EQ(got, 0) << s;
            } else {
                std::string head = expected.substr(0, WindowSize);
                ASSERT_GE(got, static_cast<int>(head.size())) << s;
                EXPECT_EQ(std::string(state.buffer.data(), head.size()), head) << s;
            }
        }
        CloseDataFile(state);
    }
}

TEST(DataFile, MissingFileReadsAsEmptyRecords) {
    TempDir dir;
    Collection collection = CollectionIn(dir.path());
    RecordWindow window;
    // The failed start still has to leave a window that can be asked for all its slots and ended
    // as usual.
    EXPECT_FALSE(BeginRecordWindow(window, collection, 0, 0, true));
    for (int s = 0; s < 100; ++s) EXPECT_EQ(RecordInWindow(window, s).size(), 0u);
    EndRecordWindow(window);

    OpenDataFileState state;
    OpenDataFile(state, collection, 0, 0);
    EXPECT_EQ(ReadRecordBytes(state, 0, 100), 0);
    EXPECT_FALSE(SeekRecordText(state, 0));
}

}  // namespace
}  // namespace karuno
