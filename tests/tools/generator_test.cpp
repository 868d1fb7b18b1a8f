/*
 * Checks the collection generator at three levels: records made in memory, whole collections
 * written to temporary directories, and the built command run through the shell. Most in-memory
 * tests set up a GeneratorOptions, pass it with a category and file number to GenerateRecords, and
 * cut each record into lines with Lines. Records are code page 932 bytes, so literals are
 * converted with Sjis, or the record to UTF-8, before comparing. Each test builds its own options
 * and directories, so the order of the tests does not matter.
 */
#include "tools/generator/collection_generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "collection/collection_files.h"
#include "collection/data_file.h"
#include "search/condition_fields.h"
#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"
#include "text/cp932.h"

namespace karuno::generator {
namespace {

using karuno::testing::ReadFileBytes;
using karuno::testing::Sjis;
using karuno::testing::TempDir;

// Splits at CR LF only, so a lone line feed stays inside its line. "ab\r\ncd" gives "ab" and
// "cd<no line end>", the mark making an unterminated tail visible in a failure message. A final CR
// LF adds no empty line, and an empty record gives an empty vector.
std::vector<std::string> Lines(const std::string& record) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < record.size()) {
        const std::size_t end = record.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(record.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(record.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

GeneratorOptions AllCategories(std::vector<int> files) {
    GeneratorOptions options;
    for (auto& list : options.files) list = files;
    return options;
}

TEST(Generator, RecordsHaveTheShapeOfTheCategory) {
    const GeneratorOptions options = AllCategories({0, 1});
    for (int category = 0; category < CategoryTotal; ++category) {
        SCOPED_TRACE(Categories[category].prefix);
        for (int file : {0, 1}) {
            for (const std::string& record : GenerateRecords(options, category, file)) {
                const auto lines = Lines(record);
                // A record needs at least fieldCount + 2 lines, the closing "---" line included.
                // This has to be an ASSERT, because lines.back() below is undefined on an empty
                // vector.
                ASSERT_GT(lines.size(), static_cast<std::size_t>(Categories[category].fieldCount + 1));
                EXPECT_TRUE(lines.back().starts_with("---")) << lines.back();
                for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_FALSE(lines[i].starts_with("---"));
                EXPECT_LT(record.size(), 50000U);
                EXPECT_EQ(record.find('\0'), std::string::npos);
                EXPECT_EQ(record.find('\x1A'), std::string::npos);
                // Bytes that do not decode cannot come back unchanged from the round trip, so
                // equality shows that no two-byte character was cut in half.
                EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(record)), record) << "valid code page 932 throughout";
            }
        }
    }
}

TEST(Generator, NotesShowTheVarietyTheSearchesMeet) {
    const GeneratorOptions options = AllCategories({0, 1, 2});
    // The flags are gathered over all three files, so each variety has to turn up just once in
    // category 0, not in every file.
    bool emptyYear = false, wideYear = false, dottedDate = false, longLine = false, halfWidth = false, genre = false;
    const std::string wideOne = Sjis("１");
    const std::string ack = GenreWords(0)[11].stored;
    for (int file : {0, 1, 2}) {
        for (const std::string& record : GenerateRecords(options, 0, file)) {
            const auto lines = Lines(record);
            // Field positions are fixed for category 0; this index needs a record of at least
            // seven lines.
            const std::string& year = lines[6];
            emptyYear = emptyYear || year.empty();
            wideYear = wideYear || year.starts_with(wideOne);
            // Two full stops mark a date such as "1993.4.1"; a plain year has none.
            dottedDate = dottedDate || std::count(year.begin(), year.end(), '.') == 2;
            // The size is in bytes: 41 double-byte characters make 82 and count as a long line.
            for (const std::string& line : lines) longLine = longLine || line.size() > 80;
            const std::string text = Cp932ToUtf8(record);
            halfWidth = halfWidth || text.find("ｶｾｯﾄ") != std::string::npos || text.find("ﾚﾝﾀﾙ") != std::string::npos;
            genre = genre || lines[2].find(ack) != std::string::npos;
        }
    }
    EXPECT_TRUE(emptyYear);
    EXPECT_TRUE(wideYear);
    EXPECT_TRUE(dottedDate);
    EXPECT_TRUE(longLine);
    EXPECT_TRUE(halfWidth);
    EXPECT_TRUE(genre);
}

TEST(Generator, PlainYearsAreDigitsOrNothing) {
    GeneratorOptions options = AllCategories({0, 1});
    options.years = YearStyle::Plain;
    for (int category : {0, 1, 2}) {
        for (const std::string& record : GenerateRecords(options, category, 1)) {
            // The element is copied because the vector returned by Lines is gone at the end of
            // this statement; a reference would dangle.
            const std::string year = Lines(record)[static_cast<std::size_t>(Categories[category].yearField)];
            // "1993" passes, while the same year in full-width digits takes eight bytes in code
            // page 932 and fails on the size.
            EXPECT_TRUE(year.empty() || (year.size() == 4 && std::all_of(year.begin(), year.end(), ::isdigit))) << year;
        }
    }
}

TEST(Generator, IsDeterministicAndFollowsTheOptions) {
    // Starts from empty lists, so only the two categories filled in below get files.
    GeneratorOptions options = AllCategories({});
    options.files[0] = {0, 5};
    options.files[4] = {7};
    options.recordBytes = 3000;
    TempDir first;
    TempDir second;
    std::string error;
    ASSERT_TRUE(GenerateCollection(first.path(), options, error));
    ASSERT_TRUE(GenerateCollection(second.path(), options, error));
    for (const char* name : {"EIGA0000.KRN", "EIGA0005.KRN", "COOK0007.KRN"})
        EXPECT_EQ(ReadFileBytes(first.File(name)), ReadFileBytes(second.File(name))) << name;
    EXPECT_NE(ReadFileBytes(first.File("EIGA0000.KRN")), ReadFileBytes(first.File("EIGA0005.KRN")));

    Collection collection;
    collection.dataDir = first.path();
    ScanCollection(collection);
    // A data file holds 100 records: two files of category 0 give 200, and the one file of
    // category 4 gives 100.
    EXPECT_EQ(collection.categoryCounts, (std::array<std::uint16_t, CategoryTotal>{200, 0, 0, 0, 100, 0}));
    // recordBytes is a lower bound for each single record, not an average over the file.
    for (const std::string& record : GenerateRecords(options, 4, 7)) EXPECT_GE(record.size(), 3000U);

    options.seed = 2;
    EXPECT_NE(GenerateRecords(options, 0, 0), GenerateRecords(AllCategories({0}), 0, 0));
}

TEST(Generator, RecordLengthsSpreadOverTheRangeAndStayInsideTheWindow) {
    GeneratorOptions options;
    options.recordBytes = 1000;
    options.recordBytesMost = MaxRecordBytes;
    for (int category = 0; category < CategoryTotal; ++category) {
        // The extremes start at the opposite ends, so an empty record list fails too: longest
        // would stay 0 and miss the 40000 below.
        std::size_t shortest = static_cast<std::size_t>(WindowSize);
        std::size_t longest = 0;
        for (const std::string& record : GenerateRecords(options, category, 3)) {
            shortest = std::min(shortest, record.size());
            longest = std::max(longest, record.size());
        }
        EXPECT_GE(shortest, 1000U) << category;
        // The two limits work together: records all near 1000 bytes would fail the check on
        // longest, and records all near the maximum would fail this one.
        EXPECT_LT(shortest, 10000U) << category << ": lengths are drawn, not fixed";
        EXPECT_GT(longest, 40000U) << category;
        EXPECT_LT(longest, static_cast<std::size_t>(WindowSize)) << category;
    }
    // Both ends of the range are now MaxRecordBytes, the tightest case: a record may overshoot its
    // requested length, but by less than the distance from MaxRecordBytes to WindowSize.
    options.recordBytes = MaxRecordBytes;
    for (const std::string& record : GenerateRecords(options, 0, 0)) {
        EXPECT_GE(record.size(), static_cast<std::size_t>(MaxRecordBytes));
        EXPECT_LT(record.size(), static_cast<std::size_t>(WindowSize));
    }
}

TEST(Generator, SampleHasSeveralFilesPerCategoryWithAGap) {
    const GeneratorOptions sample = SampleOptions();
    bool gap = false;
    for (const auto& files : sample.files) {
        EXPECT_GE(files.size(), 2U);
        // Without a gap each number equals its index. In {0, 1, 3} the entry at index 2 is 3,
        // which counts as a gap; one category with a gap is enough.
        for (std::size_t i = 0; i < files.size(); ++i) gap = gap || files[i] != static_cast<int>(i);
    }
    EXPECT_TRUE(gap);
}

TEST(Generator, ParsesFileListsAndCategories) {
    EXPECT_EQ(ParseFileList("0,1,5"), (std::vector<int>{0, 1, 5}));
    EXPECT_EQ(ParseFileList("3-5,99"), (std::vector<int>{3, 4, 5, 99}));
    // Empty text parses to an empty list, which is not a failure. The command relies on this:
    // "--files cook=" below writes no files for that category.
    EXPECT_EQ(ParseFileList(""), std::vector<int>{});
    // File numbers end at 99, so 100 is refused, as are reversed or open ranges and empty items.
    // One bad item fails the whole list.
    for (const char* bad : {"100", "5-3", "a", "1,,2", "-1", "1-"}) EXPECT_FALSE(ParseFileList(bad)) << bad;
    EXPECT_EQ(ParseCategory("EIGA"), 0);
    // Case does not matter, but the whole prefix must match: "MUSIC" gives -1. A digit works as
    // the category index, from 0 to 5.
    EXPECT_EQ(ParseCategory("mus_"), 1);
    EXPECT_EQ(ParseCategory("5"), 5);
    EXPECT_EQ(ParseCategory("MUSIC"), -1);
    EXPECT_EQ(ParseCategory("6"), -1);
}

TEST(Generator, CommandWritesTheChosenFiles) {
    const char* buildDir = std::getenv("KARUNO_BUILD_DIR");
    // Stops here when the variable is unset, since building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(buildDir, nullptr);
    const std::string program = std::string(buildDir) + "/tools/generator/karuno-gen";
    TempDir dir;
    // Each --files replaces the list of one category. Those not named keep files 0 and 1, which is
    // why BOOK, EIGA, MUS_ and TAMB appear below and COOK does not.
    const std::string command = program + " " + dir.path() + " --seed 9 --files ZATU=0,3 --files cook= > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    // The directory iterator gives entries in no specified order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BOOK0000.KRN", "BOOK0001.KRN", "EIGA0000.KRN", "EIGA0001.KRN",
                                               "MUS_0000.KRN", "MUS_0001.KRN", "TAMB0000.KRN", "TAMB0001.KRN",
                                               "ZATU0000.KRN", "ZATU0003.KRN"}));
    EXPECT_NE(std::system((program + " 2> /dev/null").c_str()), 0) << "no directory";
    // Neither "new" nor "sub" exists yet, so the command has to create the parent directory as
    // well.
    EXPECT_EQ(std::system((program + " " + dir.File("new/sub") + " --files EIGA=7").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("new/sub/EIGA0007.KRN")));
    EXPECT_NE(std::system((program + " " + dir.path() + " --files XX=1 2> /dev/null").c_str()), 0);
    // One byte over the limit, a reversed range, a range without an end and a negative number;
    // 49000 itself is accepted below.
    for (const char* bad : {"49001", "2000-1000", "1000-", "-5"})
        EXPECT_NE(std::system((program + " " + dir.path() + " --record-bytes " + bad + " 2> /dev/null").c_str()), 0)
            << bad;
    EXPECT_EQ(std::system((program + " " + dir.File("range") + " --files EIGA=4 --record-bytes 1000-49000").c_str()), 0);
    // 100 records of at least 1000 bytes each put the file above 100,000 bytes.
    EXPECT_GT(std::filesystem::file_size(dir.File("range/EIGA0004.KRN")), 100U * 1000U);
}

}  // namespace
}  // namespace karuno::generator
