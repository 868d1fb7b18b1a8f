#include "ui/command_line.h"

#include <cstring>

namespace karuno::ui {
namespace {

constexpr const char* Version = KARUNO_VERSION;

constexpr const char* HelpText =
    "Usage: karuno [--help | --version]\n"
    "\n"
    "KARUNO for Windows: read and search a collection of review notes\n"
    "(films, music, books, visits, cooking, trivia) kept in Shift-JIS .KRN files.\n"
    "\n"
    "The collection is the program's own folder when you can write to it;\n"
    "otherwise it is $XDG_DATA_HOME/karuno (by default ~/.local/share/karuno),\n"
    "made on the first start. The program has no other options or settings.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n";

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(HelpText, out);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fprintf(out, "%s %s\n", ProgramName, Version);
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace karuno::ui
