// import csv: RFC 4180 rows into records through pack, the presets, the
// NFKC replacements, refusals that write nothing, and the way back out
// through export (CSV and Markdown).
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <map>

#include "tests/support/temp_dir.h"
#include "tests/tools/krn/krn_fixture.h"
#include "tools/krn/args.h"
#include "tools/krn/csv_reader.h"
#include "collection/categories.h"

namespace karuno::testing {
namespace {

using krn::CsvRow;
using krn::ReadCsv;

TEST(CsvReader, QuotesCommasLineBreaksAndByteOrderMark) {
    // The mark and the first name are two literals because a hex escape runs on through every hex
    // digit: written as one, the a would be read as part of the last byte. The input mixes CRLF, a
    // bare LF and a last row without a line end, so the reader has to take each of them in one
    // text.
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
    EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"", "", ""})) << "the blank line is left out";
    EXPECT_EQ(rows[2].line, 5);
    EXPECT_EQ(rows[3].fields, (std::vector<std::string>{"last", "row", ""})) << "no line end after the last row";

    // The first text opens a quote that never ends, the second has a letter straight after a
    // closing quote. Both must throw rather than give back a best guess at the fields.
    for (const char* broken : {"a,b\n\"open,c\n", "a,\"b\"x\n"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(ReadCsv(broken), krn::UsageError);
    }
}

using Record = std::map<std::string, std::string>;

// The records of `category` in `collection` as export --format csv --keys
// ascii gives them, each by its columns; records without a title and a
// memo left out.
std::vector<Record> ExportedRecords(const std::string& collection, const std::string& category) {
    // Records are read back through the command and the reader tested above, not from the data
    // files, so a fault in either shows up in the tests that use this helper. EXPECT stands here
    // because a fatal ASSERT needs a function that returns void. With no rows at all the loop
    // below does not run and the result is empty.
    const KrnResult exported = Krn({"export", collection, category, "--format", "csv", "--keys", "ascii"});
    EXPECT_EQ(exported.code, 0) << exported.err;
    const std::vector<CsvRow> rows = ReadCsv(exported.out);
    std::vector<Record> records;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        Record record;
        // Stops at the shorter of header and row, so a short row simply lacks its last keys and a
        // later at() on one of them throws instead of reading past the end.
        for (std::size_t c = 0; c < rows[0].fields.size() && c < rows[i].fields.size(); ++c)
            record[rows[0].fields[c]] = rows[i].fields[c];
        bool empty = true;
        // The serial is exempt because it says where a slot is, not what it holds: a row with only
        // a serial counts as empty and is dropped. Tests can therefore index the result by record,
        // but an index equals the slot number only while no earlier slot is empty.
        for (const auto& [key, value] : record) empty = empty && (key == "serial" || value.empty());
        if (!empty) records.push_back(record);
    }
    return records;
}

// Each test gets a new object of this class, hence its own temporary folder and no collection at
// the start. Within one test the folder is shared: Csv overwrites a file of the same name, and a
// second import meets the records of the first.
class KrnImport : public ::testing::Test {
protected:
    std::string Csv(const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        WriteFileBytes(path, text);
        return path;
    }
    std::string Collection() const { return dir.File("coll/"); }
    // Looks for the first EIGA data file only, so it says nothing about imports into another
    // category or another folder.
    bool Written() const { return std::filesystem::exists(dir.File("coll/EIGA0000.KRN")); }
    // The extra options go after the fixed ones, and the output is always the test's own
    // collection. Tests that need no output folder, or a different one, call Krn directly.
    KrnResult Import(const std::string& csv, const std::string& category, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"import", "csv", csv, category, "-o", Collection()};
        args.insert(args.end(), more.begin(), more.end());
        return Krn(args);
    }
    TempDir dir;
};

