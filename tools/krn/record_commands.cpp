// add, edit, rm: records written where they are read, through the one
// data-file writer (collection/data_file_writer.h).
//
// add and edit open $VISUAL (or $EDITOR) on the record in the pack source
// form, under a header of lines beginning with "#" that names the field
// lines and the genre words; the header is taken out again as written.
// With a last argument of - they read that text from standard input
// instead. A text that is not one record of the category, or a record
// another writer changed while it was being edited, is never stored and
// never lost: the message says why and names the file that keeps it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string_view>

#include "collection/category_fields.h"
#include "collection/data_file_bytes.h"
#include "collection/data_file_writer.h"
#include "collection/memo_store.h"
#include "tools/krn/commands.h"
#include "tools/krn/file_bytes.h"
#include "tools/krn/pack_source.h"

namespace karuno::krn {

namespace {

constexpr std::string_view FromStandardInput = "-";

std::string Serial(RecordRef ref) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d", ref.fileNumber, ref.slot);
    return text;
}

std::string Named(int category, RecordRef ref) { return std::string(Categories[category].prefix) + " " + Serial(ref); }

// The header of the text an editor is opened on (Shift-JIS): what each
// line of the record is, the words of the genre line, how the record ends.
std::string EditHeader(int category, const std::string& what) {
    std::string header = "# " + what + "\n# Lines, in this order (an empty line for an empty field):\n";
    for (const CategoryField& field : CategoryFields(category)) {
        if (field.slot >= Categories[category].fieldCount) break;
        std::string label = field.recordLabel != nullptr ? field.recordLabel : field.asciiKey;
        if (label.ends_with("\x81\x46")) label.resize(label.size() - 2);  // the label's "："
        header += "#   " + std::to_string(field.slot + 1) + " " + label + " (" + field.asciiKey + ")";
        if (field.control == FieldControl::CheckBoxes || field.control == FieldControl::RadioButtons) {
            header += ":";
            for (const GenreWord& word : field.words) header += std::string(" ") + word.stored;
        }
        header += "\n";
    }
    return header + "# then an empty line and the comment, then a line ---.\n"
                    "# These lines beginning with # are left out.\n";
}

// `text` without the lines at its top that are lines of `header` (as
// printed), so that a record whose first field begins with # keeps it.
std::string WithoutHeader(const std::string& text, const std::string& header) {
    std::set<std::string_view> headerLines;
    for (std::size_t at = 0; at < header.size();) {
        const std::size_t end = header.find('\n', at);
        headerLines.insert(std::string_view(header).substr(at, end - at));
        at = end == std::string::npos ? header.size() : end + 1;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = std::string_view(text).substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!headerLines.contains(line)) break;
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return text.substr(start);
}

// A file of the user's own in $TMPDIR holding `text`; its path.
std::string KeepingFile(const std::string& text, int category) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/krn-" +
                       Categories[category].prefix + "-XXXXXX.txt";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) throw UsageError{SystemError(path, errno) + ": cannot make a file to edit the record in"};
    const bool written = WriteAll(fd, text.data(), text.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.c_str());
        throw UsageError{SystemError(path, errno != 0 ? errno : EIO) + ": cannot write the record to edit"};
    }
    return path;
}

// Runs the user's editor on `path`; a refusal when there is none or it fails.
void RunEditor(const std::string& path) {
    const char* editor = std::getenv("VISUAL");
    if (editor == nullptr || *editor == '\0') editor = std::getenv("EDITOR");
    if (editor == nullptr || *editor == '\0')
        throw UsageError{"set VISUAL or EDITOR to edit the record, or give - and the record on standard input"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The editor's words as the shell splits them, the file after them.
        const std::string command = std::string(editor) + " \"$1\"";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || RetryInterrupted([&] { return ::waitpid(pid, &status, 0); }) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw UsageError{std::string("the editor (") + editor + ") failed; nothing was written; the text is kept in " + path};
}

// The records of a text the user wrote: from standard input, or from the
// editor opened on `start`. `kept` is the file that holds the text for the
// user when it cannot be stored ("" for standard input).
std::string UsersText(Context& context, bool fromInput, const std::string& start, int category, std::string& kept) {
    if (fromInput) return ReadSource(context, std::string(FromStandardInput));
    kept = KeepingFile(context.Printed(start), category);
    RunEditor(kept);
    std::string text;
    if (!ReadFileBytes(kept, text)) throw UsageError{SystemError(kept, errno) + "; nothing was written"};
    return text;
}

std::vector<SourceRecord> ParseUsersText(Context& context, int category, const std::string& text,
                                         const std::string& header, const std::string& kept) {
    std::vector<SourceRecord> records;
    try {
        ParseSourceText(context, category, kept.empty() ? "standard input" : kept,
                        WithoutHeader(text, context.Printed(header)), records);
    } catch (const UsageError& refused) {
        throw UsageError{refused.message + "; nothing was written" + (kept.empty() ? "" : "; the text is kept in " + kept)};
    }
    return records;
}

// Whether the last positional argument is -, taken out of the arguments.
bool TakeInputArgument(Context& context) { return context.args.TakeLastIf(FromStandardInput); }

void NoteIndexFiles(const Context& context, const std::string& dataDir, int category) {
    for (int f = 1; f <= Categories[category].slotCount; ++f)
        if (FindCollectionFile(IndexFilePath(dataDir, category, f))) {
            context.Note(std::string("the index files of ") + Categories[category].prefix +
                         " are marked stale; the program offers to refresh them (or: krn index " + dataDir +
                         " refresh " + Categories[category].prefix + ")");
            return;
        }
}

// The record a command names ([DIR] CATEGORY FFSS), opened on `engine`,
// with its text as a writer compares it.
struct ShownRecord {
    int category = 0;
    RecordRef ref;
    std::string text;
};
ShownRecord OpenRecord(Context& context, Engine& engine) {
    context.args.ExpectCount(2, 3);
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 3);
    ShownRecord shown;
    shown.category = ParseCategory(context, context.args.At(0, "CATEGORY"));
    OpenCategory(engine, dir, shown.category);
    shown.ref = RecordArgument(context, engine, 1);
    std::string problem;
    std::optional<std::string> text = ReadRecordText(engine.collection.dataDir, shown.category, shown.ref, problem);
    if (!text) throw UsageError{problem};
    shown.text = std::move(*text);
    return shown;
}

