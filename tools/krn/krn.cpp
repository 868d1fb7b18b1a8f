/*
 * Runs one krn command line from raw arguments to exit code. RunKrn takes the subcommand out of
 * the arguments, parses the rest into a Context, answers help, version and generated texts itself
 * and hands other work to the subcommand's body. A UsageError thrown on the way becomes a message
 * on standard error. DescribeTerminal stands apart and fills only the terminal part of Streams.
 */
#include "tools/krn/krn.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>

#include "collection/read_failures.h"
#include "tools/krn/command_table.h"
#include "tools/krn/commands.h"
#include "tools/krn/completions.h"
#include "tools/krn/help_text.h"

#ifndef KARUNO_VERSION
#error "KARUNO_VERSION is set by CMake from the project's version"
#endif

namespace karuno::krn {

const char* KrnVersion() { return KARUNO_VERSION; }

void DescribeTerminal(Streams& streams) {
    streams.terminal = ::isatty(STDERR_FILENO) == 1;
    const char* term = std::getenv("TERM");
    streams.plainTerminal = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
    // Standard output is asked here, not standard error, since the two can be redirected
    // separately. A terminal that reports no width also leaves 0.
    winsize size {};
    streams.columns = ::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int RunKrn(const std::vector<std::string>& args, Streams& streams, CommandBody serve) {
    // "krn help [SUBCOMMAND]" is "krn [SUBCOMMAND] --help".
    std::vector<std::string> line = SplitShortOptions(args);
    // "krn help index" becomes "index --help". A bare "krn help" becomes "--help", which has no
    // subcommand and so shows the overview.
    if (!line.empty() && line[0] == "help") {
        line.erase(line.begin());
        line.push_back("--help");
    }
    const std::size_t position = SubcommandPosition(line);
    const Subcommand* command = nullptr;
    if (position < line.size()) {
        command = FindSubcommand(line[position]);
        if (command == nullptr) {
            streams.err << "krn: unknown subcommand \"" << line[position] << "\" (see krn --help)\n";
            return ExitUsage;
        }
        line.erase(line.begin() + static_cast<std::ptrdiff_t>(position));
    }
    const std::string prefix = command != nullptr ? "krn " + std::string(command->name) + ": " : "krn: ";
    try {
        // Built inside the try, so a UsageError from parsing is reported with the same prefix as
        // one from the body.
        Context context{streams, Args(line, command)};
        context.command = command;
        context.given = args;
        if (context.args.Has(Flag::Help)) {
            streams.out << (command != nullptr ? CommandHelp(*command) : OverviewHelp());
            return ExitDone;
        }
        if (context.args.Has(Flag::Version)) {
            streams.out << "krn " << KrnVersion() << '\n';
            return ExitDone;
        }
        if (command == nullptr) {
            if (const auto what = context.args.Value(Flag::Generate)) {
                streams.out << (*what == "man" ? ManPage() : CompletionScript(*what));
                return ExitDone;
            }
            if (!context.args.Positional().empty())
                throw UsageError{"\"" + context.args.Positional()[0] + "\" comes after -- where a subcommand was wanted"};
            streams.err << OverviewHelp();
            return ExitUsage;
        }
        context.sjis = context.args.Has(Flag::Sjis);
        context.quiet = context.args.Has(Flag::Quiet);
        context.verbose = context.args.Has(Flag::Verbose) && !context.quiet;
        // A body that throws UsageError skips the check after the run, so a failure can still be
        // waiting here and would be blamed on this command.
        TakeReadFailure();  // one left by an earlier command run in this process
        const int code = serve != nullptr && command->run == RunServe ? serve(context) : command->run(context);
        // A read of the collection that failed makes what was shown
        // incomplete, whatever the command found.
        if (const std::optional<ReadFailure> failure = TakeReadFailure()) {
            if (!failure->shown)
                streams.err << prefix << "cannot read " << failure->path << ": " << std::strerror(failure->error)
                            << "; what was shown is incomplete\n";
            // Takes the place of the body's own code, even a successful one, and also when the
            // failure was already shown and nothing is printed here.
            return ExitUsage;
        }
        return code;
    } catch (const UsageError& error) {
        streams.err << prefix << error.message << '\n';
        return ExitUsage;
    }
}

}  // namespace karuno::krn