// What export --format csv gives back is what was imported.
TEST_F(KrnImport, GenericRowsComeBackThroughExport) {
    // The row carries what could be lost on the way: a comma in the title, a full-width space in
    // the name, a CRLF and doubled quotes in the comment, and a column that no field matches. The
    // line break comes back as a plain LF, and the full-width letter of the second title is not
    // folded to ASCII, since code page 932 can hold it.
    const std::string csv = Csv("notes.csv",
            "\xEF\xBB\xBF" "title,year,director,comment,unknown\r\n"
            "\"七人の侍, 完全版\",1954,黒澤　明,\"「名作」。\r\n\"\"二度目\"\"\",x\r\n"
            "Ｍ,1931,,,\r\n");
    const KrnResult imported = Krn({"import", "csv", csv, "EIGA", "-o", Collection()});
    ASSERT_EQ(imported.code, 0) << imported.err;
    // A data file is filled up to 100 slots, so the two counts add up to 100 in a new file: 2 and
    // 98 here, 1 and 99 where a single row is taken.
    EXPECT_EQ(imported.out, "EIGA0000.KRN: 2 records and 98 empty ones\n");
    const KrnResult exported = Krn({"export", Collection(), "EIGA", "--format", "csv", "--keys", "ascii"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::vector<CsvRow> rows = ReadCsv(exported.out);
    ASSERT_EQ(rows.size(), 3u) << "the header and the two records: the empty slots are no records";
    // Finds a column by name so that the checks do not depend on the order of the exported
    // columns. The name must be in the header, because the result is used as an index without a
    // further check.
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(rows[0].fields.begin(), rows[0].fields.end(), name) - rows[0].fields.begin());
    };
    EXPECT_EQ(rows[1].fields[column("title")], "七人の侍, 完全版");
    EXPECT_EQ(rows[1].fields[column("year")], "1954");
    EXPECT_EQ(rows[1].fields[column("director")], "黒澤　明");
    EXPECT_EQ(rows[1].fields[column("comment")], "「名作」。\n\"二度目\"");
    EXPECT_EQ(rows[2].fields[column("title")], "Ｍ");
    EXPECT_EQ(rows[2].fields[column("comment")], "");

    // The labels name the same columns as the ASCII keys.
    const std::string labelled = Csv("labels.csv", "題名,年,監督,コメント\nＭ,1931,ラング,怖い\n");
    const std::string keyed = Csv("keys.csv", "title,year,director,comment\nＭ,1931,ラング,怖い\n");
    // With -n the records go to standard output as pack text, so equal output means that both
    // headers led to the same fields. Notes go to the error stream, and file names in them cannot
    // disturb the comparison.
    EXPECT_EQ(Krn({"import", "csv", labelled, "EIGA", "-n"}).out, Krn({"import", "csv", keyed, "EIGA", "-n"}).out);

    // And as Markdown: front matter of the fields, the comment as the body.
    const KrnResult markdown =
            Krn({"export", Collection(), "EIGA", "--format", "markdown", "--keys", "ascii", "-o", dir.File("md")});
    ASSERT_EQ(markdown.code, 0) << markdown.err;
    // The braces stand for a default directory iterator, which is the end of any directory, so the
    // distance is the number of entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("md")), {}), 2) << "no file for padding";
    const std::string first = ReadFileBytes(dir.File("md/七人の侍, 完全版 EIGA-0000.md"));
    // The serial is quoted so that YAML keeps its leading zeros as text. The second check ties the
    // end of the front matter to the body: the last field closes its quote, the fence follows, and
    // the comment stands below it as plain text with its own quotes not escaped.
    EXPECT_TRUE(first.starts_with("---\nserial: \"0000\"\ncategory: EIGA\ntitle: \"七人の侍, 完全版\"\n")) << first;
    EXPECT_TRUE(first.ends_with("\"\n---\n「名作」。\n\"二度目\"\n")) << first;
}

