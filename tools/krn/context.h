#pragma once
// The tool's context for one run of a subcommand: its streams, the text
// encoding of arguments and output, and its arguments.

#include <string>
#include <string_view>
#include <vector>

#include "tools/krn/args.h"
#include "tools/krn/krn.h"

namespace karuno::krn {

struct Context {
    Streams& io;
    Args args;
    bool sjis = false;     // arguments, input and output are raw code page 932 bytes
    bool quiet = false;    // -q: nothing on standard error but errors
    bool verbose = false;  // -v: counts and progress also when standard error is no terminal
    const Subcommand* command = nullptr;  // the subcommand being run
    std::vector<std::string> given{};     // the arguments as given, for a command run by another piece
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
    // Progress rewritten in place on one line: only on a terminal that
    // takes escape codes.
    bool ShowsLiveProgress() const { return !quiet && io.terminal && !io.plainTerminal; }
    // A line on standard error that is no error ("krn: note: ..."); -q drops it.
    void Note(std::string_view text) const;
};

}  // namespace karuno::krn
