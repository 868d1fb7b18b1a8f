/*
 * Holds the command line flags of krn as one table, with three ways to read it: FlagDefs hands out
 * all rows, DefOf finds the row of one Flag, and IsChoice tests a value against the choices a row
 * allows. The table is constant and nothing here changes it, so the functions share no state and
 * can be called in any order. Defaults are described in the help texts but not stored as data:
 * RunExport, for one, supplies "jsonl" and "labels" itself, so a changed default has to be changed
 * in both places.
 */
#include "tools/krn/flags.h"


namespace karuno::krn {

namespace {

// A row gives the Flag, its long name, its letter or 0, the name of its value, the values allowed
// with | between them, and the help text; Fuzzy's row sets one member more. Long names are not
// unique: --format has three rows (RowFormat, ExportFormat, StatsFormat) and --output two, which
// also share the letter o, so a name alone does not pick a row. RunExport compares with the
// spellings in the choices, and a format it has no branch for comes out as JSON Lines. A new
// export format therefore needs a branch there as well as a word here.
constexpr FlagDef Defs[] = {
        {Flag::Sjis, "--sjis", 0, "", "",
         "Arguments, standard input and standard output are code page 932 (Shift-JIS) bytes instead of "
         "UTF-8."},
        {Flag::Quiet, "--quiet", 'q', "", "",
         "Print nothing on standard error but errors: no counts, no progress, no notes. Unlike grep -q "
         "it leaves standard output as it is: for the exit code alone, send that to /dev/null."},
        {Flag::Verbose, "--verbose", 'v', "", "",
         "Print the counts and the progress on standard error even when it is not a terminal."},
        {Flag::Help, "--help", 'h', "", "", "Print the help of krn or of the subcommand and stop."},
        {Flag::Version, "--version", 0, "", "", "Print the version of krn and stop."},
        {Flag::Collection, "--collection", 'C', "DIR", "",
         "The collection folder, for every subcommand (pack writes there unless -o is given); it wins "
         "over KARUNO_DIR and over the folder krn finds itself. With it, no DIR is taken from the "
         "positional arguments."},
        {Flag::Generate, "--generate", 0, "WHAT", "man|bash|zsh|fish",
         "Print the manual page (man) in roff, or the completion script of bash, zsh or fish, made "
         "from the same table as --help, and stop."},
        {Flag::Width, "--width", 0, "COLUMNS", "",
         "Lay the rows out as the result list does in a list COLUMNS characters wide (1 to 4000; by "
         "default the terminal's width, or 80 when the output is no terminal)."},
        {Flag::Oldest, "--oldest", 0, "", "", "List oldest first instead of newest first."},
        {Flag::Memo, "--memo", 0, "TEXT", "", "A condition on the memo, as the dialog's memo box."},
        {Flag::Count, "--count", 'c', "", "", "Print the number of hits instead of the hits."},
        {Flag::Fuzzy, "--fuzzy", 0, "LEVEL", "strong",
         "Fuzzy search (あいまい検索): width, case, kana size and some variant forms are folded away. "
         "--fuzzy=strong is あいまい検索（強）: hiragana and katakana, long vowel signs, a word's last "
         "long vowel mark, ヴ and ゛, iteration marks, code page 932's duplicate and variant kanji and "
         "enclosed forms (① ㈱) are folded away as well.",
         true},
        {Flag::Query, "--query", 0, "", "",
         "TEXT is a query: blanks AND, \"...\" a phrase, A|B OR, -A NOT, FIELD:WORD a word in one field "
         "(題名:星, title:星). See QUERIES in docs/krn.md."},
        {Flag::Romaji, "--romaji", 0, "", "",
         "Read each word of ASCII letters as romaji: it finds the Japanese words it stands for, as C/Migemo's "
         "dictionary gives them (kurosawa: 黒澤, 黒沢, クロサワ, くろさわ; rokku: ロック), and itself. A word "
         "still being typed finds what it may begin (kur: 黒澤, 車). Needs the dictionary of the package "
         "cmigemo-common (KARUNO_MIGEMO_DICT names another). In a --query, romaji:WORD reads one word so."},
        {Flag::Strong, "--strong", 0, "", "", "Fold as あいまい検索（強） does (see --fuzzy=strong)."},
        {Flag::Fold, "--fold", 0, "", "", "Fold both the pattern and the lines before matching."},
        {Flag::Output, "--output", 'o', "DIR", "",
         "The collection folder to write into (made when missing); without it the collection krn finds "
         "itself."},
        {Flag::Append, "--append", 0, "", "",
         "Fill the empty records that pad the category's newest data file first, then write new files."},
        {Flag::Merge, "--merge", 0, "", "",
         "Take into the memo file every memo that only a conflict copy holds, show the memos that differ, "
         "and remove a copy once nothing of it is left to merge."},
        {Flag::RowFormat, "--format", 0, "FORMAT", "text|jsonl|tsv",
         "text: the rows as the program shows them; jsonl: one JSON object a line; tsv: tab-separated "
         "columns under a header line. See OUTPUT FORMATS."},
        {Flag::ExportFormat, "--format", 0, "FORMAT", "jsonl|csv|pack|markdown",
         "jsonl (default): one JSON object a record; csv: a header line and one line a record; pack: "
         "the text krn pack reads, byte for byte the records of the data files; markdown: one file "
         "\"TITLE PREFIX-FFSS.md\" a record into --output DIR, the fields as typed YAML front matter "
         "(the genre words as tags, the year and the rating as numbers) and the comment as the body; a "
         "file changed since krn wrote it is never overwritten (see --force, --prune)."},
        {Flag::Keys, "--keys", 0, "KEYS", "labels|ascii",
         "labels (default): the fields are keyed by the condition dialog's labels (題名, 年); ascii: by "
         "the ASCII keys of EXPORT KEYS (title, year)."},
        {Flag::ExportOutput, "--output", 'o', "DIR", "",
         "markdown: the folder the record files are written into (made when missing); without it the "
         "current folder."},
        {Flag::Preset, "--preset", 0, "PRESET", "letterboxd|goodreads|generic",
         "Which columns go where: letterboxd (diary.csv, reviews.csv, watched.csv and ratings.csv, each "
         "told by its header), goodreads (the library export) or generic (columns named by a field's "
         "ASCII key or label, comment, rating, memo, tags). Without it a file whose header is one of "
         "these exports is taken by its preset, any other as generic. See IMPORT."},
        {Flag::Map, "--map", 0, "FIELD=COLUMN,...", "",
         "Columns for fields, over the preset's: FIELD is a field's ASCII key, label or line, comment, "
         "rating, memo or tags; COLUMN a header name or a column number from 1."},
        {Flag::DryRun, "--dry-run", 'n', "", "",
         "Write nothing: print the records that would be written as pack would read them, say which "
         "rows are new, the same as a record there or changed, and name every row that cannot be "
         "imported."},
        {Flag::SkipBad, "--skip-bad", 0, "", "",
         "Import the rows that can be, and name those that cannot, instead of writing nothing."},
        {Flag::Shelf, "--shelf", 0, "SHELF,...", "",
         "goodreads: import the books on these exclusive shelves (read, to-read, currently-reading, or "
         "one of your own); without it every shelf but to-read and currently-reading."},
        {Flag::Update, "--update", 0, "", "",
         "A row whose record is in the category already (the same ID line, or the same title and year "
         "where the row has no ID) but with other fields, comment or memo is brought into it in its place, "
         "taking nothing away (the record's fields and labelled comment lines the row lacks stay); "
         "without it such a row is left out and named."},
        {Flag::Strict, "--strict", 0, "", "",
         "Refuse a row with a character that code page 932 has no form for, instead of leaving the "
         "character out."},
        {Flag::Encoding, "--encoding", 0, "ENCODING", "utf-8|sjis|auto",
         "The CSV file's encoding: utf-8 (default), sjis (code page 932, as a spreadsheet saves it on a "
         "Japanese system) or auto (UTF-8 when it is valid UTF-8, else code page 932 when it is that)."},
        {Flag::Listen, "--listen", 0, "ADDR:PORT", "",
         "The address and port to serve on (default 127.0.0.1:8080; [::1]:8080 for IPv6; port 0 takes a "
         "free one). An address other than a loopback one asks for the token: see --token."},
        {Flag::Token, "--token", 0, "", "",
         "Ask every request for a token, also on a loopback address (on a machine shared with other "
         "users): a new one at every start, printed in the link to open, which then keeps it as a "
         "cookie."},
        {Flag::Force, "--force", 0, "", "",
         "markdown: overwrite (or with --prune remove) a file that was changed since krn wrote it, or that "
         "krn did not write; without it such a file is left alone and named."},
        {Flag::Prune, "--prune", 0, "", "",
         "markdown: remove the files krn wrote for records of the category that are gone (unless changed "
         "since; see --force)."},
        {Flag::StatsBy, "--by", 0, "KEY", "",
         "stats: what to count by: year (default), decade, genre (the category's genre words), memo (with "
         "or without one), rating (the comment's first line: \"Rating: 4/5\" or ★★★★☆), or a FIELD as "
         "search names it (監督, 著者, country ...), whose names are counted one by one."},
        {Flag::Top, "--top", 0, "N", "",
         "stats: only the N values counted most."},
        {Flag::StatsFormat, "--format", 0, "FORMAT", "text|jsonl|tsv|svg",
         "text: aligned rows with a bar each; jsonl, tsv: one row a value (category, value, count); svg: "
         "a bar chart, one SVG document (for ALL, the categories' charts one after another is no SVG: "
         "name one category)."},
        {Flag::Sort, "--sort", 0, "FIELD[,-]", "",
         "Order the rows by FIELD (a field as search names it: 年, 題名, 著者, title ...) instead: the year "
         "field by its year, any other by its text read as あいまい検索（強） folds it (kana of both kinds "
         "and widths alike, kanji in JIS order), the serial breaking ties; FIELD,- the other way round."},
        {Flag::AllSlots, "--all-slots", 0, "", "",
         "Every slot of every data file, 100 a file, also those that hold no record (the empty records "
         "that pad a data file), which are otherwise left out and not counted."},
};

}  // namespace

// The span points into the table itself, which lives as long as the program, so callers may keep
// it or references to its rows. Its length follows from the array, and a row added to the table is
// included without a change here. The rows come in the order they are written above.
std::span<const FlagDef> FlagDefs() { return Defs; }

// Finds the row by its Flag, which tells apart the rows that share a long name: ExportFormat gives
// the choices jsonl, csv, pack and markdown, StatsFormat gives text, jsonl, tsv and svg. The
// reference points into the table and stays valid.
const FlagDef& DefOf(Flag flag) {
    // A plain scan, so the position of a row need not match the order of the enumerators. With two
    // rows for one Flag the first would win.
    for (const FlagDef& def : Defs)
        if (def.flag == flag) return def;
    // A function that returns a reference has to return some row. An enumerator added without a
    // row would get that of --sjis, with no error to show it, so add both together.
    return Defs[0];  // every Flag has its row; not reached
}

// Compares `value` with each piece of the choices in turn, exactly and with case. For
// "text|jsonl|tsv" and the value "tsv", the first bar is at 4 and "text" differs; "jsonl|tsv" is
// left, its bar is at 5 and "jsonl" differs; "tsv" is left and matches. The value "json" is
// refused, since a beginning is not enough, and so is "jsonl|tsv", since no piece contains a bar.
// An empty value matches none of the lists in the table, as none has an empty piece.
bool IsChoice(const FlagDef& def, std::string_view value) {
    // No list means that the value is free, so true says nothing about its form: the range 1 to
    // 4000 of --width, for example, is not tested here, and an empty value passes too.
    if (def.choices.empty()) return true;
    // A view of its own, so that cutting pieces off the front leaves the row as it is.
    std::string_view rest = def.choices;
    while (true) {
        const std::size_t bar = rest.find('|');
        // The comparison comes before the test for the last piece. With no bar left, `bar` is npos
        // and substr takes all that remains, so the last choice is compared like the others; with
        // the two lines swapped, "tsv" or a single choice such as "strong" would be refused.
        if (rest.substr(0, bar) == value) return true;
        if (bar == std::string_view::npos) return false;
        // Drops the piece just compared and its bar. `bar` is an index inside `rest` here, so bar
        // + 1 is at most its size, and `rest` gets shorter each time, which ends the loop.
        rest.remove_prefix(bar + 1);
    }
}

}  // namespace karuno::krn
