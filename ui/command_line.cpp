/*
 * Reads the arguments from left to right and either fills the options or gives an exit code. The
 * first help, version or faulty argument ends the reading at once; nothing is returned only after
 * the whole line has been accepted. Options are stored as they are met, so a folder may already be
 * set when a code is returned.
 */
#include "ui/command_line.h"

#include <string_view>

namespace karuno::ui {
namespace {

constexpr const char* Version = KARUNO_VERSION;

constexpr const char* HelpText =
    "Usage: karuno [--collection DIR] [--help | --version]\n"
    "\n"
    "KARUNO for Windows: read and search a collection of review notes\n"
    "(films, music, books, visits, cooking, trivia) kept in Shift-JIS .KRN files.\n"
    "\n"
    "The collection folder is, in this order: the folder of --collection or of\n"
    "$KARUNO_DIR; the program's own folder when it holds data files;\n"
    "else $XDG_DATA_HOME/karuno (by default ~/.local/share/karuno), made on the\n"
    "first start for a new collection. krn takes the collection by the same rule.\n"
    "\n"
    "  -C, --collection DIR  read and write the collection in DIR\n"
    "  -h, --help            show this text and end\n"
    "      --version         show the version and end\n";

// Returns the exit code so that a caller can report and leave in one statement.
int Refuse(std::FILE* err, const std::string& message) {
    std::fprintf(err, "%s: %s (see karuno --help)\n", ProgramName, message.c_str());
    return ExitUsage;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err,
                                     ProgramOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(HelpText, out);
            return 0;
        }
        if (arg == "--version") {
            std::fprintf(out, "%s %s\n", ProgramName, Version);
            return 0;
        }
        if (arg == "--collection" || arg == "-C") {
            // The next argument is taken as the folder whatever it looks like: "-C --help" names a
            // folder "--help".
            if (i + 1 == argc) return Refuse(err, std::string(arg) + " needs a folder DIR");
            options.collectionDir = argv[++i];
        } else if (arg.starts_with("--collection=")) {
            // Cuts at the first equals sign, so "--collection=a=b" gives "a=b".
            options.collectionDir = arg.substr(arg.find('=') + 1);
        } else if (arg.starts_with("-C") && arg.size() > 2) {
            options.collectionDir = arg.substr(2);
        } else if (arg.starts_with("-")) {
            // Must stay below the known options, which start with a dash as well.
            return Refuse(err, "unknown option " + std::string(arg));
        } else {
            return Refuse(err, "unexpected argument \"" + std::string(arg) + "\": the program takes options only");
        }
        // Catches "--collection=" and an empty following argument. When the option is repeated,
        // the last folder counts.
        if (options.collectionDir.empty()) return Refuse(err, "--collection needs a folder DIR, not an empty text");
    }
    return std::nullopt;
}

}  // namespace karuno::ui
