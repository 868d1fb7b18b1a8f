#include "tools/krn/help_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "collection/categories.h"
#include "text/cp932.h"
#include "tools/krn/command_table.h"
#include "tools/krn/field_names.h"
#include "tools/krn/krn.h"
#include "tools/krn/machine_rows.h"

namespace karuno::krn {

namespace {

constexpr std::string_view Title = "the KARUNO collection from the command line";

constexpr std::string_view Description =
    "krn reads and searches the collection of the KARUNO program, and writes to it what the program "
    "writes (records, memos, index files), from the command line: the same engine, driven from arguments "
    "instead of windows.\n\n"
    "DIR is the collection folder, the one that holds the .KRN files; -C DIR names it for every "
    "subcommand. When it is left out, krn takes the collection the program takes, in this order: "
    "the folder of -C or of $KARUNO_DIR; the program's folder (where krn is installed beside it) "
    "when it holds data files; else $XDG_DATA_HOME/karuno (by default ~/.local/share/karuno), made "
    "by the first command that needs it for a new collection. krn -v names "
    "the folder and why it was taken. A DIR among the arguments must be an existing folder; the "
    "number of arguments tells whether the first is DIR, and an error says what was taken for "
    "what. CATEGORY is EIGA, MUS_, BOOK, TAMB, COOK or ZATU (any case), 0 to 5, or the name "
    "(映画).\n\n"
    "Texts are UTF-8; with --sjis arguments, input and output are code page 932 bytes. An argument or "
    "input line that is not valid UTF-8 is refused with the byte it goes wrong at.\n\n"
    "Options may stand anywhere before --, also before the subcommand, as --opt value or --opt=value; "
    "short switches may go together (-qc is -q -c). "
    "Counts and progress go to standard error only when it is a terminal, or with -v.";

constexpr std::string_view FormatsText =
    "list, search, grep, show, scan and index status take --format jsonl for one JSON object a line, or "
    "--format tsv for a header line and then tab-separated columns (a backslash, tab, CR or LF in a "
    "text is written \\\\, \\t, \\r, \\n). Keys are ASCII; texts are in the output encoding (UTF-8, or "
    "code page 932 with --sjis). A hit of list, search and grep has:";

constexpr std::string_view ExportKeysText =
    "export keys each record by serial (FFSS, a string), its fields, comment (the comment lines joined "
    "by LF) and memo. The fields are keyed by the condition dialog's labels, or with --keys ascii by "
    "these keys (field line, key, label):";

constexpr std::string_view ImportText =
    "import csv reads the header line for the names of the columns (any case). Each preset knows the "
    "exact header of its files and is taken for them without --preset; docs/krn.md shows each as a "
    "table:\n\n"
    "letterboxd (diary.csv, reviews.csv, watched.csv, ratings.csv of a Letterboxd export, into EIGA): "
    "Name to title, Year to the year field, Letterboxd URI to the ID line, Tags that are genre words "
    "to the genre line; Rating (0.5 to 5), Watched Date, Date, Rewatch, the other Tags and Review to "
    "the comment.\n\n"
    "goodreads (the library export of Goodreads, into BOOK): Title, Author and Additional Authors, "
    "Publisher, Original Publication Year (else Year Published) to the publication line, ISBN13 (else "
    "ISBN, else goodreads:Book Id) to the ID line, Private Notes to the memo; My Rating (0 is no "
    "rating), Date Read, Date Added, Read Count, Exclusive Shelf, Binding, Number of Pages, Book Id, "
    "Bookshelves and My Review (<br/> is a line break) to the comment. Books on to-read and "
    "currently-reading are left out unless --shelf names them.\n\n"
    "generic (for any other header): each column named by a field's ASCII key (EXPORT KEYS), its "
    "label or year, and the columns comment (or コメント), rating, memo (or メモ) and tags. A CSV that "
    "export --format csv --keys ascii wrote comes back as it was, memos too (serial is not read).\n\n"
    "--map title=Film,year=3 names the columns of fields over the preset's, by header name or "
    "number from 1. The other columns of a generic file are named in a note.\n\n"
    "A row whose record is there already (the same ID line, or title and year for a row without an ID) "
    "is left out, or replaced in its place with --update, so that this month's export can follow last "
    "month's. A character that code page 932 has no form for is replaced by its NFKC form or its "
    "Latin-ASCII transliteration (é as e), or left out (emoji), each named in a note with its line; "
    "--strict refuses the row instead. A row whose column count is not the header's, that holds a CR "
    "alone outside quotes, or whose rating is no number or outside the preset's scale is refused with "
    "its line.";

// What each example does, and the script.
struct Example {
    std::string_view what;
    std::string_view script;
};

constexpr Example Examples[] = {
    {"The films of the 1990s, titles only, sorted:",
     "krn search EIGA year=1990-1999 --format jsonl | jq -r .title | sort"},
    {"How many records each category holds, largest first:",
     "krn scan --format tsv | tail -n +2 | sort -t \"$(printf '\\t')\" -k3,3nr | cut -f1,3"},
    {"The ten directors with the most films:",
     "krn export EIGA --keys ascii | jq -r 'select(.title != \"\") | .director' | sort | uniq -c | sort -rn | head"},
    {"Records that mention rain in their comment, as serial and title:",
     "krn grep EIGA 雨 --format tsv | tail -n +2 | cut -f3,5"},
    {"Kurosawa's films typed in romaji (黒澤, 黒沢, クロサワ), without the rock ones:",
     "krn grep EIGA 'romaji:kurosawa -ロック' --query --fuzzy"},
    {"How many records in each category speak of Tokyo (東京, とうきょう, トーキョー):",
     "krn grep ALL tokyo --romaji --fuzzy -c"},
    {"Whether a film is in the collection, by the exit code alone:",
     "krn search EIGA 題名=七人の侍 -c >/dev/null && echo yes"},
    {"A Letterboxd diary looked at, then brought in:",
     "krn import csv diary.csv EIGA --preset letterboxd --dry-run\n"
     "krn import csv diary.csv EIGA --preset letterboxd"},
    {"The memos of the books, by record:",
     "krn export BOOK | jq -r 'select(.memo != \"\") | \"\\(.serial)\\t\\(.memo)\"'"},
    {"Every film as a Markdown file for a notes folder:",
     "krn export EIGA --format markdown --keys ascii -o ~/notes/films"},
};

constexpr std::string_view EnvironmentText =
    "KARUNO_DIR: the collection folder of every subcommand given no DIR or -C (and of pack without "
    "-o).\n\n"
    "XDG_DATA_HOME: the collection is $XDG_DATA_HOME/karuno unless the program's folder holds data "
    "files (see DESCRIPTION); a relative path is ignored.\n\n"
    "VISUAL, else EDITOR: the editor add and edit open on a record (a command the shell runs with "
    "the file after it).\n\n"
    "KARUNO_MIGEMO_DICT: the romaji dictionary of grep --romaji and romaji:WORD (C/Migemo's "
    "migemo-dict in code page 932, with its .dat tables beside it); without it "
    "/usr/share/cmigemo/cp932/migemo-dict, of the package cmigemo-common.";

constexpr std::string_view ExitText =
    "0: done. 1: nothing found (search, grep, match). 2: a mistake to fix, or a failure, said on "
    "standard error (also when standard output cannot be written: \"krn: cannot write output: "
    "No space left on device\"). A closed pipe ends krn quietly.";

// `text` broken into lines of at most `width` columns, each begun with
// `indent`; paragraphs (separated by "\n\n") stay apart.
std::string Wrapped(std::string_view text, std::string_view indent, std::size_t width = 78) {
    std::string out;
    std::string line(indent);
    std::size_t columns = indent.size();
    auto flush = [&] {
        if (line.size() > indent.size()) out += line + "\n";
        line = std::string(indent);
        columns = indent.size();
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // A character of two or three UTF-8 bytes takes two columns.
        std::size_t wordColumns = 0;
        for (char c : word) wordColumns += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
        if (!word.empty()) {
            if (columns + 1 + wordColumns > width && line.size() > indent.size()) flush();
            if (line.size() > indent.size()) line += ' ', ++columns;
            line += word;
            columns += wordColumns;
        }
        if (end < text.size() && text[end] == '\n' && end + 1 < text.size() && text[end + 1] == '\n') {
            flush();
            out += "\n";
            ++end;
        }
        start = end + 1;
    }
    flush();
    return out;
}

std::string OptionForm(const FlagDef& def) {
    std::string form = def.shortName != 0 ? std::string("-") + def.shortName + ", " : std::string();
    form += def.name;
    if (!def.value.empty()) form += def.valueOptional ? "[=" + std::string(def.value) + "]" : "=" + std::string(def.value);
    return form;
}

std::string OptionDoc(const FlagDef& def) {
    return def.choices.empty() ? std::string(def.doc) : std::string(def.choices) + ". " + std::string(def.doc);
}

std::string OptionList(const std::vector<Flag>& flags) {
    std::string out;
    for (Flag flag : flags) {
        const FlagDef& def = DefOf(flag);
        out += "  " + OptionForm(def) + "\n" + Wrapped(OptionDoc(def), "      ");
    }
    return out;
}

std::vector<Flag> Globals() { return {std::begin(GlobalFlags), std::end(GlobalFlags)}; }

// roff: backslashes and hyphens escaped, and no line that begins with a
// control character.
std::string Roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
        lineStart = c == '\n';
    }
    return out;
}

