// krn stats: the counts agree with the records as export gives them, in
// every output form.
#include <map>

#include "tests/support/temp_dir.h"
#include "tests/tools/krn/krn_fixture.h"

namespace karuno::testing {
namespace {

TEST_F(KrnCollection, StatsByYearCountsWhatTheExportedYearLinesHold) {
    const KrnResult exported = Krn({"export", dir.path(), "EIGA", "--format", "jsonl", "--keys", "ascii"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::string file = dir.File("eiga.jsonl");
    WriteFileBytes(file, exported.out);
    // The year lines counted apart from krn: the first four digits after
    // NFKC (full-width digits are digits), sorted by count, then year.
    const std::string expected = Python(
        "import sys,json,re,unicodedata,collections\n"
        "c=collections.Counter()\n"
        "for l in sys.stdin:\n"
        "  m=re.match(r\"\\s*(\\d{4})\",unicodedata.normalize(\"NFKC\",json.loads(l)[\"year\"]))\n"
        "  c.update([m.group(1)] if m else [])\n"
        "for y,n in sorted(c.items(),key=lambda x:(-x[1],x[0])): print(\"EIGA\\t%s\\t%d\"%(y,n))\n",
        file);
    const KrnResult stats = Krn({"stats", dir.path(), "EIGA", "--by", "year", "--format", "tsv"});
    ASSERT_EQ(stats.code, 0) << stats.err;
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(stats.out, "category\tvalue\tcount\n" + expected);
}

TEST_F(KrnCollection, StatsTakesFieldsTopAndEveryCategory) {
    const KrnResult top = Krn({"stats", dir.path(), "EIGA", "--by", "監督", "--top", "2", "--format", "jsonl"});
    ASSERT_EQ(top.code, 0) << top.err;
    EXPECT_EQ(Lines(top.out).size(), 2u);
    const KrnResult every = Krn({"stats", dir.path(), "ALL", "--by", "memo"});
    ASSERT_EQ(every.code, 0) << every.err;
    EXPECT_NE(every.out.find("雑　学　メモごとの件数"), std::string::npos) << every.out;
    const KrnResult svg = Krn({"stats", dir.path(), "BOOK", "--by", "genre", "--format", "svg"});
    ASSERT_EQ(svg.code, 0) << svg.err;
    EXPECT_TRUE(svg.out.starts_with("<?xml")) << svg.out.substr(0, 80);
    // Refused with a word: a field the category has not, a year it has not.
    EXPECT_EQ(Krn({"stats", dir.path(), "EIGA", "--by", "著者"}).code, 2);
    const KrnResult noYear = Krn({"stats", dir.path(), "COOK"});
    EXPECT_EQ(noYear.code, 2);
    EXPECT_NE(noYear.err.find("no year field"), std::string::npos) << noYear.err;
}

}  // namespace
}  // namespace karuno::testing
