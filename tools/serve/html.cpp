#include "tools/serve/html.h"

#include "text/cp932.h"
#include "text/sjis_bytes.h"

namespace karuno::serve {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsControlByte(unsigned char byte) { return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F; }

// U+2400 + byte (U+2421 for DEL), in UTF-8.
void AppendControlPicture(std::string& out, unsigned char byte) {
    const unsigned code = byte == 0x7F ? 0x2421 : 0x2400 + byte;
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

std::size_t CodePoints(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::size_t Characters(std::string_view sjis) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < sjis.size(); at += Cp932CharacterSize(sjis, at)) ++count;
    return count;
}

// A run of whole characters without control bytes. One conversion for the
// run; only when it lost a character (a pair code page 932 leaves
// unassigned) is the run converted character by character, to mark it.
void AppendRun(std::string& out, std::string_view run) {
    if (run.empty()) return;
    const std::string converted = Cp932ToUtf8(run);
    if (CodePoints(converted) == Characters(run)) {
        out += converted;
        return;
    }
    for (std::size_t at = 0; at < run.size();) {
        const std::size_t size = Cp932CharacterSize(run, at);
        const std::string one = Cp932ToUtf8(run.substr(at, size));
        out += one.empty() ? std::string(Replacement) : one;
        at += size;
    }
}

}  // namespace

void AppendSjisAsText(std::string& utf8, std::string_view sjis) {
    std::size_t runStart = 0;
    std::size_t at = 0;
    while (at < sjis.size()) {
        const auto byte = static_cast<unsigned char>(sjis[at]);
        const bool broken = IsBrokenLeadByte(sjis, at);
        if (!broken && !IsControlByte(byte)) {
            at += Cp932CharacterSize(sjis, at);
            continue;
        }
        AppendRun(utf8, sjis.substr(runStart, at - runStart));
        if (broken)
            utf8 += Replacement;
        else
            AppendControlPicture(utf8, byte);
        runStart = ++at;
    }
    AppendRun(utf8, sjis.substr(runStart));
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
}

Url& Url::Piece(std::string_view piece) {
    text_.push_back('/');
    for (const char c : piece) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_' || byte == '.' || byte == '~';
        if (plain) {
            text_.push_back(c);
        } else {
            constexpr char Hex[] = "0123456789ABCDEF";
            text_ += '%';
            text_ += Hex[byte >> 4];
            text_ += Hex[byte & 0x0F];
        }
    }
    return *this;
}

Url& Url::Param(Markup name, std::string_view value) {
    text_ += hasQuery_ ? '&' : '?';
    hasQuery_ = true;
    text_.append(name.Text());
    text_ += '=';
    // The same encoding as a path piece, with the leading slash taken off.
    Url piece(Markup(""));
    piece.Piece(value);
    text_.append(piece.Text().substr(1));
    return *this;
}

Html& Html::Text(std::string_view utf8) {
    AppendEscaped(out_, utf8);
    return *this;
}

Html& Html::SjisText(std::string_view sjis) {
    std::string utf8;
    AppendSjisAsText(utf8, sjis);
    AppendEscaped(out_, utf8);
    return *this;
}

Html& Html::Number(long long value) {
    out_ += std::to_string(value);
    return *this;
}

Html& Html::Attribute(Markup name, std::string_view utf8) {
    out_ += ' ';
    out_.append(name.Text());
    out_ += "=\"";
    AppendEscaped(out_, utf8);
    out_ += '"';
    return *this;
}

}  // namespace karuno::serve
