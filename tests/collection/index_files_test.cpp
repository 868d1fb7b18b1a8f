/*
 * Tests two sides of the index files: whether a category's files can be believed, and how their
 * lines are read back. For the first, small files are written, the category's record count is set
 * by hand, and IndexIsStale or CheckIndexTrust judges them, with VouchForIndexFiles supplying the
 * build's record that even a whole file needs. For the second, IndexFileReader must give one line
 * for each record asked for, whatever bytes the file holds. Fixed cases come first; generated
 * files are then compared with ModelLines, a simpler reading by the same rules.
 */
#include "collection/index_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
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
    // Category 0 goes with the EIGA names, 2 with BOOK and 4 with COOK. The last case holds the
    // right number, 200, but behind 79 blanks, where it is not seen, so the file counts as one
    // without a number.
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
        // Each file holds a line for each record, so that its count line
        // alone decides.
        for (const File& f : c.files) {
            // With a count of 300, "300\r\nA\r\n" has 2 line feeds and gets 299 more, 301 in all:
            // the count line and 300 records. The lower bound of 0 keeps a negative difference
            // from turning into a huge size_t.
            const auto lines = std::count(f.bytes.begin(), f.bytes.end(), '\n');
            WriteFileBytes(dir.File(f.name), f.bytes + std::string(static_cast<std::size_t>(std::max<long>(0, c.count + 1 - lines)), '\n'));
        }
        Collection collection = CollectionIn(dir.path());
        collection.categoryCounts[c.category] = c.count;
        // Without the build's record even a whole file raises a doubt, as the next test shows.
        // Vouching removes that doubt.
        testing::VouchForIndexFiles(collection, c.category);
        EXPECT_EQ(IndexIsStale(collection, c.category), c.stale) << c.name;
    }

    // A directory under an index file's name is no index file.
    TempDir dir;
    std::filesystem::create_directory(dir.File("EIGAIDX1.KRN"));
    Collection collection = CollectionIn(dir.path());
    // The count must be above 0: with no records, even an index file without a number passes as
    // current, and the check would say nothing about directories.
    collection.categoryCounts[0] = 300;
    EXPECT_FALSE(IndexIsStale(collection, 0));
}

// A count line that is right is not enough: the file must hold one line
// for each record, or its lines stand for other records (or for none).
TEST(IndexFiles, StaleWhenTheLinesAreNotTheCountLinesNumber) {
    const struct {
        const char* name;
        std::string bytes;
        IndexDoubt doubt;
    } cases[] = {
        {"complete", "3\r\na\r\nb\r\nc\r\n", IndexDoubt::NoRecord},
        {"the last line without its end", "3\r\na\r\nb\r\nc", IndexDoubt::NoRecord},
        {"count line only", "3\r\n", IndexDoubt::LinesDiffer},
        {"cut inside the last line", "3\r\na\r\nb\r\n", IndexDoubt::LinesDiffer},
        {"a line too many", "3\r\na\r\nb\r\nc\r\nd\r\n", IndexDoubt::LinesDiffer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.File("ZATUIDX2.KRN"), c.bytes);
        Collection collection = CollectionIn(dir.path());
        RereadListing(collection);
        // This equals the 3 in every count line, so only the number of lines after it can raise
        // LinesDiffer. A last line without its line feed still counts as a line.
        collection.categoryCounts[5] = 3;
        const IndexTrust trust = CheckIndexTrust(collection, 5);
        EXPECT_EQ(trust.doubt, c.doubt);
        if (c.doubt == IndexDoubt::LinesDiffer) {
            EXPECT_EQ(DescribeIndexDoubt(trust), "ZATUIDX2.KRN does not hold one line for each record (damaged)");
        } else {
            // Whole, but only the build's record makes it trusted.
            testing::VouchForIndexFiles(collection, 5);
            EXPECT_EQ(CheckIndexTrust(collection, 5).doubt, IndexDoubt::None);
        }
    }
}

// The buffer has one byte more than maxBytes for the closing zero. It is used again for each line,
// so the reader has to empty it once the file has run out.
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
    // Longer than the 80 bytes asked for: the reader must give 80 and skip the other 20 with the
    // line end, or the next read would return the rest and every later line would belong to the
    // wrong record.
    const std::string longLine(100, 'L');
    // The number of expected lines is also the number of reads, so listing more than the file
    // holds checks the empty lines at its end. Literals are split after \x1A because the hex
    // escape would take a following B as one more digit.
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
        {"a CR not before LF is a byte of the line", "2\r\nA\rB\r\nC\r\r\n", {"A\rB\n", "C\r\n"}},
        {"a NUL ends what the line holds", std::string("2\r\nA\0B\r\nC\r\n", 11), {"A", "C\n"}},
        {"long count line", std::string(300, '9') + "\r\nA\r\n", {"A\n"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLines(c.bytes, static_cast<int>(c.lines.size())), c.lines) << c.name;
}

