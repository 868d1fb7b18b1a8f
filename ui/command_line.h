#pragma once
// The program's command line. The program has no options; only --version
// and --help answer (and end the program) before any window is opened.
// Everything else on the command line is left unexamined.

#include <cstdio>
#include <optional>

namespace karuno::ui {

inline constexpr const char* ProgramName = "karuno";

// The exit code when the command line was answered; nothing when the
// program is to start.
std::optional<int> AnswerCommandLine(int argc, char** argv, std::FILE* out);

}  // namespace karuno::ui
