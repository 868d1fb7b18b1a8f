#include "tools/krn/cp932_fit.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "text/cp932.h"
#include "text/utf8_step.h"

namespace karuno::krn {

namespace {

// "'é' (U+00E9)", or for a character with combining marks each code point.
std::string Named(std::string_view character) {
    std::string codes;
    for (std::size_t i = 0; i < character.size();) {
        const std::size_t length = std::min(Utf8Length(static_cast<unsigned char>(character[i])), character.size() - i);
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(Utf8CodePoint(character.substr(i, length))));
        codes += (codes.empty() ? "" : " ") + std::string(code);
        i += length;
    }
    return "'" + std::string(character) + "' (" + codes + ")";
}

icu::UnicodeString Unicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Forms of our own, before NFKC and transliteration: where Latin-ASCII
// would give a poorer one than code page 932 holds.
std::optional<std::string> OwnForm(std::string_view character) {
    if (character == "\xC2\xB7") return "\xE3\x83\xBB";  // · (middle dot) as ・
    if (character == "\xE2\x82\xAC") return "EUR";          // €, which no transliteration spells out
    return std::nullopt;
}

std::optional<std::string> Nfkc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString normal = nfkc->normalize(Unicode(text), status);
    if (U_FAILURE(status)) return std::nullopt;
    return Utf8(normal);
}

std::optional<std::string> LatinAscii(std::string_view text) {
    static const std::unique_ptr<icu::Transliterator> latinAscii = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
                icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    if (!latinAscii) return std::nullopt;
    icu::UnicodeString changed = Unicode(text);
    latinAscii->transliterate(changed);
    return Utf8(changed);
}

// The character at `at` with the combining marks that follow it.
std::size_t ClusterLength(std::string_view utf8, std::size_t at) {
    std::size_t end = at + std::min(Utf8Length(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
    while (end < utf8.size()) {
        const std::size_t length = std::min(Utf8Length(static_cast<unsigned char>(utf8[end])), utf8.size() - end);
        if (u_getCombiningClass(static_cast<UChar32>(Utf8CodePoint(utf8.substr(end, length)))) == 0) break;
        end += length;
    }
    return end - at;
}

}  // namespace

Cp932Fit FitToCp932(std::string_view utf8, NoForm noForm) {
    Cp932Fit fit;
    if (auto whole = Utf8ToCp932(utf8)) {
        fit.sjis = std::move(whole);
        return fit;
    }
    std::string sjis;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = ClusterLength(utf8, i);
        const std::string_view character = utf8.substr(i, length);
        i += length;
        if (auto bytes = Utf8ToCp932(character)) {
            sjis += *bytes;
            continue;
        }
        struct Way {
            std::optional<std::string> (*form)(std::string_view);
            const char* name;
        };
        static constexpr Way Ways[] = {{OwnForm, "its nearest form"}, {Nfkc, "its NFKC form"}, {LatinAscii, "Latin-ASCII"}};
        bool replaced = false;
        for (const Way& way : Ways) {
            std::optional<std::string> form = way.form(character);
            // Latin-ASCII takes the NFKC form, so that ½ becomes 1/2.
            if (way.form == LatinAscii)
                if (const auto normal = Nfkc(character)) form = LatinAscii(*normal);
            if (!form || form->empty() || *form == character) continue;
            const std::optional<std::string> bytes = Utf8ToCp932(*form);
            if (!bytes) continue;
            fit.replaced.push_back(Named(character) + " as '" + *form + "' (" + way.name + ")");
            sjis += *bytes;
            replaced = true;
            break;
        }
        if (replaced) continue;
        if (noForm == NoForm::Refuse) {
            fit.refused = Named(character);
            return fit;
        }
        fit.replaced.push_back(Named(character) + " left out (code page 932 has no form for it)");
    }
    fit.sjis = std::move(sjis);
    return fit;
}

std::string FoldedForComparison(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    const icu::UnicodeString folded = folding->normalize(Unicode(utf8), status);
    return U_FAILURE(status) ? std::string(utf8) : Utf8(folded);
}

}  // namespace karuno::krn
