/*
 * Takes a run of krn from its raw arguments to an opened collection, and carries text between the
 * terminal's encoding and code page 932. Args sorts the words into flags, values and positional
 * arguments. TakeCollectionDir then removes a leading DIR and records in the Context how the rest
 * was understood, which ParseCategory uses in its error. OpenCategory sets the current category
 * that RecordArgument relies on, so the calls go in that order. Mistakes in the input leave as
 * UsageError, while ConsoleUi writes the engine's messages and progress to the error stream.
 */
#include "tools/krn/cli.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <utility>

#include "collection/collection_files.h"
#include "collection/collection_home.h"
#include "matching/fold_text.h"
#include "text/cp932.h"
#include "views/status_line.h"
#include "tools/krn/command_table.h"

namespace karuno::krn {

namespace {

// The option an argument names, "--width" of "--width=40"; nullptr when no
// option has that name. Two options may share a name (--format) when no
// subcommand takes both: the one `command` takes is chosen.
const FlagDef* FindFlag(std::string_view name, const Subcommand* command) {
    const FlagDef* found = nullptr;
    for (const FlagDef& def : FlagDefs()) {
        // The long name is compared with its dashes, the short one as a dash and one letter. A
        // shortName of 0 means the option has none.
        const bool named = def.name == name || (def.shortName != 0 && name.size() == 2 && name[0] == '-' &&
                                                name[1] == def.shortName);
        if (!named) continue;
        if (Takes(command, def.flag)) return &def;
        // The first match is kept even if the subcommand does not take it, so that Args can tell a
        // misplaced option from an unknown one.
        if (found == nullptr) found = &def;
    }
    return found;
}

// A lone "-" is a positional argument. "--" passes as an option here, so callers have to test for
// it themselves.
bool IsOption(std::string_view arg) { return arg.size() >= 2 && arg[0] == '-'; }

// The name part of an option argument: "--width" of "--width=40", "-o" of
// "-oDIR".
std::string_view OptionName(std::string_view arg) {
    if (arg.starts_with("--")) return arg.substr(0, arg.find('='));
    return arg.substr(0, 2);
}

// Whether the option `arg` takes its value from the argument after it.
bool ValueFollows(std::string_view arg, const FlagDef& def) {
    // "--width" and "-o" take the next argument; "--width=40" and "-oDIR" carry their value.
    // "--width=" carries an empty one and does not reach for the next argument.
    if (def.value.empty()) return false;
    return arg.starts_with("--") ? arg.find('=') == std::string_view::npos : arg.size() == 2;
}

}  // namespace

std::size_t SubcommandPosition(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Everything after "--" is positional, so no subcommand can follow it.
        if (args[i] == "--") return args.size();
        if (!IsOption(args[i])) return i;
        // The subcommand is not known yet, so a shared name gets the definition FindFlag picks
        // without one. An unknown option is stepped over alone; reporting it is left to Args.
        const FlagDef* def = FindFlag(OptionName(args[i]), nullptr);
        // Skips the value, so that in "--width 40 list" the position found is 2 and not that of
        // "40".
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
        // Testing optionsEnded first makes a second "--" a positional argument, like anything else
        // after the first one.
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
        if (!Takes(command, def->flag))
            throw UsageError{command != nullptr ? "krn " + std::string(command->name) + " takes no option " + name + where
                                                : name + " belongs after a subcommand" + where};
        if (def->value.empty()) {
            // The lengths differ when something is attached, as in "--oldest=1" or two short
            // options written together; both are refused.
            if (arg.size() != name.size()) throw UsageError{name + " takes no value" + where};
            // An option without a value goes into flags_ and one with a value into values_, so Has
            // is false for an option that takes a value.
            flags_.insert(def->flag);
            continue;
        }
        std::string value;
        if (ValueFollows(arg, *def)) {
            // The next argument is taken whatever it looks like, even if it starts with a dash;
            // only the end of the line counts as a missing value.
            if (i + 1 == args.size()) throw UsageError{name + " needs a value " + std::string(def->value) + where};
            value = args[++i];
        } else {
            // For "--width=40" the name has 7 characters and the equals sign one more, so the
            // value starts at 8. For "-oDIR" it starts at 2.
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

// The reference points into positional_, so it must not be used after TakeFirst, which shifts the
// elements.
const std::string& Args::At(std::size_t i, std::string_view what) const {
    if (i >= positional_.size()) throw UsageError{"missing " + std::string(what) + " (see --help)"};
    return positional_[i];
}

std::string Args::TakeFirst() {
    // On an empty list at() throws std::out_of_range and not UsageError, so callers make sure
    // beforehand that an argument is there.
    std::string first = positional_.at(0);
    positional_.erase(positional_.begin());
    return first;
}

void Args::ExpectCount(std::size_t min, std::size_t max) const {
    if (positional_.size() < min) throw UsageError{"too few arguments (see --help)"};
    // Index max is the first argument too many: with max 2 and three arguments, the third is
    // quoted.
    if (positional_.size() > max)
        throw UsageError{"unexpected argument \"" + positional_[max] + "\" (see --help)"};
}

// Returns the offset, from 0, of the first byte of the broken character, even when a later byte of
// it is the wrong one. Empty text is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of the character and the range its second byte must lie
        // in, which rules out overlong forms, surrogates and values past
        // U+10FFFF.
        std::size_t length = 0;
        // The ordinary range of a second byte; the leads E0, ED, F0 and F4 narrow it. E0 80 80
        // fails because after E0 the second byte must be at least A0.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else return i;
        // The end of the text is tested before the byte is read, so a character cut short is
        // reported at its lead byte.
        if (i + 1 >= text.size() || byte(i + 1) < low || byte(i + 1) > high) return i;
        for (std::size_t k = 2; k < length; ++k)
            if (i + k >= text.size() || byte(i + k) < 0x80 || byte(i + k) > 0xBF) return i;
        i += length;
    }
    return std::nullopt;
}

// Expects valid UTF-8, since it takes each character's length from the lead byte alone; ToSjis
// checks that first. The result is empty when every character can be encoded.
std::string FirstUnencodable(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The min keeps the length within the text if the last character is incomplete.
        const std::size_t length = std::min<std::size_t>(lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2,
                                                         utf8.size() - i);
        const std::string_view character = utf8.substr(i, length);
        if (!Utf8ToCp932(character)) {
            // The shift leaves the payload bits of the lead byte: 0x0F for three bytes. E2 82 AC
            // gives 2, then 0x82, then 0x20AC, named U+20AC.
            char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(character[k]) & 0x3F);
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
            return std::string("'").append(character) + "' (" + name + ")";
        }
        i += length;
    }
    return {};
}

