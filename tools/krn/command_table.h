#pragma once
// The subcommands of krn, each defined once with its synopsis, its text and
// the options it takes; the dispatch, `--help` and the man page read this
// table.

#include <span>
#include <string_view>
#include <vector>

#include "tools/krn/flags.h"

namespace karuno::krn {

struct Context;

struct Subcommand {
    std::string_view name;
    int (*run)(Context&);
    std::vector<std::string_view> synopsis;  // forms after "krn "
    std::string_view summary;                // one line for the overview
    std::string_view description;            // paragraphs separated by an empty line
    std::vector<Flag> flags;                 // besides the global ones
};

std::span<const Subcommand> Subcommands();
// nullptr when there is no subcommand of that name.
const Subcommand* FindSubcommand(std::string_view name);
// Whether `command` takes `flag` (the global flags included); with no
// command, only the global flags and --generate are taken.
bool Takes(const Subcommand* command, Flag flag);

}  // namespace karuno::krn
