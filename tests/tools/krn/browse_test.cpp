// scan, list, show, the line filters and the command line itself.
#include <span>

#include "browse/searches.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "tests/support/sjis.h"
#include "tests/tools/krn/krn_fixture.h"
#include "views/record_text.h"
#include "views/row_text.h"

namespace karuno::testing {
namespace {

using KrnBrowse = KrnCollection;

TEST_F(KrnBrowse, ScanPrintsTheTitleScreenCaptions) {
    KrnResult scan = Krn({"scan", dir.path()});
    EXPECT_EQ(scan.code, 0);
    EXPECT_EQ(scan.out,
              "映　画 ( 300件)\n音　楽 ( 300件)\n書　籍 ( 300件)\n探　訪 ( 300件)\n料　理 ( 300件)\n雑　学 ( 300件)\n");
}

// The rows the result list composes for the hit list of `engine`.
std::vector<std::string> WindowRows(Engine& engine, int columns) {
    // The hit list must be filled before the call, as the rows follow its order; an empty list
    // gives no rows.
    std::vector<std::string> rows;
    const int category = engine.curCategory;
    for (std::size_t i = 0; i < engine.hits.hitCount; ++i) {
        const int file = engine.hits.fileNumbers[i];
        const int slot = engine.hits.slotNumbers[i];
        OpenDataFile(engine.openData, engine.collection, category, file);
        // The span below ends at the count returned here, so whatever the buffer holds past it
        // stays out of the row.
        const int read = ReadRecordBytes(engine.openData, slot, RowReadSize(category));
        RowText row = ComposeRowText(category, static_cast<int>(i) + 1, file, slot,
                                     std::span<const char>(engine.openData.buffer.data(), read), columns);
        // The right text over the left text's tail, clipped at the edge.
        std::string laid = row.left.substr(0, columns - row.rightColumn) + row.right;
        // The left text was cut to columns - rightColumn bytes, so rightColumn counts from the
        // right edge: with 72 columns and a value of 20, the right text starts after byte 52 of a
        // long enough left text. The cuts count bytes and can split a two-byte character, so the
        // halves are blanked before Utf8 converts the row.
        laid.resize(columns);
        BlankHalfCharacters(laid);
        rows.push_back(Utf8(laid));
    }
    CloseDataFile(engine.openData);
    return rows;
}

TEST_F(KrnBrowse, ListShowsEveryRecordAsTheResultListDoes) {
    for (int category = 0; category < CategoryTotal; ++category) {
        for (bool oldest : {false, true}) {
            SCOPED_TRACE(std::string(Categories[category].prefix) + (oldest ? " oldest" : " newest"));
            std::vector<std::string> args = {"list", dir.path(), Categories[category].prefix, "--width", "72"};
            if (oldest) args.push_back("--oldest");
            KrnResult list = Krn(args);
            ASSERT_EQ(list.code, 0) << list.err;

            Engine engine;
            OpenEngine(engine, category);
            if (oldest)
                ListOldestFirst(engine);
            else
                ListNewestFirst(engine);
            // The width must be the one given to --width above, or the two sides would be cut at
            // different columns.
            EXPECT_EQ(Lines(list.out), WindowRows(engine, 72));
            // Two empty lists would also be equal; the count rules that out.
            EXPECT_EQ(Lines(list.out).size(), 300u);
        }
    }
    // The default width is 80 columns; rows are cut, never wrapped.
    for (const std::string& row : Lines(Krn({"list", dir.path(), "COOK", "--sjis"}).out))
        EXPECT_EQ(row.size(), 80u);
}

TEST_F(KrnBrowse, ShowPrintsTheRecordViewAndTheMemo) {
    for (int category = 0; category < CategoryTotal; ++category) {
        SCOPED_TRACE(Categories[category].prefix);
        // The serial is two digits of file and two of slot: 0342 is slot 42 of file 3, which the
        // engine opens below. With --sjis the output can be compared with the engine's bytes
        // without a conversion.
        KrnResult show = Krn({"show", dir.path(), Categories[category].prefix, "0342", "--sjis"});
        ASSERT_EQ(show.code, 0) << show.err;

        Engine engine;
        OpenEngine(engine, category);
        OpenDataFile(engine.openData, engine.collection, category, 3);
        ASSERT_TRUE(SeekRecordText(engine.openData, 42));
        std::string view = ComposeRecordText(category, engine.openData.dataStream);
        // The composed view has carriage returns that the command does not print, so they are
        // dropped before comparing. Nothing follows the "Memo:" line because this record has no
        // memo.
        std::string expected;
        for (char c : view)
            if (c != '\r') expected += c;
        EXPECT_EQ(show.out, expected + "Memo:\n");
    }
}

TEST_F(KrnBrowse, RecordsThatDoNotExistAreRefused) {
    // The first serial is well formed but names file 2, which the collection lacks. The others are
    // malformed: too short, with a letter in it, and too long.
    for (const char* serial : {"0200", "123", "01a0", "10000"}) {
        SCOPED_TRACE(serial);
        KrnResult show = Krn({"show", dir.path(), "EIGA", serial});
        EXPECT_EQ(show.code, 2);
        EXPECT_FALSE(show.err.empty());
        EXPECT_TRUE(show.out.empty());
    }
    // For the missing file the message must name it, not just reject the number.
    EXPECT_NE(Krn({"show", dir.path(), "EIGA", "0200"}).err.find("EIGA0002.KRN"), std::string::npos);
}

TEST(KrnCommandLine, MistakesEndWithExitCode2AndAMessage) {
    TempDir empty;
    // The folder exists but is empty. Since a plain scan of such a folder succeeds and a search
    // without hits ends with 1, the code 2 expected here has to come from the arguments
    // themselves, or from the missing folder in the one case that names it.
    const std::vector<std::vector<std::string>> mistakes = {
        {},
        {"frobnicate"},
        {"scan", empty.path(), "EIGA"},
        {"scan", empty.File("missing")},
        {"list", empty.path(), "KINO"},
        {"list", empty.path(), "EIGA", "--width", "0"},
        {"list", empty.path(), "EIGA", "--colour"},
        {"grep", empty.path(), "EIGA"},
        {"grep", empty.path(), "EIGA", "  "},
        {"grep", empty.path(), "EIGA", std::string(80, 'a')},
        {"grep", empty.path(), "EIGA", "\xF0\x9F\x98\x80"},  // an emoji: no code page 932 form
        {"index", empty.path(), "rebuild", "EIGA"},
        {"export", empty.path(), "EIGA", "--format", "xml"},
        {"match"},
    };
    for (const auto& args : mistakes) {
        // The first case has no arguments at all, so args[0] may be read only after the check for
        // empty.
        SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " " + (args.size() > 1 ? args.back() : ""));
        KrnResult result = Krn(args);
        EXPECT_EQ(result.code, 2);
        EXPECT_FALSE(result.err.empty());
    }
    // The message gives the character by its code point, which is what the four UTF-8 bytes F0 9F
    // 98 80 decode to.
    EXPECT_NE(Krn({"grep", empty.path(), "EIGA", "\xF0\x9F\x98\x80"}).err.find("U+1F600"), std::string::npos);
}

TEST(KrnCommandLine, EverySubcommandHasHelp) {
    for (const char* name : {"scan", "list", "show", "search", "grep", "index", "memo", "fold", "match", "pack", "export"}) {
        SCOPED_TRACE(name);
        KrnResult help = Krn({name, "--help"});
        EXPECT_EQ(help.code, 0);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the help begins with "krn" and the subcommand's name.
        EXPECT_EQ(help.out.rfind(std::string("krn ") + name, 0), 0u) << help.out;
    }
    const KrnResult overview = Krn({"--help"});
    EXPECT_EQ(overview.code, 0);
    // Each subcommand of the overview stands apart from its summary.
    for (const char* name : {"scan", "history", "restore", "conflicts", "serve"})
        EXPECT_NE(overview.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
}

TEST(KrnFilters, FoldPrintsEachLineFoldedAndMatchTheLinesAPatternAccepts) {
    const std::vector<std::string> input = {"ﾛｯｸ ＡＢＣ", "ロック", "", "1993/04", "ＳＦ、ホラー", "sf"};
    std::string text;
    // The input lines end in CR LF, while the lines expected below hold no line ending.
    for (const auto& line : input) text += line + "\r\n";

    KrnResult fold = Krn({"fold"}, text);
    EXPECT_EQ(fold.code, 0);
    std::vector<std::string> expected;
    for (const auto& line : input) {
        std::string sjis = Sjis(line);
        // The line is folded in place, so the result has to fit into the room of the original. It
        // may be shorter, and the string's size is not adjusted; the text is therefore taken up to
        // its terminating zero through c_str().
        FoldText(sjis.data(), sjis.c_str());
        expected.push_back(Utf8(sjis.c_str()));
    }
    EXPECT_EQ(Lines(fold.out), expected);

    struct MatchCase {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> lines;
    };
    // Without --fold, "SF" finds neither the full-width nor the lower-case form and the code is 1;
    // with it, both match, and they are printed as they were read, not folded. "1990-1995" is a
    // range that 1993 falls into. The comma in the last pattern separates two words that must both
    // occur.
    const std::vector<MatchCase> cases = {
        {{"match", "ロック"}, 0, {"ロック"}},
        {{"match", "ロック", "--fold"}, 0, {"ﾛｯｸ ＡＢＣ", "ロック"}},
        {{"match", "1990-1995"}, 0, {"1993/04"}},
        {{"match", "SF"}, 1, {}},
        {{"match", "SF", "--fold"}, 0, {"ＳＦ、ホラー", "sf"}},
        {{"match", "ＳＦ,ホラー"}, 0, {"ＳＦ、ホラー"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        KrnResult match = Krn(c.args, text);
        EXPECT_EQ(match.code, c.code);
        EXPECT_EQ(Lines(match.out), c.lines);
        // The lines the matcher itself accepts.
        std::string pattern = Sjis(c.args[1]);
        // A third argument can only be --fold in these cases. Pattern and line have to be folded
        // alike, or a folded pattern would be held against unfolded text.
        const bool fold = c.args.size() > 2;
        if (fold) FoldText(pattern.data(), pattern.c_str());
        std::vector<std::string> accepted;
        for (const auto& line : input) {
            std::string sjis = Sjis(line);
            if (fold) FoldText(sjis.data(), sjis.c_str());
            if (MatchPattern(sjis.c_str(), pattern.c_str()) == 1) accepted.push_back(line);
        }
        // The table fixes what a pattern should accept, and this second comparison ties the
        // command to MatchPattern, so a change in either one shows up here.
        EXPECT_EQ(Lines(match.out), accepted);
    }
}

}  // namespace
}  // namespace karuno::testing