// Paragraphs as roff paragraphs.
std::string RoffParagraphs(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string_view::npos) end = text.size();
        out += ".PP\n" + Roff(text.substr(start, end - start)) + "\n";
        start = end + 2;
    }
    return out;
}

std::string RoffOptions(const std::vector<Flag>& flags) {
    std::string out;
    for (Flag flag : flags) {
        const FlagDef& def = DefOf(flag);
        out += ".TP\n\\fB" + Roff(OptionForm(def)) + "\\fR\n" + Roff(OptionDoc(def)) + "\n";
    }
    return out;
}

std::string RoffColumns(std::span<const ColumnDef> columns) {
    std::string out;
    for (const ColumnDef& column : columns)
        out += ".TP\n\\fB" + Roff(column.key) + "\\fR\n" + Roff(column.doc) + "\n";
    return out;
}

}  // namespace

std::string OverviewHelp() {
    std::string out = "krn: " + std::string(Title) + "\n";
    out += "usage: krn [OPTIONS] SUBCOMMAND [ARGS...]   (krn SUBCOMMAND --help for each)\n\nSubcommands:\n";
    // The summaries in one column, a blank after the longest name.
    std::size_t width = 0;
    for (const Subcommand& command : Subcommands()) width = std::max(width, command.name.size() + 1);
    for (const Subcommand& command : Subcommands()) {
        std::string name(command.name);
        name.resize(width, ' ');
        out += "  " + name + std::string(command.summary) + "\n";
    }
    out += "\n" + Wrapped(Description, "") + "\nOptions of every subcommand:\n" + OptionList(Globals());
    out += "\nExit codes:\n" + Wrapped(ExitText, "  ");
    return out;
}

