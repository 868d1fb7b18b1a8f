/*
 * Keeps the one list of subcommands and answers questions about it: what there is, which entry has
 * a given name, and whether an entry takes a flag. Lookups hand out views of or pointers into the
 * same constant table, so nothing is copied and an entry's address can stand for the subcommand.
 * Such a pointer, or nullptr for no subcommand, is what Takes expects. The synopsis strings are
 * more than help text: ArgumentForm in collection_argument.cpp and PositionalsOf in
 * completions.cpp split them into words to learn which arguments a subcommand has, so a change of
 * wording there changes messages and shell completion.
 */
#include "tools/krn/command_table.h"

#include <algorithm>

#include "tools/krn/commands.h"

namespace karuno::krn {

namespace {

// Code parses the synopsis forms, so their spelling matters. Words are parted by one space and the
// first, the subcommand's name, is skipped. A word beginning with "[-", "-" or "<" is no
// positional argument: ArgumentForm stops there, PositionalsOf passes over it. Completion knows
// DIR, CATEGORY, FILE, SOURCE, FIELD and FIELD=TEXT by these exact names, and takes a word that
// begins with a small letter, such as set or csv, as one to be typed literally. The flags at the
// end of an entry are not derived from its synopsis: a new option has to be written in both.
const std::vector<Subcommand> Table = {
        {"scan", RunScan, {"scan [DIR] [--format FORMAT] [--all-slots]"},
         "the record count of each category",
         "The record count of each category, as the title screen shows it: the slots that hold a record "
         "(with --all-slots every slot, 100 a data file).",
         {Flag::RowFormat, Flag::AllSlots}},
        {"list", RunList, {"list [DIR] CATEGORY [--oldest] [--sort FIELD[,-]] [--width COLUMNS] [--format FORMAT] [--all-slots]"},
         "every record of a category, newest first",
         "Every record of CATEGORY, one row each, newest first (or oldest first), as the result list "
         "shows it in a list COLUMNS wide. Empty slots (the empty records that pad a data file) are no "
         "records and are left out, unless --all-slots is given.",
         {Flag::Oldest, Flag::Sort, Flag::Width, Flag::RowFormat, Flag::AllSlots}},
        {"show", RunShow, {"show [DIR] CATEGORY FFSS [--format FORMAT]"},
         "one record and its memo",
         "One record as the record view shows it, then its memo. FFSS is the number the list shows: "
         "data file FF, slot SS. With --format jsonl (or tsv) one row for machines: category, serial, "
         "file, slot, each field by its ASCII key, comment (its lines joined by LF) and memo.",
         {Flag::RowFormat}},
        {"search", RunSearch,
         {"search [DIR] CATEGORY FIELD=TEXT... [--memo TEXT] [--count] [--sort FIELD[,-]] [--width COLUMNS] [--format FORMAT]"},
         "the condition search",
         "The condition search. FIELD is a label of the category's condition dialog (題名, 年, 国, 分類, "
         "メモ, ...), of the record view, or a field line 0, 1, ... Genre fields take their box words "
         "joined by commas (分類=ＳＦ,ホラー).\n\n"
         "Index files are used when all that are needed exist and no index file of the category is "
         "stale (a note on standard error says so then). Prints the hits as list rows, or their "
         "number with --count.\n\n"
         "ALL for CATEGORY searches every category whose fields take the conditions (題名 in 映画 and "
         "雑学, 分類 where its words are boxes of the category), each after its caption with its count.\n\n"
         "Exit 1 when nothing is found.",
         {Flag::Memo, Flag::Count, Flag::Sort, Flag::Width, Flag::RowFormat}},
        {"grep", RunGrep, {"grep [DIR] CATEGORY TEXT [--fuzzy[=strong]] [--query] [--romaji] [--count] [--sort FIELD[,-]] [--width COLUMNS] [--format FORMAT]"},
         "the whole-text search",
         "The whole-text search over the records' comments; --fuzzy is あいまい検索, --fuzzy=strong "
         "あいまい検索（強）.\n\n"
         "TEXT is taken as the search dialog takes it: blanks (spaces, ideographic spaces) are taken out "
         "of it first, so \"ab cd\" looks for \"abcd\", and the comments are read without theirs; "
         "commas split it into words that must all occur, in any order (AND): \"雨,傘\" finds a comment "
         "with both. Without --query there is no OR, and no way to look for a comma or a blank itself. "
         "With --fuzzy "
         "TEXT and the comments are folded as fold shows them (blanks out, width, case, kana size).\n\n"
         "With --query TEXT is a query instead: blanks AND, \"...\" a phrase, A|B OR, -A NOT, "
         "FIELD:WORD a word in one field (題名:星); a sign the query language does not know is refused "
         "with the character it stands at; romaji:WORD reads one word as romaji.\n\n"
         "With --romaji a word of ASCII letters is romaji too: kurosawa finds 黒澤 and 黒沢, tokyo and "
         "toukyou find 東京, rokku finds ロック (C/Migemo's readings, at the fold level asked for).\n\n"
         "ALL for CATEGORY searches every category, one after the other: each category's caption with "
         "its count (映　画 (  12件)), then its hits (with --count the captions alone).\n\n"
         "Exit 1 when nothing is found.",
         {Flag::Fuzzy, Flag::Query, Flag::Romaji, Flag::Count, Flag::Sort, Flag::Width, Flag::RowFormat}},
        {"stats", RunStats, {"stats [DIR] CATEGORY|ALL [--by KEY] [--top N] [--format FORMAT]"},
         "counts of the records by year, genre, field, memo or rating",
         "How many records of CATEGORY hold each value: per year of the year field (or decade), per genre "
         "word (a record counts once for each word it holds), per name in a field line (split at commas, "
         "、 and slashes), with or without a memo, per rating. Sorted by count, most first, then by "
         "value; empty slots count nowhere. ALL gives each category's table after its caption.",
         {Flag::StatsBy, Flag::Top, Flag::StatsFormat}},
        {"index", RunIndex,
         {"index [DIR] set CATEGORY [FIELD...]", "index [DIR] refresh CATEGORY",
          "index [DIR] status [--format FORMAT]"},
         "make, refresh or look at the index files",
         "set: what the INDEX dialog does when only CATEGORY's boxes change to FIELDs: index files of "
         "the named fields (and the year field) are made, the category's others removed; other "
         "categories keep theirs.\n\n"
         "refresh: rewrites the category's existing index files.\n\n"
         "status: the index files of each category and whether they are stale.",
         {Flag::RowFormat}},
        {"memo", RunMemo, {"memo [DIR] CATEGORY FFSS [TEXT]"},
         "print or store the memo of a record",
         "Prints the record's memo, or stores TEXT as its memo (at most 58 bytes in code page 932, so "
         "29 full-width characters). A TEXT of - reads the memo from standard input: one line, its "
         "line end taken off.",
         {}},
        {"fold", RunFold, {"fold [FILE...] [--strong]"},
         "fold lines as the searches do",
         "Prints each line of the FILEs (standard input without FILE, or for a FILE of -) as the "
         "searches fold it (あいまい検索), or with --strong as あいまい検索（強） does; with more than one "
         "FILE each line begins with its file's name and a colon.\n\n"
         "A FILE that cannot be read, or a line that is not valid UTF-8 or holds a character code page "
         "932 cannot hold, is reported on standard error with its line number and skipped; the exit "
         "code is then 2, once every line is done.",
         {Flag::Strong}},
        {"match", RunMatch, {"match PATTERN [FILE...] [--fold]"},
         "the lines a pattern matches",
         "Prints the lines of the FILEs (standard input without FILE, or for a FILE of -) that PATTERN "
         "matches (comma-separated words that all occur, or a range such as 1990-1995), both as they "
         "are or both folded; with more than one FILE each line begins with its file's name and a "
         "colon, as grep does.\n\n"
         "Exit 0 when a line matches, 1 when none does, 2 when a FILE could not be read or a line was "
         "skipped (not valid UTF-8, or a character that code page 932 cannot hold), as with fold.",
         {Flag::Fold}},
        {"add", RunAdd, {"add [DIR] CATEGORY [-]"},
         "write a new record",
         "Opens $VISUAL (or $EDITOR) on a new record of CATEGORY in the form pack reads: a header of "
         "lines beginning with # that names each field line and the genre words, then one line per "
         "field, an empty line and the comment, then ---. With - the records are read from standard "
         "input instead, in the same form (several records may follow each other).\n\n"
         "Each record takes a free slot: an empty slot of the category's last data file, else a slot "
         "of a new data file after it. Prints the FFSS of each record added. A text that is not a "
         "record of the category is refused with its line; what the editor held is kept in a file "
         "the message names.",
         {}},
        {"edit", RunEdit, {"edit [DIR] CATEGORY FFSS [-]"},
         "change a record",
         "Opens $VISUAL (or $EDITOR) on the record in the form pack reads, under the same header as "
         "add; with - the new text is read from standard input. The record is stored only when the "
         "text changed and is still one record of the category, and only while the data file still "
         "holds the record as it was read: when another program changed it meanwhile, nothing is "
         "written and the text is kept in a file the message names.",
         {}},
        {"rm", RunRm, {"rm [DIR] CATEGORY FFSS"},
         "empty a record's slot",
         "Empties the record's slot (its field lines and comment become empty, as pack fills a file), "
         "and clears its memo, so that the next record added may take the slot.",
         {}},
        {"history", RunHistory, {"history [DIR] [CATEGORY [FFSS]]"},
         "the changes of records and memos",
         "Lists, newest first, the changes of records and memos that the history keeps (every change "
         "made by the program or by krn add, edit, rm, memo, import and restore): its "
         "ID, its time, the record, whether a record or a memo changed, and what it was before (the "
         "record's first line, or the memo). The history is kept in $XDG_STATE_HOME/karuno/history, "
         "one journal for each collection, for 180 days and at most 4 MiB each.\n\n"
         "Exit 1 when it holds no change.",
         {}},
        {"restore", RunRestore, {"restore [DIR] ID"},
         "bring back what a change replaced",
         "Puts the record or memo back as it was before change ID (see history). The restore is a "
         "change like any other: what it replaces is kept in the history in turn, so it can be undone "
         "with another restore. A record that another program changed meanwhile is never overwritten "
         "unseen: restore reads it again under the writer lock.",
         {}},
        {"conflicts", RunConflicts, {"conflicts [DIR] [--merge]"},
         "the conflict copies of syncing tools",
         "Lists the conflict copies that Syncthing (NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.KRN), Dropbox "
         "(NAME (conflicted copy YYYY-MM-DD).KRN, also with a user's name before conflicted) and Nextcloud "
         "(NAME (conflicted copy YYYY-MM-DD HHMMSS).KRN) leave beside a collection file, and compares each "
         "with the collection record by record: a memo file's copy by its memos (only in the copy, or "
         "different), a data file's copy by its records.\n\n"
         "With --merge every memo that only the copy holds is stored in the memo file (kept in the history "
         "as every memo change is); two different memos of one record are both shown, for you to choose "
         "with krn memo. A copy is removed once nothing of it is left to merge. Nothing of a data file's "
         "copy is merged.\n\n"
         "Exit 1 when there is no conflict copy.",
         {Flag::Merge}},
        {"pack", RunPack, {"pack CATEGORY SOURCE... [-o DIR] [--append]"},
         "make data files from plain text",
         "Makes data files in DIR from plain text records (see krn-pack(5)): the field lines in "
         "order, an empty line and the comment, then a line beginning with ---. A SOURCE of - is "
         "standard input.\n\n"
         "100 records a file, from the first free number on; the last file is padded with empty "
         "records. Without --append an existing file is never touched. With --append the empty records "
         "at the end of the category's newest data file are filled first: that one file is rewritten "
         "whole (under a temporary name, synced, then renamed over it), every record it held kept byte "
         "for byte, and its index files are refreshed.",
         {Flag::Output, Flag::Append}},
        {"export", RunExport, {"export [DIR] CATEGORY [--format FORMAT] [--keys KEYS] [-o DIR] [--all-slots] [--force] [--prune]"},
         "every record of a category, for other programs",
         "Every record with its fields, its comment and its memo, as JSON Lines or CSV; or, with "
         "--format pack, as the text that krn pack reads, so that export | pack makes the same records "
         "byte for byte (use --sjis on both sides for texts that UTF-8 cannot carry).\n\n"
         "An empty slot (the empty records that pad a data file) is left out unless it holds a memo, or "
         "--all-slots is given; --format pack writes every slot, so that pack makes the same files.",
         {Flag::ExportFormat, Flag::Keys, Flag::ExportOutput, Flag::AllSlots, Flag::Force, Flag::Prune}},
        {"import", RunImport,
         {"import csv FILE CATEGORY [--preset PRESET] [--map FIELD=COLUMN,...] [-o DIR] [--dry-run] [--skip-bad] "
          "[--update] [--shelf SHELF,...] [--strict] [--encoding ENCODING]"},
         "records from a CSV file",
         "Records of CATEGORY from the rows of a CSV file (RFC 4180: quoted fields may hold commas, quotes "
         "and line breaks; UTF-8 with or without a byte order mark, or code page 932 with --encoding; CR LF, "
         "LF or CR line ends; a FILE of - is standard input), written under the collection's writer lock "
         "into the free slots of the category's last data file first, then into new data files. The first "
         "line names the columns. The preset says which columns go where (see IMPORT); --map names more or "
         "others. The rating becomes the first comment line (Rating: 4.5/5), the review the rest of the "
         "comment, a memo column the record's memo (cut to 58 bytes at a character, with a note).\n\n"
         "A row that is in the category already is left out (the same) or named (changed; --update "
         "replaces the record in its place). A character that code page 932 cannot hold is replaced by its "
         "NFKC form or its Latin-ASCII transliteration, or left out, each named in a note. A row is "
         "refused, with its line number, for a column count other than the header's, a CR alone outside "
         "quotes, a rating that is no number or off the preset's scale, a line break in a field, a line "
         "beginning with --- or a record too long for a data file; then nothing is written, unless "
         "--skip-bad is given. --dry-run prints the records that would be written as pack would read "
         "them, says which rows are new, the same or changed and names every refused row, and writes "
         "nothing (exit 2 when a row is refused).",
         {Flag::Preset, Flag::Map, Flag::Output, Flag::DryRun, Flag::SkipBad, Flag::Shelf, Flag::Update, Flag::Strict,
          Flag::Encoding}},
        {"serve", RunServe, {"serve [DIR] [--listen ADDR:PORT] [--token]"},
         "a read-only web view of the collection",
         "Serves the collection as web pages, read-only, until SIGTERM or Ctrl+C: the categories with "
         "their counts, each category newest first, every record with its memo, and a search box that "
         "takes the query language of grep --query with あいまい検索, あいまい検索（強） and ローマ字, its "
         "results shown as one types.\n\n"
         "Only GET and HEAD are answered (every other method gets 405); nothing is written. On an "
         "address other than a loopback one every request must carry the token of the printed link "
         "(with a QR code of it when qrencode is installed and standard output is a terminal).\n\n"
         "Exit 2 when the address cannot be taken (the port in use).",
         {Flag::Listen, Flag::Token}},
};

}  // namespace

// The span points into the vector's own storage. It stays valid for the rest of the run because
// Table is constant and so never grows or moves its entries. The order of the entries is visible
// to users of the span: the completion scripts list the subcommands in it, from scan to serve.
// Table is filled when the program starts, before main, and the order of such set-up between
// source files is not fixed, so the initializer of a global object elsewhere must not call this
// function, nor the two below.
std::span<const Subcommand> Subcommands() { return Table; }

// Compares the whole name, case included: "show" is found, while "Show" and "sho" are not, as
// there is no matching of abbreviations. The pointer leads to the entry in Table itself, so the
// caller neither owns nor frees it and may keep it for the whole run. Two lookups of one name give
// the same address.
const Subcommand* FindSubcommand(std::string_view name) {
    // The loop variable has to be a reference, because its address is returned: with a copy, the
    // pointer would lead to a local object that is gone once the function ends. The entries are
    // tried in table order, so "show" is compared with scan and list before it matches the third.
    // If two entries had one name, the later could not be reached from here, although Subcommands
    // would still list both; names must therefore stay unique.
    for (const Subcommand& command : Table)
        if (command.name == name) return &command;
    // An unknown name is an ordinary answer here, not an exception, which leaves the wording of
    // the message to the caller. An empty name ends here as well, since no entry has one. The
    // result must be tested before `run` or another member is read through it. ArgumentForm and
    // Takes accept the nullptr as it is, the first giving an empty form, the second falling back
    // to the flags that need no subcommand.
    return nullptr;
}

// Three sources are asked in turn: the global flags, then --generate when there is no subcommand,
// then the entry's own list. FlagsOf in completions.cpp builds its list of offered options by the
// same rule, so the two have to change together, or the shells would offer options that are
// refused here, or hide ones that are taken. The answer is about one flag by itself: whether two
// flags go together, or whether a value fits, is not looked at.
bool Takes(const Subcommand* command, Flag flag) {
    // Asked first, before `command` is looked at, so a global flag is accepted with each
    // subcommand and also with none. That is why the entries of the table need not repeat the
    // global flags. Were this test moved below the next one, a global flag given without a
    // subcommand would be refused, as the next line returns at once for nullptr.
    if (std::find(std::begin(GlobalFlags), std::end(GlobalFlags), flag) != std::end(GlobalFlags)) return true;
    // This return also protects the last line, which reads through `command`. Flag::Generate is in
    // no entry's list, so it is accepted on the strength of this line when no subcommand is given:
    // for nullptr the result is true for Generate and false for a flag such as Width, which
    // belongs to subcommands like list and grep.
    if (command == nullptr) return flag == Flag::Generate;
    // For list, Flag::Width is found as the third of its five flags and gives true, while
    // Flag::Count runs to the end and gives false. An entry with an empty list, such as memo or
    // rm, gives false at once. Flags are compared by their enumerator, not by spelling: scan,
    // stats and export each show --format in their synopsis but hold RowFormat, StatsFormat and
    // ExportFormat, so asking whether export takes RowFormat gives false. A caller that starts
    // from the typed text has to pick the enumerator that belongs to the subcommand. The same
    // holds for Output of pack and ExportOutput of export, both shown as -o.
    return std::find(command->flags.begin(), command->flags.end(), flag) != command->flags.end();
}

}  // namespace karuno::krn
