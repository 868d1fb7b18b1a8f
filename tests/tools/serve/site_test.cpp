// The pages of the web view, made without HTTP from a small collection
// that holds a hostile record.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"
#include "collection/data_file_bytes.h"
#include "matching/romaji_words.h"
#include "tools/serve/site.h"

namespace karuno::serve {
namespace {

using karuno::testing::Sjis;

// Requests pages from a Site over a small temporary collection and checks their status, content
// type and pieces of their HTML. SetUp writes one data file each for 雑学 and 料理 before a test's
// first request, and Get builds a new Site on that directory for each call, so no Site object is
// carried from one request to the next. Serials reduces a list page to its record numbers, which
// lets the search and paging tests compare plain vectors. Queries go in as UTF-8 while the records
// are stored as Shift-JIS.
class SiteTest : public ::testing::Test {
protected:
    // A failed write is fatal here, so the test body does not run on a half-made collection. The
    // first comment's tail is built with an explicit length of 11, counting the NUL and the four
    // letters after it; as a plain literal it would end at the NUL and the case would be lost.
    void SetUp() override {
        // 雑学: a record whose title and genre are markup and whose
        // comment holds a lone lead byte and a NUL (the engine reads a
        // line up to its NUL), and a plain one.
        ASSERT_TRUE(datafile::WriteDataFile(
            dir.File("ZATU0000.KRN"),
            {datafile::RecordText({"<script>document.title='x'</script>", "\"&'", "Z1",
                                   Sjis("ロック") + std::string(" \x89 nul\0here", 11)}),
             datafile::RecordText({Sjis("星の話"), Sjis("天文"), "Z2", Sjis("ロックな星")})}));
        // 料理: 100 records, for the pages of a list.
        std::vector<std::string> records;
        // These fill slots 00 to 99 of file 00, so dish0 is serial 0000 and dish99 is 0099.
        for (int i = 0; i < 100; ++i)
            records.push_back(datafile::RecordText({"dish" + std::to_string(i), Sjis("和食"), "C" + std::to_string(i)}));
        ASSERT_TRUE(datafile::WriteDataFile(dir.File("COOK0000.KRN"), records));
    }

    // Takes the path and the parameters apart and already decoded: no percent signs in values, and
    // no question mark in the path.
    PageResponse Get(const std::string& path, std::multimap<std::string, std::string> params = {}) const {
        return Site(dir.path()).Respond({path, std::move(params)});
    }

    // The four digits of each data-serial="FFSS" of a page, in order.
    static std::vector<std::string> Serials(const std::string& body) {
        // Ends with the opening quote, so the match position plus its length is the first digit.
        constexpr std::string_view Attribute = "data-serial=\"";
        std::vector<std::string> serials;
        for (std::size_t at = body.find(Attribute); at != std::string::npos; at = body.find(Attribute, at + 1)) {
            // Four digits and the closing quote. Near the end of the body substr returns fewer
            // characters, which is why the size is tested before serial[4] is read.
            const std::string serial = body.substr(at + Attribute.size(), 5);
            // The first non-digit must be the quote at index 4. A value of another shape is left
            // out, and so shows up as a missing serial in the caller's comparison.
            if (serial.size() == 5 && serial[4] == '"' &&
                serial.find_first_not_of("0123456789") == 4)
                serials.push_back(serial.substr(0, 4));
        }
        return serials;
    }

