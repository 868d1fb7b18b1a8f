#pragma once
// krn's command line taken apart against the option table.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/krn/flags.h"

namespace karuno::krn {

// A mistake in the command line or its input: krn prints the message and
// ends with ExitUsage.
struct UsageError {
    std::string message;
};

struct Subcommand;

// The command line taken apart: the subcommand, its options and its
// positional arguments. Options may stand anywhere before "--", also before
// the subcommand, as --opt value, --opt=value, -o value or -ovalue.
class Args {
public:
    // Throws UsageError for an unknown option, one the subcommand does not
    // take, a missing value or a value outside the option's choices.
    Args(const std::vector<std::string>& args, const Subcommand* command);
    bool Has(Flag flag) const { return flags_.count(flag) != 0; }
    std::optional<std::string> Value(Flag flag) const;
    const std::vector<std::string>& Positional() const { return positional_; }
    // Positional argument i, or a UsageError naming `what`.
    const std::string& At(std::size_t i, std::string_view what) const;
    // Fails unless there are between `min` and `max` positional arguments.
    void ExpectCount(std::size_t min, std::size_t max) const;
    // Removes and returns the first positional argument.
    std::string TakeFirst();
    // Removes the last positional argument when it is `value`; whether it did.
    bool TakeLastIf(std::string_view value);

private:
    std::set<Flag> flags_;
    std::map<Flag, std::string> values_;
    std::vector<std::string> positional_;
};

// Short switches given together taken apart, as getopt takes them: -qc is
// -q -c, and -qoDIR is -q -oDIR (the first option that takes a value ends
// the cluster with its value). Arguments after -- and option values stay.
std::vector<std::string> SplitShortOptions(std::vector<std::string> args);

// The position of the subcommand's name in `args`: the first argument that
// is neither an option nor an option's value; args.size() when there is none.
std::size_t SubcommandPosition(const std::vector<std::string>& args);

}  // namespace karuno::krn