std::string Context::ToSjis(std::string_view text, std::string_view what) const {
    // In this mode the bytes are taken as code page 932 already and pass through unchecked.
    if (sjis) return std::string(text);
    // Validity comes first, because FirstUnencodable depends on it. The message counts bytes from
    // 1, hence the + 1.
    if (const auto bad = FirstInvalidUtf8(text))
        throw UsageError{"invalid UTF-8 at byte " + std::to_string(*bad + 1) + " of " + std::string(what)};
    if (auto bytes = Utf8ToCp932(text)) return *bytes;
    throw UsageError{std::string(what) + " holds " + FirstUnencodable(text) +
                     ", which code page 932 cannot hold"};
}

std::string Context::Printed(std::string_view sjis) const {
    // The parameter hides the member of the same name, so the mode has to be reached through
    // this->.
    return this->sjis ? std::string(sjis) : Cp932ToUtf8(sjis);
}

void Context::PrintLine(std::string_view sjis) const { io.out << Printed(sjis) << '\n'; }

void Context::Note(std::string_view text) const {
    if (!quiet) io.err << "krn: note: " << text << '\n';
}

int ParseCategory(const Context& context, std::string_view name) {
    if (auto category = FindCategory(context, name)) return *category;
    std::string message = "unknown category \"" + std::string(name) +
                          "\": use EIGA, MUS_, BOOK, TAMB, COOK or ZATU (or 0..5)";
    // Telling how the arguments were read helps when a folder or a search text landed in the place
    // of the category. The form is empty until TakeCollectionDir has run.
    if (!context.argumentForm.empty())
        message += " (the arguments were taken as " + context.argumentForm + ")";
    throw UsageError{message};
}

std::optional<int> FindCategory(const Context& context, std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // A single digit is the index itself. The upper bound is written out here, apart from
    // CategoryTotal, so a change in the number of categories touches both.
    if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '5') return upper[0] - '0';
    std::string sjisName;
    if (auto bytes = context.sjis ? std::optional<std::string>(std::string(name)) : Utf8ToCp932(name))
        sjisName = *bytes;
    for (int c = 0; c < CategoryTotal; ++c) {
        const std::string prefix = Categories[c].prefix;
        const std::string display = Categories[c].displayName;  // two characters, a space between
        const std::string shortName = display.substr(0, 2) + display.substr(4, 2);
        // A prefix that ends in an underscore also matches without it, so "mus" and "MUS_" both
        // find the same category.
        if (upper == prefix || (prefix.back() == '_' && upper == prefix.substr(0, 3)) ||
            sjisName == display || sjisName == shortName)
            return c;
    }
    return std::nullopt;
}

