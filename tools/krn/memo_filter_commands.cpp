// memo, fold and match: a record's memo, and the folding and matching rules
// as line filters.
#include <cerrno>
#include <istream>
#include <ostream>

#include "collection/memo_store.h"
#include "matching/match_pattern.h"
#include "search/search_conditions.h"
#include "tools/krn/commands.h"

namespace karuno::krn {

namespace {

// Reads standard input line by line (a CR before the LF is part of the line
// end) and hands each line, as Shift-JIS, to `take`.
template <typename Take>
void ForEachInputLine(const Context& context, Take take) {
    std::string line;
    for (int number = 1; std::getline(context.io.in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        take(line, context.ToSjis(line, "input line " + std::to_string(number)));
    }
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
    OpenCategory(engine, dir, category, &context);
    const RecordRef ref = RecordArgument(context, engine, 1);
    LoadMemoBlock(engine.memo, ref.fileNumber);

    if (context.args.Positional().size() == 2) {
        context.PrintLine(MemoEntry(engine.memo, ref.slot));
        return ExitDone;
    }
    const std::string memo = context.ToSjis(context.args.At(2, "TEXT"), "the memo");
    if (memo.size() > static_cast<std::size_t>(MemoTextMax))
        throw UsageError{"the memo is " + std::to_string(memo.size()) + " bytes in code page 932; a memo holds at most " +
                         std::to_string(MemoTextMax) + " (a full-width character takes 2)"};
    if (memo.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw UsageError{"a memo is one line: take out the line breaks"};
    ConsoleUi ui(context);
    ui.SetSubject(engine.memo.memoPath);
    errno = 0;  // so that a message without a system error names none
    SaveMemo(engine.memo, ui, ref.slot, memo, true);
    return ui.MessagesShown() == 0 ? ExitDone : ExitUsage;
}

int RunFold(Context& context) {
    context.args.ExpectCount(0, 0);
    ForEachInputLine(context, [&](const std::string&, const std::string& sjis) {
        context.PrintLine(Folded(sjis));
    });
    return ExitDone;
}

int RunMatch(Context& context) {
    context.args.ExpectCount(1, 1);
    const bool fold = context.args.Has(Flag::Fold);
    std::string pattern = context.ToSjis(context.args.At(0, "PATTERN"), "PATTERN");
    if (fold) pattern = Folded(pattern);
    if (pattern.size() > static_cast<std::size_t>(PatternMax))
        throw UsageError{"PATTERN is " + std::to_string(pattern.size()) +
                         " bytes; the searches hold at most " + std::to_string(PatternMax)};
    bool matched = false;
    ForEachInputLine(context, [&](const std::string& line, const std::string& sjis) {
        const std::string text = fold ? Folded(sjis) : sjis;
        if (MatchPattern(text.c_str(), pattern.c_str()) != 1) return;
        context.io.out << line << '\n';
        matched = true;
    });
    return matched ? ExitDone : ExitNothingFound;
}

}  // namespace karuno::krn
