// memo, fold and match: a record's memo, and the folding and matching rules
// as line filters.
#include <cerrno>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>

#include "collection/memo_store.h"
#include "collection/read_failures.h"
#include "matching/match_pattern.h"
#include "matching/strong_fold.h"
#include "search/search_conditions.h"
#include "tools/krn/command_table.h"
#include "tools/krn/commands.h"

namespace karuno::krn {

namespace {

// The lines of the FILE arguments from `first` on ("-", or none at all,
// is standard input), each handed to `take` as read (a CR before the LF is
// part of the line end) and as Shift-JIS, with the name to show for its
// file when there are several. A file that cannot be read and a line that
// cannot become Shift-JIS are reported and skipped, and then the exit code
// is ExitUsage once every line is done.
template <typename Take>
int ForEachInputLine(const Context& context, std::size_t first, Take take) {
    std::vector<std::string> files(context.args.Positional().begin() + static_cast<std::ptrdiff_t>(first),
                                   context.args.Positional().end());
    if (files.empty()) files.push_back("-");
    const std::string prefix = "krn " + std::string(context.command != nullptr ? context.command->name : "") + ": ";
    bool failed = false;
    for (const std::string& file : files) {
        std::ifstream opened;
        if (file != "-") {
            errno = 0;
            opened.open(file, std::ios::binary);
            if (!opened) {
                context.io.err << prefix << SystemError(file, errno != 0 ? errno : ENOENT) << '\n';
                failed = true;
                continue;
            }
        }
        std::istream& in = file == "-" ? context.io.in : opened;
        const std::string shownName = files.size() > 1 ? (file == "-" ? "(standard input)" : file) : "";
        const std::string where = file == "-" ? "input line " : "line ";
        const std::string of = file == "-" ? "" : " of " + file;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            try {
                take(line, context.ToSjis(line, where + std::to_string(number) + of), shownName);
            } catch (const UsageError& error) {
                context.io.err << prefix << error.message << " (the line is skipped)\n";
                failed = true;
            }
        }
        if (in.bad()) {
            context.io.err << prefix << SystemError(file == "-" ? "standard input" : file, errno != 0 ? errno : EIO)
                           << '\n';
            failed = true;
        }
    }
    return failed ? ExitUsage : ExitDone;
}

}  // namespace

int RunMemo(Context& context) {
    context.args.ExpectCount(2, 4);
    // DIR CATEGORY FFSS [TEXT] or CATEGORY FFSS [TEXT]: the record's FFSS
    // tells them apart.
    const auto& given = context.args.Positional();
    const bool dirGiven = given.size() == 4 || (given.size() == 3 && !LooksLikeSerial(given[1]));
    const std::string dir = TakeCollectionDir(context, dirGiven);
    Engine engine;
    const int category = ParseCategory(context, context.args.At(0, "CATEGORY"));
    // One record's memo needs no scan of the collection: its data file and
    // memo file are looked for by name (one stat each; a listing only for
    // a name spelled otherwise), so that a store lists the folder once, as
    // it reads the memo file again under the writer lock.
    engine.collection.dataDir = CollectionDir(dir);
    engine.curCategory = category;
    const RecordRef ref = RecordArgument(context, engine, 1);

    if (context.args.Positional().size() == 2) {
        LoadMemoMap(engine.memo, engine.collection, category);
        LoadMemoBlock(engine.memo, ref.fileNumber);
        context.PrintLine(MemoEntry(engine.memo, ref.slot));
        return ExitDone;
    }
    // "-" reads the memo from standard input, as other filters read a FILE
    // of "-": one line, its line end taken off.
    std::string text = context.args.At(2, "TEXT");
    if (text == "-") {
        text.assign(std::istreambuf_iterator<char>(context.io.in), std::istreambuf_iterator<char>());
        if (text.ends_with('\n')) text.pop_back();
        if (text.ends_with('\r')) text.pop_back();
    }
    const std::string memo = context.ToSjis(text, "the memo");
    if (memo.size() > static_cast<std::size_t>(MemoTextMax))
        throw UsageError{"the memo is " + std::to_string(memo.size()) + " bytes in code page 932; a memo holds at most " +
                         std::to_string(MemoTextMax) + " (a full-width character takes 2)"};
    if (memo.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw UsageError{"a memo is one line: take out the line breaks"};
    // The save reads the memo file again under the writer lock: a read
    // that failed before it showed nothing, and the save reports its own.
    TakeReadFailure();
    engine.memo.memoPath = MemoFilePath(engine.collection.dataDir, category);
    ConsoleUi ui(context);
    ui.SetSubject(engine.memo.memoPath);
    errno = 0;  // so that a message without a system error names none
    SaveMemo(engine.memo, ui, ref, memo, true);
    return ui.MessagesShown() == 0 ? ExitDone : ExitUsage;
}

int RunFold(Context& context) {
    const bool strong = context.args.Has(Flag::Strong);
    return ForEachInputLine(context, 0, [&](const std::string&, const std::string& sjis, const std::string& file) {
        context.io.out << (file.empty() ? "" : file + ":") << context.Printed(strong ? StrongFolded(sjis) : Folded(sjis))
                       << '\n';
    });
}

int RunMatch(Context& context) {
    context.args.At(0, "PATTERN");
    const bool fold = context.args.Has(Flag::Fold);
    std::string pattern = context.ToSjis(context.args.At(0, "PATTERN"), "PATTERN");
    if (fold) pattern = Folded(pattern);
    if (pattern.size() > static_cast<std::size_t>(PatternMax))
        throw UsageError{"PATTERN is " + std::to_string(pattern.size()) +
                         " bytes; the searches hold at most " + std::to_string(PatternMax)};
    bool matched = false;
    const int code =
            ForEachInputLine(context, 1, [&](const std::string& line, const std::string& sjis, const std::string& file) {
                const std::string text = fold ? Folded(sjis) : sjis;
                if (!MatchPattern(text.c_str(), pattern.c_str())) return;
                context.io.out << (file.empty() ? "" : file + ":") << line << '\n';
                matched = true;
            });
    // As grep: a failure wins over a match.
    return code != ExitDone ? code : matched ? ExitDone : ExitNothingFound;
}

}  // namespace karuno::krn
