#include "tools/krn/completions.h"

#include <algorithm>
#include <vector>

#include "collection/categories.h"
#include "tools/krn/command_table.h"
#include "tools/krn/flags.h"

namespace karuno::krn {

namespace {

// What a subcommand's positional arguments may be, read from its synopsis.
struct Positionals {
    std::vector<std::string> words;  // literal words (index's set, refresh, status)
    bool category = false;
    bool folder = false;
    bool file = false;
};

Positionals PositionalsOf(const Subcommand& command) {
    Positionals found;
    for (std::string_view form : command.synopsis) {
        std::size_t start = form.find(' ');
        while (start != std::string_view::npos) {
            const std::size_t end = form.find(' ', start + 1);
            std::string_view word = form.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
            start = end;
            if (word.starts_with("[-") || word.starts_with("-") || word.starts_with("<")) continue;
            while (!word.empty() && (word.front() == '[')) word.remove_prefix(1);
            while (!word.empty() && (word.back() == ']' || word.back() == '.')) word.remove_suffix(1);
            if (word == "CATEGORY") found.category = true;
            else if (word == "DIR") found.folder = true;
            else if (word == "FILE" || word == "SOURCE") found.file = true;
            else if (!word.empty() && word.front() >= 'a' && word.front() <= 'z') {
                bool known = false;
                for (const std::string& w : found.words) known = known || w == word;
                if (!known) found.words.emplace_back(word);
            }
        }
    }
    return found;
}

std::vector<Flag> FlagsOf(const Subcommand* command) {
    std::vector<Flag> flags(std::begin(GlobalFlags), std::end(GlobalFlags));
    if (command == nullptr) flags.push_back(Flag::Generate);
    else flags.insert(flags.end(), command->flags.begin(), command->flags.end());
    return flags;
}

// "a b c" of the choices "a|b|c".
std::string Choices(const FlagDef& def) {
    std::string words(def.choices);
    for (char& c : words)
        if (c == '|') c = ' ';
    return words;
}

std::vector<std::string> Split(const std::string& words) {
    std::vector<std::string> split;
    for (std::size_t start = 0; start < words.size();) {
        const std::size_t end = std::min(words.find(' ', start), words.size());
        split.push_back(words.substr(start, end - start));
        start = end + 1;
    }
    return split;
}

bool TakesFolder(const FlagDef& def) { return def.value == "DIR"; }

std::string CategoryWords() {
    std::string words;
    for (int c = 0; c < CategoryTotal; ++c) words.append(words.empty() ? "" : " ").append(Categories[c].prefix);
    return words;
}

// The literal words and the categories a positional argument may be.
std::string WordsOf(const Positionals& positionals) {
    std::string words;
    for (const std::string& word : positionals.words) words.append(words.empty() ? "" : " ").append(word);
    if (positionals.category) words.append(words.empty() ? "" : " ").append(CategoryWords());
    return words;
}

// Single quotes for the shells, with a quote inside as '\''.
std::string Quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string OptionWords(const std::vector<Flag>& flags) {
    std::string words;
    for (Flag flag : flags) {
        const FlagDef& def = DefOf(flag);
        if (def.shortName != 0) words.append(words.empty() ? "" : " ").append("-").push_back(def.shortName);
        words.append(words.empty() ? "" : " ").append(def.name);
        if (def.valueOptional)
            for (const std::string& choice : Split(Choices(def))) words.append(" ").append(def.name).append("=" + choice);
    }
    return words;
}

// "list:-o|list:--output": the option after the subcommand, as a case
// pattern over "$cmd:$prev".
std::string CasePattern(const std::string& command, const FlagDef& def) {
    std::string pattern = command + ":" + std::string(def.name);
    if (def.shortName != 0) pattern = command + ":-" + def.shortName + "|" + pattern;
    return pattern;
}

// The options whose values are completed under the subcommand's name
// pattern: the subcommand's own, then ("*") the global ones and (for no
// subcommand, "") --generate.
template <typename Emit>
void ForEachValueOption(Emit emit) {
    // A value that may be left out is given joined (--fuzzy=strong): it is
    // offered with the option's name instead (OptionWords).
    const auto separate = [](const FlagDef& def) { return !def.value.empty() && !def.valueOptional; };
    for (const Subcommand& command : Subcommands())
        for (Flag flag : command.flags)
            if (separate(DefOf(flag))) emit(std::string(command.name), DefOf(flag));
    for (Flag flag : GlobalFlags)
        if (separate(DefOf(flag))) emit(std::string("*"), DefOf(flag));
    emit(std::string(), DefOf(Flag::Generate));
}

std::string CommandNames() {
    std::string names;
    for (const Subcommand& command : Subcommands()) names.append(names.empty() ? "" : " ").append(command.name);
    return names;
}

std::string Bash() {
    std::string out =
            "# bash completion of krn. Made by krn --generate bash from the option table; do not edit.\n"
            "_krn() {\n"
            "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cmd= i\n"
            "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
            "        case ${COMP_WORDS[i]} in\n"
            "            " + [] {
                std::string pattern;
                for (const Subcommand& command : Subcommands())
                    pattern.append(pattern.empty() ? "" : "|").append(command.name);
                return pattern;
            }() + ") cmd=${COMP_WORDS[i]}; break ;;\n"
            "        esac\n"
            "    done\n"
            "    case $cmd:$prev in\n";
    // The values of options: their choices, or folders.
    ForEachValueOption([&](const std::string& command, const FlagDef& def) {
        std::string reply = "COMPREPLY=()";
        if (!def.choices.empty()) reply = "COMPREPLY=($(compgen -W " + Quoted(Choices(def)) + " -- \"$cur\"))";
        else if (TakesFolder(def)) reply = "COMPREPLY=($(compgen -d -- \"$cur\"))";
        out += "        " + CasePattern(command, def) + ") " + reply + "; return ;;\n";
    });
    out += "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        case $cmd in\n";
    for (const Subcommand& command : Subcommands())
        out += "            " + std::string(command.name) + ") COMPREPLY=($(compgen -W " +
               Quoted(OptionWords(FlagsOf(&command))) + " -- \"$cur\")) ;;\n";
    out += "            *) COMPREPLY=($(compgen -W " + Quoted(OptionWords(FlagsOf(nullptr))) + " -- \"$cur\")) ;;\n"
           "        esac\n"
           "        return\n"
           "    fi\n"
           "    case $cmd in\n"
           "        '') COMPREPLY=($(compgen -W " + Quoted(CommandNames()) + " -- \"$cur\")) ;;\n";
    for (const Subcommand& command : Subcommands()) {
        const Positionals positionals = PositionalsOf(command);
        const std::string words = WordsOf(positionals);
        std::string reply = "COMPREPLY=($(compgen -W " + Quoted(words) + " -- \"$cur\")";
        if (positionals.file) reply += " $(compgen -f -- \"$cur\")";
        else if (positionals.folder) reply += " $(compgen -d -- \"$cur\")";
        reply += ")";
        out += "        " + std::string(command.name) + ") " + reply + " ;;\n";
    }
    out += "    esac\n"
           "}\n"
           "complete -o filenames -F _krn krn\n";
    return out;
}

std::string Zsh() {
    std::string out =
            "#compdef krn\n"
            "# zsh completion of krn. Made by krn --generate zsh from the option table; do not edit.\n"
            "_krn() {\n"
            "    local -a commands=(\n";
    for (const Subcommand& command : Subcommands())
        out += "        " + Quoted(std::string(command.name) + ":" + std::string(command.summary)) + "\n";
    out += "    )\n"
           "    local cmd= w\n"
           "    for w in ${words[2,CURRENT-1]}; do\n"
           "        case $w in\n"
           "            " + [] {
               std::string pattern;
               for (const Subcommand& command : Subcommands())
                   pattern.append(pattern.empty() ? "" : "|").append(command.name);
               return "(" + pattern + ")";
           }() + " cmd=$w; break ;;\n"
           "        esac\n"
           "    done\n"
           "    case $cmd:${words[CURRENT-1]} in\n";
    ForEachValueOption([&](const std::string& command, const FlagDef& def) {
        const std::string action = !def.choices.empty() ? "compadd -- " + Choices(def)
                                   : TakesFolder(def)   ? std::string("_files -/")
                                                        : "_message " + Quoted(def.value);
        out += "        (" + CasePattern(command, def) + ") " + action + "; return ;;\n";
    });
    out += "    esac\n"
           "    if [[ $PREFIX == -* ]]; then\n"
           "        case $cmd in\n";
    for (const Subcommand& command : Subcommands())
        out += "            (" + std::string(command.name) + ") compadd -- " + OptionWords(FlagsOf(&command)) + " ;;\n";
    out += "            (*) compadd -- " + OptionWords(FlagsOf(nullptr)) + " ;;\n"
           "        esac\n"
           "        return\n"
           "    fi\n"
           "    case $cmd in\n"
           "        ('') _describe command commands ;;\n";
    for (const Subcommand& command : Subcommands()) {
        const Positionals positionals = PositionalsOf(command);
        const std::string words = WordsOf(positionals);
        std::string action = words.empty() ? std::string() : "compadd -- " + words + "; ";
        if (positionals.file) action += "_files";
        else if (positionals.folder) action += "_files -/";
        if (action.ends_with("; ")) action.resize(action.size() - 2);
        if (action.empty()) action = ":";
        out += "        (" + std::string(command.name) + ") " + action + " ;;\n";
    }
    out += "    esac\n"
           "}\n"
           "_krn \"$@\"\n";
    return out;
}

std::string Fish() {
    std::string out =
            "# fish completion of krn. Made by krn --generate fish from the option table; do not edit.\n"
            "complete -c krn -f\n";
    for (const Subcommand& command : Subcommands())
        out += "complete -c krn -n __fish_use_subcommand -a " + std::string(command.name) + " -d " +
               Quoted(command.summary) + "\n";
    const auto option = [&](const FlagDef& def, const std::string& condition) {
        std::string line = "complete -c krn" + condition;
        if (def.shortName != 0) line += " -s " + std::string(1, def.shortName);
        line += " -l " + std::string(def.name.substr(2));
        if (!def.value.empty() && !def.valueOptional) {
            if (!def.choices.empty()) line += " -x -a " + Quoted(Choices(def));
            else if (TakesFolder(def)) line += " -x -a '(__fish_complete_directories)'";
            else line += " -x";
        }
        // The first sentence (or clause) of the option's text.
        std::string doc(def.doc.substr(0, std::min(def.doc.find(". "), def.doc.find("; "))));
        if (doc.ends_with('.')) doc.pop_back();
        out += line + " -d " + Quoted(doc) + "\n";
    };
    for (Flag flag : GlobalFlags) option(DefOf(flag), "");
    option(DefOf(Flag::Generate), " -n __fish_use_subcommand");
    for (const Subcommand& command : Subcommands()) {
        const std::string condition = " -n '__fish_seen_subcommand_from " + std::string(command.name) + "'";
        for (Flag flag : command.flags) option(DefOf(flag), condition);
        const Positionals positionals = PositionalsOf(command);
        const std::string words = WordsOf(positionals);
        if (!words.empty()) out += "complete -c krn" + condition + " -a " + Quoted(words) + "\n";
        if (positionals.file) out += "complete -c krn" + condition + " -F\n";
        else if (positionals.folder) out += "complete -c krn" + condition + " -a '(__fish_complete_directories)'\n";
    }
    return out;
}

}  // namespace

std::string CompletionScript(std::string_view shell) {
    if (shell == "bash") return Bash();
    if (shell == "zsh") return Zsh();
    if (shell == "fish") return Fish();
    return {};
}

}  // namespace karuno::krn
