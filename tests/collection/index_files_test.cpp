#include "collection/index_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/collection/collection_fixtures.h"
#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::CollectionIn;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(IndexFiles, StaleWhenAFileWasBuiltForAnotherCount) {
    struct File {
        std::string name, bytes;
    };
    struct Case {
        const char* name;
        int category;
        std::uint16_t count;
        std::vector<File> files;
        bool stale;
    } cases[] = {
        {"no index files", 0, 300, {}, false},
        {"built for the count", 0, 300, {{"EIGAIDX1.KRN", "300\r\nA\r\n"}}, false},
        {"built for another count", 0, 300, {{"EIGAIDX1.KRN", "200\r\nA\r\n"}}, true},
        {"the year index alone, current", 0, 300, {{"EIGAIDX7.KRN", "300\r\n"}}, false},
        {"the year index alone, old", 0, 300, {{"EIGAIDX7.KRN", "200\r\n"}}, true},
        {"one old among current ones", 0, 300,
         {{"EIGAIDX1.KRN", "300\r\n"}, {"EIGAIDXD.KRN", "100\r\n"}}, true},
        {"the memo slot's number is looked at too", 0, 300, {{"EIGAIDXE.KRN", "0\r\n"}}, true},
        {"numbers past the slots are not", 0, 300, {{"EIGAIDXF.KRN", "0\r\n"}}, false},
        {"another category's file", 0, 300, {{"BOOKIDX1.KRN", "0\r\n"}}, false},
        {"blanks and text around the number", 0, 300, {{"EIGAIDX2.KRN", "  300 records\r\n"}}, false},
        {"no number, records present", 0, 300, {{"EIGAIDX2.KRN", "\r\n"}}, true},
        {"empty file, records present", 0, 300, {{"EIGAIDX2.KRN", ""}}, true},
        {"empty file, no records", 4, 0, {{"COOKIDX1.KRN", ""}}, false},
        {"name in another case", 2, 100, {{"bookidxa.krn", "200\r\n"}}, true},
        {"number past the 79 bytes read", 0, 200, {{"EIGAIDX3.KRN", std::string(79, ' ') + "200\r\n"}}, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const File& f : c.files) WriteFileBytes(dir.File(f.name), f.bytes);
        Collection collection = CollectionIn(dir.path());
        collection.categoryCounts[c.category] = c.count;
        EXPECT_EQ(IndexIsStale(collection, c.category), c.stale) << c.name;
    }

    // A directory under an index file's name is no index file.
    TempDir dir;
    std::filesystem::create_directory(dir.File("EIGAIDX1.KRN"));
    Collection collection = CollectionIn(dir.path());
    collection.categoryCounts[0] = 300;
    EXPECT_FALSE(IndexIsStale(collection, 0));
}

std::vector<std::string> ReadLines(const std::string& bytes, int lines, int maxBytes = 80) {
    TempDir dir;
    WriteFileBytes(dir.File("EIGAIDX1.KRN"), bytes);
    IndexFileReader reader;
    EXPECT_TRUE(reader.Open(dir.File("EIGAIDX1.KRN")));
    std::vector<std::string> read;
    std::vector<char> line(static_cast<std::size_t>(maxBytes) + 1, '?');
    for (int i = 0; i < lines; ++i) {
        reader.ReadRecordLine(line.data(), maxBytes);
        read.push_back(line.data());
    }
    reader.Close();
    return read;
}

TEST(IndexFiles, ReaderKeepsInStepWithTheRecords) {
    using Lines = std::vector<std::string>;
    const std::string longLine(100, 'L');
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"whole file", "3\r\nA\r\n\r\nBB\r\n", {"A\n", "\n", "BB\n"}},
        {"fewer lines than records", "5\r\nA\r\nBB\r\n", {"A\n", "BB\n", "", "", ""}},
        {"last line without its line end", "2\r\nA\r\nB", {"A\n", "B", ""}},
        {"nothing after the count", "3\r\n", {"", ""}},
        {"empty file", "", {"", ""}},
        {"control-Z is a byte of the line", "3\r\nA\r\n\x1A" "B\r\nC\x1A\r\n", {"A\n", "\x1A" "B\n", "C\x1A\n"}},
        {"a lone lead byte keeps its line end", "3\r\nA\x81\r\nB\x9F\r\nC\r\n", {"A\x81\n", "B\x9F\n", "C\n"}},
        {"a long line is cut, not split", "2\r\n" + longLine + "\r\nNEXT\r\n", {std::string(80, 'L'), "NEXT\n"}},
        {"long count line", std::string(300, '9') + "\r\nA\r\n", {"A\n"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLines(c.bytes, static_cast<int>(c.lines.size())), c.lines) << c.name;
}

TEST(IndexFiles, ReaderOfAMissingFileGivesEmptyLines) {
    TempDir dir;
    IndexFileReader reader;
    EXPECT_FALSE(reader.Open(dir.File("EIGAIDX1.KRN")));
    char line[81] = "stale";
    reader.ReadRecordLine(line, 80);
    EXPECT_STREQ(line, "");
}

}  // namespace
}  // namespace karuno