TEST_F(KrnImport, LetterboxdRatingAndReviewMakeTheComment) {
    const std::string csv = Csv("diary.csv",
            "Date,Name,Year,Letterboxd URI,Rating,Review\n"
            "2024-01-01,ﬁsh,2000,https://boxd.it/1,4.5,\"Good.\nReally.\"\n"
            "2024-01-02,Plain,1999,https://boxd.it/2,,\n");
    const KrnResult dry = Krn({"import", "csv", csv, "EIGA", "--preset", "letterboxd", "-o", Collection(), "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_FALSE(Written()) << "--dry-run writes nothing";
    EXPECT_EQ(dry.out, "fish\n\n\n\n\n\n2000\n\n\n\n\n\nhttps://boxd.it/1\n\nRating: 4.5/5\nLogged: 2024-01-01\n"
                       "Good.\nReally.\n---\n"
                       "Plain\n\n\n\n\n\n1999\n\n\n\n\n\nhttps://boxd.it/2\n\nLogged: 2024-01-02\n---\n");
    EXPECT_NE(dry.err.find("krn: note: " + csv + ", line 2: field title: 'ﬁ' (U+FB01) as 'fi' (its NFKC form)"),
              std::string::npos)
            << dry.err;
    const KrnResult written = Krn({"import", "csv", csv, "EIGA", "--preset", "letterboxd", "-o", Collection()});
    EXPECT_EQ(written.code, 0) << written.err;
    // Asks another command for the record, which shows that the year reached its own field in the
    // stored file and not just the printed text.
    EXPECT_EQ(Krn({"-C", Collection(), "search", "EIGA", "year=2000", "-c"}).out, "1\n");
}

// One row that cannot be imported stops the whole import, unless
// --skip-bad; the message names its line.
TEST_F(KrnImport, ARefusedRowWritesNothingUnlessSkipped) {
    // The lines in the messages below follow from this text: the header is 1, the good row 2, the
    // row with a fourth column 3, and the title with a break covers 4 and 5, which puts the last
    // row at 6. A comment line that begins with --- is refused because that is what ends a record
    // in pack text.
    const std::string csv = Csv("bad.csv",
            "title,year,comment\n"
            "ok,2001,\n"
            "over,2001,,more\n"
            "\"two\nlines\",2002,\n"
            "fine,2003,\"---\"\n");
    const KrnResult refused = Krn({"import", "csv", csv, "EIGA", "-o", Collection()});
    EXPECT_EQ(refused.code, 2);
    EXPECT_FALSE(Written());
    // All three refusals must appear in one run, so a user can mend the whole file at once instead
    // of finding the next bad row with each try.
    for (const std::string& part :
         {csv + ", line 3: 4 columns; the header has 3",
          csv + ", line 4: field title holds a line break",
          csv + ", line 6: a line of the comment begins with ---",
          std::string("3 of 4 rows cannot be imported; nothing was written")})
        EXPECT_NE(refused.err.find(part), std::string::npos) << part << "\n" << refused.err;

    const KrnResult dry = Krn({"import", "csv", csv, "EIGA", "-o", Collection(), "--dry-run"});
    EXPECT_EQ(dry.code, 2) << "a dry run says that rows would be refused";
    // The row that would be taken is still printed, though the exit code is 2. A script must look
    // at the code and not take output as a sign of success.
    EXPECT_EQ(dry.out, "ok\n\n\n\n\n\n2001\n\n\n\n\n\n\n---\n");

    const KrnResult skipped = Krn({"import", "csv", csv, "EIGA", "-o", Collection(), "--skip-bad"});
    EXPECT_EQ(skipped.code, 0) << skipped.err;
    EXPECT_EQ(skipped.out, "EIGA0000.KRN: 1 records and 99 empty ones\n");

    // These are refused because of the arguments or the file as a whole, so --skip-bad has no part
    // in them. The long number is larger than 64 bits can hold and must end as a column that does
    // not exist, not wrap round to one that does. In the last case the line named is the one where
    // the quote opens.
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


// A memo column is the record's memo, stored through the memo writer: it
// used to be written past the record's field lines (a crash).
TEST_F(KrnImport, AMemoColumnBecomesTheRecordsMemo) {
    // The memo limit is counted in bytes of code page 932, not in characters or UTF-8 bytes. The
    // kana takes 2 bytes there and 3 in UTF-8, so the text is 28 + 2 + 30 = 60 bytes but 59
    // characters. Cutting to 58 leaves 28 + 2 + 28, which is two letters fewer at the end.
    const std::string long59 = std::string(28, 'x') + "\xE3\x81\x82" /* あ */ + std::string(30, 'y');  // 60 bytes in 932
    const std::string csv = Csv("m.csv", "title,memo,Private Notes\nA,b,n1\nB,\"" + long59 + "\",n2\n");
    for (const auto& [more, memoOfA] : std::vector<std::pair<std::vector<std::string>, std::string>>{
                 {{}, "b"}, {{"--map", "memo=Private Notes"}, "n1"}}) {
        // The second pass imports the same titles again with another memo. Without an empty
        // collection its rows would be compared with the records of the first pass instead of
        // being stored as new ones.
        std::filesystem::remove_all(Collection());
        const KrnResult imported = Import(csv, "BOOK", more);
        ASSERT_EQ(imported.code, 0) << imported.err;
        const std::vector<Record> records = ExportedRecords(Collection(), "BOOK");
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].at("title"), "A");
        EXPECT_EQ(records[0].at("memo"), memoOfA);
        // Only the first pass takes the long text as the memo. With the mapping the second record
        // gets n2, which is short enough to stay whole.
        if (more.empty()) {
            EXPECT_EQ(records[1].at("memo"), std::string(28, 'x') + "\xE3\x81\x82" + std::string(28, 'y'))
                    << "cut at 58 bytes, at a character";
            EXPECT_NE(imported.err.find("line 3: the memo is cut to 58 of its 60 bytes"), std::string::npos)
                    << imported.err;
        }
    }
    // The dry run handles the overlong memo too, and into a folder that nothing has created.
    const KrnResult dry = Krn({"import", "csv", csv, "BOOK", "-n", "-o", dir.File("none")});
    EXPECT_EQ(dry.code, 0) << dry.err;
}

// Every category's records, memos with them, come back from their CSV export.
TEST_F(KrnCollection, ExportedCsvImportsBackWithTheMemos) {
    for (int category = 0; category < CategoryTotal; ++category) {
        const std::string prefix = Categories[category].prefix;
        SCOPED_TRACE(prefix);
        // Plants a memo with a text of its own in each category, at a serial beyond the first 100
        // slots, so the round trip has to cover more than the first data file.
        ASSERT_EQ(Krn({"memo", dir.path(), prefix, "0102", "メモ " + prefix}).code, 0);
        const KrnResult exported = Krn({"export", dir.path(), prefix, "--format", "csv", "--keys", "ascii"});
        ASSERT_EQ(exported.code, 0) << exported.err;
        const std::string csv = dir.File(prefix + ".csv");
        WriteFileBytes(csv, exported.out);
        const std::string copy = dir.File("copy-" + prefix);
        const KrnResult imported = Krn({"import", "csv", csv, prefix, "-o", copy});
        ASSERT_EQ(imported.code, 0) << imported.err;
        std::vector<Record> before = ExportedRecords(dir.path(), prefix), after = ExportedRecords(copy, prefix);
        // The serials are taken out because the comparison is about what the records hold and
        // their order, not which slots the copy gave them.
        for (auto* records : {&before, &after})
            for (Record& record : *records) record.erase("serial");
        EXPECT_EQ(before.size(), after.size());
        EXPECT_EQ(before, after);
        // Equal lists alone would also pass if the export dropped memos on both sides. Finding the
        // planted memo exactly once in the copy rules that out.
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [&](const Record& r) { return r.at("memo") == "メモ " + prefix; }), 1);
    }
}

