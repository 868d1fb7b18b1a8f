// Rows for machines: --format jsonl and tsv parsed back and compared with
// the engine's hits, and exports holding every character whose second byte
// is 0x5C, in both encodings.
#include <filesystem>

#include "browse/searches.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sjis.h"
#include "tests/tools/krn/krn_fixture.h"
#include "text/sjis_bytes.h"
#include "views/record_text.h"

namespace karuno::testing {
namespace {

using KrnRows = KrnCollection;

// Prints each row as file|slot|serial|year_key|title|row.
const std::string JsonRowsScript =
    "import sys, json\n"
    "for line in sys.stdin:\n"
    "    r = json.loads(line)\n"
    "    print(\"|\".join(str(r[k]) for k in (\"file\", \"slot\", \"serial\", \"year_key\", \"title\", \"row\")))\n";
// An empty year_key is turned into "None", which is what str() makes of a JSON null in the script
// above, so both formats are compared with one list of expected rows. QUOTE_NONE keeps a quote in
// a title as plain text. If the header differs, the assert ends the script with nothing printed
// and the comparison fails.
const std::string TsvRowsScript =
    "import sys, csv\n"
    "rows = list(csv.reader(sys.stdin, delimiter=\"\\t\", quoting=csv.QUOTE_NONE))\n"
    "assert rows[0] == [\"file\", \"slot\", \"serial\", \"year_key\", \"title\", \"row\"], rows[0]\n"
    "for r in rows[1:]:\n"
    "    r[3] = r[3] or \"None\"\n"
    "    print(\"|\".join(r))\n";

// The rows the engine's hit list should give, in the same form.
std::vector<std::string> ExpectedRows(Engine& engine, const std::vector<std::string>& textRows) {
    std::vector<std::string> rows;
    const int category = engine.curCategory;
    for (std::size_t i = 0; i < engine.hits.hitCount; ++i) {
        const int file = engine.hits.fileNumbers[i];
        const int slot = engine.hits.slotNumbers[i];
        OpenDataFile(engine.openData, engine.collection, category, file);
        // EXPECT and not ASSERT: gtest's fatal assertions return without a value, which a function
        // returning rows cannot do.
        EXPECT_TRUE(SeekRecordText(engine.openData, slot));
        const RecordLines record = ReadRecordLines(category, engine.openData.dataStream);
        const int yearField = Categories[category].yearField;
        const std::string year =
            yearField == NoYearField ? "None" : std::to_string(YearKey(record.fields[static_cast<std::size_t>(yearField)].c_str()));
        char serial[8];
        std::snprintf(serial, sizeof serial, "%02d%02d", file, slot);
        // File 1, slot 2 gives "1|2|0102|" and then year, title and row. Only the last column
        // comes from krn's text output; a hit without a text row gets "?" there, so a short
        // listing shows up as a mismatch.
        rows.push_back(std::to_string(file) + "|" + std::to_string(slot) + "|" + serial + "|" + year + "|" +
                       Utf8(record.fields[0]) + "|" + (i < textRows.size() ? textRows[i] : "?"));
    }
    CloseDataFile(engine.openData);
    return rows;
}

// The output goes through a file because Python() feeds its script from a path. Each call
// overwrites the same rows.txt in the collection folder.
std::vector<std::string> Parsed(const TempDir& dir, const std::string& script, const std::string& output) {
    WriteFileBytes(dir.File("rows.txt"), output);
    return Lines(Python(script, dir.File("rows.txt")));
}

TEST_F(KrnRows, JsonLinesAndTsvHoldTheEngineHitsWithTheirRows) {
    struct Case {
        int category;
        std::vector<std::string> args;  // after DIR CATEGORY
    };
    const std::vector<Case> cases = {
        {0, {}}, {4, {"--oldest"}}, {1, {"--width=50"}}, {0, {"ロック"}}, {5, {"ｼｽﾃﾑ", "--fuzzy"}},
    };
    for (const Case& c : cases) {
        // The first argument picks the command: a pattern such as "ロック" means grep, while an
        // option such as "--oldest" or no argument at all means list. A pattern must therefore
        // come before its options.
        const bool grep = !c.args.empty() && !c.args[0].starts_with("--");
        std::vector<std::string> args = {grep ? "grep" : "list", dir.path(), Categories[c.category].prefix};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args[0] + " " + args[2] + (c.args.empty() ? "" : " " + c.args[0]));

        Engine engine;
        OpenEngine(engine, c.category);
        if (grep) {
            // A second argument stands for --fuzzy, the only option the grep cases use; another
            // option added there would wrongly turn fuzzy matching on here.
            SetWholeTextPattern(engine.conditions, Sjis(c.args[0]), c.args.size() > 1);
            RecordingUi ui;
            RunWholeTextSearch(engine, ui);
        } else if (!c.args.empty() && c.args[0] == "--oldest") {
            ListOldestFirst(engine);
        } else {
            ListNewestFirst(engine);
        }
        // Without a hit, the expected and the parsed rows would both be empty and the comparison
        // would prove nothing.
        ASSERT_GT(engine.hits.hitCount, 0u);
        // The plain text run takes the same arguments, --width=50 included, so the row column of
        // the machine formats must be the very row a reader would see.
        const std::vector<std::string> expected = ExpectedRows(engine, Lines(Krn(args).out));

        for (const auto& [format, script] : {std::pair{"jsonl", JsonRowsScript}, std::pair{"tsv", TsvRowsScript}}) {
            SCOPED_TRACE(format);
            std::vector<std::string> formatted = args;
            formatted.push_back(std::string("--format=") + format);
            const KrnResult result = Krn(formatted);
            ASSERT_EQ(result.code, 0) << result.err;
            EXPECT_EQ(Parsed(dir, script, result.out), expected);
        }
    }
}

TEST_F(KrnRows, SearchRowsFollowTheTextRows) {
    const std::vector<std::string> args = {"search", dir.path(), "EIGA", "分類=人間"};
    const std::vector<std::string> text = RowSerials(Krn(args).out);
    ASSERT_FALSE(text.empty());
    std::vector<std::string> serials;
    // The serial is the four characters after the second bar: in "1|2|0102|..." the bars are at 1
    // and 3, so the cut starts at 4.
    for (const std::string& row : Parsed(dir, JsonRowsScript, Krn({"search", dir.path(), "EIGA", "分類=人間", "--format", "jsonl"}).out))
        serials.push_back(row.substr(row.find('|', row.find('|') + 1) + 1, 4));
    EXPECT_EQ(serials, text);
}

TEST_F(KrnRows, ScanAndIndexStatusRows) {
    const std::string scanScript =
        "import sys, json\n"
        "for line in sys.stdin:\n"
        "    r = json.loads(line)\n"
        "    print(r[\"category\"], r[\"name\"], r[\"records\"], r[\"files\"])\n";
    const std::vector<std::string> scan = Parsed(dir, scanScript, Krn({"scan", dir.path(), "--format=jsonl"}).out);
    // The fixture generates three data files for each category, so 300 records mean 100 in each
    // file.
    EXPECT_EQ(scan, (std::vector<std::string>{"EIGA 映画 300 3", "MUS_ 音楽 300 3", "BOOK 書籍 300 3",
                                              "TAMB 探訪 300 3", "COOK 料理 300 3", "ZATU 雑学 300 3"}));
    EXPECT_EQ(Lines(Krn({"scan", dir.path(), "--format=tsv"}).out)[1], "EIGA\t映画\t300\t3");

    ASSERT_EQ(Krn({"index", dir.path(), "set", "BOOK", "著者"}).code, 0);
    // A data file that appears after the indexes were made leaves them behind the data, which is
    // what the stale column has to show. File number 9 is free, as the fixture makes only 0, 1 and
    // 3.
    std::filesystem::copy_file(dir.File("BOOK0000.KRN"), dir.File("BOOK0009.KRN"));
    EXPECT_EQ(Krn({"index", dir.path(), "status", "--format", "tsv"}).out,
              "category\tfile\tline\tfield\tstale\n"
              "BOOK\tBOOKIDX4.KRN\t3\tauthor\ttrue\n"
              "BOOK\tBOOKIDX7.KRN\t6\tpublished\ttrue\n");
    EXPECT_EQ(Lines(Krn({"index", dir.path(), "status", "--format", "jsonl"}).out)[0],
              "{\"category\":\"BOOK\",\"file\":\"BOOKIDX4.KRN\",\"line\":3,\"field\":\"author\",\"stale\":true}");
    EXPECT_EQ(Krn({"index", dir.path(), "refresh", "BOOK", "--format=jsonl"}).code, 2);
}

// Every double-byte character of JIS X 0208 rows whose second byte is 0x5C
// (ソ 表 能 十 予 ...), as Shift-JIS.
std::string TrailBackslashCharacters() {
    // In Shift-JIS the second byte of these characters equals an ASCII backslash: ソ is 83 5C. Code
    // that escapes byte by byte would double that 5C and tear the character apart.
    std::string text;
    for (int lead = 0x81; lead <= 0xEA; ++lead) {
        // The range from 0x81 to 0xEA also spans the single-byte half-width katakana, 0xA1 to
        // 0xDF, which start no pair and are skipped.
        if (!IsCp932LeadByte(static_cast<std::uint8_t>(lead))) continue;
        const std::string character{static_cast<char>(lead), '\x5C'};
        // A pair for which Utf8 gives nothing is left out, since it could not be compared after
        // the round trip.
        if (!Utf8(character).empty()) text += character;
    }
    return text;
}

// grep ALL and search ALL as machine rows: one listing of every category's
// hits, each with its category first, the same hits as each category's
// own listing; with --count a row of each category's count.
TEST_F(KrnRows, EveryCategoryRowsNameTheirCategory) {
    const std::string prefixed =
        "import sys, json\n"
        "for line in sys.stdin:\n"
        "    r = json.loads(line)\n"
        "    print(\"|\".join(str(r[k]) for k in (\"category\", \"serial\", \"title\")))\n";
    const std::string plain =
        "import sys, json\n"
        "for line in sys.stdin:\n"
        "    r = json.loads(line)\n"
        "    print(\"|\".join(str(r[k]) for k in (\"serial\", \"title\")))\n";
    for (const std::vector<std::string>& search : std::vector<std::vector<std::string>>{
                 {"grep", dir.path(), "CATEGORY", "の"}, {"search", dir.path(), "CATEGORY", "題名=の"}}) {
        SCOPED_TRACE(search[0]);
        const auto run = [&](const std::string& category, std::vector<std::string> more) {
            // The third argument, "CATEGORY" in the lists above, is only a placeholder; it has to
            // stay at index 2, where each run puts a prefix or ALL.
            std::vector<std::string> args = search;
            args[2] = category;
            args.insert(args.end(), more.begin(), more.end());
            return Krn(args);
        };
        const KrnResult all = run("ALL", {"--format", "jsonl"});
        ASSERT_EQ(all.code, 0) << all.err;
        std::vector<std::string> expected;
        std::string counts;
        for (int category = 0; category < CategoryTotal; ++category) {
            const std::string prefix = Categories[category].prefix;
            const KrnResult one = run(prefix, {"--format", "jsonl"});
            const std::vector<std::string> rows = Parsed(dir, plain, one.out);
            // Rows are gathered in the order of the category table, so the comparison below checks
            // the order of the ALL listing as well as its hits.
            for (const std::string& row : rows) expected.push_back(prefix + "|" + row);
            // A category that answers with code 2 gets no count row, but one that merely finds
            // nothing still gets a row with count 0.
            if (one.code != 2) counts += "{\"category\":\"" + prefix + "\",\"count\":" + std::to_string(rows.size()) + "}\n";
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Parsed(dir, prefixed, all.out), expected);
        EXPECT_EQ(run("ALL", {"--format", "jsonl", "-c"}).out, counts);
        const std::vector<std::string> tsv = Lines(run("ALL", {"--format", "tsv"}).out);
        // One line more than the hits: a header repeated for each category would make the listing
        // too long.
        ASSERT_EQ(tsv.size(), expected.size() + 1);
        EXPECT_EQ(tsv[0], "category\tfile\tslot\tserial\tyear_key\ttitle\trow") << "one header for every category";
    }
}

// show as one machine row; memo - takes the memo from standard input.
TEST_F(KrnRows, ShowRowsAndAMemoFromStandardInput) {
    ASSERT_EQ(Krn({"memo", dir.path(), "COOK", "0102", "-"}, "標準入力 \"の\" メモ\n").code, 0);
    EXPECT_EQ(Krn({"memo", dir.path(), "COOK", "0102"}).out, "標準入力 \"の\" メモ\n") << "not a memo of \"-\"";
    // Two lines are refused, and the first memo must survive that: the show rows below still
    // expect it.
    EXPECT_EQ(Krn({"memo", dir.path(), "COOK", "0102", "-"}, "two\nlines\n").code, 2);

    const KrnResult shown = Krn({"show", dir.path(), "COOK", "0102", "--format", "jsonl"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    Engine engine;
    OpenEngine(engine, 4);
    // Serial 0102 is file 1, slot 2, and COOK is category 4, so this reads the same record that
    // show was asked for.
    OpenDataFile(engine.openData, engine.collection, 4, 1);
    ASSERT_TRUE(SeekRecordText(engine.openData, 2));
    const RecordLines record = ReadRecordLines(4, engine.openData.dataStream);
    CloseDataFile(engine.openData);
    std::string comment;
    // The lines are joined with "/" because the script below prints each line end inside a value
    // as "/". The slash stands only between lines, never after the last.
    for (std::size_t i = 0; i < record.comment.size(); ++i) comment += (i ? "/" : "") + Utf8(record.comment[i]);
    // Python keeps the keys of an object in the order they were read, so printing values and keys
    // in turn checks the column order too. json.loads takes the whole output at once and fails if
    // a second row follows.
    const std::string script =
        "import sys, json\n"
        "r = json.loads(sys.stdin.buffer.read().decode(\"utf-8\"))\n"
        "print(\"|\".join(str(v).replace(\"\\n\", \"/\") for v in r.values()))\n"
        "print(\",\".join(r.keys()))\n";
    EXPECT_EQ(Parsed(dir, script, shown.out),
              (std::vector<std::string>{"COOK|0102|1|2|" + Utf8(record.fields[0]) + "|" + Utf8(record.fields[1]) + "|" +
                                                Utf8(record.fields[2]) + "|" + comment + "|標準入力 \"の\" メモ",
                                        "category,serial,file,slot,name,genre,id,comment,memo"}));
    const std::vector<std::string> tsv = Lines(Krn({"show", dir.path(), "COOK", "0102", "--format", "tsv"}).out);
    // Header and one row: the line ends inside the comment must not split the row.
    ASSERT_EQ(tsv.size(), 2u);
    EXPECT_EQ(tsv[0], "category\tserial\tfile\tslot\tname\tgenre\tid\tcomment\tmemo");
}

// Packs one record full of 0x5C bytes, exports it in both formats and both encodings, and lets
// Python's own parsers read it back. The expected text is the same all four times, as the script
// always prints UTF-8.
TEST(KrnExportEscapes, TrailBytes0x5CSurviveJsonAndCsvInBothEncodings) {
    const std::string wide = TrailBackslashCharacters();
    ASSERT_GT(wide.size(), 40u);
    for (const char* character : {"ソ", "表", "能", "十", "予"}) ASSERT_NE(Utf8(wide).find(character), std::string::npos);
    // 料理: name, genre, ID; then the comment. ASCII backslashes and quotes too.
    const std::string name = wide;
    // In bytes this is 83 5C, 5C, 95 5C, 22, 94 5C, 22: a real backslash right after a trail byte,
    // and quotes right after trail bytes. Only the lone 5C and the two 22 are characters of their
    // own.
    const std::string genre = Sjis("ソ\\表\"能\"");
    const std::string id = "a\\\"b";
    const std::string comment1 = Sjis("十\\予,") + "\t";
    // The text ends in a real backslash, so in JSON an unescaped one would swallow the closing
    // quote.
    const std::string comment2 = wide + "\\";
    TempDir source;
    TempDir out;
    // The pack format is three field lines, an empty line, the comment lines and "---" to end the
    // record.
    WriteFileBytes(source.File("cook.txt"), name + "\n" + genre + "\n" + id + "\n\n" + comment1 + "\n" + comment2 + "\n---\n");
    ASSERT_EQ(Krn({"pack", "--sjis", "COOK", source.File("cook.txt"), "-o", out.path()}).code, 0);

    const std::string expected = Utf8(name) + "|" + Utf8(genre) + "|" + id + "|" + Utf8(comment1) + "/" + Utf8(comment2);
    for (const bool sjis : {false, true}) {
        for (const std::string format : {"jsonl", "csv"}) {
            SCOPED_TRACE(format + (sjis ? " --sjis" : ""));
            std::vector<std::string> args = {"export", out.path(), "COOK", "--format", format, "--keys=ascii"};
            if (sjis) args.push_back("--sjis");
            const KrnResult exported = Krn(args);
            ASSERT_EQ(exported.code, 0) << exported.err;
            // Python decodes strictly by default, so a broken character stops the script before it
            // prints anything, and the size check on the printed lines catches it.
            const std::string decode = std::string("text = sys.stdin.buffer.read().decode(\"") + (sjis ? "cp932" : "utf-8") + "\")\n";
            // For CSV, newline="" hands the line ends inside quoted fields to the reader
            // unchanged, so the two comment lines come back as one value.
            const std::string script =
                "import sys, json, csv, io\n" + decode +
                (format == "jsonl" ? "rows = [json.loads(line) for line in text.splitlines()]\n"
                                   : "rows = list(csv.DictReader(io.StringIO(text, newline=\"\")))\n") +
                "r = rows[0]\n"
                "print(len(rows), r[\"serial\"], r[\"memo\"] == \"\")\n"
                "print(\"|\".join([r[\"name\"], r[\"genre\"], r[\"id\"], r[\"comment\"].replace(\"\\n\", \"/\")]))\n";
            WriteFileBytes(out.File("export.txt"), exported.out);
            const std::vector<std::string> printed = Lines(Python(script, out.File("export.txt")));
            ASSERT_EQ(printed.size(), 2u) << exported.out.substr(0, 300);
            EXPECT_EQ(printed[0], "1 0000 True") << "the 99 empty slots are no records";
            EXPECT_EQ(printed[1], expected);
        }
    }
}

// A lead byte followed by a byte that cannot be its trail byte (a record
// cut inside a character, or a file made to inject fields) is one broken
// byte: the quote, tab, comma or line end after it stays what it is, in
// every output.
TEST(KrnBrokenCharacters, ALoneLeadByteTakesNoByteOfTheRowWithIt) {
    TempDir source;
    TempDir out;
    // A line end, 0x0A, cannot be a trail byte, so 83 and 81 stand alone here. In the second
    // record, if 81 took the title's closing quote along, the genre text could be read as a memo
    // field.
    WriteFileBytes(source.File("zatu.txt"), "ab\x83\nkind\nx\n\nc\x83\nd\n---\n"
                                            "Title\x81\n,\"memo\":\"INJECTED\nz\n---\n");
    ASSERT_EQ(Krn({"pack", "--sjis", "ZATU", source.File("zatu.txt"), "-o", out.path()}).code, 0);
    // Prints the row count, the columns per row and records 0000 and 0001.
    const std::string checks =
        "import sys, json, csv, io\n"
        "text = sys.stdin.buffer.read().decode(coding)\n"
        "if kind == \"jsonl\":\n"
        "    rows = [json.loads(line) for line in text.split(\"\\n\")[:-1]]\n"
        "elif kind == \"tsv\":\n"
        "    lines = [line.split(\"\\t\") for line in text.split(\"\\n\")[:-1]]\n"
        "    rows = [dict(zip(lines[0], line)) for line in lines[1:] if len(line) == len(lines[0])]\n"
        "    rows += [{}] * (len(lines) - 1 - len(rows))\n"
        "else:\n"
        "    rows = list(csv.DictReader(io.StringIO(text, newline=\"\")))\n"
        "by = {r.get(\"serial\"): r for r in rows}\n"
        "print(len(rows), sorted(set(len(r) for r in rows)))\n"
        "for serial in (\"0000\", \"0001\"):\n"
        "    print(\"|\".join(str(v).replace(\"\\n\", \"/\") for k, v in by[serial].items() if k in (\"title\", \"genre\", \"comment\", \"memo\")))\n";
    // "2 [6]" means two rows of six columns each. List rows hold only the title of the four keys
    // printed, hence "ab" alone, while export rows give title, genre, comment and memo:
    // "ab|kind|c/d|" ends in an empty memo. The broken byte itself appears nowhere.
    struct Case {
        std::vector<std::string> args;
        std::string kind;
        std::vector<std::string> printed;
    } cases[] = {
        {{"list", "--format", "jsonl"}, "jsonl", {"2 [6]", "ab", "Title"}},
        {{"list", "--format", "tsv"}, "tsv", {"2 [6]", "ab", "Title"}},
        {{"export", "--keys", "ascii"}, "jsonl", {"2 [6]", "ab|kind|c/d|", "Title|,\"memo\":\"INJECTED||"}},
        {{"export", "--keys", "ascii", "--format", "csv"}, "csv", {"2 [6]", "ab|kind|c/d|", "Title|,\"memo\":\"INJECTED||"}},
    };
    for (const Case& c : cases) {
        for (const bool sjis : {false, true}) {
            std::vector<std::string> args = c.args;
            // The folder and category go right after the command name, so {"list", "--format",
            // "tsv"} becomes list, folder, ZATU, --format, tsv.
            args.insert(args.begin() + 1, {out.path(), "ZATU"});
            if (sjis) args.push_back("--sjis");
            SCOPED_TRACE(args[0] + " " + c.kind + (sjis ? " --sjis" : ""));
            const KrnResult result = Krn(args);
            ASSERT_EQ(result.code, 0) << result.err;
            WriteFileBytes(out.File("rows.txt"), result.out);
            const std::string script = "kind = \"" + c.kind + "\"\ncoding = \"" + (sjis ? "cp932" : "utf-8") + "\"\n" + checks;
            EXPECT_EQ(Lines(Python(script, out.File("rows.txt"))), c.printed) << result.out.substr(0, 400);
        }
    }
    // The record view's lines stay apart.
    EXPECT_EQ(Lines(Krn({"show", out.path(), "ZATU", "0000"}).out),
              (std::vector<std::string>{"題名：ab", "分類：kind", "ＩＤ：x", "", "c", "d", "Memo:"}));
}

}  // namespace
}  // namespace karuno::testing
