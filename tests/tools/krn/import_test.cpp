// import csv: RFC 4180 rows into records through pack, the presets, the
// NFKC replacements, refusals that write nothing, and the way back out
// through export (CSV and Markdown).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/tools/krn/krn_fixture.h"
#include "tools/krn/args.h"
#include "tools/krn/csv_reader.h"

namespace karuno::testing {
namespace {

using krn::CsvRow;
using krn::ReadCsv;

TEST(CsvReader, QuotesCommasLineBreaksAndByteOrderMark) {
    // The byte order mark stands in a literal of its own because a hex escape takes in each hex
    // digit that follows: joined to "a,b,c", \xBF would run on into the a.
    const std::vector<CsvRow> rows = ReadCsv(
            "\xEF\xBB\xBF" "a,b,c\r\n"
            "\"x, y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n"
            "\n"
            ",,\n"
            "last,row,\"\"");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b", "c"})) << "the BOM is no part of the first name";
    EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"x, y", "say \"hi\"", "two\r\nlines"}));
    EXPECT_EQ(rows[1].line, 2);
    // Two commas with nothing round them still make a row of three empty fields. A line without a
    // single character makes no row.
    EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"", "", ""})) << "the blank line is left out";
    EXPECT_EQ(rows[2].line, 5);
    EXPECT_EQ(rows[3].fields, (std::vector<std::string>{"last", "row", ""})) << "no line end after the last row";

    // The first text opens a quote that the input ends without closing; the second has an x
    // between a closing quote and the line end. Both throw rather than give a guessed row.
    for (const char* broken : {"a,b\n\"open,c\n", "a,\"b\"x\n"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(ReadCsv(broken), krn::UsageError);
    }
}

// Each test gets a fresh folder, which holds the CSV files beside the collection. The fixture does
// not create coll/ itself, so a refused import can be told by the missing data file.
class KrnImport : public ::testing::Test {
protected:
    std::string Csv(const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        WriteFileBytes(path, text);
        return path;
    }
    std::string Collection() const { return dir.File("coll/"); }
    // Looks at the first data file alone, which is enough for these tests since their few rows fit
    // in it. It is also false while the folder does not exist.
    bool Written() const { return std::filesystem::exists(dir.File("coll/EIGA0000.KRN")); }
    TempDir dir;
};

// What export --format csv gives back is what was imported.
TEST_F(KrnImport, GenericRowsComeBackThroughExport) {
    // The CSV has a column that is no field of the category (unknown), a comma and doubled quotes
    // inside quoted fields, and a CRLF inside the comment. The import must succeed in spite of the
    // first.
    const std::string csv = Csv("notes.csv",
            "\xEF\xBB\xBF" "title,year,director,comment,unknown\r\n"
            "\"七人の侍, 完全版\",1954,黒澤　明,\"「名作」。\r\n\"\"二度目\"\"\",x\r\n"
            "Ｍ,1931,,,\r\n");
    const KrnResult imported = Krn({"import", "csv", csv, "EIGA", "-o", Collection()});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.out, "EIGA0000.KRN: 2 records and 98 empty ones\n");
    const KrnResult exported = Krn({"export", Collection(), "EIGA", "--format", "csv", "--keys", "ascii"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::vector<CsvRow> rows = ReadCsv(exported.out);
    // The header and 100 records: a data file is filled up to 100, so the 2 imported rows are
    // followed by 98 empty ones, and the CSV export lists those too.
    ASSERT_EQ(rows.size(), 101u);
    // Finds a column by its header name, so that the checks do not depend on the order export
    // writes them in. The name must be in the header: for another one the result is one past the
    // last field.
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(rows[0].fields.begin(), rows[0].fields.end(), name) - rows[0].fields.begin());
    };
    EXPECT_EQ(rows[1].fields[column("title")], "七人の侍, 完全版");
    EXPECT_EQ(rows[1].fields[column("year")], "1954");
    EXPECT_EQ(rows[1].fields[column("director")], "黒澤　明");
    // The line break went in as CRLF and comes out as a plain LF, so the way back is exact in the
    // text but not in the bytes of the line ends.
    EXPECT_EQ(rows[1].fields[column("comment")], "「名作」。\n\"二度目\"");
    // The full-width letter comes back as it was. Code page 932 can hold it, so it is not replaced
    // by its NFKC form, a plain M.
    EXPECT_EQ(rows[2].fields[column("title")], "Ｍ");
    EXPECT_EQ(rows[2].fields[column("comment")], "");
    EXPECT_EQ(rows[3].fields[column("title")], "") << "padding records are empty";

    // The labels name the same columns as the ASCII keys.
    const std::string labelled = Csv("labels.csv", "題名,年,監督,コメント\nＭ,1931,ラング,怖い\n");
    const std::string keyed = Csv("keys.csv", "title,year,director,comment\nＭ,1931,ラング,怖い\n");
    EXPECT_EQ(Krn({"import", "csv", labelled, "EIGA", "-n"}).out, Krn({"import", "csv", keyed, "EIGA", "-n"}).out);

    // And as Markdown: front matter of the fields, the comment as the body.
    const KrnResult markdown =
            Krn({"export", Collection(), "EIGA", "--format", "markdown", "--keys", "ascii", "-o", dir.File("md")});
    ASSERT_EQ(markdown.code, 0) << markdown.err;
    // Counts the folder's entries. Unlike the CSV export, the Markdown one leaves the 98 empty
    // records out.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("md")), {}), 2) << "no file for padding";
    const std::string first = ReadFileBytes(dir.File("md/EIGA-0000.md"));
    EXPECT_TRUE(first.starts_with("---\n\"serial\": \"0000\"\n\"title\": \"七人の侍, 完全版\"\n")) << first;
    EXPECT_TRUE(first.ends_with("\"memo\": \"\"\n---\n「名作」。\n\"二度目\"\n")) << first;
}