void Unkept(const std::string& kept) {
    if (!kept.empty()) ::unlink(kept.c_str());
}

}  // namespace

int RunAdd(Context& context) {
    const bool fromInput = TakeInputArgument(context);
    context.args.ExpectCount(1, 2);
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 2);
    Engine engine;
    const int category = ParseCategory(context, context.args.At(0, "CATEGORY"));
    OpenCategory(engine, dir, category);
    const std::string& dataDir = engine.collection.dataDir;

    const std::string header = EditHeader(category, std::string("A new record of ") + Categories[category].prefix);
    std::string start = header;
    for (int line = 0; line < Categories[category].fieldCount; ++line) start += "\n";
    start += "\n---\n";
    std::string kept;
    const std::string text = UsersText(context, fromInput, start, category, kept);
    const std::vector<SourceRecord> records = ParseUsersText(context, category, text, header, kept);
    std::vector<std::string> texts;
    for (const SourceRecord& record : records)
        if (!datafile::IsEmptyRecord(record.text)) texts.push_back(record.text);
    if (texts.empty()) {
        Unkept(kept);
        context.Note("the text holds no record; nothing was written");
        return ExitUsage;
    }
    const DataFileWriteResult result = AddRecords(dataDir, category, texts);
    if (!result.written)
        throw UsageError{result.problem + "; nothing was written" + (kept.empty() ? "" : "; the text is kept in " + kept)};
    Unkept(kept);
    if (!result.historyProblem.empty()) context.Note(result.historyProblem);
    MemoStore memo;
    LoadMemoMap(memo, engine.collection, category);
    for (RecordRef ref : result.placed) {
        context.io.out << Serial(ref) << '\n';
        LoadMemoBlock(memo, ref.fileNumber);
        if (!MemoEntry(memo, ref.slot).empty())
            context.Note(Named(category, ref) + " takes the memo its slot held: " +
                         context.Printed(MemoEntry(memo, ref.slot)));
    }
    NoteIndexFiles(context, dataDir, category);
    return ExitDone;
}

int RunEdit(Context& context) {
    const bool fromInput = TakeInputArgument(context);
    Engine engine;
    const ShownRecord shown = OpenRecord(context, engine);
    const int category = shown.category;
    const RecordRef ref = shown.ref;
    const std::string& dataDir = engine.collection.dataDir;
    const std::string& before = shown.text;
    const std::string source = PackSource(context, RoundTripTable(), category, before, Serial(ref));
    const std::string header = EditHeader(category, "Record " + Named(category, ref));
    std::string kept;
    const std::string text = UsersText(context, fromInput, header + source, category, kept);
    const std::vector<SourceRecord> records = ParseUsersText(context, category, text, header, kept);
    const std::string keptNote = kept.empty() ? "" : "; the text is kept in " + kept;
    if (records.size() != 1)
        throw UsageError{"the text holds " + std::to_string(records.size()) +
                         " records; an edit stores one; nothing was written" + keptNote};
    if (records[0].text == before) {
        Unkept(kept);
        context.Note(Named(category, ref) + " is unchanged; nothing was written");
        return ExitDone;
    }
    const DataFileWriteResult result = PutRecord(dataDir, category, ref, before, records[0].text);
    if (!result.written) throw UsageError{result.problem + "; nothing was written" + keptNote};
    Unkept(kept);
    if (!result.historyProblem.empty()) context.Note(result.historyProblem);
    NoteIndexFiles(context, dataDir, category);
    return ExitDone;
}

int RunRm(Context& context) {
    Engine engine;
    const ShownRecord shown = OpenRecord(context, engine);
    const int category = shown.category;
    const RecordRef ref = shown.ref;
    const std::string& dataDir = engine.collection.dataDir;
    const std::string& before = shown.text;
    if (datafile::IsEmptyRecord(before)) {
        context.Note(Named(category, ref) + " holds no record; nothing was written");
        return ExitDone;
    }
    const DataFileWriteResult result = EmptySlot(dataDir, category, ref, before);
    if (!result.written) throw UsageError{result.problem + "; nothing was written"};
    if (!result.historyProblem.empty()) context.Note(result.historyProblem);
    // A memo left on the empty slot would show on the next record put there.
    LoadMemoBlock(engine.memo, ref.fileNumber);
    if (!MemoEntry(engine.memo, ref.slot).empty()) {
        ConsoleUi ui(context);
        ui.SetSubject(engine.memo.memoPath);
        errno = 0;
        SaveMemo(engine.memo, ui, ref, "", true);
        if (ui.MessagesShown() != 0) {
            context.Note(Named(category, ref) + " is removed, but its memo stays");
            return ExitUsage;
        }
    }
    NoteIndexFiles(context, dataDir, category);
    return ExitDone;
}

}  // namespace karuno::krn
