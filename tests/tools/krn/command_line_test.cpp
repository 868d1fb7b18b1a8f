// The forms of the command line against exit codes and standard error, the
// collection krn finds without DIR, the installed program's standard output
// (/dev/full, a closed pipe, a closed descriptor) and the man page.
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/support/sjis.h"
#include "tests/tools/krn/krn_fixture.h"
#include "tools/krn/help_text.h"

namespace karuno::testing {
namespace {

using KrnForms = KrnCollection;

// KARUNO_DIR set for the life of the object.
class CollectionEnvironment {
public:
    explicit CollectionEnvironment(const std::string& dir) { ::setenv("KARUNO_DIR", dir.c_str(), 1); }
    ~CollectionEnvironment() { ::unsetenv("KARUNO_DIR"); }
};

TEST_F(KrnForms, ArgumentFormsGiveTheirExitCodesAndMessages) {
    const std::string d = dir.path();
    const std::string rows = Krn({"list", d, "COOK", "--width", "40"}).out;
    ASSERT_EQ(Lines(rows).size(), 300u);
    struct Form {
        std::vector<std::string> args;
        int code;
        std::string err;                 // a part of standard error; empty: nothing may be there
        std::optional<std::string> out;  // standard output, when it matters
        std::string input = "";
    };
    const std::vector<Form> forms = {
        {{"list", d, "COOK", "--width=40"}, 0, "", rows},
        {{"list", d, "--width", "40", "COOK"}, 0, "", rows},
        {{"--width=40", "list", d, "COOK"}, 0, "", rows},
        {{"-q", "--width", "40", "list", d, "COOK"}, 0, "", rows},
        // Short switches go together; a value ends the cluster; -- ends them all.
        {{"grep", "-qc", d, "COOK", "肉"}, 0, "", Krn({"grep", "--count", d, "COOK", "肉"}).out},
        {{"-vqC" + d, "list", "COOK", "--width=40"}, 0, "", rows},
        {{"-qC", d, "list", "COOK", "--width=40"}, 0, "", rows},
        {{"list", d, "COOK", "-qx"}, 2, "unknown option -x", std::nullopt},
        {{"grep", d, "COOK", "--", "-qc"}, 1, "", std::nullopt},
        {{"list", "--", d, "COOK", "--width=40"}, 2, "unexpected argument \"--width=40\"", std::nullopt},
        {{"--sjis", "list", d, "COOK", "--width=40"}, 0, "", Sjis(rows)},
        {{"list", d, "COOK", "--sjis", "--width=40"}, 0, "", Sjis(rows)},
        {{"grep", d, "COOK", "--", "--x"}, 1, "", std::nullopt},  // a text that begins with -
        {{"grep", d, "COOK", "--x"}, 2, "krn grep: unknown option --x", std::nullopt},
        {{"list", d, "COOK", "--count"}, 2, "krn list: krn list takes no option --count", std::nullopt},
        {{"--count", "list", d, "COOK"}, 2, "takes no option --count", std::nullopt},
        {{"list", d, "COOK", "--oldest=yes"}, 2, "--oldest takes no value", std::nullopt},
        {{"list", d, "COOK", "--width"}, 2, "--width needs a value COLUMNS", std::nullopt},
        {{"list", d, "COOK", "--format=xml"}, 2, "--format takes text|jsonl|tsv, not \"xml\"", std::nullopt},
        {{"export", d, "COOK", "--format=tsv"}, 2, "--format takes jsonl|csv|pack", std::nullopt},
        {{"--frob"}, 2, "krn: unknown option --frob", std::nullopt},
        {{"frobnicate"}, 2, "unknown subcommand \"frobnicate\"", std::nullopt},
        {{"--version"}, 0, "", "krn " KARUNO_VERSION "\n"},
        {{"list", "--version"}, 0, "", "krn " KARUNO_VERSION "\n"},
        {{"pack", "COOK", "x", "--version"}, 0, "", "krn " KARUNO_VERSION "\n"},
        {{"help", "grep"}, 0, "", Krn({"grep", "--help"}).out},
        // Counts only on a terminal or with -v; -q keeps standard error for errors.
        {{"grep", d, "COOK", "肉"}, 0, "", std::nullopt},
        {{"grep", "-v", d, "COOK", "肉"}, 0, " found in ", std::nullopt},
        {{"-v", "-q", "grep", d, "COOK", "肉"}, 0, "", std::nullopt},
        {{"-q", "grep", d, "COOK", "見つからない言葉"}, 1, "", std::nullopt},
        {{"-q", "grep", d, "KINO", "x"}, 2, "unknown category", std::nullopt},
        {{"search", "-v", d, "COOK", "名称=肉"}, 0, "through data files", std::nullopt},
        {{"index", d, "set", "ZATU", "分類"}, 0, "", std::nullopt},
        {{"index", d, "set", "ZATU", "分類", "-v"}, 0, "　項目(", std::nullopt},
        {{"index", "-q", d, "set", "ZATU", "分類", "-v"}, 0, "", std::nullopt},
        // Strict UTF-8: the byte where it goes wrong, counted from 1.
        {{"grep", d, "COOK", "\xE3\x81"}, 2, "krn grep: invalid UTF-8 at byte 1 of TEXT", std::nullopt},
        {{"grep", d, "COOK", "ab\xC0\xAF"}, 2, "invalid UTF-8 at byte 3 of TEXT", std::nullopt},         // overlong '/'
        {{"grep", d, "COOK", "\xED\xA0\x80"}, 2, "invalid UTF-8 at byte 1 of TEXT", std::nullopt},       // a surrogate
        {{"grep", d, "COOK", "\xF4\x90\x80\x80"}, 2, "invalid UTF-8 at byte 1 of TEXT", std::nullopt},   // past U+10FFFF
        {{"memo", d, "COOK", "0001", "メモ\xFF"}, 2, "invalid UTF-8 at byte 7 of the memo", std::nullopt},
        {{"match", "x"}, 2, "invalid UTF-8 at byte 2 of input line 2", std::nullopt, "x\nx\x80\n"},
        {{"grep", d, "COOK", "\xF0\x9F\x98\x80"}, 2, "(U+1F600), which code page 932 cannot hold", std::nullopt},
        {{"--sjis", "grep", d, "COOK", "\x83\x5C\x83\x5C\x83\x5C"}, 1, "", std::nullopt},  // raw bytes are taken as they are
        // System errors name the file and the reason.
        {{"-C", d + "missing", "scan"}, 2, "no collection folder " + d + "missing/: No such file or directory", std::nullopt},
        // DIR is told from the count of arguments; a wrong guess says what was taken for what.
        {{"scan", d + "missing"}, 2, "\"" + d + "missing\" was taken for DIR, the collection folder, as the 1 arguments are DIR, and there is no such folder", std::nullopt},
        {{"grep", "EIGA", "月", "へ"}, 2, "\"EIGA\" was taken for DIR, the collection folder, as the 3 arguments are DIR CATEGORY TEXT, and there is no such folder", std::nullopt},
        {{"show", "EIGA", "0307", "x"}, 2, "as the 3 arguments are DIR CATEGORY FFSS, and there is no such folder", std::nullopt},
        {{"-C", d, "grep", "$C", "MUS_"}, 2, "unknown category \"$C\": use EIGA, MUS_, BOOK, TAMB, COOK or ZATU (or 0..5) (the arguments were taken as CATEGORY TEXT)", std::nullopt},
        {{"-C", d, "grep", d, "COOK", "肉"}, 2, "too many arguments: \"" + d + "\" was taken for DIR", std::nullopt},
        {{"-C", d, "grep", "COOK", "肉"}, 0, "", std::nullopt},
        {{"--collection=" + d, "search", "COOK", "名称=肉", "--count"}, 0, "", std::nullopt},
        {{"-C", d, "index", "stats"}, 2, "krn index DIR takes set, refresh or status, not \"stats\"", std::nullopt},
        {{"-C", d, "search", "COOK", "名称"}, 2, "a condition is FIELD=TEXT, not \"名称\"", std::nullopt},
        {{"-C" + d, "memo", "COOK", "0001"}, 0, "", std::nullopt},
        {{"pack", "COOK", d + "none.txt", "-o", d}, 2, d + "none.txt: No such file or directory", std::nullopt},
    };
    for (const Form& form : forms) {
        std::string shown;
        for (const std::string& arg : form.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const KrnResult result = Krn(form.args, form.input);
        EXPECT_EQ(result.code, form.code);
        if (form.err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(form.err), std::string::npos) << result.err;
        }
        if (form.out) {
            EXPECT_EQ(result.out, *form.out);
        }
    }
}

TEST_F(KrnForms, WithoutDirTheCollectionComesFromKaruno_Dir) {
    const std::string d = dir.path();
    ASSERT_EQ(Krn({"memo", d, "ZATU", "0102", "覚え"}).code, 0);
    const CollectionEnvironment environment(d);
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> same = {
        {{"scan"}, {"scan", d}},
        {{"list", "ZATU"}, {"list", d, "ZATU"}},
        {{"show", "ZATU", "0102"}, {"show", d, "ZATU", "0102"}},
        {{"memo", "ZATU", "0102"}, {"memo", d, "ZATU", "0102"}},
        {{"search", "ZATU", "--memo", "覚え"}, {"search", d, "ZATU", "--memo", "覚え"}},
        {{"search", "ZATU", "題名=の"}, {"search", d, "ZATU", "題名=の"}},
        {{"grep", "ZATU", "の"}, {"grep", d, "ZATU", "の"}},
        {{"index", "status"}, {"index", d, "status"}},
        {{"export", "ZATU"}, {"export", d, "ZATU"}},
    };
    for (const auto& [without, with] : same) {
        SCOPED_TRACE(without[0]);
        const KrnResult a = Krn(without);
        EXPECT_EQ(a.code, 0) << a.err;
        EXPECT_EQ(a.out, Krn(with).out);
        EXPECT_FALSE(a.out.empty());
    }
    EXPECT_NE(Krn({"-v", "scan"}).err.find("krn: collection " + d + " (from KARUNO_DIR)"), std::string::npos);
    // A memo stored without DIR lands in the collection of KARUNO_DIR.
    ASSERT_EQ(Krn({"memo", "ZATU", "0103", "二つ目"}).code, 0);
    EXPECT_EQ(Krn({"memo", d, "ZATU", "0103"}).out, "二つ目\n");
    // -C wins over KARUNO_DIR.
    TempDir other;
    const KrnResult named = Krn({"-v", "-C", other.path(), "scan"});
    EXPECT_NE(named.err.find("krn: collection " + other.path() + " (from --collection)"), std::string::npos)
            << named.err;
}

// fold and match read FILEs and -, name the file of each line when there
// are several, and skip what they cannot read with exit code 2 at the end.
TEST_F(KrnForms, FoldAndMatchReadFilesAndSkipWhatTheyCannotRead) {
    const std::string a = dir.File("a.txt"), b = dir.File("b.txt");
    WriteFileBytes(a, "x one\r\nnone\n");
    WriteFileBytes(b, "x\xFF bad\nx two\n\xF0\x9F\x98\x80 x\n");
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"match", "x", a}, "", 0, "x one\n", ""},
        {{"match", "x", a, "-"}, "x in\n", 0, a + ":x one\n(standard input):x in\n", ""},
        {{"match", "x", "-"}, "y\n", 1, "", ""},
        {{"match", "x", b}, "", 2, "x two\n",
         "krn match: invalid UTF-8 at byte 2 of line 1 of " + b + " (the line is skipped)\n"
         "krn match: line 3 of " + b + " holds '\xF0\x9F\x98\x80' (U+1F600), which code page 932 cannot hold (the line is skipped)\n"},
        {{"match", "x", dir.File("none.txt"), a}, "", 2, a + ":x one\n",
         "krn match: " + dir.File("none.txt") + ": No such file or directory\n"},
        {{"fold", a, b}, "", 2, a + ":XONE\n" + a + ":NONE\n" + b + ":XTWO\n",
         "krn fold: invalid UTF-8 at byte 2 of line 1 of " + b + " (the line is skipped)\n"
         "krn fold: line 3 of " + b + " holds '\xF0\x9F\x98\x80' (U+1F600), which code page 932 cannot hold (the line is skipped)\n"},
        {{"fold", "-"}, "a b\n", 0, "AB\n", ""},
        {{"grep", "-c", dir.path(), "COOK", "肉"}, "", 0, Krn({"grep", "--count", dir.path(), "COOK", "肉"}).out, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const KrnResult result = Krn(c.args, c.input);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(KrnForms, AnEmptyFolderOrCategoryIsNoted) {
    TempDir empty;
    const KrnResult scan = Krn({"scan", empty.path()});
    EXPECT_EQ(scan.code, 0);
    EXPECT_EQ(scan.err, "krn: note: " + empty.path() + " holds no collection files (no data file such as EIGA0000.KRN)\n");
    EXPECT_EQ(Krn({"-q", "scan", empty.path()}).err, "");
    EXPECT_EQ(Krn({"index", empty.path(), "status"}).err, scan.err);
    std::filesystem::remove(dir.File("BOOK0000.KRN"));
    std::filesystem::remove(dir.File("BOOK0001.KRN"));
    std::filesystem::remove(dir.File("BOOK0003.KRN"));
    const KrnResult grep = Krn({"grep", dir.path(), "BOOK", "の"});
    EXPECT_EQ(grep.code, 1);
    EXPECT_EQ(grep.err, "krn: note: BOOK has no data files in " + dir.path() + "\n");
    EXPECT_EQ(Krn({"list", dir.path(), "EIGA"}).err, "") << "a category with data files is no note";
}

TEST_F(KrnForms, AFailedMemoWriteNamesTheFileAndTheReason) {
    // Files may grow to 1000 bytes only: the memo file (7000 bytes) cannot
    // be written, and the system says why.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const KrnResult tooLarge = Krn({"memo", dir.path(), "EIGA", "0001", "x"});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(tooLarge.code, 2);
    EXPECT_NE(tooLarge.err.find("ディスクへ書き込めません: " + dir.File("EIGAMEMO.KRN") + ": File too large"),
              std::string::npos)
        << tooLarge.err;

    // Where the engine gives no reason, the file is still named.
    std::filesystem::create_directory(dir.File("BOOKMEMO.KRN"));
    const KrnResult directory = Krn({"memo", dir.path(), "BOOK", "0001", "x"});
    EXPECT_EQ(directory.code, 2);
    EXPECT_NE(directory.err.find("メモファイルが開けません: " + dir.File("BOOKMEMO.KRN")), std::string::npos)
        << directory.err;
}

// What a terminal shows of standard error once "\r\e[K" has wiped what
// stood before it on its line.
std::vector<std::string> ScreenLines(const std::string& err) {
    std::vector<std::string> shown;
    for (std::size_t start = 0; start < err.size();) {
        const std::size_t end = std::min(err.find('\n', start), err.size());
        std::string line = err.substr(start, end - start);
        start = end + 1;
        const std::size_t wipe = line.rfind("\r\x1b[K");
        if (wipe != std::string::npos) line.erase(0, wipe + 4);
        if (!line.empty()) shown.push_back(line);
    }
    return shown;
}

TEST_F(KrnForms, OnATerminalCountsShowAndProgressIsRedrawnAFewTimesASecondAtMost) {
    const KrnResult grep = KrnOnTerminal({"grep", dir.path(), "COOK", "肉"});
    const auto shown = ScreenLines(grep.err);
    ASSERT_EQ(shown.size(), 1u) << grep.err;
    EXPECT_TRUE(shown[0].starts_with("krn: ") && shown[0].find(" found in ") != std::string::npos)
            << "no progress is left before the count: " << grep.err;
    EXPECT_EQ(KrnOnTerminal({"-q", "grep", dir.path(), "COOK", "肉"}).err, "");

    // The builder reports every field and every data file; on a terminal
    // the line is redrawn in place, and not more often than every 250 ms.
    const auto start = std::chrono::steady_clock::now();
    const KrnResult build = KrnOnTerminal({"index", dir.path(), "set", "EIGA", "題名", "国", "監督", "出演"});
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(build.code, 0) << build.err;
    const auto redraws = std::count(build.err.begin(), build.err.end(), '\r') - 1;  // the last wipes it
    EXPECT_GE(redraws, 1);
    EXPECT_LE(redraws, 1 + elapsed.count() / 250);
    EXPECT_EQ(std::count(build.err.begin(), build.err.end(), '\n'), 0) << "progress is drawn over itself";
    EXPECT_TRUE(build.err.ends_with("\r\x1b[K")) << "and wiped at the end, leaving nothing";
}

// TERM=dumb: no escape code at all; the builder's progress and the count
// come as lines.
TEST_F(KrnForms, APlainTerminalGetsLinesWithoutEscapeCodes) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"grep", dir.path(), "COOK", "肉"}, {"index", dir.path(), "set", "EIGA", "題名", "国", "監督"}}) {
        const KrnResult result = KrnOnTerminal(args, true);
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
        EXPECT_FALSE(result.err.empty()) << "counts and progress are still shown";
    }
}