// Each of Letterboxd's files is told by its header and taken whole;
// importing them again adds nothing.
TEST_F(KrnImport, LetterboxdFilesAreTakenWholeAndOnce) {
    // The column and value pairs name only what a case is about; columns not listed are not
    // compared.
    struct File {
        std::string name, text;
        std::vector<std::pair<std::string, std::string>> expected;  // column -> value of its record
    };
    // The order matters twice. Each file adds one record, so the i-th file is later compared with
    // the i-th record, and watched.csv must come after diary.csv for its second film to be known
    // already. The same Date column becomes Logged in the diary and the reviews, Watched in
    // watched.csv and Rated in ratings.csv. Of the tags, the one that is a genre word moves to the
    // genre field and the other stays in the comment.
    const std::vector<File> files = {
            {"diary.csv",
             "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Tags,Watched Date\n"
             "2024-01-05,Amélie,2001,https://boxd.it/d1,4.5,Yes,\"ＳＦ, paris\",2024-01-04\n",
             {{"title", "Amelie"}, {"year", "2001"}, {"id", "https://boxd.it/d1"}, {"genre", "ＳＦ"},
              {"comment", "Rating: 4.5/5\nWatched: 2024-01-04\nLogged: 2024-01-05\nRewatch: Yes\nTags: paris"}}},
            {"reviews.csv",
             "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Review,Tags,Watched Date\n"
             "2024-02-01,WALL·E,2008,https://boxd.it/r1,5,,\"Robots, love.\nTwice.\",,2024-01-31\n",
             {{"title", "WALL・E"}, {"comment", "Rating: 5/5\nWatched: 2024-01-31\nLogged: 2024-02-01\nRobots, love.\nTwice."}}},
            // The films of watched.csv are films, not diary entries: Amélie is
            // the diary's record already, under its entry's URI.
            {"watched.csv",
             "Date,Name,Year,Letterboxd URI\n2023-05-05,七人の侍,1954,https://boxd.it/w1\n"
             "2024-01-04,Amélie,2001,https://letterboxd.com/film/amelie/\n",
             {{"title", "七人の侍"}, {"id", "https://boxd.it/w1"}, {"comment", "Watched: 2023-05-05"}}},
            {"ratings.csv", "Date,Name,Year,Letterboxd URI,Rating\n2023-06-06,Tōkyō Story,1953,https://boxd.it/t1,0.5\n",
             {{"title", "Tokyo Story"}, {"comment", "Rating: 0.5/5\nRated: 2023-06-06"}}},
    };
    for (const File& file : files) {
        const KrnResult imported = Import(Csv(file.name, file.text), "EIGA");
        ASSERT_EQ(imported.code, 0) << imported.err;
        // The address difference is the file's index, which works because the loop variable refers
        // to the element itself. The count falls by one per file: 98 empty slots after
        // reviews.csv, 97 after watched.csv, 96 after ratings.csv. For watched.csv this also
        // proves that only one of its two rows was added.
        EXPECT_EQ(imported.out, file.name == "diary.csv" ? "EIGA0000.KRN: 1 records and 99 empty ones\n"
                                                          : "EIGA0000.KRN: 1 records added and " +
                                                                    std::to_string(99 - (&file - files.data())) +
                                                                    " empty ones left\n")
                << "each file's record takes the next free slot of the one data file";
        EXPECT_NE(imported.err.find("the header of letterboxd's " + file.name), std::string::npos) << imported.err;
    }
    const std::vector<Record> records = ExportedRecords(Collection(), "EIGA");
    ASSERT_EQ(records.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        for (const auto& [column, value] : files[i].expected) EXPECT_EQ(records[i].at(column), value) << files[i].name;

    for (const File& file : files) {
        const KrnResult again = Import(dir.File(file.name), "EIGA");
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(again.out, "") << "nothing is written";
        // Both rows of watched.csv count as the same: the film it added and the one the diary had
        // brought in under a different URI.
        const std::string rows = file.name == "watched.csv" ? "2" : "1";
        EXPECT_NE(again.err.find("0 new, " + rows + " the same, 0 changed"), std::string::npos) << again.err;
    }
    EXPECT_EQ(ExportedRecords(Collection(), "EIGA").size(), files.size());
}

// Goodreads' library export: ISBNs unwrapped, the year of the book, the
// shelves a reader has not read left out, private notes as the memo.
TEST_F(KrnImport, GoodreadsLibraryExportKeepsWhatAReaderKeeps) {
    const std::string header =
            "Book Id,Title,Author,Author l-f,Additional Authors,ISBN,ISBN13,My Rating,Average Rating,Publisher,"
            "Binding,Number of Pages,Year Published,Original Publication Year,Date Read,Date Added,Bookshelves,"
            "Bookshelves with positions,Exclusive Shelf,My Review,Spoiler,Private Notes,Read Count,Owned Copies\n";
    // The ISBN cells come in the shape of a spreadsheet formula, once inside a quoted field with
    // doubled quotes and once bare as an equals sign and two quotes. The bare form does not start
    // with a quote, so the reader must take its quotes as plain characters; unwrapped, it is an
    // empty ISBN.
    const std::string csv = Csv("goodreads_library_export.csv",
            header +
            "2767052,\"The Hunger Games\",Suzanne Collins,\"Collins, Suzanne\",,\"=\"\"0439023483\"\"\","
            "\"=\"\"9780439023481\"\"\",4,4.33,Scholastic Press,Hardcover,374,2008,2008,2024/01/02,2023/12/01,"
            "\"favorites, ｍｉｓｔｅｒｙ\",\"favorites (#1)\",read,\"Tense.<br/>Loved it.\",,my copy,2,0\n"
            "1,Cien años de soledad,Gabriel García Márquez,,Gregory Rabassa,=\"\",=\"\",0,4.1,Sudamericana,,,"
            "1967,,,,,,read,,,,1,0\n"
            "2,Later,Someone,,,=\"\",=\"\",0,3,P,,,2020,2019,,,to-read,,to-read,,,,0,0\n");
    const KrnResult imported = Import(csv, "BOOK");
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(imported.err.find("1 rows on the shelves to-read"), std::string::npos) << imported.err;
    std::vector<Record> records = ExportedRecords(Collection(), "BOOK");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("title"), "The Hunger Games");
    // The 13-digit number is taken where the row has both.
    EXPECT_EQ(records[0].at("id"), "9780439023481");
    EXPECT_EQ(records[0].at("published"), "2008");
    EXPECT_EQ(records[0].at("publisher"), "Scholastic Press");
    EXPECT_EQ(records[0].at("genre"), "") << "no shelf is a genre word of 書籍";
    EXPECT_EQ(records[0].at("memo"), "my copy");
    // Columns without a field of their own become labelled lines above the review. No shelf moved
    // to the genre, so Tags keeps both, full-width letters included, and the HTML break in the
    // review turns into a line break.
    EXPECT_EQ(records[0].at("comment"),
              "Rating: 4/5\nRead: 2024/01/02\nAdded: 2023/12/01\nRead count: 2\nShelf: read\nBinding: Hardcover\n"
              "Pages: 374\nBook Id: 2767052\nTags: favorites, ｍｉｓｔｅｒｙ\nTense.\nLoved it.");
    EXPECT_EQ(records[1].at("title"), "Cien anos de soledad");
    EXPECT_EQ(records[1].at("author"), "Gabriel Garcia Marquez, Gregory Rabassa");
    EXPECT_EQ(records[1].at("published"), "1967") << "Year Published where the original year is empty";
    EXPECT_EQ(records[1].at("id"), "goodreads:1") << "no ISBN: the Book Id";

    const KrnResult shelved = Import(csv, "BOOK", {"--shelf", "to-read"});
    ASSERT_EQ(shelved.code, 0) << shelved.err;
    records = ExportedRecords(Collection(), "BOOK");
    ASSERT_EQ(records.size(), 3u) << "the books read are there already; the one to read is added";
    // This row has 2020 as Year Published and 2019 as the original year, so it shows which of the
    // two wins. The first book has 2008 in both and cannot tell.
    EXPECT_EQ(records[2].at("published"), "2019");
}

