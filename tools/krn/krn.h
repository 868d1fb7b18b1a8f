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
};

// `args` are the arguments after the program name. Output that fails to be
// written is the caller's to report (see main.cpp).
int RunKrn(const std::vector<std::string>& args, Streams& streams);

// The version of krn, the project's.
const char* KrnVersion();

}  // namespace karuno::krn
