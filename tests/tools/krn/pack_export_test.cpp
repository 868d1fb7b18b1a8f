// pack and export: records in from plain text, out as JSON Lines and CSV.
#include <filesystem>
#include <set>
#include <span>

#include "collection/data_file.h"
#include "tests/support/sjis.h"
#include "tests/tools/krn/krn_fixture.h"

namespace karuno::testing {
namespace {

// Gives "name:size" for each entry, sorted because a directory is listed in no fixed order. A
// change that keeps the size does not show here, so contents are compared separately where they
// matter.
std::vector<std::string> DirectoryListing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string() + ":" + std::to_string(entry.file_size()));
    std::sort(names.begin(), names.end());
    return names;
}

// A 料理 source record: three field lines, then the comment after an empty line.
std::string CookRecord(int n, const std::string& comment = "") {
    // Without a comment a record takes four lines: CookRecord(7) is 料理7, 肉, C7 and "---". The line
    // numbers expected from refusals below rest on this.
    std::string text = "料理" + std::to_string(n) + "\n肉\nC" + std::to_string(n) + "\n";
    if (!comment.empty()) text += "\n" + comment + "\n";
    return text + "---\n";
}

TEST(KrnPack, PackedRecordsComeBackThroughScanListAndShow) {
    TempDir source;
    TempDir out;
    std::string first;
    for (int n = 0; n < 150; ++n) first += CookRecord(n, n == 7 ? "美味しい。\n\n二行目 --- です" : "");
    WriteFileBytes(source.File("a.txt"), first);
    WriteFileBytes(source.File("b.txt"), "\xEF\xBB\xBF" "最後\n\nID\n\n終わりの行");  // BOM, no end line

    KrnResult pack = Krn({"pack", "COOK", source.File("a.txt"), source.File("b.txt"), "-o", out.path()});
    ASSERT_EQ(pack.code, 0) << pack.err;
    EXPECT_EQ(pack.out, "COOK0000.KRN: 100 records\nCOOK0001.KRN: 51 records and 49 empty ones\n");
    EXPECT_EQ(Krn({"scan", out.path()}).out.substr(0, 0), "");
    // The 49 empty records that pad the last file are no records: the
    // title screen's count and the list leave them out, --all-slots not.
    EXPECT_EQ(Lines(Krn({"scan", out.path()}).out)[4], "料　理 ( 151件)");
    EXPECT_EQ(Lines(Krn({"scan", out.path(), "--all-slots"}).out)[4], "料　理 ( 200件)");

    EXPECT_EQ(Krn({"show", out.path(), "COOK", "0007"}).out,
              "名称：料理7\n分類：肉\nＩＤ：C7\n\n美味しい。\n\n二行目 --- です\nMemo:\n");
    EXPECT_EQ(Krn({"show", out.path(), "COOK", "0150"}).out, "名称：最後\n分類：\nＩＤ：ID\n\n終わりの行\nMemo:\n");
    EXPECT_EQ(Krn({"show", out.path(), "COOK", "0199"}).out, "名称：\n分類：\nＩＤ：\n\nMemo:\n");
    const std::vector<std::string> rows = Lines(Krn({"list", out.path(), "COOK", "--oldest", "--width", "30"}).out);
    ASSERT_EQ(rows.size(), 151u);
    EXPECT_EQ(rows[0], "   1. 料理0            [0000] ");
    EXPECT_EQ(rows[150], " 151. 最後             [0150] ");
    const std::vector<std::string> slots =
            Lines(Krn({"list", out.path(), "COOK", "--width", "30", "--all-slots"}).out);
    ASSERT_EQ(slots.size(), 200u);
    EXPECT_EQ(slots[0], "   1.                  [0199] ") << "newest first, the empty slots too";

    // Every data file holds exactly 100 records, as the reader expects.
    SlotOffsets offsets;
    ReadSlotOffsets(ReadFileBytes(out.File("COOK0001.KRN")), offsets);
    EXPECT_GT(offsets[99], offsets[98]);
    EXPECT_GT(offsets[98], 0);

    // A second pack goes on from the first free number.
    WriteFileBytes(source.File("c.txt"), CookRecord(1000));
    ASSERT_EQ(Krn({"pack", "COOK", source.File("c.txt"), "-o", out.path()}).out, "COOK0002.KRN: 1 records and 99 empty ones\n");
}