// A row changed since the last import is named, and replaces its record in
// its place only with --update; a dry run says which rows are which.
TEST_F(KrnImport, ReimportSaysNewSameChangedAndUpdatesInPlace) {
    // One row has an id and the other has none, so the import below must recognise a record both
    // by its id and, without one, by its other columns.
    const std::string first = Csv("a.csv", "title,year,id,comment\nA,2001,x1,one\nB,2002,,two\n");
    ASSERT_EQ(Import(first, "EIGA").code, 0);
    const std::string second = Csv("b.csv", "title,year,id,comment\nA,2001,x1,one more\nB,2002,,two\nC,2003,x3,three\n");
    const KrnResult dry = Import(second, "EIGA", {"--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    // Nothing was written yet, so the changed row must not appear here: the printed text is what
    // would be added.
    EXPECT_EQ(dry.out, "C\n\n\n\n\n\n2003\n\n\n\n\n\nx3\n\nthree\n---\n") << "the new row alone";
    for (const std::string part : {"line 2: changed from 0000 (left out; --update replaces it)", "line 3: the same as 0001",
                                   "1 new, 1 the same, 1 changed"})
        EXPECT_NE(dry.err.find(part), std::string::npos) << part << "\n" << dry.err;
    const KrnResult updated = Import(second, "EIGA", {"--update"});
    ASSERT_EQ(updated.code, 0) << updated.err;
    // Of the 100 slots two were in use; one is rewritten where it stands and one more is filled,
    // which leaves 97.
    EXPECT_EQ(updated.out, "EIGA0000.KRN: 1 records added, 1 records replaced and 97 empty ones left\n");
    const std::vector<Record> records = ExportedRecords(Collection(), "EIGA");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].at("serial"), "0000");
    EXPECT_EQ(records[0].at("comment"), "one more");
    EXPECT_EQ(records[2].at("title"), "C");
}

// Rows are checked, not guessed at: each refusal names the file and the
// row's own line. A file of CR line ends is read as such.
TEST_F(KrnImport, MalformedRowsAreRefusedWithTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
            {"Name,Year,Rating,Review\r\nA,1999,3,x\rB,2000,4,y\r\n", "line 2: a CR alone outside quotes"},
            {"Name,Year,Rating,Review\nA,1999,3,x,extra\n", "line 2: 5 columns; the header has 4"},
            {"Name,Year,Rating,Review\nA,1999\n", "line 2: 2 columns; the header has 4"},
            {"Name,Year,Rating,Review\nA,1999,abc,x\n", "line 2: the rating \"abc\" is no number"},
            {"Name,Year,Rating,Review\nA,1999,7,x\n", "line 2: the rating 7 is outside 0.5 to 5"},
            {"Name,Year,Rating,Review\nA,1999,4.2,x\n", "line 2: the rating 4.2 is not a whole step of 0.5"},
            {"Name,Year,Rating,Review\n\"A\nB\",1999,4,x\nC,2000,9,y\n", "line 4: the rating 9"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const std::string csv = Csv("c.csv", text);
        const KrnResult result = Import(csv, "EIGA", {"--preset", "letterboxd"});
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find(csv + ", " + message), std::string::npos) << result.err;
        // Checked for each text, and the import after the loop relies on it: its counts of 2 and
        // 98 hold only if no refused file left a data file behind.
        EXPECT_FALSE(Written());
    }
    const KrnResult crOnly = Import(Csv("cr.csv", "title,year\rA,1999\rB,2000\r"), "EIGA");
    ASSERT_EQ(crOnly.code, 0) << crOnly.err;
    EXPECT_EQ(crOnly.out, "EIGA0000.KRN: 2 records and 98 empty ones\n");
}