int ParseNumber(std::string_view text, int min, int max, std::string_view what) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // All of the text has to be used up, so trailing characters are refused just like a number
    // outside the range.
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError{std::string(what) + " must be a number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + std::string(text) + "\""};
    return value;
}

bool LooksLikeSerial(std::string_view text) {
    // Starting from the length makes the result false for any other size, and the loop can only
    // keep or clear it.
    bool digits = text.size() == 4;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    return digits;
}

RecordRef ParseSerial(std::string_view text) {
    if (!LooksLikeSerial(text))
        throw UsageError{"a record is named by four digits FFSS (data file, slot), as the list shows it, not \"" +
                         std::string(text) + "\""};
    RecordRef ref;
    ref.fileNumber = static_cast<std::uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
    ref.slot = static_cast<std::uint8_t>((text[2] - '0') * 10 + (text[3] - '0'));
    return ref;
}

std::string Folded(std::string sjis) {
    // Source and target are the same buffer, so the fold happens in place and must not grow the
    // text. The resize then cuts the string at the terminator FoldText left.
    FoldText(sjis.data(), sjis.c_str());
    sjis.resize(std::char_traits<char>::length(sjis.c_str()));
    return sjis;
}

std::string SystemError(const std::string& path, int error) { return path + ": " + std::strerror(error); }

std::string CollectionDir(const std::string& dir) {
    struct stat status {};
    // stat follows symbolic links, so a link to a folder is accepted. An empty dir fails here,
    // which is why back() below has a character to look at.
    if (::stat(dir.c_str(), &status) != 0)
        throw UsageError{"no collection folder " + SystemError(dir, errno)};
    if (!S_ISDIR(status.st_mode))
        throw UsageError{"\"" + dir + "\" is not a directory: give the folder that holds the .KRN files"};
    // The slash lets file names be appended directly to the result.
    return dir.back() == '/' ? dir : dir + "/";
}

std::string DefaultCollectionDir(const Context& context) {
    // The folder beside krn counts as the program's: they are installed
    // (and built) into one folder.
    std::error_code error;
    // With the error_code overload a failed read of the link does not throw; "./krn" then stands
    // in for the program's path.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const CollectionChoice choice = ChooseCollection(
            CollectionHomeFromEnvironment(error ? std::string("./krn") : self,
                                          context.args.Value(Flag::Collection).value_or("")));
    if (context.verbose) context.io.err << "krn: collection " << choice.dir << " (" << ReasonText(choice.reason) << ")\n";
    return choice.dir;
}

