/*
 * Converts UTF-8 text to code page 932 and finds substitutes for what does not fit. FitToCp932
 * tries the whole text first; when that fails it goes cluster by cluster, passing each one that
 * does not convert to OwnForm, Nfkc and LatinAscii in turn. The last two run in UTF-16, so Unicode
 * and Utf8 convert on the way in and out. ICU is reached through the table that Icu() fills at its
 * first use, and its `loaded` must be tested before a pointer in it is called: Unicode and Utf8
 * leave that test to their callers.
 */
#include "tools/krn/cp932_fit.h"

#include <dlfcn.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "text/cp932.h"
#include "text/utf8_step.h"

namespace karuno::krn {

namespace {

// "'é' (U+00E9)", or for a character with combining marks each code point.
std::string Named(std::string_view character) {
    std::string codes;
    for (std::size_t i = 0; i < character.size();) {
        // Cut to the bytes that remain, so that a sequence broken off at the end is not measured
        // past the text.
        const std::size_t length = std::min(Utf8Length(static_cast<unsigned char>(character[i])), character.size() - i);
        char code[16];
        // %04X pads to four digits and lets longer ones grow: U+00E9, but U+1F600. Eight hex
        // digits, the most an unsigned gives here, still fit in `code`.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(Utf8CodePoint(character.substr(i, length))));
        codes += (codes.empty() ? "" : " ") + std::string(code);
        i += length;
    }
    return "'" + std::string(character) + "' (" + codes + ")";
}

// ICU is loaded at the first call that needs it, not when krn starts: its
// libraries cost every krn command their loading and relocation, and only
// an import uses them. The calls are ICU's C interface, looked up by the
// versioned names the headers give.
#define KARUNO_ICU_NAME_OF(name) #name
// The second step is needed because ICU's headers define u_strFromUTF8 and the others as macros
// for names with a version suffix. Using # on the argument directly would give the plain name,
// which dlsym would not find in a library built with suffixes.
#define KARUNO_ICU_NAME(name) KARUNO_ICU_NAME_OF(name)

// The types come from ICU's own declarations, so the calls through these pointers are checked by
// the compiler. After a partial failure some pointers are set and others null, so `loaded` is the
// test, not a single pointer.
struct IcuCalls {
    decltype(&u_strFromUTF8) fromUtf8 = nullptr;
    decltype(&u_strToUTF8) toUtf8 = nullptr;
    decltype(&u_getCombiningClass) combiningClass = nullptr;
    decltype(&unorm2_getNFKCInstance) nfkc = nullptr;
    decltype(&unorm2_getNFKCCasefoldInstance) nfkcCasefold = nullptr;
    decltype(&unorm2_normalize) normalize = nullptr;
    decltype(&utrans_openU) openTransliterator = nullptr;
    decltype(&utrans_transUChars) transliterate = nullptr;
    bool loaded = false;
};

// The calls, loaded once; `loaded` false when ICU cannot be (said once).
const IcuCalls& Icu() {
    // A local static, so the lambda runs once even with several threads, and a failure is kept as
    // well: no later call tries again.
    static const IcuCalls calls = [] {
        IcuCalls made;
        // The i18n library (transliteration) brings the common one with it.
        constexpr const char* Library = "libicui18n.so." U_ICU_VERSION_SHORT;
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of an import. The
        // handle is not closed, since the pointers taken from it are used until the program ends.
        void* handle = ::dlopen(Library, RTLD_NOW | RTLD_LOCAL);
        const auto find = [&](auto& call, const char* name) {
            // dlsym on this handle also searches the libraries it depends on, which is how the
            // functions of the common library are found.
            call = handle != nullptr ? reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(handle, name))
                                     : nullptr;
            return call != nullptr;
        };
        made.loaded = find(made.fromUtf8, KARUNO_ICU_NAME(u_strFromUTF8)) &&
                      find(made.toUtf8, KARUNO_ICU_NAME(u_strToUTF8)) &&
                      find(made.combiningClass, KARUNO_ICU_NAME(u_getCombiningClass)) &&
                      find(made.nfkc, KARUNO_ICU_NAME(unorm2_getNFKCInstance)) &&
                      find(made.nfkcCasefold, KARUNO_ICU_NAME(unorm2_getNFKCCasefoldInstance)) &&
                      find(made.normalize, KARUNO_ICU_NAME(unorm2_normalize)) &&
                      find(made.openTransliterator, KARUNO_ICU_NAME(utrans_openU)) &&
                      find(made.transliterate, KARUNO_ICU_NAME(utrans_transUChars));
        if (!made.loaded)
            std::fprintf(stderr,
                         "krn: ICU (%s) cannot be loaded: characters that code page 932 lacks get no NFKC or "
                         "Latin-ASCII form\n",
                         Library);
        return made;
    }();
    return calls;
}

using Utf16 = std::vector<UChar>;

// Call with ICU loaded. Invalid UTF-8 gives nothing, as ICU reports it as an error. The extra unit
// leaves room for the closing NUL that ICU writes and the resize cuts off again.
std::optional<Utf16> Unicode(std::string_view utf8) {
    const IcuCalls& icu = Icu();
    // Never more UTF-16 units than UTF-8 bytes.
    Utf16 out(utf8.size() + 1);
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu.fromUtf8(out.data(), static_cast<std::int32_t>(out.size()), &length, utf8.data(),
                 static_cast<std::int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The way back from Unicode, also with ICU loaded. A unit up to U+FFFF takes at most three bytes,
// and a surrogate pair four for its two units, so the buffer cannot be too small.
std::optional<std::string> Utf8(const Utf16& text) {
    const IcuCalls& icu = Icu();
    // Never more than three UTF-8 bytes for a UTF-16 unit.
    std::string out(3 * text.size() + 1, '\0');
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu.toUtf8(out.data(), static_cast<std::int32_t>(out.size()), &length, text.data(),
               static_cast<std::int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// `text` through one of ICU's normalizers.
std::optional<std::string> Normalized(std::string_view text, const UNormalizer2* (*instance)(UErrorCode*)) {
    const IcuCalls& icu = Icu();
    // Must come before `instance` is called: the callers pass a pointer from Icu() without a test,
    // and it may be null.
    if (!icu.loaded) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = instance(&status);
    const std::optional<Utf16> source = Unicode(text);
    if (U_FAILURE(status) || !source) return std::nullopt;
    Utf16 normal(source->size() + 16);
    // On overflow ICU returns the length it needs, so the second try fits. U+FDFA is one unit and
    // becomes 18 in NFKC: 17 units of room overflow, then 18 are enough. A buffer filled to the
    // last unit brings a warning about the missing NUL, which U_FAILURE does not count.
    for (int tries = 0; tries < 2; ++tries) {
        // ICU calls return at once when the status they are given is already an error, so the
        // overflow of the first try has to be cleared.
        status = U_ZERO_ERROR;
        const std::int32_t length =
            icu.normalize(normalizer, source->data(), static_cast<std::int32_t>(source->size()), normal.data(),
                          static_cast<std::int32_t>(normal.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            normal.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        normal.resize(static_cast<std::size_t>(length));
        return Utf8(normal);
    }
    return std::nullopt;
}

// Forms of our own, before NFKC and transliteration: where Latin-ASCII
// would give a poorer one than code page 932 holds.
std::optional<std::string> OwnForm(std::string_view character) {
    if (character == "\xC2\xB7") return "\xE3\x83\xBB";  // · (middle dot) as ・
    if (character == "\xE2\x82\xAC") return "EUR";          // €, which no transliteration spells out
    return std::nullopt;
}

std::optional<std::string> Nfkc(std::string_view text) { return Normalized(text, Icu().nfkc); }

std::optional<std::string> LatinAscii(std::string_view text) {
    const IcuCalls& icu = Icu();
    if (!icu.loaded) return std::nullopt;
    // Opened once and kept for the rest of the run. If opening fails, the null is kept too, and
    // each later call returns nothing.
    static UTransliterator* const latinAscii = [&icu] {
        const std::optional<Utf16> id = Unicode("Latin-ASCII");
        UErrorCode status = U_ZERO_ERROR;
        UTransliterator* made = id ? icu.openTransliterator(id->data(), static_cast<std::int32_t>(id->size()),
                                                            UTRANS_FORWARD, nullptr, 0, nullptr, &status)
                                   : nullptr;
        return U_FAILURE(status) ? nullptr : made;
    }();
    std::optional<Utf16> changed = Unicode(text);
    if (latinAscii == nullptr || !changed) return std::nullopt;
    // A transliteration may lengthen the text (æ as ae): room for it, and
    // more when ICU asks.
    const std::size_t length = changed->size();
    // One unit gets room for 20, then 80; 320 would be over the bound of 128, so the search ends
    // there.
    for (std::size_t room = 4 * length + 16; room <= 64 * length + 64; room *= 4) {
        // ICU rewrites the buffer in place and changes textLength and limit, so each try starts
        // again from the untouched source.
        Utf16 buffer(*changed);
        buffer.resize(room);
        auto textLength = static_cast<std::int32_t>(length);
        auto limit = textLength;
        UErrorCode status = U_ZERO_ERROR;
        icu.transliterate(latinAscii, buffer.data(), &textLength, static_cast<std::int32_t>(room), 0, &limit, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(status)) return std::nullopt;
        buffer.resize(static_cast<std::size_t>(textLength));
        return Utf8(buffer);
    }
    return std::nullopt;
}

// The character at `at` with the combining marks that follow it.
std::size_t ClusterLength(std::string_view utf8, std::size_t at) {
    std::size_t end = at + std::min(Utf8Length(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
    // Marks stay with their base so that NFKC can compose them: か and U+3099 make one cluster of
    // six bytes, which becomes が. Without ICU no combining class is known, and each code point
    // stands alone.
    while (end < utf8.size()) {
        const std::size_t length = std::min(Utf8Length(static_cast<unsigned char>(utf8[end])), utf8.size() - end);
        const IcuCalls& icu = Icu();
        if (!icu.loaded || icu.combiningClass(static_cast<UChar32>(Utf8CodePoint(utf8.substr(end, length)))) == 0)
            break;
        end += length;
    }
    return end - at;
}

}  // namespace

Cp932Fit FitToCp932(std::string_view utf8, NoForm noForm) {
    Cp932Fit fit;
    // Text that fits as it is never reaches ICU, so its libraries are not loaded for it.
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
        // The first form that converts wins, so the order matters. For é, OwnForm has nothing,
        // NFKC gives é again, which is skipped, and Latin-ASCII gives e.
        static constexpr Way Ways[] = {{OwnForm, "its nearest form"}, {Nfkc, "its NFKC form"}, {LatinAscii, "Latin-ASCII"}};
        bool replaced = false;
        for (const Way& way : Ways) {
            std::optional<std::string> form = way.form(character);
            // Latin-ASCII takes the NFKC form, so that ½ becomes 1/2.
            if (way.form == LatinAscii)
                if (const auto normal = Nfkc(character)) form = LatinAscii(*normal);
            // An unchanged form has failed to convert already, and an empty one would drop the
            // character while reporting a replacement. ICU leaves characters it has no rule for as
            // they are, so these end here.
            if (!form || form->empty() || *form == character) continue;
            const std::optional<std::string> bytes = Utf8ToCp932(*form);
            if (!bytes) continue;
            fit.replaced.push_back(Named(character) + " as '" + *form + "' (" + way.name + ")");
            sjis += *bytes;
            replaced = true;
            break;
        }
        if (replaced) continue;
        // Returns with `sjis` unset, which tells the caller of the refusal. `replaced` still holds
        // what was replaced before this character.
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
    // Without ICU the text comes back unchanged, so "SF" and "sf" then compare as different; with
    // it both are "sf".
    const std::optional<std::string> folded = Normalized(utf8, Icu().nfkcCasefold);
    return folded ? *folded : std::string(utf8);
}

}  // namespace karuno::krn