// No row is refused for a letter: NFKC, Latin-ASCII or our own form, each
// named; what has none is left out with a note, or refused with --strict.
TEST_F(KrnImport, LettersWithoutACodePage932FormAreReplacedAndNamed) {
    // Each entry is the text given, the text stored and the note expected. The letter e with a
    // combining accent is handled as one unit, and the note names both code points. The fraction
    // goes by Latin-ASCII because its NFKC form has the fraction slash, which code page 932 lacks.
    // Where a symbol is left out the spaces round it stay, hence two in the middle and one at the
    // end.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
            {"Am\xC3\xA9lie", "Amelie", "'é' (U+00E9) as 'e' (Latin-ASCII)"},
            {"WALL·E", "WALL・E", "'·' (U+00B7) as '・' (its nearest form)"},
            {"Tōkyō", "Tokyo", "'ō' (U+014D) as 'o' (Latin-ASCII)"},
            {"Ame\xCC\x81lie", "Amelie", "'e\xCC\x81' (U+0065 U+0301) as 'e' (Latin-ASCII)"},  // e and a combining acute
            {"5 €", "5 EUR", "'€' (U+20AC) as 'EUR' (its nearest form)"},
            {"½", "1/2", "'½' (U+00BD) as '1/2' (Latin-ASCII)"},
            {"ﬁsh", "fish", "'ﬁ' (U+FB01) as 'fi' (its NFKC form)"},
            {"I ♥ it 😀", "I  it ", "'😀' (U+1F600) left out (code page 932 has no form for it)"},
    };
    for (const auto& [given, stored, note] : cases) {
        SCOPED_TRACE(given);
        const std::string csv = Csv("l.csv", "title\n\"" + given + "\"\n");
        const KrnResult dry = Krn({"import", "csv", csv, "ZATU", "-n"});
        EXPECT_EQ(dry.code, 0) << dry.err;
        // The title is the first line of a record, so the notes can be checked apart from the rest
        // of the pack text.
        EXPECT_EQ(Lines(dry.out).at(0), stored);
        EXPECT_NE(dry.err.find(csv + ", line 2: field title: " + note), std::string::npos) << dry.err;
    }
    // The same symbol only earned a note in the loop above; --strict turns that note into a
    // refusal of the row.
    const std::string csv = Csv("s.csv", "title\nok 😀\n");
    const KrnResult strict = Krn({"import", "csv", csv, "ZATU", "-o", Collection(), "--strict"});
    EXPECT_EQ(strict.code, 2);
    EXPECT_NE(strict.err.find("line 2: field title holds '😀' (U+1F600), which code page 932 has no form for"),
              std::string::npos)
            << strict.err;
}

// A CSV in code page 932 gets the way to read it, or is read so with
// --encoding auto.
TEST_F(KrnImport, AShiftJisCsvIsNamedAsSuch) {
    // The first byte of the second line cannot start a UTF-8 character, so the text is certainly
    // not UTF-8. That is what leads to the advice, and to the switch when the encoding is auto.
    const std::string csv = Csv("sjis.csv", "title,comment\r\n\x89\x66\x89\xE6,\x96\xBC\x8D\xEC\r\n");  // 映画,名作
    const KrnResult refused = Krn({"import", "csv", csv, "ZATU", "-n"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("reads as code page 932 (Shift-JIS)"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("add --sjis or --encoding sjis (--encoding auto takes such a file by itself)"),
              std::string::npos)
            << refused.err;
    for (const std::string encoding : {"auto", "sjis"}) {
        const KrnResult taken = Krn({"import", "csv", csv, "ZATU", "-n", "--encoding", encoding});
        EXPECT_EQ(taken.code, 0) << taken.err;
        EXPECT_EQ(taken.out, "映画\n\n\n\n名作\n---\n");
    }
}

}  // namespace
}  // namespace karuno::testing