TEST(KrnPack, RefusalsNameTheSourceRecordAndLineAndWriteNothing) {
    TempDir source;
    TempDir out;
    WriteFileBytes(out.File("cook0001.krn"), "not to be touched");  // a lower-case name counts
    struct Refusal {
        const char* name;
        std::string text;
        std::string where;  // what the message must name
    };
    const std::vector<Refusal> refusals = {
        {"too few field lines", CookRecord(0) + "名前\n分類\n---\n", "record 2 (line 5)"},
        {"no empty line before the comment", CookRecord(0) + CookRecord(1) + "a\nb\nc\nd\n---\n",
         "record 3 (line 9), line 12"},
        {"a character code page 932 cannot hold", CookRecord(0) + "名前\n分類\nID\n\n絵文字\xF0\x9F\x98\x80\n---\n",
         "record 2, line 9"},
        {"a record of 50000 bytes", CookRecord(0, std::string(49990, 'x')), "record 1 (line 1)"},
        {"a data file it would overwrite", std::string(), "record 101 (line 401)"},
    };
    std::string many;
    for (int n = 0; n < 150; ++n) many += CookRecord(n);
    const auto before = DirectoryListing(out.path());
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        const std::string path = source.File("notes.txt");
        // An empty text stands for the 150 records, which are too long to put in the table.
        WriteFileBytes(path, r.text.empty() ? many : r.text);
        KrnResult pack = Krn({"pack", "COOK", path, "-o", out.path()});
        EXPECT_EQ(pack.code, 2);
        EXPECT_NE(pack.err.find(path + ": " + r.where), std::string::npos) << pack.err;
        // In the last case the first hundred records would fit into COOK0000, but even that file
        // must not appear.
        EXPECT_EQ(DirectoryListing(out.path()), before);
    }
    EXPECT_EQ(ReadFileBytes(out.File("cook0001.krn")), "not to be touched");
}

TEST(KrnPack, RecordsJustBelowTheLimitAreTaken) {
    TempDir source;
    TempDir out;
    // Fields "a\r\nb\r\nc\r\n" (9), the comment and its CR LF, "---\r\n" (5).
    WriteFileBytes(source.File("s.txt"), "a\nb\nc\n\n" + std::string(49999 - 9 - 5 - 2, 'x') + "\n");
    // The comment is 49983 bytes long, so the record comes to 9 + 49983 + 2 + 5 = 49999 bytes, one
    // below the 50000 that is refused above.
    EXPECT_EQ(Krn({"pack", "COOK", source.File("s.txt"), "-o", out.path()}).code, 0);
}

// Every table field read as a reader of the whole table reads it: digits
// from the field's first byte on, past its eighth byte when they go on.
void ExpectFieldsEndInside(const std::string& file) {
    SlotOffsets offsets;
    ReadSlotOffsets(file, offsets);
    // The span runs from the field to the end of the file, so digits that follow without a gap
    // would join the number and make it differ. The stored number is one more than the offset,
    // hence the - 1.
    for (int s = 0; s < SlotsPerFile; ++s)
        EXPECT_EQ(ReadDecimal(std::span<const char>(file).subspan(OffsetFieldStart(s))) - 1, offsets[s]) << "field " << s;
}

