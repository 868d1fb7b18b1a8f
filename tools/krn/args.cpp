/*
 * Takes krn's command line apart in three passes that share one option lookup, FindFlag, and one
 * rule for when a value is the next argument, ValueFollows. SplitShortOptions breaks up clusters
 * and SubcommandPosition finds the name; both look options up without a subcommand. The Args
 * constructor then sorts arguments into flags, values and positionals for a given subcommand and
 * throws UsageError at the first mistake. The three must agree on which arguments are values, or
 * an option's value would be taken for a subcommand or a switch.
 */
#include "tools/krn/args.h"

#include "tools/krn/command_table.h"

namespace karuno::krn {

namespace {

// The option an argument names, "--width" of "--width=40"; nullptr when no
// option has that name. Two options may share a name (--format) when no
// subcommand takes both: the one `command` takes is chosen.
const FlagDef* FindFlag(std::string_view name, const Subcommand* command) {
    const FlagDef* found = nullptr;
    for (const FlagDef& def : FlagDefs()) {
        const bool named = def.name == name || (def.shortName != 0 && name.size() == 2 && name[0] == '-' &&
                                                name[1] == def.shortName);
        if (!named) continue;
        if (Takes(command, def.flag)) return &def;
        // Kept as a fallback, so that the caller can tell an option the subcommand does not take
        // from one that does not exist, and word the error accordingly.
        if (found == nullptr) found = &def;
    }
    return found;
}

// A lone "-" is too short and counts as positional. "--" passes this test, so callers have to
// check for it separately.
bool IsOption(std::string_view arg) { return arg.size() >= 2 && arg[0] == '-'; }

// The name part of an option argument: "--width" of "--width=40", "-o" of
// "-oDIR".
std::string_view OptionName(std::string_view arg) {
    if (arg.starts_with("--")) return arg.substr(0, arg.find('='));
    return arg.substr(0, 2);
}

// Whether the option `arg` takes its value from the argument after it.
bool ValueFollows(std::string_view arg, const FlagDef& def) {
    // An optional value must be attached: the argument after such an option is left alone, since
    // it could just as well be positional.
    if (def.value.empty() || def.valueOptional) return false;
    return arg.starts_with("--") ? arg.find('=') == std::string_view::npos : arg.size() == 2;
}

}  // namespace

std::vector<std::string> SplitShortOptions(std::vector<std::string> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") break;
        if (!IsOption(args[i])) continue;
        const FlagDef* def = FindFlag(OptionName(args[i]), nullptr);
        if (def == nullptr) continue;
        if (!args[i].starts_with("--") && args[i].size() > 2 && def->value.empty()) {
            // "-qoDIR" becomes "-q" and "-oDIR". The next round visits the inserted rest, finds
            // that -o takes a value and leaves it whole, whereas "-qcv" would be split once more.
            std::string rest = "-" + args[i].substr(2);
            args[i].resize(2);
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(rest));
        } else if (ValueFollows(args[i], *def)) {
            // Steps over the value, so that one starting with '-' is not split as a cluster.
            ++i;
        }
    }
    return args;
}

std::size_t SubcommandPosition(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") return args.size();
        if (!IsOption(args[i])) return i;
        const FlagDef* def = FindFlag(OptionName(args[i]), nullptr);
        // An unknown option is taken to have no value, so the argument after it is looked at as a
        // possible name. The Args constructor reports the unknown option.
        if (def != nullptr && ValueFollows(args[i], *def)) ++i;
    }
    return args.size();
}

Args::Args(const std::vector<std::string>& args, const Subcommand* command) {
    const std::string where = command != nullptr ? " (see krn " + std::string(command->name) + " --help)"
                                                 : std::string(" (see krn --help)");
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !IsOption(arg)) {
            positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::string name(OptionName(arg));
        const FlagDef* def = FindFlag(name, command);
        if (def == nullptr) throw UsageError{"unknown option " + name + where};
        // FindFlag prefers a definition the subcommand takes, so getting one it does not take
        // means that no option of this name fits.
        if (!Takes(command, def->flag))
            throw UsageError{command != nullptr ? "krn " + std::string(command->name) + " takes no option " + name + where
                                                : name + " belongs after a subcommand" + where};
        // An optional value left out is recorded as a bare flag: Has() is true and Value() gives
        // nothing. With a value, both answer.
        if (def->value.empty() || (def->valueOptional && arg.size() == name.size())) {
            if (arg.size() != name.size()) throw UsageError{name + " takes no value" + where};
            flags_.insert(def->flag);
            continue;
        }
        if (def->valueOptional) flags_.insert(def->flag);
        std::string value;
        if (ValueFollows(arg, *def)) {
            if (i + 1 == args.size()) throw UsageError{name + " needs a value " + std::string(def->value) + where};
            // Taken as it stands, even when it starts with '-' or is "--".
            value = args[++i];
        } else {
            // For "--width=40" the name is 7 bytes and the '=' one more, leaving "40"; for "-oDIR"
            // only the 2 bytes of "-o" are skipped.
            value = arg.substr(name.size() + (arg.starts_with("--") ? 1 : 0));
        }
        if (!IsChoice(*def, value))
            throw UsageError{name + " takes " + std::string(def->choices) + ", not \"" + value + "\""};
        values_[def->flag] = value;  // the last one given counts
    }
}

std::optional<std::string> Args::Value(Flag flag) const {
    auto it = values_.find(flag);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

const std::string& Args::At(std::size_t i, std::string_view what) const {
    if (i >= positional_.size()) throw UsageError{"missing " + std::string(what) + " (see --help)"};
    return positional_[i];
}

std::string Args::TakeFirst() {
    // Needs at least one positional argument: at() throws std::out_of_range here, not a
    // UsageError.
    std::string first = positional_.at(0);
    positional_.erase(positional_.begin());
    return first;
}

bool Args::TakeLastIf(std::string_view value) {
    if (positional_.empty() || positional_.back() != value) return false;
    positional_.pop_back();
    return true;
}

void Args::ExpectCount(std::size_t min, std::size_t max) const {
    if (positional_.size() < min) throw UsageError{"too few arguments (see --help)"};
    if (positional_.size() > max)
        throw UsageError{"unexpected argument \"" + positional_[max] + "\" (see --help)"};
}

}  // namespace karuno::krn