namespace karuno::testing {
namespace {

// A cell a spreadsheet would run as a formula is exported after a quote,
// and import takes exactly that quote off again.
TEST_F(KrnImport, FormulaCellsAreQuotedOnExportAndComeBackUnchanged) {
    // Only the first character decides: an equals sign, plus, minus, at sign or tab gets a quote
    // in front. A title that already looks like a quoted cell gets one more, so taking one off
    // gives it back: '=x leaves as ''=x and returns as '=x. A quote before an ordinary letter
    // needs none, because import leaves it alone.
    const std::vector<std::pair<std::string, std::string>> titles = {
            {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
            {"+1+1", "'+1+1"},
            {"@SUM(A1)", "'@SUM(A1)"},
            {"-5", "'-5"},
            {"\tx", "'\tx"},
            {"'=x", "''=x"},
            {"''", "'''"},
            {"'plain", "'plain"},
            {"plain=", "plain="},
    };
    std::string source;
    // A ZATU record is a title, three empty fields, the comment and the --- line, six lines in
    // all. The check at the end of this test counts on that.
    for (const auto& [title, cell] : titles) source += title + "\n\n\n\ncomment\n---\n";
    WriteFileBytes(dir.File("z.txt"), source);
    ASSERT_EQ(Krn({"pack", "ZATU", dir.File("z.txt"), "-o", Collection()}).code, 0);
    const KrnResult exported = Krn({"export", Collection(), "ZATU", "--format", "csv", "--keys", "ascii"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::vector<std::string> lines = Lines(exported.out);
    ASSERT_EQ(lines.size(), titles.size() + 1);
    // One digit after three zeros is enough because there are nine titles, 0 to 8. The CSV ends
    // its rows with CRLF and splitting at LF leaves the CR, so it is part of the expected line.
    for (std::size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(lines[i + 1], "000" + std::to_string(i) + "," + titles[i].second + ",,,comment,\r");

    WriteFileBytes(dir.File("z.csv"), exported.out);
    const std::string copy = dir.File("copy/");
    ASSERT_EQ(Krn({"import", "csv", dir.File("z.csv"), "ZATU", "-o", copy}).code, 0);
    EXPECT_EQ(Krn({"export", copy, "ZATU", "--format", "csv", "--keys", "ascii"}).out, exported.out)
            << "the same records in the same slots, so the same export";
    const std::vector<std::string> back = Lines(Krn({"export", copy, "ZATU", "--format", "pack"}).out);
    for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(back.at(i * 6), titles[i].first) << "as it was packed";
}

}  // namespace
}  // namespace karuno::testing

namespace karuno::testing {
namespace {

// Starts each test with a collection of three films, 0000 to 0002: one with all columns filled,
// one whose title has characters unfit for a file name and whose year starts with zeros, and one
// with little more than a title. If the import fails, the test body is not run.
class KrnVault : public KrnImport {
protected:
    void SetUp() override {
        const std::string csv = Csv("v.csv",
                "title,year,genre,rating,comment,memo\n"
                "七人の侍,1954,\"ＳＦ,ホラー\",4.5,名作,見た\n"
                "a/b: c?,0012,,,,\n"
                "Third,2001,,,,\n");
        ASSERT_EQ(Krn({"import", "csv", csv, "EIGA", "-o", Collection()}).code, 0);
    }
    // Each call goes to the same folder, so the first is a fresh export and the ones after it meet
    // the files already there. Files needs one such call before it, since listing a missing folder
    // throws.
    KrnResult Export(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"export", Collection(), "EIGA", "--format", "markdown", "--keys", "ascii",
                                         "-o", Vault()};
        args.insert(args.end(), more.begin(), more.end());
        return Krn(args);
    }
    std::string Vault() const { return dir.File("vault/"); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Vault())) names.push_back(entry.path().filename());
        // A directory is listed in no particular order. Sorted by bytes, capitals come before
        // small letters and both before the Japanese name, which is the order the test expects.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The front matter is typed YAML a vault reads: numbers, a tags list, no
// empty keys; the file is named after the title and the serial.
TEST_F(KrnVault, FrontMatterIsTypedYamlUnderTheTitlesName) {
    ASSERT_EQ(Export().code, 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Third EIGA-0002.md", "a_b_ c_ EIGA-0001.md", "七人の侍 EIGA-0000.md"}));
    // A real YAML parser decides the types, so a number written as text would show. Splitting at
    // the fence gives an empty piece first and the front matter second. The checksum is printed
    // only as its length, which keeps the expected lines free of a value that depends on the
    // content.
    const std::string script =
            "import sys, yaml\n"
            "text = sys.stdin.buffer.read().decode(\"utf-8\")\n"
            "matter = yaml.safe_load(text.split(\"---\\n\")[1])\n"
            "for key in sorted(matter):\n"
            "    value = matter[key]\n"
            "    print(key, type(value).__name__, value if key != \"krn_checksum\" else len(value))\n";
    const auto frontMatter = [&](const std::string& name) {
        WriteFileBytes(dir.File("note.md"), ReadFileBytes(Vault() + name));
        return Lines(Python(script, dir.File("note.md")));
    };
    EXPECT_EQ(frontMatter("七人の侍 EIGA-0000.md"),
              (std::vector<std::string>{"category str EIGA", "krn_checksum str 16", "memo str 見た", "rating float 4.5",
                                        "serial str 0000", "tags list ['ＳＦ', 'ホラー']", "title str 七人の侍",
                                        "year int 1954"}));
    // Unquoted, the parser would read 0012 as an octal number and give 10. The empty genre, rating
    // and memo have no key at all, and the title keeps the characters that the file name replaced
    // by underscores.
    EXPECT_EQ(frontMatter("a_b_ c_ EIGA-0001.md"),
              (std::vector<std::string>{"category str EIGA", "krn_checksum str 16", "serial str 0001",
                                        "title str a/b: c?", "year str 0012"}))
            << "a year with a leading zero stays the text it is";
    // The rating appears twice on purpose of the check: as a number in the front matter and still
    // as the first line of the comment in the body.
    EXPECT_TRUE(ReadFileBytes(Vault() + "七人の侍 EIGA-0000.md").ends_with("---\nRating: 4.5/5\n名作\n"));
}

// A re-export writes only what krn may: never over a file the user changed
// or krn did not write, never through a link; --force and --prune.
TEST_F(KrnVault, AReexportLeavesTheUsersFilesAlone) {
    ASSERT_EQ(Export().code, 0);
    const std::string first = Vault() + "七人の侍 EIGA-0000.md", second = Vault() + "a_b_ c_ EIGA-0001.md";
    const std::string third = Vault() + "Third EIGA-0002.md";
    const std::string written = ReadFileBytes(first);

    const KrnResult same = Export();
    EXPECT_EQ(same.code, 0);
    EXPECT_NE(same.err.find("0 files written, 3 unchanged"), std::string::npos) << same.err;

    // The three files now take different paths: one edited by hand, one replaced by a link, one
    // merely out of date. The old file has to be removed before the link is made, because creating
    // a link fails where the name is taken.
    WriteFileBytes(first, written + "my own line\n");  // the user's change
    std::filesystem::remove(second);
    WriteFileBytes(dir.File("elsewhere"), "not the vault's");
    std::filesystem::create_symlink(dir.File("elsewhere"), second);  // a link where krn would write
    ASSERT_EQ(Krn({"memo", Collection(), "EIGA", "0002", "new memo"}).code, 0);
    const KrnResult again = Export();
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(ReadFileBytes(first), written + "my own line\n");
    // Reads the link's target and not the link: writing through it would have changed this file,
    // which lies outside the vault.
    EXPECT_EQ(ReadFileBytes(dir.File("elsewhere")), "not the vault's");
    EXPECT_NE(ReadFileBytes(third).find("memo: \"new memo\""), std::string::npos) << "krn's own file is brought up to date";
    for (const std::string part : {"七人の侍 EIGA-0000.md was changed since krn wrote it; left alone (--force overwrites it)",
                                   "a_b_ c_ EIGA-0001.md is a link or no file; left alone",
                                   "1 files written, 0 unchanged, 2 left alone"})
        EXPECT_NE(again.err.find(part), std::string::npos) << part << "\n" << again.err;

    EXPECT_EQ(Export({"--force"}).code, 0);
    EXPECT_EQ(ReadFileBytes(first), written) << "--force overwrites the changed file";
    EXPECT_EQ(ReadFileBytes(dir.File("elsewhere")), "not the vault's") << "and never writes through a link";

    // A record renamed moves to its new name; one emptied goes with --prune.
    ASSERT_EQ(Krn({"edit", Collection(), "EIGA", "0000", "-"},
                  "Seven Samurai\n\nＳＦ,ホラー\n\n\n\n1954\n\n\n\n\n\n\n\nRating: 4.5/5\n名作\n---\n")
                      .code,
              0);
    // Record 0000 has just been given a new title and now 0002 is emptied, so two files no longer
    // fit the collection for different reasons. The first belongs to a record that lives on under
    // another name and goes at the next export; the third has no record left and waits for
    // --prune. The forced export above had put krn's own text back into the first.
    ASSERT_EQ(Krn({"rm", Collection(), "EIGA", "0002"}).code, 0);
    const KrnResult kept = Export();
    EXPECT_NE(kept.err.find("1 files of records that are gone are kept (--prune removes them)"), std::string::npos)
            << kept.err;
    EXPECT_FALSE(std::filesystem::exists(first)) << "the old name of a renamed record goes";
    EXPECT_TRUE(std::filesystem::exists(Vault() + "Seven Samurai EIGA-0000.md"));
    EXPECT_TRUE(std::filesystem::exists(third));
    EXPECT_EQ(Export({"--prune"}).code, 0);
    EXPECT_FALSE(std::filesystem::exists(third));
}

}  // namespace
}  // namespace karuno::testing

namespace karuno::testing {
namespace {

// --update takes nothing away: a file with fewer columns leaves what
// another file brought in, and the files again change nothing.
TEST_F(KrnImport, UpdatesFromSeveralFilesKeepWhatEachBroughtIn) {
    // All three files carry the same id, so they must meet in one record. Each has something the
    // others lack: the rating and its date, the day watched, and the text of the review.
    const std::string ratings = Csv("ratings.csv", "Date,Name,Year,Letterboxd URI,Rating\n"
                                                   "2023-03-03,Heat,1995,https://letterboxd.com/film/heat/,4\n");
    const std::string watched = Csv("watched.csv", "Date,Name,Year,Letterboxd URI\n"
                                                   "2023-03-04,Heat,1995,https://letterboxd.com/film/heat/\n");
    const std::string review = Csv("review.csv", "title,year,id,comment\n"
                                                 "Heat,1995,https://letterboxd.com/film/heat/,\"Long.\nGood.\"\n");
    for (const std::string& csv : {ratings, watched, review}) ASSERT_EQ(Import(csv, "EIGA", {"--update"}).code, 0);
    const std::vector<Record> records = ExportedRecords(Collection(), "EIGA");
    ASSERT_EQ(records.size(), 1u);
    // The pieces are merged rather than stacked in order of import alone: labelled lines stand
    // first and the free text follows, its line break kept.
    EXPECT_EQ(records[0].at("comment"), "Rating: 4/5\nRated: 2023-03-03\nWatched: 2023-03-04\nLong.\nGood.");
    // By now each file holds less than the record does. A plain comparison would call the record
    // changed and put the shorter comment in its place; empty output shows that what a file does
    // not mention is not taken as a change.
    for (const std::string& csv : {ratings, watched, review}) {
        const KrnResult again = Import(csv, "EIGA", {"--update"});
        EXPECT_EQ(again.out, "") << again.err;
    }
}

}  // namespace
}  // namespace karuno::testing