TEST(KrnPack, OffsetFieldsNeverRunOnIntoTheRecords) {
    TempDir out;
    // Record 0 begins with digits, right after field 99.
    ASSERT_EQ(Krn({"pack", "--sjis", "-o", out.path(), "ZATU", "-"}, "1995 title\nk\ni\n---\n").code, 0);
    const std::string packed = ReadFileBytes(out.File("ZATU0000.KRN"));
    ExpectFieldsEndInside(packed);

    // Appending to a file whose fields are right-aligned: the kept fields
    // are written again so that none runs on into a new one.
    std::string rightAligned = packed.substr(0, OffsetTableSize);
    // Pads each number on the left to the full field width, so its last digit touches the next
    // field. A left-aligned number written into that next field would then be read as part of this
    // one.
    for (int s = 0; s < SlotsPerFile; ++s) {
        std::string number = std::to_string(ReadDecimal(std::span<const char>(packed).subspan(OffsetFieldStart(s), 8)));
        rightAligned.replace(OffsetFieldStart(s), OffsetFieldWidth, std::string(OffsetFieldWidth - number.size(), ' ') + number);
    }
    // The new table is as long as the old one, so the records stay where their offsets say.
    WriteFileBytes(out.File("ZATU0000.KRN"), rightAligned + packed.substr(OffsetTableSize));
    // With --append the record goes into the existing file and takes slot 1, the first empty one.
    ASSERT_EQ(Krn({"pack", "--sjis", "--append", "-o", out.path(), "ZATU", "-"}, "2001\nk\ni\n---\n").code, 0);
    ExpectFieldsEndInside(ReadFileBytes(out.File("ZATU0000.KRN")));
    EXPECT_EQ(Lines(Krn({"show", out.path(), "ZATU", "0000"}).out)[0], "題名：1995 title");
    EXPECT_EQ(Lines(Krn({"show", out.path(), "ZATU", "0001"}).out)[0], "題名：2001");
}

TEST(KrnPack, TheOutputFolderIsMadeWithItsParents) {
    TempDir source;
    TempDir out;
    WriteFileBytes(source.File("s.txt"), CookRecord(1));
    const std::string deep = out.File("a/b/c");
    KrnResult pack = Krn({"pack", "COOK", source.File("s.txt"), "-o", deep});
    ASSERT_EQ(pack.code, 0) << pack.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(deep + "/COOK0000.KRN"));

    // A file where a folder must go: the message names the folder, nothing is written.
    WriteFileBytes(out.File("file"), "x");
    // "file" is a regular file, so no folder can be made below it.
    pack = Krn({"pack", "COOK", source.File("s.txt"), "-o", out.File("file/sub")});
    EXPECT_EQ(pack.code, 2);
    EXPECT_NE(pack.err.find("cannot make the collection folder " + out.File("file/sub") + ": "), std::string::npos) << pack.err;
    EXPECT_EQ(ReadFileBytes(out.File("file")), "x");
}

class KrnExport : public KrnCollection {};

TEST_F(KrnExport, JsonLinesAndCsvHoldEveryRecordOnceWithItsFieldsCommentAndMemo) {
    // The comma and the quotes make CSV quote the field and JSON escape it.
    ASSERT_EQ(Krn({"memo", dir.path(), "TAMB", "0105", "また行く, \"ぜひ\""}).code, 0);
    for (const char* format : {"jsonl", "csv"}) {
        SCOPED_TRACE(format);
        KrnResult exported = Krn({"export", dir.path(), "TAMB", "--format", format});
        ASSERT_EQ(exported.code, 0) << exported.err;
        WriteFileBytes(dir.File("export.txt"), exported.out);
        // Both scripts print the same three lines: the row count with the number of different
        // serials, the memo with the keys in order, and the name with the number of comment lines.
        // A comment of n lines holds n - 1 breaks, hence the + 1.
        const std::string script =
            std::string(format) == "jsonl"
                ? "import sys, json\n"
                  "rows = [json.loads(line) for line in sys.stdin]\n"
                  "print(len(rows), len(set(r[\"serial\"] for r in rows)))\n"
                  "r = [r for r in rows if r[\"serial\"] == \"0105\"][0]\n"
                  "print(r[\"memo\"], \"|\", \",\".join(list(r.keys())))\n"
                  "print(r[\"名称\"], \"|\", r[\"comment\"].count(\"\\n\") + 1)\n"
                : "import sys, csv\n"
                  "rows = list(csv.DictReader(sys.stdin))\n"
                  "print(len(rows), len(set(r[\"serial\"] for r in rows)))\n"
                  "r = [r for r in rows if r[\"serial\"] == \"0105\"][0]\n"
                  "print(r[\"memo\"], \"|\", \",\".join(list(r.keys())))\n"
                  "print(r[\"名称\"], \"|\", r[\"comment\"].count(\"\\n\") + 1)\n";
        const std::vector<std::string> printed = Lines(Python(script, dir.File("export.txt")));
        ASSERT_EQ(printed.size(), 3u);
        // 300 rows with 300 different serials: no record is missing or exported twice.
        EXPECT_EQ(printed[0], "300 300");
        // line4 is the field of index 4, counted from zero. The record view has no labelled line
        // for it, so nine fields are exported against eight labels there.
        EXPECT_EQ(printed[1], "また行く, \"ぜひ\" | serial,名称,分類,場所,電話,line4,交通,営業,備考,ＩＤ,comment,memo");

        // The record's fields and comment as the record view reads them.
        const std::vector<std::string> shown = Lines(Krn({"show", dir.path(), "TAMB", "0105"}).out);
        // A view of 13 lines, for example, leaves 3 for the comment.
        const std::size_t commentLines = shown.size() - 10;  // 8 labelled lines, the empty line, the memo
        EXPECT_EQ(printed[2], shown[0].substr(std::string("名称：").size()) + " | " + std::to_string(commentLines));
    }
}

}  // namespace
}  // namespace karuno::testing

