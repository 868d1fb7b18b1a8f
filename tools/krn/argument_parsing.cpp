/*
 * Turns the text of positional arguments and option values into categories, record references and
 * numbers. FindCategory and LooksLikeSerial only test a text, while ParseCategory and ParseSerial
 * build on them and throw UsageError when the test fails. The range check in ParseNumber works the
 * same way, so a caller that gets a value back can use it without checking its form again.
 */
#include "tools/krn/argument_parsing.h"

#include <charconv>
#include <cstring>

#include "collection/categories.h"
#include "matching/fold_text.h"
#include "text/cp932.h"

namespace karuno::krn {

int ParseCategory(const Context& context, std::string_view name) {
    if (auto category = FindCategory(context, name)) return *category;
    std::string message = "unknown category \"" + std::string(name) +
                          "\": use EIGA, MUS_, BOOK, TAMB, COOK or ZATU (or 0..5)";
    if (!context.argumentForm.empty())
        message += " (the arguments were taken as " + context.argumentForm + ")";
    throw UsageError{message};
}

bool IsEveryCategory(std::string_view name) {
    if (name.size() != 3) return false;
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return upper == "ALL";
}

std::optional<int> FindCategory(const Context& context, std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '5') return upper[0] - '0';
    std::string sjisName;
    // The display names are compared as Shift-JIS, so a UTF-8 argument is converted first. A name
    // that cannot be converted can still match by prefix.
    if (auto bytes = context.sjis ? std::optional<std::string>(std::string(name)) : Utf8ToCp932(name))
        sjisName = *bytes;
    for (int c = 0; c < CategoryTotal; ++c) {
        const std::string prefix = Categories[c].prefix;
        const std::string display = Categories[c].displayName;  // two characters, a space between
        // Each character takes two bytes and so does the space: bytes 0-1 and 4-5 are kept, giving
        // the name without its space.
        const std::string shortName = display.substr(0, 2) + display.substr(4, 2);
        // A prefix that ends in '_' also matches without it, so "mus" finds MUS_.
        if (upper == prefix || (prefix.back() == '_' && upper == prefix.substr(0, 3)) ||
            sjisName == display || sjisName == shortName)
            return c;
    }
    return std::nullopt;
}

int ParseNumber(std::string_view text, int min, int max, std::string_view what) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first byte that is no digit, so "40x" is caught by the end check.
    // Empty text, a leading blank or '+', and numbers too large for int are refused as well.
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError{std::string(what) + " must be a number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + std::string(text) + "\""};
    return value;
}

bool LooksLikeSerial(std::string_view text) {
    bool digits = text.size() == 4;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    return digits;
}

RecordRef ParseSerial(std::string_view text) {
    if (!LooksLikeSerial(text))
        throw UsageError{"a record is named by four digits FFSS (data file, slot), as the list shows it, not \"" +
                         std::string(text) + "\""};
    RecordRef ref;
    // "0315" gives data file 3, slot 15. Two digits reach at most 99, which fits the byte. Whether
    // the record exists is not checked here.
    ref.fileNumber = static_cast<std::uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
    ref.slot = static_cast<std::uint8_t>((text[2] - '0') * 10 + (text[3] - '0'));
    return ref;
}

std::string Folded(std::string sjis) { return FoldedText(sjis); }

std::string SystemError(const std::string& path, int error) { return path + ": " + std::strerror(error); }

}  // namespace karuno::krn