TEST(IndexFiles, ReaderOfAMissingFileGivesEmptyLines) {
    TempDir dir;
    IndexFileReader reader;
    EXPECT_FALSE(reader.Open(dir.File("EIGAIDX1.KRN")));
    // Filled beforehand, because a reader without a file still has to write an empty string;
    // otherwise a caller would go on with the previous record's line.
    char line[81] = "stale";
    reader.ReadRecordLine(line, 80);
    EXPECT_STREQ(line, "");
}

// The plain statement of reading an index file: after the count line, the
// bytes up to each LF, a CR just before it dropped, the LF kept, cut at
// maxBytes; an empty line for every line missing at the end; a line ends at
// a NUL byte as its zero-terminated copy would.
std::vector<std::string> ModelLines(const std::string& file, int lines, int maxBytes) {
    std::vector<std::string> read;
    // Steps over the count line whatever it holds. A file without a line feed consists of that
    // line alone, so every read after it is empty.
    std::size_t at = file.find('\n');
    at = at == std::string::npos ? file.size() : at + 1;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        const std::size_t end = file.find('\n', at);
        if (end == std::string::npos) {
            line = file.substr(std::min(at, file.size()));
            at = file.size();
        } else {
            line = file.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            line += '\n';
            at = end + 1;
        }
        // The line feed is already attached and counts towards maxBytes: with 80, a line of 79
        // characters keeps it and one of 80 loses it.
        line = line.substr(0, static_cast<std::size_t>(maxBytes));
        read.push_back(line.substr(0, line.find('\0')));
    }
    return read;
}

// Opens the file anew on each call, so that every width reads from the beginning of the same
// written file.
std::vector<std::string> ReadLinesByTheReader(const std::string& path, int lines, int maxBytes) {
    IndexFileReader reader;
    reader.Open(path);
    std::vector<std::string> read;
    std::vector<char> line(static_cast<std::size_t>(maxBytes) + 1);
    for (int i = 0; i < lines; ++i) {
        reader.ReadRecordLine(line.data(), maxBytes);
        read.push_back(line.data());
    }
    return read;
}

// Files of many lines with CR, LF, 0x1A, lone lead bytes and long lines,
// large enough to be read in several pieces, so that lines stand across
// every border between pieces.
std::string GeneratedIndexFile(std::mt19937& random) {
    // Bytes are drawn singly, so CR and LF also turn up apart or in reverse order. Each stands
    // here three times to come up often.
    const std::string bytes = std::string("AB\x81\x9F\x1A\r\n\r\n\r\n \0", 14);
    std::string file = "100\r\n";
    const std::size_t size = 60000 + random() % 80000;
    while (file.size() < size) {
        const int kind = static_cast<int>(random() % 10);
        // About one line in ten has 900 to 1099 characters; the others draw 0 to 29 bytes, and an
        // LF among them breaks the line early.
        if (kind == 0) {
            file += std::string(900 + random() % 200, 'L') + "\r\n";  // around the cut at 999
        } else {
            for (int k = static_cast<int>(random() % 30); k > 0; --k) file.push_back(bytes[random() % bytes.size()]);
            file += "\r\n";
        }
    }
    return file;
}

TEST(IndexFiles, ReaderReadsAsThePlainStatementDoes) {
    TempDir dir;
    const std::string path = dir.File("EIGAIDX1.KRN");
    // The seed is fixed and the C++ standard defines the numbers mt19937 gives, so each run makes
    // the same files and a reported round can be repeated.
    std::mt19937 random(20261220);
    for (int round = 0; round < 20; ++round) {
        const std::string file = GeneratedIndexFile(random);
        WriteFileBytes(path, file);
        // The line feeds include the count line's, so this asks for three lines more than there
        // are records: "100\r\nA\r\n" has 2, which gives 4 reads, A and three empty lines.
        const int lines = static_cast<int>(std::count(file.begin(), file.end(), '\n')) + 2;
        for (int maxBytes : {999, 80, 1}) {
            const std::vector<std::string> byReader = ReadLinesByTheReader(path, lines, maxBytes);
            ASSERT_EQ(byReader, ModelLines(file, lines, maxBytes)) << "round " << round << " maxBytes " << maxBytes;
            // Planted faults show: 0x1A taken for the end of the file, as a
            // text channel takes it, and every CR dropped.
            std::string cutAtControlZ = file.substr(0, file.find('\x1A'));
            // This also proves the input fit for the test: without a 0x1A the cut text would be
            // the whole file and the two results equal.
            EXPECT_NE(byReader, ModelLines(cutAtControlZ, lines, maxBytes));
            std::string withoutCr = file;
            std::erase(withoutCr, '\r');
            // A CR just before an LF is dropped in both readings, so a difference can only come
            // from a CR that belongs to a line's content.
            EXPECT_NE(byReader, ModelLines(withoutCr, lines, maxBytes));
        }
    }
}

}  // namespace
}  // namespace karuno
