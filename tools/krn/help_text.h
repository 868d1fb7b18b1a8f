#pragma once
// The help texts of krn and its manual page, all made from the option and
// subcommand tables, so that they say exactly what the parser takes.

#include <string>

namespace karuno::krn {

struct Subcommand;

// krn --help: the subcommands, the global options, the exit codes.
std::string OverviewHelp();
// krn SUBCOMMAND --help.
std::string CommandHelp(const Subcommand& command);
// krn --generate man: docs/man/krn.1, in roff.
std::string ManPage();

}  // namespace karuno::krn
