#pragma once
// HTML made so that nothing of a record can become markup: the page's own
// markup is written only from string literals (Markup), and every other
// text goes through the one writer here, which escapes it for where it
// stands (element text, a quoted attribute value, a component of a URL) at
// the moment it is written. Callers never escape by hand.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karuno::serve {

// Markup of the page itself: only a string literal can become one, so that
// no text read from the collection or the request can be passed as markup.
class Markup {
public:
    template <std::size_t N>
    consteval Markup(const char (&literal)[N]) : text_(literal, N - 1) {}  // NOLINT: implicit on purpose
    std::string_view Text() const { return text_; }

private:
    std::string_view text_;
};

// A URL of this site: a fixed path, path pieces and query parameters, each
// piece percent-encoded as it is added. Written into an attribute by
// Html::Attribute, which escapes it once more for the attribute.
class Url {
public:
    explicit Url(Markup path) : text_(path.Text()) {}
    // A path piece: a category prefix or a serial.
    Url& Piece(std::string_view piece);
    // A query parameter; `value` is UTF-8 (or any bytes).
    Url& Param(Markup name, std::string_view value);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    bool hasQuery_ = false;
};

class Html {
public:
    Html& operator<<(Markup markup) {
        out_.append(markup.Text());
        return *this;
    }
    // Element text in UTF-8.
    Html& Text(std::string_view utf8);
    // Element text in Shift-JIS, converted to UTF-8; see AppendSjisAsText.
    Html& SjisText(std::string_view sjis);
    // A number as element text.
    Html& Number(long long value);
    // ` name="value"`, the value escaped for a quoted attribute.
    Html& Attribute(Markup name, std::string_view utf8);
    Html& Attribute(Markup name, const Url& url) { return Attribute(name, url.Text()); }

    const std::string& Str() const { return out_; }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// Appends `sjis` as UTF-8 text that shows every byte: a lead byte without
// its second byte and a pair that code page 932 does not assign become
// U+FFFD, and a control byte (NUL among them) its visible symbol from the
// Control Pictures block (U+2400 + byte); tab and line feed stay. The
// result still needs escaping for HTML.
void AppendSjisAsText(std::string& utf8, std::string_view sjis);

// `text` with & < > " ' escaped, for element text and quoted attributes.
void AppendEscaped(std::string& out, std::string_view text);

}  // namespace karuno::serve
