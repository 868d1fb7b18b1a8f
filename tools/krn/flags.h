#pragma once
// Every option of krn, defined once: its name, its value, its choices and
// its text. The parser, `--help` and the man page all read this one table,
// so that what krn accepts and what it says it accepts cannot drift apart.

#include <span>
#include <string_view>

namespace karuno::krn {

enum class Flag {
    Sjis,
    Quiet,
    Verbose,
    Help,
    Version,
    Collection,
    Generate,
    Width,
    Oldest,
    Memo,
    Count,
    Fuzzy,
    Strong,
    Query,
    Romaji,
    Fold,
    Output,
    Append,
    Merge,
    RowFormat,
    ExportFormat,
    Keys,
    ExportOutput,
    Preset,
    Map,
    DryRun,
    SkipBad,
    Shelf,
    Update,
    Strict,
    Encoding,
    Listen,
    Token,
    AllSlots,
    Force,
    Prune,
    StatsBy,
    Top,
    StatsFormat,
    Sort,
};

struct FlagDef {
    Flag flag;
    std::string_view name;     // "--width"
    char shortName;            // 'o' for -o; 0 when there is none
    std::string_view value;    // "COLUMNS"; empty for a switch
    std::string_view choices;  // "text|jsonl|tsv"; empty when any value goes
    std::string_view doc;      // one paragraph, plain text
    // The value may be left out ("--fuzzy" or "--fuzzy=strong"); it is
    // then only given as "--name=VALUE", never as the next argument.
    bool valueOptional = false;
};

// Options that every subcommand takes, before or after its name.
inline constexpr Flag GlobalFlags[] = {Flag::Sjis,    Flag::Quiet,      Flag::Verbose,
                                       Flag::Help,    Flag::Version,    Flag::Collection};

std::span<const FlagDef> FlagDefs();
const FlagDef& DefOf(Flag flag);
// Whether `value` is one of the flag's choices (always, when it has none).
bool IsChoice(const FlagDef& def, std::string_view value);

}  // namespace karuno::krn
