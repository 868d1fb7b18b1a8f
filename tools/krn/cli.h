#pragma once
// What every subcommand of krn shares: its arguments, the text encoding of
// arguments and output, the collection it opens and the stand-in for the
// program's windows.

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "collection/categories.h"
#include "collection/user_interface.h"
#include "search/engine.h"
#include "tools/krn/flags.h"
#include "tools/krn/krn.h"

namespace karuno::krn {

// A mistake in the command line or its input: krn prints the message and
// ends with ExitUsage.
struct UsageError {
    std::string message;
};

struct Subcommand;

// The command line taken apart: the subcommand, its options and its
// positional arguments. Options may stand anywhere before "--", also before
// the subcommand, as --opt value, --opt=value, -o value or -ovalue.
class Args {
public:
    // Throws UsageError for an unknown option, one the subcommand does not
    // take, a missing value or a value outside the option's choices.
    Args(const std::vector<std::string>& args, const Subcommand* command);
    bool Has(Flag flag) const { return flags_.count(flag) != 0; }
    std::optional<std::string> Value(Flag flag) const;
    const std::vector<std::string>& Positional() const { return positional_; }
    // Positional argument i, or a UsageError naming `what`.
    const std::string& At(std::size_t i, std::string_view what) const;
    // Fails unless there are between `min` and `max` positional arguments.
    void ExpectCount(std::size_t min, std::size_t max) const;
    // Removes and returns the first positional argument.
    std::string TakeFirst();

private:
    std::set<Flag> flags_;
    std::map<Flag, std::string> values_;
    std::vector<std::string> positional_;
};

// The position of the subcommand's name in `args`: the first argument that
// is neither an option nor an option's value; args.size() when there is none.
std::size_t SubcommandPosition(const std::vector<std::string>& args);

// The tool's context for one run: streams, encoding and arguments.
struct Context {
    Streams& io;
    Args args;
    bool sjis = false;     // arguments, input and output are raw code page 932 bytes
    bool quiet = false;    // -q: nothing on standard error but errors
    bool verbose = false;  // -v: counts and progress also when standard error is no terminal
    const Subcommand* command = nullptr;  // the subcommand being run
    // What the positional arguments were taken for ("DIR CATEGORY TEXT"),
    // once the collection folder is known; named in the errors.
    std::string argumentForm{};

    // An argument or input text as Shift-JIS bytes; `what` names it in the
    // message when it is not valid UTF-8 or a character has no code page 932
    // form.
    std::string ToSjis(std::string_view text, std::string_view what) const;
    // Shift-JIS bytes as they are printed.
    std::string Printed(std::string_view sjis) const;
    void PrintLine(std::string_view sjis) const;

    // Counts ("krn: 39 found in 400 records") and progress are for a person
    // watching: on a terminal, or when asked for with -v; never with -q.
    bool ShowsCounts() const { return !quiet && (io.terminal || verbose); }
    // Progress rewritten in place on one line: only on a terminal.
    bool ShowsLiveProgress() const { return !quiet && io.terminal; }
    // A line on standard error that is no error ("krn: note: ..."); -q drops it.
    void Note(std::string_view text) const;
};

// The 0-based position of the first byte of `text` that does not belong to a
// well-formed UTF-8 character (no overlong forms, no surrogates, nothing
// past U+10FFFF); nothing when the whole text is well formed.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

// The first character of `utf8` (valid UTF-8) that code page 932 cannot
// hold, as "'X' (U+XXXX)"; empty when there is none.
std::string FirstUnencodable(std::string_view utf8);

// A category by its prefix (EIGA, MUS_ or MUS, any case), its number 0..5 or
// its name (映画, in the encoding of the arguments).
int ParseCategory(const Context& context, std::string_view name);
// The same without the error: nothing for an unknown name.
std::optional<int> FindCategory(const Context& context, std::string_view name);
// Whether `text` is four digits, as the list shows a record (FFSS).
bool LooksLikeSerial(std::string_view text);
// A record as the list shows it, FFSS.
RecordRef ParseSerial(std::string_view text);
// A whole number in [min, max], or a UsageError naming `what`.
int ParseNumber(std::string_view text, int min, int max, std::string_view what);

// A text as FoldText leaves it.
std::string Folded(std::string sjis);

// "PATH: reason" for the system error `error` (an errno value).
std::string SystemError(const std::string& path, int error);

// The directory as collection.dataDir has it (with its trailing '/'); fails
// when it is no directory.
std::string CollectionDir(const std::string& dir);
// The collection folder of a command that was given no DIR, by the rule the
// program follows (collection_home.h): -C DIR, $KARUNO_DIR, then the
// folders beside krn and under $XDG_DATA_HOME. -v names it and the reason.
std::string DefaultCollectionDir(const Context& context);
// The collection folder of the command: its first positional argument,
// taken out of the arguments, when the count of arguments says it is DIR
// (`given`); else DefaultCollectionDir. A DIR so taken must be an existing
// folder, and none may be taken beside -C: the message then says what was
// taken for what.
std::string TakeCollectionDir(Context& context, bool given);

// How often progress may be redrawn: a few times a second at most, so that
// a fast build or search does not spend its time on standard error.
class ProgressPace {
public:
    // True when the last redraw is long enough ago (and then counts this one).
    bool Due();

private:
    std::chrono::steady_clock::time_point last_{};
    bool shown_ = false;
};

// The program's windows for the engine: message boxes go to standard error
// (and are remembered), the status line too while progress is shown live.
class ConsoleUi : public UserInterface {
public:
    ConsoleUi(const Context& context, const ViewState* view = nullptr)
        : context_(context), view_(view) {}
    MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageButtons buttons, MessageOwner owner) override;
    void RepaintStatusLine() override;
    void RepaintMainWindow(bool erase) override;
    void ShowWaitCursor() override {}
    // Printed with the next message in place of the subject and errno.
    void NoteProblem(std::string_view problem) override { problem_ = problem; }
    int MessagesShown() const { return messages_; }
    // The system's error number when the last message box about the subject
    // file was shown (0 for none): the reason of the failure it reports.
    int LastError() const { return lastError_; }
    // Ends a line of progress left on standard error.
    void FinishProgress();
    // The file that the engine's next message boxes are about, named in them.
    void SetSubject(std::string path) { subject_ = std::move(path); }

private:
    const Context& context_;
    const ViewState* view_;
    int messages_ = 0;
    int lastError_ = 0;
    bool progressShown_ = false;
    std::string subject_;
    std::string problem_;
    ProgressPace pace_;
};

// "krn: note: ..." when the collection holds no data file at all, or
// `category` (when not -1) has none.
void NoteEmptyCollection(const Context& context, const Collection& collection, int category);
// Starts the engine on `dir` with `category` opened as the program opens
// it: the list empty, the category's memo map loaded. With a context, an
// empty collection or category is noted.
void OpenCategory(Engine& engine, const std::string& dir, int category, const Context* context = nullptr);
// The record named by the FFSS argument `position` of the open category;
// fails unless its data file exists.
RecordRef RecordArgument(const Context& context, const Engine& engine, std::size_t position);

// The name of a collection file without its directory.
std::string FileName(const std::string& path);

}  // namespace karuno::krn
