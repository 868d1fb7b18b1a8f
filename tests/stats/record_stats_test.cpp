// The counts of statistics: what each record counts for, and a small
// category counted whole.
#include <gtest/gtest.h>

#include "browse/engine.h"
#include "stats/record_stats.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/sjis.h"
#include "views/stats_text.h"

namespace karuno {
namespace {

using testing::MakeRecord;
using testing::Sjis;

// Brings the results back from Shift_JIS, as the expected values of the cases are written in
// UTF-8.
std::vector<std::string> Utf8s(const std::vector<std::string>& sjis) {
    std::vector<std::string> utf8;
    for (const std::string& value : sjis) utf8.push_back(testing::Utf8(value));
    return utf8;
}

// The field lines of a record of `category` from UTF-8 (missing ones empty).
std::vector<std::string> Fields(int category, std::vector<std::string> utf8) {
    // Pads a short list with empty lines up to the category's field count, so that a case can stop
    // at the last field it cares about. A longer list would be cut.
    utf8.resize(static_cast<std::size_t>(Categories[category].fieldCount));
    for (std::string& field : utf8) field = Sjis(field);
    return utf8;
}

TEST(RecordStats, EachRecordCountsForWhatItHolds) {
    struct Case {
        const char* what;
        int category;
        StatsBy by;
        int field;
        std::vector<std::string> fields;
        const char* comment;
        const char* memo;
        std::vector<std::string> values;
    };
    // A field of -1 goes with the counts that don't ask for one; 3 is the line of names. Genre
    // words come back in an order other than the field's: "ホラー,ＳＦ" gives ＳＦ first. In a rating the
    // filled stars are counted, so ★★★☆☆ is 3, but a number after the star wins, so ★4.5 is 4.5
    // and not 1. A star further into the comment is no rating.
    const Case cases[] = {
        {"a plain year", 0, StatsBy::Year, -1, {"t", "", "", "", "", "", "1999"}, "", "", {"1999"}},
        {"a full-width year", 0, StatsBy::Year, -1, {"t", "", "", "", "", "", "１９６５"}, "", "", {"1965"}},
        {"a year and month", 1, StatsBy::Year, -1, {"t", "", "", "1984.05"}, "", "", {"1984"}},
        {"no year", 0, StatsBy::Year, -1, {"t", "", "", "", "", "", "不明"}, "", "", {}},
        {"the decade", 2, StatsBy::Decade, -1, {"t", "", "", "", "", "", "1987年"}, "", "", {"1980年代"}},
        {"two genre words", 0, StatsBy::Genre, -1, {"t", "", "ホラー,ＳＦ"}, "", "", {"ＳＦ", "ホラー"}},
        {"no genre word", 0, StatsBy::Genre, -1, {"t", "", "なにか"}, "", "", {}},
        // 維 is 0x88 0xDB: its second byte and ｯｸ are the bytes of ﾛｯｸ.
        {"a genre word after a character", 1, StatsBy::Genre, -1, {"t", "", "維ﾛｯｸ"}, "", "", {"ﾛｯｸ"}},
        {"no genre word inside a character", 1, StatsBy::Genre, -1, {"t", "", "維ｯｸ"}, "", "", {}},
        {"names split", 0, StatsBy::Field, 3, {"t", "", "", "黒澤明、本多猪四郎 / Ishiro Honda"}, "", "",
         {"黒澤明", "本多猪四郎", "Ishiro Honda"}},
        {"a name with a middle dot stays whole", 0, StatsBy::Field, 3, {"t", "", "", "ジョン・フォード"}, "", "",
         {"ジョン・フォード"}},
        {"a name twice counts once", 2, StatsBy::Field, 3, {"t", "", "", "A，A"}, "", "", {"A"}},
        {"an empty field", 0, StatsBy::Field, 3, {"t"}, "", "", {}},
        {"with a memo", 5, StatsBy::Memo, -1, {"t"}, "", "再見", {"メモあり"}},
        {"without a memo", 5, StatsBy::Memo, -1, {"t"}, "", "", {"メモなし"}},
        {"import's rating", 0, StatsBy::Rating, -1, {"t"}, "Rating: 3.5/5", "", {"3.5"}},
        {"stars", 0, StatsBy::Rating, -1, {"t"}, "★★★☆☆ よかった", "", {"3"}},
        {"a star and a number", 0, StatsBy::Rating, -1, {"t"}, "★4.5", "", {"4.5"}},
        {"a star times a number", 0, StatsBy::Rating, -1, {"t"}, "★×2", "", {"2"}},
        {"no rating", 0, StatsBy::Rating, -1, {"t"}, "Rating: abc", "", {}},
        {"no stars", 0, StatsBy::Rating, -1, {"t"}, "とても★よい", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> fields = Fields(c.category, c.fields);
        // The views point into `fields`, which therefore has to be a named local that lives until
        // RecordValues is done.
        const std::vector<std::string_view> lines(fields.begin(), fields.end());
        const std::vector<std::string> values =
            RecordValues(c.category, c.by, c.field, lines, Sjis(c.comment), Sjis(c.memo));
        EXPECT_EQ(Utf8s(values), c.values);
    }
}

TEST(RecordStats, ACategoryIsCountedByValueMostFirstAndEmptySlotsCountNowhere) {
    testing::TestCollection c;
    // In these records the third field is the genre and the seventh the year. Slots 0 and 1 share
    // 1999 and both hold ホラー, while slot 3 has neither a year nor a genre.
    c.WriteDataFile(0, 0,
                    {MakeRecord(0, {"a", "", "ホラー", "", "", "", "1999"}),
                     MakeRecord(0, {"b", "", "ＳＦ,ホラー", "", "", "", "1999"}),
                     MakeRecord(0, {"c", "", "ＳＦ", "", "", "", "2001"}),
                     MakeRecord(0, {"d", "", "", "", "", "", ""})});
    Engine& engine = c.Start(0);
    const StatsTable years = CountCategory(engine.collection, 0, StatsBy::Year);
    // The fixture's filler records (slots 4..99) have years of their own.
    ASSERT_GE(years.rows.size(), 2u);
    EXPECT_EQ(years.rows[0].value, "1999");
    ASSERT_EQ(years.rows[0].records.size(), 2u);
    EXPECT_EQ(years.rows[0].records[1].slot, 1);
    // Checks the order over the whole table: more records first, and equal counts by rising value.
    // The strict comparison of values also fails if two neighbouring rows with equal counts hold
    // the same value.
    for (std::size_t i = 1; i < years.rows.size(); ++i) {
        const std::size_t before = years.rows[i - 1].records.size();
        const std::size_t here = years.rows[i].records.size();
        EXPECT_TRUE(before > here || (before == here && years.rows[i - 1].value < years.rows[i].value)) << i;
    }
    const StatsTable genres = CountCategory(engine.collection, 0, StatsBy::Genre);
    int horror = 0;
    for (const StatsRow& row : genres.rows)
        if (row.value == Sjis("ホラー")) horror = static_cast<int>(row.records.size());
    // At least 2, for slots 0 and 1. The filler records may hold the word too, so the exact number
    // is left open.
    EXPECT_GE(horror, 2);
    // rfind with position 0 tests for a prefix. What follows the bracket is not checked.
    EXPECT_EQ(testing::Utf8(StatsCaption(genres)).rfind("映　画　分類ごとの件数 (", 0), 0u);
}

// In a data file of long records only the head of each is read; a record
// whose field lines run past that head is read whole, its rating found.
TEST(RecordStats, LongRecordsCountWhatTheirFirstLinesHold) {
    testing::TestCollection c;
    // Makes every record longer than 20000 bytes and the file about 2 MB, so that it counts as one
    // of long records.
    const std::string rest(20000, 'a');
    std::vector<std::string> records;
    // Past the first read of the file, which holds its first records whole.
    constexpr int Long = 50;
    // Slot 50 has a second field of 6000 characters, which pushes its stars past the head that is
    // read first. The others have theirs near the start. If the head ever grew beyond that length,
    // the test would still pass but no longer reach the second read.
    for (int slot = 0; slot < 100; ++slot)
        records.push_back(slot == Long ? MakeRecord(0, {"t", std::string(6000, 'x')}, {"★★★★☆", rest})
                                       : MakeRecord(0, {"t"}, {"★★☆☆☆", rest}));
    c.WriteDataFile(0, 0, records);
    Engine& engine = c.Start(0);
    const StatsTable ratings = CountCategory(engine.collection, 0, StatsBy::Rating);
    // The two rows must account for all 100 records, 99 with two stars and one with four. Had the
    // stars of slot 50 been missed, the second row would not be there.
    ASSERT_EQ(ratings.rows.size(), 2u);
    EXPECT_EQ(ratings.rows[0].value, "2");
    EXPECT_EQ(ratings.rows[0].records.size(), 99u);
    EXPECT_EQ(ratings.rows[1].value, "4");
    ASSERT_EQ(ratings.rows[1].records.size(), 1u);
    EXPECT_EQ(ratings.rows[1].records[0].slot, Long);
}

TEST(RecordStats, TheChartEscapesEveryValue) {
    // The first value holds all five characters that XML reserves. In "a\x01z" the z ends the hex
    // escape; a letter from a to f in its place would be read as part of the number.
    StatsTable table{0, StatsBy::Field, 3, 2, {{"<script>&\"'", {{0, 0}, {0, 1}}}, {std::string("a\x01z"), {{0, 2}}}}};
    const std::string svg = StatsSvg(table, 0);
    // The tag must not appear as typed, and the next check shows that the value was escaped and
    // not dropped.
    EXPECT_EQ(svg.find("<script>"), std::string::npos);
    EXPECT_NE(svg.find("&lt;script&gt;&amp;&quot;&apos;"), std::string::npos);
    EXPECT_EQ(svg.find('\x01'), std::string::npos) << "no control character in XML";
    // The closing tag shows that the chart was written to its end in spite of these values.
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace karuno
