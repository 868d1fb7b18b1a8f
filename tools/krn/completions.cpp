#include "tools/krn/completions.h"

#include <algorithm>
#include <vector>

#include "collection/categories.h"
#include "tools/krn/command_table.h"
#include "tools/krn/field_names.h"
#include "tools/krn/flags.h"

namespace karuno::krn {

namespace {

// What a subcommand's positional arguments may be, read from its synopsis.
struct Positionals {
    std::vector<std::string> words;  // literal words (index's set, refresh, status)
    bool category = false;
    bool folder = false;
    bool file = false;
    // FIELD (index set) or FIELD=TEXT (search, `fieldValue`) after the
    // category; `fieldWords` are the literal words of the forms that take
    // it (set), none when every form does.
    bool field = false;
    bool fieldValue = false;
    std::vector<std::string> fieldWords;
};

Positionals PositionalsOf(const Subcommand& command) {
    Positionals found;
    for (std::string_view form : command.synopsis) {
        std::string literal;  // this form's literal word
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
            else if (word == "FIELD" || word == "FIELD=TEXT") {
                found.field = true;
                found.fieldValue = word == "FIELD=TEXT";
                if (!literal.empty()) found.fieldWords.push_back(literal);
            } else if (!word.empty() && word.front() >= 'a' && word.front() <= 'z') {
                literal = word;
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

// "list:-o|list:--output|list:--output=": the option before the word being
// completed, as a case pattern over "$cmd:$key". The key is that option, or
// an option and "=" when the word is its value given joined (--format=c).
// A value that may be left out is only ever joined (--fuzzy=strong).
std::string CasePattern(const std::string& command, const FlagDef& def) {
    const std::string name = command + ":" + std::string(def.name);
    if (def.valueOptional) return name + "=";
    std::string pattern = name + "|" + name + "=";
    if (def.shortName != 0) pattern = command + ":-" + def.shortName + "|" + pattern;
    return pattern;
}

// The options whose values are completed under the subcommand's name
// pattern: the subcommand's own, then ("*") the global ones and (for no
// subcommand, "") --generate.
template <typename Emit>
void ForEachValueOption(Emit emit) {
    const auto takesValue = [](const FlagDef& def) { return !def.value.empty(); };
    for (const Subcommand& command : Subcommands())
        for (Flag flag : command.flags)
            if (takesValue(DefOf(flag))) emit(std::string(command.name), DefOf(flag));
    for (Flag flag : GlobalFlags)
        if (takesValue(DefOf(flag))) emit(std::string("*"), DefOf(flag));
    emit(std::string(), DefOf(Flag::Generate));
}

std::string CommandNames() {
    std::string names;
    for (const Subcommand& command : Subcommands()) names.append(names.empty() ? "" : " ").append(command.name);
    return names;
}

std::string Joined(const std::vector<std::string>& words, std::string_view separator = " ",
                   std::string_view suffix = "") {
    std::string joined;
    for (const std::string& word : words) joined.append(joined.empty() ? "" : separator).append(word).append(suffix);
    return joined;
}

// "EIGA|MUS_|...": the categories as a case pattern.
std::string CategoryPattern() {
    std::string pattern = CategoryWords();
    for (char& c : pattern)
        if (c == ' ') c = '|';
    return pattern;
}

// "set|refresh|status|csv": every subcommand's literal words as a case
// pattern.
std::string LiteralPattern() {
    std::vector<std::string> words;
    for (const Subcommand& command : Subcommands())
        for (const std::string& word : PositionalsOf(command).words)
            if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    return Joined(words, "|");
}

// The field names of every category for the subcommands that take a field
// after the category: `emit(category prefix, subcommand, names)`.
template <typename Emit>
void ForEachFieldList(Emit emit) {
    for (const Subcommand& command : Subcommands()) {
        const Positionals positionals = PositionalsOf(command);
        if (!positionals.field) continue;
        for (int c = 0; c < CategoryTotal; ++c)
            emit(std::string(Categories[c].prefix), command,
                 CompletedFieldNames(c, !positionals.fieldValue));
    }
}

// The words after the subcommand tell what the next one may be: a literal
// word (set) and a category are each given once, and a field follows the
// category. Sets `cat` (EIGA) and `lit` (set) from the words before the
// one being completed; `i` is the subcommand's position.
constexpr const char* BashPositionalScan =
        "    local w cat= lit= words=\n"
        "    for ((i++; i < COMP_CWORD; i++)); do\n"
        "        w=${COMP_WORDS[i]}\n"
        "        case ${w^^} in @CATEGORIES@) cat=${w^^}; continue ;; esac\n"
        "        case $w in @LITERALS@) lit=$w ;; esac\n"
        "    done\n";

std::string Substituted(std::string text) {
    const auto replace = [&](std::string_view mark, const std::string& with) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
            text.replace(at, mark.size(), with);
    };
    replace("@CATEGORIES@", CategoryPattern());
    replace("@LITERALS@", LiteralPattern());
    return text;
}

// The shell test that the field words apply: a category given, and one of
// the literal words of the forms that take a field (none: every form).
std::string FieldCondition(const Positionals& positionals, const std::string& categoryTest,
                           const std::string& literalVariable) {
    std::string condition = categoryTest;
    if (!positionals.fieldWords.empty()) {
        std::string any;
        for (const std::string& word : positionals.fieldWords)
            any.append(any.empty() ? "" : " || ").append(literalVariable + " == " + word);
        condition += " && ( " + any + " )";
    }
    return condition;
}

std::string Bash() {
    std::string out =
            "# bash completion of krn. Made by krn --generate bash from the option table; do not edit.\n"
            "_krn_fields() {\n"
            "    case $1:$2 in\n";
    ForEachFieldList([&](const std::string& category, const Subcommand& command, const std::vector<std::string>& names) {
        out += "        " + category + ":" + std::string(command.name) + ") echo " + Quoted(Joined(names)) + " ;;\n";
    });
    out += "    esac\n"
           "}\n"
           "_krn() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cmd= i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "            " + Joined(std::vector<std::string>(Split(CommandNames())), "|") + ") cmd=${COMP_WORDS[i]}; break ;;\n"
           "        esac\n"
           "    done\n"
           "    # The option whose value is being completed: given separately, or\n"
           "    # joined by \"=\", which bash may have split off as a word of its own.\n"
           "    local key=$prev pre=\n"
           "    if [[ $cur == = ]]; then key=$prev=; cur=\n"
           "    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then key=${COMP_WORDS[COMP_CWORD-2]}=\n"
           "    elif [[ $cur == --*=* ]]; then key=${cur%%=*}=; pre=$key; cur=${cur#*=}\n"
           "    fi\n"
           "    case ${cmd:-}:$key in\n";
    // The values of options: their choices, or folders.
    ForEachValueOption([&](const std::string& command, const FlagDef& def) {
        std::string reply = "COMPREPLY=()";
        if (!def.choices.empty()) reply = "COMPREPLY=($(compgen -P \"$pre\" -W " + Quoted(Choices(def)) + " -- \"$cur\"))";
        else if (TakesFolder(def)) reply = "COMPREPLY=($(compgen -P \"$pre\" -d -- \"$cur\"))";
        out += "        " + CasePattern(command, def) + ") " + reply + "; return ;;\n";
    });
    out += "    esac\n"
           "    [[ $key == *= ]] && return\n"
           "    if [[ $cur == -* ]]; then\n"
           "        case $cmd in\n";
    for (const Subcommand& command : Subcommands())
        out += "            " + std::string(command.name) + ") COMPREPLY=($(compgen -W " +
               Quoted(OptionWords(FlagsOf(&command))) + " -- \"$cur\")) ;;\n";
    out += "            *) COMPREPLY=($(compgen -W " + Quoted(OptionWords(FlagsOf(nullptr))) + " -- \"$cur\")) ;;\n"
           "        esac\n"
           "        return\n"
           "    fi\n"
           "    if [[ -z $cmd ]]; then COMPREPLY=($(compgen -W " + Quoted(CommandNames()) + " -- \"$cur\")); return; fi\n" +
           Substituted(BashPositionalScan) +
           "    case $cmd in\n";
    for (const Subcommand& command : Subcommands()) {
        const Positionals positionals = PositionalsOf(command);
        std::string body;
        if (positionals.field) {
            const std::string fields = "$(_krn_fields $cat " + std::string(command.name) + ")";
            body += "if [[ " + FieldCondition(positionals, "-n $cat", "$lit") + " ]]; then COMPREPLY=($(compgen " +
                    (positionals.fieldValue ? "-S = " : "") + "-W \"" + fields + "\" -- \"$cur\"))" +
                    (positionals.fieldValue ? "; compopt -o nospace 2>/dev/null" : "") + "; return; fi; ";
        }
        if (!positionals.words.empty()) body += "[[ -z $lit ]] && words+=" + Quoted(" " + Joined(positionals.words)) + "; ";
        if (positionals.category) body += "[[ -z $cat ]] && words+=" + Quoted(" " + CategoryWords()) + "; ";
        std::string reply = "COMPREPLY=($(compgen -W \"$words\" -- \"$cur\")";
        if (positionals.file) reply += " $(compgen -f -- \"$cur\")";
        else if (positionals.folder) reply += " $(compgen -d -- \"$cur\")";
        body += reply + ")";
        out += "        " + std::string(command.name) + ") " + body + " ;;\n";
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
            "_krn_fields() {\n"
            "    case $1:$2 in\n";
    ForEachFieldList([&](const std::string& category, const Subcommand& command, const std::vector<std::string>& names) {
        out += "        (" + category + ":" + std::string(command.name) + ") reply=(" + Joined(names) + ") ;;\n";
    });
    out += "        (*) reply=() ;;\n"
           "    esac\n"
           "}\n"
           "_krn() {\n"
           "    local -a commands=(\n";
    for (const Subcommand& command : Subcommands())
        out += "        " + Quoted(std::string(command.name) + ":" + std::string(command.summary)) + "\n";
    out += "    )\n"
           "    local cmd= w cat= lit= key=${words[CURRENT-1]}\n"
           "    local -a reply\n"
           "    for w in ${words[2,CURRENT-1]}; do\n"
           "        if [[ -z $cmd ]]; then\n"
           "            case $w in\n"
           "                (" + Joined(std::vector<std::string>(Split(CommandNames())), "|") + ") cmd=$w; continue ;;\n"
           "            esac\n"
           "            continue\n"
           "        fi\n"
           "        case ${(U)w} in (" + CategoryPattern() + ") cat=${(U)w}; continue ;; esac\n"
           "        case $w in (" + LiteralPattern() + ") lit=$w ;; esac\n"
           "    done\n"
           "    # A value given joined (--format=c): the option and \"=\" are the key.\n"
           "    if [[ $PREFIX == --*=* ]]; then key=${PREFIX%%=*}=; compset -P '*='; fi\n"
           "    case $cmd:$key in\n";
    ForEachValueOption([&](const std::string& command, const FlagDef& def) {
        const std::string action = !def.choices.empty() ? "compadd -- " + Choices(def)
                                   : TakesFolder(def)   ? std::string("_files -/")
                                                        : "_message " + Quoted(def.value);
        out += "        (" + CasePattern(command, def) + ") " + action + "; return ;;\n";
    });
    out += "    esac\n"
           "    [[ $key == *= ]] && return\n"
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
        std::string action;
        if (positionals.field)
            action += "if [[ " + FieldCondition(positionals, "-n $cat", "$lit") + " ]]; then _krn_fields $cat " +
                      std::string(command.name) + "; compadd " + (positionals.fieldValue ? "-S = " : "") +
                      "-- $reply; return; fi; ";
        if (!positionals.words.empty()) action += "[[ -z $lit ]] && compadd -- " + Joined(positionals.words) + "; ";
        if (positionals.category) action += "[[ -z $cat ]] && compadd -- " + CategoryWords() + "; ";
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
            "complete -c krn -f\n"
            "# The category given on the command line so far (EIGA), if any.\n"
            "function __krn_category\n"
            "    for w in (commandline -opc)\n"
            "        set -l u (string upper -- $w)\n"
            "        if contains -- $u " + CategoryWords() + "\n"
            "            echo $u\n"
            "            return 0\n"
            "        end\n"
            "    end\n"
            "    return 1\n"
            "end\n"
            "# The field names of that category for the subcommand $argv[1].\n"
            "function __krn_fields\n"
            "    switch (__krn_category):$argv[1]\n";
    ForEachFieldList([&](const std::string& category, const Subcommand& command, const std::vector<std::string>& names) {
        const std::string suffix = PositionalsOf(command).fieldValue ? "=" : "";
        out += "        case " + category + ":" + std::string(command.name) + "\n"
               "            printf '%s\\n' " + Joined(names, " ", suffix) + "\n";
    });
    out += "    end\n"
           "end\n";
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
        const std::string seen = "__fish_seen_subcommand_from " + std::string(command.name);
        const std::string condition = " -n '" + seen + "'";
        for (Flag flag : command.flags) option(DefOf(flag), condition);
        const Positionals positionals = PositionalsOf(command);
        const std::string literals = Joined(positionals.words);
        if (!literals.empty())
            out += "complete -c krn -n '" + seen + "; and not __fish_seen_subcommand_from " + literals + "' -a " +
                   Quoted(literals) + "\n";
        if (positionals.category)
            out += "complete -c krn -n '" + seen + "; and not __krn_category' -a " + Quoted(CategoryWords()) + "\n";
        if (positionals.field) {
            std::string when = seen + "; and __krn_category";
            if (!positionals.fieldWords.empty())
                when += "; and __fish_seen_subcommand_from " + Joined(positionals.fieldWords);
            out += "complete -c krn -n '" + when + "' -a '(__krn_fields " + std::string(command.name) + ")'\n";
        }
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