TEST_F(KrnImport, LetterboxdRatingAndReviewMakeTheComment) {
    const std::string csv = Csv("diary.csv",
            "Date,Name,Year,Letterboxd URI,Rating,Review\n"
            "2024-01-01,ﬁsh,2000,https://boxd.it/1,4.5,\"Good.\nReally.\"\n"
            "2024-01-02,Plain,1999,https://boxd.it/2,,\n");
    const KrnResult dry = Krn({"import", "csv", csv, "EIGA", "--preset", "letterboxd", "-o", Collection(), "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_FALSE(Written()) << "--dry-run writes nothing";
    EXPECT_EQ(dry.out, "fish\n\n\n\n\n\n2000\n\n\n\n\n\n\n\nRating: 4.5/5\nGood.\nReally.\n---\n"
                       "Plain\n\n\n\n\n\n1999\n\n\n\n\n\n\n---\n");
    // The ligature is not in code page 932 but its NFKC form is, so the row is kept with "fi" and
    // the change is told on standard error, apart from the records on standard output.
    EXPECT_NE(dry.err.find("krn: note: " + csv + ", line 2: field title: 'ﬁ' (U+FB01) as 'fi' (its NFKC form)"),
              std::string::npos)
            << dry.err;
    const KrnResult written = Krn({"import", "csv", csv, "EIGA", "--preset", "letterboxd", "-o", Collection()});
    EXPECT_EQ(written.code, 0) << written.err;
    EXPECT_EQ(Krn({"-C", Collection(), "search", "EIGA", "year=2000", "-c"}).out, "1\n");
}

// One row that cannot be imported stops the whole import, unless
// --skip-bad; the message names its line.
TEST_F(KrnImport, ARefusedRowWritesNothingUnlessSkipped) {
    const std::string csv = Csv("bad.csv",
            "title,year,comment\n"
            "ok,2001,\n"
            "Amélie,2001,\n"
            "\"two\nlines\",2002,\n"
            "fine,2003,\"---\"\n");
    const KrnResult refused = Krn({"import", "csv", csv, "EIGA", "-o", Collection()});
    EXPECT_EQ(refused.code, 2);
    EXPECT_FALSE(Written());
    // One run must report all three bad rows and then the total, so the import may not stop at the
    // first. The last message is wrapped in std::string because the elements of a braced list in a
    // range-for must have one type.
    for (const std::string& part :
         {csv + ", line 3: field title holds 'é' (U+00E9), which code page 932 cannot hold, nor its NFKC form",
          csv + ", line 4: field title holds a line break",
          csv + ", line 6: a line of the comment begins with ---",
          std::string("3 of 4 rows cannot be imported; nothing was written")})
        EXPECT_NE(refused.err.find(part), std::string::npos) << part << "\n" << refused.err;

    // The good row is still printed, so the output alone does not show the refusal; the exit code
    // does.
    const KrnResult dry = Krn({"import", "csv", csv, "EIGA", "-o", Collection(), "--dry-run"});
    EXPECT_EQ(dry.code, 2) << "a dry run says that rows would be refused";
    EXPECT_EQ(dry.out, "ok\n\n\n\n\n\n2001\n\n\n\n\n\n\n---\n");

    const KrnResult skipped = Krn({"import", "csv", csv, "EIGA", "-o", Collection(), "--skip-bad"});
    EXPECT_EQ(skipped.code, 0) << skipped.err;
    EXPECT_EQ(skipped.out, "EIGA0000.KRN: 1 records and 99 empty ones\n");

    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
                 {{"import", "json", csv, "EIGA"}, "import reads csv only"},
                 {{"import", "csv", csv, "EIGA", "--map", "nofield=1"}, "--map: \"nofield\" is no field of EIGA"},
                 {{"import", "csv", csv, "EIGA", "--map", "title=Nope"}, "the CSV has no column \"Nope\""},
                 {{"import", "csv", csv, "EIGA", "--map", "title=99999999999999999999"}, "the CSV has no column"},
                 {{"import", "csv", Csv("open.csv", "title\n\"x\n"), "EIGA"}, "line 2: a quoted field is never closed"},
         }) {
        const KrnResult result = Krn(args);
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace karuno::testing
