#include "tools/krn/krn.h"

#include <array>
#include <ostream>

#include "tools/krn/commands.h"

namespace karuno::krn {

namespace {

struct Subcommand {
    const char* name;
    int (*run)(Context&);
    OptionSpec options;
    const char* help;
};

const std::array<Subcommand, 11> Subcommands = {{
        {"scan", RunScan, {},
         "krn scan DIR\n"
         "  The record count of each category, as the title screen shows it.\n"},
        {"list", RunList, {{"--width"}, {"--oldest"}},
         "krn list DIR CATEGORY [--oldest] [--width COLUMNS]\n"
         "  Every record, one row each, newest first (or oldest first), as the result\n"
         "  list shows it in a list COLUMNS wide (default 80).\n"},
        {"show", RunShow, {},
         "krn show DIR CATEGORY FFSS\n"
         "  One record as the record view shows it, then its memo. FFSS is the number\n"
         "  the list shows: data file FF, slot SS.\n"},
        {"search", RunSearch, {{"--memo", "--width"}, {"--count"}},
         "krn search DIR CATEGORY FIELD=TEXT... [--memo TEXT] [--count] [--width COLUMNS]\n"
         "  The condition search. FIELD is a label of the category's condition dialog\n"
         "  (題名, 年, 国, 分類, メモ, ...), of the record view, or a field line 0, 1, ...\n"
         "  Genre fields take their box words joined by commas (分類=ＳＦ,ホラー).\n"
         "  Index files are used when all that are needed exist. Prints the hits as\n"
         "  list rows, or their number with --count. Exit 1 when nothing is found.\n"},
        {"grep", RunGrep, {{"--width"}, {"--fuzzy", "--count"}},
         "krn grep DIR CATEGORY TEXT [--fuzzy] [--count] [--width COLUMNS]\n"
         "  The whole-text search; --fuzzy is あいまい検索. Comma-separated words must\n"
         "  all occur. Exit 1 when nothing is found.\n"},
        {"index", RunIndex, {},
         "krn index DIR set CATEGORY [FIELD...]\n"
         "  What the INDEX dialog does when only CATEGORY's boxes change to FIELDs:\n"
         "  index files of the named fields (and the year field) are made, the\n"
         "  category's others removed; other categories keep theirs.\n"
         "krn index DIR refresh CATEGORY\n"
         "  Rewrites the category's existing index files.\n"
         "krn index DIR status\n"
         "  The index files of each category and whether they are stale.\n"},
        {"memo", RunMemo, {},
         "krn memo DIR CATEGORY FFSS [TEXT]\n"
         "  Prints the record's memo, or stores TEXT as its memo (at most 58 bytes in\n"
         "  code page 932, so 29 full-width characters).\n"},
        {"fold", RunFold, {},
         "krn fold < lines\n"
         "  Prints each line of standard input as the searches fold it.\n"},
        {"match", RunMatch, {{}, {"--fold"}},
         "krn match PATTERN [--fold] < lines\n"
         "  Prints the lines that PATTERN matches (comma-separated words that all\n"
         "  occur, or a range such as 1990-1995), both as they are or both folded.\n"
         "  Exit 1 when no line matches.\n"},
        {"pack", RunPack, {{"-o"}, {}},
         "krn pack CATEGORY SOURCE... -o DIR\n"
         "  Makes data files in DIR from plain text records (see docs/pack-format.md):\n"
         "  the field lines in order, an empty line and the comment, then a line\n"
         "  beginning with ---. 100 records a file, from the first free number on;\n"
         "  never overwrites a file.\n"},
        {"export", RunExport, {{"--format"}, {}},
         "krn export DIR CATEGORY [--format jsonl|csv]\n"
         "  Every record with its fields by label, its comment and its memo.\n"},
}};

const char* const Overview =
    "krn: the KARUNO collection from the command line\n"
    "usage: krn SUBCOMMAND ARGS... [--sjis] (krn SUBCOMMAND --help for each)\n"
    "  scan, list, show, search, grep, index, memo, fold, match, pack, export\n"
    "Texts are UTF-8; with --sjis arguments, input and output are code page 932 bytes.\n"
    "CATEGORY: EIGA, MUS_, BOOK, TAMB, COOK, ZATU (any case), 0..5, or 映画 ...\n"
    "Exit codes: 0 done, 1 nothing found, 2 a mistake to fix (said on standard error).\n";

}  // namespace

int RunKrn(const std::vector<std::string>& args, Streams& streams) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? streams.err : streams.out) << Overview;
        return args.empty() ? ExitUsage : ExitDone;
    }
    const Subcommand* command = nullptr;
    for (const auto& candidate : Subcommands)
        if (args[0] == candidate.name) command = &candidate;
    if (command == nullptr) {
        streams.err << "krn: unknown subcommand \"" << args[0] << "\"\n" << Overview;
        return ExitUsage;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const auto& arg : rest) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            streams.out << command->help;
            return ExitDone;
        }
    }
    OptionSpec options = command->options;
    options.flags.insert("--sjis");
    try {
        Context context{streams, Args(rest, options)};
        context.sjis = context.args.Has("--sjis");
        return command->run(context);
    } catch (const UsageError& error) {
        streams.err << "krn " << command->name << ": " << error.message << '\n';
        return ExitUsage;
    }
}

}  // namespace karuno::krn
