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
    bool progress = false;  // show the search counts as they grow (a terminal)
};

// `args` are the arguments after the program name.
int RunKrn(const std::vector<std::string>& args, Streams& streams);

}  // namespace karuno::krn
