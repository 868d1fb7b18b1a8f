#include "text/cp932.h"

#include <cerrno>
#include <iconv.h>

#include "text/sjis_bytes.h"

namespace karuno {
namespace {

// One iconv conversion; `onInvalid` decides how many input bytes to skip at
// an invalid or incomplete sequence, or returns 0 to give up.
template <typename SkipRule>
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input, SkipRule onInvalid) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string output;
    char buffer[4096];
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::optional<std::string> result;
    while (true) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t rc = iconv(cd, inLeft ? &in : nullptr, &inLeft, &out, &outLeft);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        if (rc != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                result = std::move(output);
                break;
            }
            continue;
        }
        if (errno == E2BIG) continue;
        std::size_t skip = onInvalid(std::string_view(in, inLeft));
        if (skip == 0) break;
        in += skip;
        inLeft -= skip;
        if (inLeft == 0) {
            result = std::move(output);
            break;
        }
    }
    iconv_close(cd);
    return result;
}

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
    if (utf8.empty()) return std::string();
    return Convert("CP932", "UTF-8", utf8, [](std::string_view) { return std::size_t{0}; });
}

std::string Cp932ToUtf8(std::string_view cp932) {
    if (cp932.empty()) return std::string();
    auto text = Convert("UTF-8", "CP932", cp932, [](std::string_view rest) {
        // Drop the whole broken character: a lead byte takes its trail byte
        // with it, so that a trail byte such as 0x5C never shows alone; a
        // lead byte without one goes alone.
        return Cp932CharacterSize(rest, 0);
    });
    return text.value_or(std::string());
}

}  // namespace karuno
