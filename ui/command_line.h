#pragma once
// The program's command line: --help and --version answer (and end the
// program) before any window is opened; --collection DIR names the
// collection folder. Anything else is refused with a line on standard
// error and exit code 2, so that a mistyped option never starts the
// program on a collection it was not meant for.

#include <cstdio>
#include <optional>
#include <string>

namespace karuno::ui {

inline constexpr const char* ProgramName = "karuno";
inline constexpr int ExitUsage = 2;

struct ProgramOptions {
    std::string collectionDir;  // --collection DIR; empty when not given
};

// The exit code when the command line was answered or refused; nothing
// when the program is to start with `options`.
std::optional<int> AnswerCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err,
                                     ProgramOptions& options);

}  // namespace karuno::ui