    karuno::testing::TempDir dir;
};

TEST_F(SiteTest, AHostileRecordIsTextOnEveryPage) {
    const std::string rock = "ロック";
    const PageResponse pages[] = {
        Get("/c/ZATU"),
        Get("/c/ZATU", {{"q", rock}}),
        Get("/r/ZATU/0000"),
        Get("/r/ZATU/0000", {{"q", rock}, {"fold", "plain"}}),
        Get("/", {{"q", rock}}),
    };
    for (const PageResponse& page : pages) {
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
        EXPECT_EQ(page.body.find("<script>document"), std::string::npos) << page.body;
        EXPECT_EQ(page.body.find('\0'), std::string::npos);
        // The page's only script is its file.
        EXPECT_EQ(page.body.find("<script"), page.body.find("<script src=\"/app.js\" defer></script>"));
    }
    const std::string& record = pages[3].body;
    EXPECT_NE(record.find("&lt;script&gt;document.title=&#39;x&#39;&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(record.find("&quot;&amp;&#39;"), std::string::npos);
    // The lone lead byte becomes U+FFFD and the blank after it survives. The line ends after "nul"
    // because the engine stops at the NUL, so "here" does not appear.
    EXPECT_NE(record.find("<mark>ロック</mark> \xEF\xBF\xBD nul\n"), std::string::npos) << record;
    EXPECT_NE(pages[1].body.find("&lt;script&gt;"), std::string::npos) << "the hit's row shows the title";
}

TEST_F(SiteTest, HitsAndCountsComeFromTheEngine) {
    // Words parted by a blank must all occur: both records hold ロック, but only 0001 also holds 星.
    EXPECT_EQ(Serials(Get("/c/ZATU", {{"q", "ロック 星"}}).body), std::vector<std::string>{"0001"});
    // Plain folding keeps half-width and full-width kana apart; fuzzy folding joins them. Hits are
    // listed from the lowest serial up, unlike a list without a query.
    EXPECT_EQ(Serials(Get("/c/ZATU", {{"q", "ﾛｯｸ"}, {"fold", "plain"}}).body), std::vector<std::string>{});
    EXPECT_EQ(Serials(Get("/c/ZATU", {{"q", "ﾛｯｸ"}, {"fold", "fuzzy"}}).body), (std::vector<std::string>{"0000", "0001"}));
    EXPECT_EQ(Serials(Get("/c/ZATU", {{"q", "ロック -星"}}).body), std::vector<std::string>{"0000"});
    const std::string home = Get("/", {{"q", "ロック"}}).body;
    // The number is padded to four places. With a query it counts hits, without one the category's
    // records, as the 100 for 料理 below shows.
    EXPECT_NE(home.find("雑　学 (   2件)"), std::string::npos) << home;
    EXPECT_NE(home.find("料　理 (   0件)"), std::string::npos);
    // No fold was asked for, yet the link spells out fuzzy, the default for a search.
    EXPECT_NE(home.find("href=\"/c/ZATU?q=%E3%83%AD%E3%83%83%E3%82%AF&amp;fold=fuzzy\""), std::string::npos);
    EXPECT_NE(Get("/").body.find("料　理 ( 100件)"), std::string::npos);
}

TEST_F(SiteTest, RomajiIsReadAsTheFindBoxesReadIt) {
    if (!std::ifstream(RomajiDictionaryPath())) GTEST_SKIP() << "no romaji dictionary (cmigemo-common)";
    const std::vector<std::string> both{"0000", "0001"};
    // Without the romaji switch the letters are searched for as they stand, and neither record
    // holds them.
    EXPECT_EQ(Serials(Get("/c/ZATU", {{"q", "rokku"}}).body), std::vector<std::string>{});
    EXPECT_EQ(Serials(Get("/c/ZATU", {{"q", "rokku"}, {"romaji", "1"}}).body), both);
    EXPECT_EQ(Serials(Get("/c/ZATU", {{"q", "romaji:rokku"}}).body), both);
    // Each word is converted on its own: hosi finds 星, which only 0001 has.
    EXPECT_EQ(Serials(Get("/c/ZATU", {{"q", "rokku hosi"}, {"romaji", "1"}}).body), std::vector<std::string>{"0001"});
    const std::string record = Get("/r/ZATU/0001", {{"q", "rokku"}, {"romaji", "1"}}).body;
    EXPECT_NE(record.find("<mark>ロック</mark>な星"), std::string::npos) << record;
    // The box stays ticked, and the links carry it.
    const std::string list = Get("/c/ZATU", {{"q", "rokku"}, {"romaji", "1"}}).body;
    EXPECT_NE(list.find("name=\"romaji\" value=\"1\" checked"), std::string::npos);
    EXPECT_NE(list.find("href=\"/r/ZATU/0000?q=rokku&amp;fold=fuzzy&amp;romaji=1\""), std::string::npos);
    // An unknown value is refused, not taken as unticked.
    EXPECT_EQ(Get("/c/ZATU", {{"q", "rokku"}, {"romaji", "yes"}}).status, 400);
}

TEST_F(SiteTest, AListIsPagedNewestFirst) {
    const std::vector<std::string> first = Serials(Get("/c/COOK").body);
    const std::vector<std::string> second = Serials(Get("/c/COOK", {{"p", "2"}}).body);
    // 100 records at 50 to a page fill exactly two pages.
    ASSERT_EQ(first.size(), 50U);
    ASSERT_EQ(second.size(), 50U);
    EXPECT_EQ(first.front(), "0099");
    EXPECT_EQ(second.back(), "0000");
    EXPECT_EQ(Serials(Get("/c/COOK", {{"order", "old"}}).body).front(), "0000");
    // A page past the end is an empty list, not an error, as long as its number is in the accepted
    // range.
    EXPECT_TRUE(Serials(Get("/c/COOK", {{"p", "3"}}).body).empty());
    const std::string links = Get("/c/COOK", {{"p", "2"}, {"order", "old"}}).body;
    EXPECT_NE(links.find("href=\"/c/COOK?order=old&amp;p=1\" rel=\"prev\""), std::string::npos) << links;
}

TEST_F(SiteTest, ARecordStepsToItsNeighboursInTheList) {
    const std::string first = Get("/r/COOK/0099").body;
    EXPECT_EQ(first.find("rel=\"prev\""), std::string::npos) << "hit 1 has none before it";
    EXPECT_NE(first.find("href=\"/r/COOK/0098\" rel=\"next\""), std::string::npos) << first;
    EXPECT_NE(first.find("1 / 100 [0099]"), std::string::npos);
    // Newest first, 0049 is hit 100 - 49 = 51, the first row of page 2, so this catches a page
    // number that is off by one.
    const std::string middle = Get("/r/COOK/0049").body;
    EXPECT_NE(middle.find("href=\"/c/COOK?p=2\">一覧へ"), std::string::npos) << "the list's page that holds it";
    // The order turns the steps round, and the link must carry it or the next step would run the
    // other way.
    EXPECT_NE(Get("/r/COOK/0000", {{"order", "old"}}).body.find("href=\"/r/COOK/0001?order=old\" rel=\"next\""),
              std::string::npos);
    const std::string hit = Get("/r/ZATU/0001", {{"q", "ロック"}}).body;
    EXPECT_NE(hit.find("href=\"/r/ZATU/0000?q=%E3%83%AD%E3%83%83%E3%82%AF&amp;fold=fuzzy\" rel=\"prev\""),
              std::string::npos) << hit;
    EXPECT_NE(hit.find("2 / 2 [0001]"), std::string::npos);
    // A record the search does not find is still shown, without steps.
    const std::string other = Get("/r/ZATU/0001", {{"q", "zqxw"}}).body;
    EXPECT_EQ(other.find("rel=\"prev\""), std::string::npos);
    EXPECT_EQ(other.find("rel=\"next\""), std::string::npos);
    EXPECT_NE(other.find("[0001]"), std::string::npos);
}

TEST_F(SiteTest, NothingOutsideTheSiteIsReachable) {
    // Besides climbing paths, this covers near misses of valid ones: a lower-case category, a
    // trailing slash, three or five digits, file numbers 01 and 02 that 雑学 lacks, and a category
    // with no data file here.
    for (const char* path : {"/c", "/c/", "/c/zatu", "/c/ZATU/", "/c/ZATU/..", "/c/../etc/passwd", "/r/ZATU",
                             "/r/ZATU/000", "/r/ZATU/00000", "/r/ZATU/../../etc/passwd", "/r/ZATU/0100",
                             "/r/ZATU/0200", "/r/EIGA/0000", "/ZATU0000.KRN", "/app.js/..", "//etc/passwd",
                             "/static/../app.js", ""})
        EXPECT_EQ(Get(path).status, 404) << path;
    EXPECT_EQ(Get("/app.js").contentType, "text/javascript; charset=utf-8");
    EXPECT_EQ(Get("/style.css").contentType, "text/css; charset=utf-8");
}

TEST_F(SiteTest, ParametersOutsideTheirRangeAreRefused) {
    const std::multimap<std::string, std::string> refused[] = {
        {{"p", "0"}}, {{"p", "-1"}}, {{"p", "1001"}}, {{"p", "x"}}, {{"p", ""}},
        {{"fold", "loose"}}, {{"order", "sideways"}}, {{"q", std::string(257, 'a')}},
        {{"q", "\xF0\x9F\x98\x80"}},  // a character Shift-JIS cannot write
        {{"q", "\"星の"}},             // a phrase left open
        {{"q", "題名:星"}},            // a field 料理 has not
    };
    for (const auto& params : refused) {
        const PageResponse page = Get("/c/COOK", params);
        // Each set holds one parameter, so its value is enough to name the failing case.
        EXPECT_EQ(page.status, 400) << params.begin()->second;
        EXPECT_NE(page.body.find("data-state=\"problem\""), std::string::npos);
    }
    // Positions in the message count from 1: the unclosed quote is the first character.
    EXPECT_NE(Get("/c/COOK", {{"q", "\"星の"}}).body.find("検索語の 1 文字目"), std::string::npos);
    // The longest query accepted; one more letter is among the refused cases above.
    EXPECT_EQ(Get("/c/COOK", {{"q", std::string(256, 'a')}}).status, 200);
    EXPECT_EQ(Get("/c/COOK", {{"q", "  "}}).status, 200) << "blanks alone are no query";
}

}  // namespace
}  // namespace karuno::serve