// Rows fill the terminal standard output is; --width wins; not on a
// terminal they are 80 wide.
TEST_F(KrnForms, RowsTakeTheTerminalsWidth) {
    const struct {
        int columns;
        std::vector<std::string> extra;
        std::size_t width;
    } cases[] = {{0, {}, 80}, {123, {}, 123}, {123, {"--width=40"}, 40}, {9000, {}, 4000}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"list", dir.path(), "COOK"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const KrnResult result = KrnOnTerminal(args, false, c.columns);
        ASSERT_EQ(result.code, 0) << result.err;
        const std::string first = Lines(result.out).at(0);
        EXPECT_EQ(Sjis(first).size(), c.width) << c.columns << ": " << first;  // a column a byte
    }
}

TEST_F(KrnForms, AFailedIndexWriteNamesTheFileAndTheReason) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 1000;  // the title index of 300 records is larger
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const KrnResult build = Krn({"index", dir.path(), "set", "EIGA", "題名"});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(build.code, 2);
    EXPECT_NE(build.err.find("ディスクへ書き込めません、処理を中止します.: " + dir.File("EIGAIDX1.KRN") + ": File too large"),
              std::string::npos)
        << build.err;
}

// The installed program, run by the shell; its exit code and standard error.
struct ShellResult {
    int code = -1;
    std::string err;
};

