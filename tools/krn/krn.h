#pragma once
// krn, the command-line tool beside the program: the same engine, driven
// from arguments instead of windows. RunKrn is the whole tool; main() only
// hands it the process's arguments and streams.

#include <iosfwd>
#include <string>
#include <vector>

namespace karuno::krn {

inline constexpr int ExitDone = 0;
inline constexpr int ExitNothingFound = 1;
inline constexpr int ExitUsage = 2;

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;  // standard error is a terminal: counts and progress are shown
    // The terminal takes no escape codes (TERM=dumb or unset): progress is
    // written as lines, never redrawn in place.
    bool plainTerminal = false;
    // The width of the terminal that standard output is, which the rows
    // fill unless --width is given; 0 when it is no terminal (80 then).
    int columns = 0;
};

// The terminal of the process as Streams describes it: whether standard
// error is one and takes escape codes, and standard output's width.
void DescribeTerminal(Streams& streams);

struct Context;
// A subcommand's body.
using CommandBody = int (*)(Context& context);

// `args` are the arguments after the program name. Output that fails to be
// written is the caller's to report (see main.cpp). With `serve`, the
// serve command runs that body here instead of handing the process to
// krn-serve (serve_main.cpp).
int RunKrn(const std::vector<std::string>& args, Streams& streams, CommandBody serve = nullptr);

// The version of krn, the project's.
const char* KrnVersion();

}  // namespace karuno::krn
