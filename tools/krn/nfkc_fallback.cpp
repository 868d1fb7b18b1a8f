/*
 * Converts a text in one go when code page 932 can hold all of it, and otherwise character by
 * character, trying the NFKC form of each character that does not convert. The result is either a
 * whole text with a list of its replacements or a refusal naming the character that stopped it.
 */
#include "tools/krn/nfkc_fallback.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>

#include "text/cp932.h"
#include "text/utf8_step.h"

namespace karuno::krn {

namespace {

std::string Named(std::string_view character) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(Utf8CodePoint(character)));
    return "'" + std::string(character) + "' (" + code + ")";
}

// The NFKC form of one character; nothing when ICU cannot give it.
std::optional<std::string> Nfkc(std::string_view character) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString source =
            icu::UnicodeString::fromUTF8(icu::StringPiece(character.data(), static_cast<int32_t>(character.size())));
    const icu::UnicodeString normal = nfkc->normalize(source, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    normal.toUTF8String(out);
    return out;
}

}  // namespace

Cp932Fit FitToCp932(std::string_view utf8) {
    Cp932Fit fit;
    if (auto whole = Utf8ToCp932(utf8)) {
        fit.sjis = std::move(whole);
        return fit;
    }
    std::string sjis;
    for (std::size_t i = 0; i < utf8.size();) {
        // The length is capped at the bytes left, so the last step cannot run past the end.
        const std::size_t length = std::min(Utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const std::string_view character = utf8.substr(i, length);
        i += length;
        if (auto bytes = Utf8ToCp932(character)) {
            sjis += *bytes;
            continue;
        }
        // Each character is normalized alone, so a letter and a combining mark after it are not
        // joined.
        const std::optional<std::string> normal = Nfkc(character);
        // An unchanged form is not tried again, as its conversion has just failed.
        const std::optional<std::string> bytes =
                normal && *normal != character ? Utf8ToCp932(*normal) : std::nullopt;
        if (!bytes) {
            fit.refused = Named(character);
            // sjis stays unset, though replaced may already list earlier characters.
            return fit;
        }
        fit.replaced.push_back(Named(character) + " as '" + *normal + "'");
        sjis += *bytes;
    }
    fit.sjis = std::move(sjis);
    return fit;
}

}  // namespace karuno::krn
