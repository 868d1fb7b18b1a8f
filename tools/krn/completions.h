#pragma once
// Shell completions of krn for bash, zsh and fish, made from the option
// and subcommand tables as the manual page is, so that a shell offers
// exactly what the parser takes: the subcommands, the options each one
// takes (and the global ones), the choices of an option's value, and for
// the positional arguments the categories, folders and files.

#include <string>
#include <string_view>

namespace karuno::krn {

// The completion script for `shell` (bash, zsh or fish); empty for another.
std::string CompletionScript(std::string_view shell);

}  // namespace karuno::krn
