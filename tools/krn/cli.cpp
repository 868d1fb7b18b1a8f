#include "tools/krn/cli.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "collection/collection_files.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"
#include "text/cp932.h"
#include "views/status_line.h"

namespace karuno::krn {

Args::Args(const std::vector<std::string>& args, const OptionSpec& spec) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional_.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (spec.flags.count(arg) != 0) {
            flags_.insert(arg);
        } else if (spec.withValue.count(arg) != 0) {
            if (i + 1 == args.size()) throw UsageError{arg + " needs a value"};
            values_[arg] = args[++i];
        } else {
            throw UsageError{"unknown option " + arg + " (see --help)"};
        }
    }
}

std::optional<std::string> Args::Value(const std::string& option) const {
    auto it = values_.find(option);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

const std::string& Args::At(std::size_t i, std::string_view what) const {
    if (i >= positional_.size()) throw UsageError{"missing " + std::string(what) + " (see --help)"};
    return positional_[i];
}

void Args::ExpectCount(std::size_t min, std::size_t max) const {
    if (positional_.size() < min) throw UsageError{"too few arguments (see --help)"};
    if (positional_.size() > max)
        throw UsageError{"unexpected argument \"" + positional_[max] + "\" (see --help)"};
}

std::string FirstUnencodable(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, utf8.size() - i);
        std::string_view character = utf8.substr(i, length);
        if (!Utf8ToCp932(character)) {
            char32_t code = lead;
            if (length > 1) {
                code = lead & (0xFF >> (length + 1));
                for (std::size_t k = 1; k < length; ++k)
                    code = (code << 6) | (static_cast<unsigned char>(character[k]) & 0x3F);
            }
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
            if (length == 1 && lead >= 0x80) return "a byte that is not UTF-8 (0x" +
                                                    std::string(name + 2) + ")";
            return std::string("'").append(character) + "' (" + name + ")";
        }
        i += length;
    }
    return {};
}

std::string Context::ToSjis(std::string_view text, std::string_view what) const {
    if (sjis) return std::string(text);
    if (auto bytes = Utf8ToCp932(text)) return *bytes;
    throw UsageError{std::string(what) + " holds " + FirstUnencodable(text) +
                     ", which code page 932 cannot hold"};
}

std::string Context::Printed(std::string_view sjis) const {
    return this->sjis ? std::string(sjis) : Cp932ToUtf8(sjis);
}

void Context::PrintLine(std::string_view sjis) const { io.out << Printed(sjis) << '\n'; }

int ParseCategory(const Context& context, std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '5') return upper[0] - '0';
    std::string sjisName;
    if (auto bytes = context.sjis ? std::optional<std::string>(std::string(name)) : Utf8ToCp932(name))
        sjisName = *bytes;
    for (int c = 0; c < CategoryTotal; ++c) {
        const std::string prefix = Categories[c].prefix;
        const std::string display = Categories[c].displayName;  // two characters, a space between
        const std::string shortName = display.substr(0, 2) + display.substr(4, 2);
        if (upper == prefix || (prefix.back() == '_' && upper == prefix.substr(0, 3)) ||
            sjisName == display || sjisName == shortName)
            return c;
    }
    throw UsageError{"unknown category \"" + std::string(name) +
                     "\": use EIGA, MUS_, BOOK, TAMB, COOK or ZATU (or 0..5)"};
}

int ParseNumber(std::string_view text, int min, int max, std::string_view what) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError{std::string(what) + " must be a number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + std::string(text) + "\""};
    return value;
}

RecordRef ParseSerial(std::string_view text) {
    bool digits = text.size() == 4;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits)
        throw UsageError{"a record is named by four digits FFSS (data file, slot), as the list shows it, not \"" +
                         std::string(text) + "\""};
    RecordRef ref;
    ref.fileNumber = static_cast<std::uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
    ref.slot = static_cast<std::uint8_t>((text[2] - '0') * 10 + (text[3] - '0'));
    return ref;
}

std::string Folded(std::string sjis) {
    FoldText(sjis.data(), sjis.c_str());
    sjis.resize(std::char_traits<char>::length(sjis.c_str()));
    return sjis;
}

std::string Stripped(std::string sjis) {
    StripBlanks(sjis.data(), sjis.c_str());
    sjis.resize(std::char_traits<char>::length(sjis.c_str()));
    return sjis;
}

std::string CollectionDir(const std::string& dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error))
        throw UsageError{std::string("\"") + dir + "\" is not a directory: give the folder that holds the .KRN files"};
    return dir.back() == '/' ? dir : dir + "/";
}

MessageAnswer ConsoleUi::ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon,
                                        MessageButtons buttons, MessageOwner) {
    FinishProgress();
    ++messages_;
    context_.io.err << "krn: " << context_.Printed(caption) << ": " << context_.Printed(text) << '\n';
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}

void ConsoleUi::RepaintStatusLine() {
    if (!context_.io.progress || view_ == nullptr) return;
    context_.io.err << '\r' << context_.Printed(StatusLineText(*view_)) << std::flush;
    progressShown_ = true;
}

void ConsoleUi::RepaintMainWindow(bool) { RepaintStatusLine(); }

void ConsoleUi::FinishProgress() {
    if (progressShown_) context_.io.err << '\n';
    progressShown_ = false;
}

void OpenCategory(Engine& engine, const std::string& dir, int category) {
    StartEngine(engine, CollectionDir(dir));
    engine.view.curCategory = category;
    engine.view.viewMode = ViewMode::ResultMode;
    LoadMemoMap(engine.memo, engine.collection, category);
}

RecordRef RecordArgument(const Context& context, const Engine& engine, std::size_t position) {
    const RecordRef ref = ParseSerial(context.args.At(position, "FFSS"));
    const int category = engine.view.curCategory;
    if (!DataFileExists(engine.collection, category, ref.fileNumber))
        throw UsageError{FileName(DataFilePath(engine.collection.dataDir, category, ref.fileNumber)) +
                         " is not in " + engine.collection.dataDir + ": no record " +
                         std::to_string(ref.fileNumber / 10) + std::to_string(ref.fileNumber % 10) +
                         std::to_string(ref.slot / 10) + std::to_string(ref.slot % 10)};
    return ref;
}

std::string FileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace karuno::krn