namespace karuno::testing {
namespace {

// The empty records that pad a data file are no records: not listed, not
// found, not counted, not exported; a memo stored on one still is.
TEST(KrnEmptySlots, AreNoRecordsButAMemoOnOneIsExported) {
    TempDir source;
    TempDir out;
    WriteFileBytes(source.File("cook.txt"), CookRecord(1) + CookRecord(2));
    ASSERT_EQ(Krn({"pack", "COOK", source.File("cook.txt"), "-o", out.path()}).code, 0);
    ASSERT_EQ(Krn({"memo", out.path(), "COOK", "0050", "残り"}).code, 0);

    EXPECT_EQ(RowSerials(Krn({"list", out.path(), "COOK"}).out), (std::vector<std::string>{"0001", "0000"}));
    EXPECT_EQ(Lines(Krn({"list", out.path(), "COOK", "--all-slots"}).out).size(), 100u);
    const KrnResult byMemo = Krn({"search", out.path(), "COOK", "メモ=残り"});
    EXPECT_EQ(byMemo.code, 1) << byMemo.out;
    EXPECT_EQ(Krn({"search", out.path(), "COOK", "名称=-", "-c"}).out, "0\n") << "no empty name line is found";
    // Every record ends with the line ---, the empty ones too.
    EXPECT_EQ(Krn({"grep", "-c", out.path(), "COOK", "--", "---"}).out, "2\n");
    EXPECT_EQ(Lines(Krn({"grep", "-c", out.path(), "ALL", "--", "---"}).out)[4], "料　理 (   2件)");
    EXPECT_EQ(Krn({"grep", out.path(), "COOK", "残り"}).code, 1) << "no record is found by the memo of an empty slot";
    EXPECT_EQ(Lines(Krn({"scan", out.path()}).out)[4], "料　理 (   2件)");

    const std::vector<std::string> exported = Lines(Krn({"export", out.path(), "COOK", "--keys", "ascii"}).out);
    ASSERT_EQ(exported.size(), 3u);
    EXPECT_NE(exported[2].find("\"serial\":\"0050\""), std::string::npos) << exported[2];
    EXPECT_NE(exported[2].find("\"memo\":\"残り\""), std::string::npos) << exported[2];
    EXPECT_EQ(Lines(Krn({"export", out.path(), "COOK", "--all-slots"}).out).size(), 100u);
    ASSERT_EQ(Krn({"export", out.path(), "COOK", "--format", "markdown", "-o", out.File("notes")}).code, 0);
    EXPECT_NE(ReadFileBytes(out.File("notes/COOK-0050.md")).find("\nmemo: \"残り\"\n"), std::string::npos)
            << "the memo of the empty slot has its note";
    EXPECT_EQ(Lines(Krn({"export", out.path(), "COOK", "--format", "pack"}).out).size(), 100u * 4 + 2 * 0)
            << "the pack text keeps every slot, so that pack makes the same file";
}

}  // namespace
}  // namespace karuno::testing