std::string CommandHelp(const Subcommand& command) {
    std::string out;
    for (std::string_view form : command.synopsis) out += "krn " + std::string(form) + "\n";
    out += Wrapped(command.description, "  ");
    if (!command.flags.empty()) out += "Options:\n" + OptionList(command.flags);
    std::string globals;
    for (Flag flag : GlobalFlags) {
        const FlagDef& def = DefOf(flag);
        globals += (globals.empty() ? "" : ", ") +
                   (def.shortName != 0 ? std::string("-") + def.shortName : std::string(def.name));
    }
    out += "Options of every subcommand: " + globals + " (see krn --help).\n";
    return out;
}

std::string ManPage() {
    std::string out = ".\\\" Made by krn --generate man from the option table; do not edit.\n";
    out += ".TH KRN 1 \"\" \"krn " + std::string(KrnVersion()) + "\" \"KARUNO\"\n";
    out += ".SH NAME\nkrn \\- " + Roff(Title) + "\n";
    out += ".SH SYNOPSIS\n.nf\n";
    for (const Subcommand& command : Subcommands())
        for (std::string_view form : command.synopsis) out += "\\fBkrn\\fR " + Roff(form) + "\n";
    out += ".fi\n.SH DESCRIPTION\n" + RoffParagraphs(Description);
    out += ".SH SUBCOMMANDS\n";
    for (const Subcommand& command : Subcommands()) {
        out += ".SS " + Roff(command.name) + "\n.nf\n";
        for (std::string_view form : command.synopsis) out += "\\fBkrn\\fR " + Roff(form) + "\n";
        out += ".fi\n" + RoffParagraphs(command.description);
        out += RoffOptions(command.flags);
    }
    out += ".SH GLOBAL OPTIONS\n" + RoffOptions(Globals()) + RoffOptions({Flag::Generate});
    out += ".SH OUTPUT FORMATS\n" + RoffParagraphs(FormatsText) + RoffColumns(HitColumns());
    out += ".PP\nsearch ALL and grep ALL print one listing of every category's hits, each with its category "
           "first (\\fBcategory\\fR), then the columns above; with \\-\\-count a row of \\fBcategory\\fR and "
           "\\fBcount\\fR for each category. show prints the record as one row: category, serial, file, slot, "
           "each field by its ASCII key (see EXPORT KEYS), comment and memo.\n";
    out += ".PP\nA row of scan has:\n" + RoffColumns(ScanColumns());
    out += ".PP\nA row of index status, one for each index file, has:\n" + RoffColumns(IndexColumns());
    out += ".SH EXPORT KEYS\n" + RoffParagraphs(ExportKeysText);
    for (int c = 0; c < CategoryTotal; ++c) {
        out += ".TP\n\\fB" + Roff(Categories[c].prefix) + "\\fR\n";
        for (int line = 0; line < Categories[c].fieldCount; ++line) {
            out += (line ? ", " : "") + std::to_string(line) + " " + Roff(AsciiFieldKey(c, line)) + " (" +
                   Cp932ToUtf8(FieldKey(c, line)) + ")";
        }
        out += "\n";
    }
    out += ".SH IMPORT\n" + RoffParagraphs(ImportText);
    out += ".SH EXAMPLES\n";
    for (const Example& example : Examples)
        out += ".PP\n" + Roff(example.what) + "\n.PP\n.RS\n.nf\n" + Roff(example.script) + "\n.fi\n.RE\n";
    out += ".SH ENVIRONMENT\n" + RoffParagraphs(EnvironmentText);
    out += ".SH EXIT STATUS\n" + RoffParagraphs(ExitText);
    out += ".SH SEE ALSO\n.PP\n\\fBkrn\\-pack\\fR(5) for the text format of pack, \\fBkaruno\\fR(1); "
           "docs/krn.md, installed with the read\\-me under share/doc/karuno.\n";
    return out;
}

}  // namespace karuno::krn