ShellResult Shell(const TempDir& scratch, const std::string& command) {
    const std::string errPath = scratch.File("stderr.txt");
    const std::string line = "( " + command + " ) 2> " + errPath;
    const int status = std::system(line.c_str());
    ShellResult result;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFileBytes(errPath);
    return result;
}

TEST_F(KrnForms, TheProgramReportsOutputThatCannotBeWritten) {
    TempDir scratch;
    const std::string krn = std::string(KRN_BINARY) + " ";
    const ShellResult full = Shell(scratch, krn + "list " + dir.path() + " EIGA > /dev/full");
    EXPECT_EQ(full.code, 2);
    EXPECT_EQ(full.err, "krn: cannot write output: No space left on device\n");

    const ShellResult small = Shell(scratch, krn + "--version > /dev/full");
    EXPECT_EQ(small.code, 2);  // a short output fails at the close
    EXPECT_EQ(small.err, "krn: cannot write output: No space left on device\n");

    const ShellResult closed = Shell(scratch, krn + "scan " + dir.path() + " >&-");
    EXPECT_EQ(closed.code, 2);
    EXPECT_EQ(closed.err, "krn: cannot write output: Bad file descriptor\n");

    // A reader that stops early (| head) ends krn without a word. The
    // export is larger than any pipe buffer.
    const ShellResult piped =
        Shell(scratch, krn + "export " + dir.path() + " EIGA 2> " + scratch.File("krn.txt") + " | head -c 10 > /dev/null");
    EXPECT_EQ(piped.code, 0);
    EXPECT_EQ(ReadFileBytes(scratch.File("krn.txt")), "");

    const ShellResult fine = Shell(scratch, krn + "scan " + dir.path() + " > /dev/null");
    EXPECT_EQ(fine.code, 0);
    EXPECT_EQ(fine.err, "");
}