namespace {

// "DIR CATEGORY TEXT": what the subcommand's synopsis calls its `count`
// positional arguments, with or without DIR among them; empty when no
// form of the synopsis has that many.
std::string ArgumentForm(const Subcommand* command, std::size_t count, bool withDir) {
    if (command == nullptr) return {};
    for (std::string_view form : command->synopsis) {
        std::vector<std::string> words;
        // The search starts at the first space, so the subcommand's own name is left out of the
        // words.
        std::size_t at = form.find(' ');
        while (at != std::string_view::npos) {
            const std::size_t next = form.find(' ', at + 1);
            std::string word(form.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
            at = next;
            // Options and redirections end the positional part of a synopsis.
            if (word.starts_with("-") || word.starts_with("[-") || word.starts_with("<")) break;
            if (word == "[DIR]") {
                if (withDir) words.push_back("DIR");
                continue;
            }
            // Strips the brackets of an optional word: "[TEXT...]" becomes "TEXT...", which can
            // still be repeated below.
            if (word.starts_with('[')) word = word.substr(1, word.size() - 2);
            words.push_back(word);
        }
        // A last word with "..." stands for as many as there are.
        if (!words.empty() && words.back().ends_with("...")) {
            // With "DIR TEXT..." and a count of 4 the words become DIR TEXT TEXT TEXT.
            words.back().resize(words.back().size() - 3);
            while (words.size() < count) words.push_back(words.back());
        }
        if (words.size() < count) continue;
        // Words beyond the count are optional ones that were not given.
        words.resize(count);
        std::string joined;
        for (const std::string& word : words) joined.append(joined.empty() ? "" : " ").append(word);
        return joined;
    }
    return {};
}

}  // namespace

std::string TakeCollectionDir(Context& context, bool given) {
    const auto& positional = context.args.Positional();
    // Filled in before DIR is removed, so that the count and the words still include it.
    context.argumentForm = ArgumentForm(context.command, positional.size(), given);
    if (!given) return DefaultCollectionDir(context);
    // Composed while the folder is still at position 0; positional refers to the live list, which
    // TakeFirst changes.
    const std::string why = "\"" + positional[0] + "\" was taken for DIR, the collection folder, as the " +
                            std::to_string(positional.size()) + " arguments are " + context.argumentForm;
    // A folder given both ways is refused, since a surplus argument may have been mistaken for
    // DIR.
    if (context.args.Value(Flag::Collection))
        throw UsageError{"too many arguments: " + why + ", but -C names the folder"};
    struct stat status {};
    if (::stat(positional[0].c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw UsageError{why + ", and there is no such folder (name the folder with -C DIR)"};
    // Shifts the remaining arguments down, so callers find CATEGORY at position 0 with or without
    // a folder.
    return context.args.TakeFirst();
}

bool ProgressPace::Due() {
    constexpr auto Interval = std::chrono::milliseconds(250);
    const auto now = std::chrono::steady_clock::now();
    // The first call passes regardless of the time. A refused call leaves last_ alone, so frequent
    // calls cannot keep pushing the next update back.
    if (shown_ && now - last_ < Interval) return false;
    shown_ = true;
    last_ = now;
    return true;
}

MessageAnswer ConsoleUi::ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon,
                                        MessageButtons buttons, MessageOwner) {
    // The failure a message about a file reports, taken before anything
    // here changes errno; other messages (a search without a condition)
    // have no system error to tell.
    lastError_ = subject_.empty() ? 0 : errno;
    // Ends an open progress line, so that the message starts on a line of its own.
    FinishProgress();
    ++messages_;
    context_.io.err << "krn: " << context_.Printed(caption) << ": " << context_.Printed(text);
    if (!problem_.empty()) {
        // The exchange empties problem_, so it explains this one message only. It takes the place
        // of both the subject and the system error.
        context_.io.err << ": " << std::exchange(problem_, {});
    } else {
        if (!subject_.empty()) context_.io.err << ": " << subject_;
        if (lastError_ != 0) context_.io.err << ": " << std::strerror(lastError_);
    }
    context_.io.err << '\n';
    // Nobody is asked: a box with a choice is answered No, so whatever depends on another answer
    // does not go ahead.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}

void ConsoleUi::RepaintStatusLine() {
    // Due comes last because it records the time; a call that shows nothing for another reason
    // must not use up the interval.
    if (!context_.ShowsLiveProgress() || view_ == nullptr || !pace_.Due()) return;
    // The carriage return writes over the previous status, and the flush is needed because no line
    // end follows.
    context_.io.err << '\r' << context_.Printed(StatusLineText(*view_)) << std::flush;
    progressShown_ = true;
}

void ConsoleUi::RepaintMainWindow(bool) { RepaintStatusLine(); }

void ConsoleUi::FinishProgress() {
    if (progressShown_) context_.io.err << '\n';
    progressShown_ = false;
}

void NoteEmptyCollection(const Context& context, const Collection& collection, int category) {
    bool any = false;
    for (std::uint16_t count : collection.categoryCounts) any = any || count != 0;
    if (!any)
        context.Note(collection.dataDir + " holds no collection files (no data file such as EIGA0000.KRN)");
    else if (category >= 0 && collection.categoryCounts[category] == 0)
        context.Note(std::string(Categories[category].prefix) + " has no data files in " + collection.dataDir);
}

void OpenCategory(Engine& engine, const std::string& dir, int category, const Context* context) {
    // CollectionDir throws for a missing folder before the engine is started with it.
    StartEngine(engine, CollectionDir(dir));
    if (context != nullptr) NoteEmptyCollection(*context, engine.collection, category);
    // Later steps read the category from the view and do not get it passed, so it is set before
    // any listing or record lookup.
    engine.view.curCategory = category;
    engine.view.viewMode = ViewMode::ResultMode;
    LoadMemoMap(engine.memo, engine.collection, category);
}

RecordRef RecordArgument(const Context& context, const Engine& engine, std::size_t position) {
    const RecordRef ref = ParseSerial(context.args.At(position, "FFSS"));
    const int category = engine.view.curCategory;
    // Only the data file is checked, not the slot. The message writes each number as two digits,
    // so file 4 and slot 12 read 0412.
    if (!DataFileExists(engine.collection, category, ref.fileNumber))
        throw UsageError{FileName(DataFilePath(engine.collection.dataDir, category, ref.fileNumber)) +
                         " is not in " + engine.collection.dataDir + ": no record " +
                         std::to_string(ref.fileNumber / 10) + std::to_string(ref.fileNumber % 10) +
                         std::to_string(ref.slot / 10) + std::to_string(ref.slot % 10)};
    return ref;
}

std::string FileName(const std::string& path) {
    // A path without a slash is returned whole; one that ends in a slash gives an empty name.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace karuno::krn
