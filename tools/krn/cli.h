#pragma once
// What every subcommand of krn shares: its arguments, the text encoding of
// arguments and output, the collection it opens and the stand-in for the
// program's windows.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "collection/categories.h"
#include "collection/user_interface.h"
#include "search/engine.h"
#include "tools/krn/krn.h"

namespace karuno::krn {

// A mistake in the command line or its input: krn prints the message and
// ends with ExitUsage.
struct UsageError {
    std::string message;
};

// Options of one subcommand: those that take a value and those that do not.
struct OptionSpec {
    std::set<std::string> withValue;
    std::set<std::string> flags;
};

class Args {
public:
    Args(const std::vector<std::string>& args, const OptionSpec& spec);
    bool Has(const std::string& flag) const { return flags_.count(flag) != 0; }
    std::optional<std::string> Value(const std::string& option) const;
    const std::vector<std::string>& Positional() const { return positional_; }
    // Positional argument i, or a UsageError naming `what`.
    const std::string& At(std::size_t i, std::string_view what) const;
    // Fails unless there are between `min` and `max` positional arguments.
    void ExpectCount(std::size_t min, std::size_t max) const;

private:
    std::set<std::string> flags_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

// The tool's context for one run: streams, encoding and arguments.
struct Context {
    Streams& io;
    Args args;
    bool sjis = false;  // arguments, input and output are raw code page 932 bytes

    // An argument or input text as Shift-JIS bytes; `what` names it in the
    // message when a character has no code page 932 form.
    std::string ToSjis(std::string_view text, std::string_view what) const;
    // Shift-JIS bytes as they are printed.
    std::string Printed(std::string_view sjis) const;
    void PrintLine(std::string_view sjis) const;
};

// The first character of `utf8` that code page 932 cannot hold, as
// "'X' (U+XXXX)"; empty when there is none.
std::string FirstUnencodable(std::string_view utf8);

// A category by its prefix (EIGA, MUS_ or MUS, any case), its number 0..5 or
// its name (映画, in the encoding of the arguments).
int ParseCategory(const Context& context, std::string_view name);
// A record as the list shows it, FFSS.
RecordRef ParseSerial(std::string_view text);
// A whole number in [min, max], or a UsageError naming `what`.
int ParseNumber(std::string_view text, int min, int max, std::string_view what);

// A text as FoldText and StripBlanks leave it.
std::string Folded(std::string sjis);
std::string Stripped(std::string sjis);

// The directory as DataDir (with its trailing '/'); fails when it is no
// directory.
std::string CollectionDir(const std::string& dir);

// The program's windows for the engine: message boxes go to standard error
// (and are remembered), the status line too when `progress` is on.
class ConsoleUi : public UserInterface {
public:
    ConsoleUi(const Context& context, const ViewState* view = nullptr)
        : context_(context), view_(view) {}
    MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageButtons buttons, MessageOwner owner) override;
    void RepaintStatusLine() override;
    void RepaintMainWindow(bool erase) override;
    void ShowWaitCursor() override {}
    int MessagesShown() const { return messages_; }
    // Ends a line of progress left on standard error.
    void FinishProgress();

private:
    const Context& context_;
    const ViewState* view_;
    int messages_ = 0;
    bool progressShown_ = false;
};

// Starts the engine on `dir` with `category` opened as the program opens
// it: the list empty, the category's memo map loaded.
void OpenCategory(Engine& engine, const std::string& dir, int category);
// The record named by the FFSS argument `position` of the open category;
// fails unless its data file exists.
RecordRef RecordArgument(const Context& context, const Engine& engine, std::size_t position);

// The name of a collection file without its directory.
std::string FileName(const std::string& path);

}  // namespace karuno::krn