TEST(KrnManPage, TheManPageIsTheOneKrnMakes) {
    EXPECT_EQ(ReadFileBytes(std::string(KARUNO_SOURCE_DIR) + "/docs/man/krn.1"), krn::ManPage())
        << "make it again: krn --generate man > docs/man/krn.1";
    EXPECT_EQ(Krn({"--generate", "man"}).out, krn::ManPage());
    // Every subcommand and option is in it.
    for (const char* word : {".SS pack", ".SS export", "\\-\\-append", "\\-\\-keys=KEYS", "KARUNO_DIR", "original_title"})
        EXPECT_NE(krn::ManPage().find(word), std::string::npos) << word;
}

// What surprises a grep user is said where one looks: grep's blanks and
// commas, and that -q leaves standard output alone.
TEST(KrnHelp, SaysWhatDiffersFromGrep) {
    // The help texts are wrapped: the words are compared without line breaks.
    const auto unwrapped = [](std::string text) {
        std::string flat;
        for (char c : text)
            if (c == '\n' || c == ' ') {
                if (!flat.empty() && flat.back() != ' ') flat += ' ';
            } else {
                flat += c;
            }
        return flat;
    };
    const std::string grep = unwrapped(Krn({"grep", "--help"}).out);
    for (const char* part : {"blanks (spaces, ideographic spaces) are taken out", "must all occur, in any order (AND)"})
        EXPECT_NE(grep.find(part), std::string::npos) << part << "\n" << grep;
    EXPECT_NE(unwrapped(Krn({"--help"}).out).find("Unlike grep -q it leaves standard output as it is"), std::string::npos);
}

}  // namespace
}  // namespace karuno::testing
