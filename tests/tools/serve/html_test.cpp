// The one writer of the web view's HTML: every byte of Shift-JIS text
// comes out as text, whatever it is.
#include <gtest/gtest.h>

#include "tests/support/sjis.h"
#include "tools/serve/html.h"

namespace karuno::serve {
namespace {

using karuno::testing::Sjis;

std::string Shown(std::string_view sjis) {
    Html html;
    html.SjisText(sjis);
    return html.Take();
}

// Markup can only come from the page's own literals: what a text adds
// holds none of the characters that could open or close markup.
void ExpectNoMarkup(const std::string& shown) {
    for (const char c : {'<', '>', '"', '\''}) EXPECT_EQ(shown.find(c), std::string::npos) << shown;
    for (std::size_t at = shown.find('&'); at != std::string::npos; at = shown.find('&', at + 1)) {
        const std::string_view rest = std::string_view(shown).substr(at);
        EXPECT_TRUE(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;") ||
                    rest.starts_with("&quot;") || rest.starts_with("&#39;"))
            << shown;
    }
}

TEST(HtmlText, EveryByteAloneIsShownAsText) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        const std::string shown = Shown(text);
        ExpectNoMarkup(shown);
        EXPECT_FALSE(shown.empty()) << "byte " << byte << " vanished";
        EXPECT_EQ(shown.find('\0'), std::string::npos) << "byte " << byte;
    }
}

TEST(HtmlText, HostileAndBrokenTexts) {
    const struct {
        std::string sjis;
        std::string shown;
    } cases[] = {
        {"<script>document.title='x'</script>", "&lt;script&gt;document.title=&#39;x&#39;&lt;/script&gt;"},
        {"a\"b&c", "a&quot;b&amp;c"},
        {std::string("a\0b", 3), "a\xE2\x90\x80" "b"},             // NUL as its picture, ␀
        {"\x1B[31m", "\xE2\x90\x9B[31m"},                            // ESC as ␛
        {"\x89", "\xEF\xBF\xBD"},                                    // a lead byte at the end: U+FFFD
        {"\x89<", "\xEF\xBF\xBD&lt;"},                               // a lead byte before <, which stays <
        {"\x89\"x", "\xEF\xBF\xBD&quot;x"},
        {Sjis("映画") + "\x81", "映画\xEF\xBF\xBD"},
        {Sjis("表") + "<", "表&lt;"},                                // 0x5C as a second byte
        {"\x85\x40", "\xEF\xBF\xBD"},                                // a pair code page 932 leaves unassigned
        {Sjis("ﾛｯｸ") + "\tx\n", "ﾛｯｸ\tx\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(c.sjis), c.shown) << c.shown;
        ExpectNoMarkup(Shown(c.sjis));
    }
}

TEST(HtmlText, AttributesAndUrlsAreEscapedWhereTheyStand) {
    Html html;
    html << "<a";
    html.Attribute("href", Url("/r").Piece("EIGA").Piece("../x").Param("q", "a&b \"<>").Param("fold", "fuzzy"));
    html.Attribute("title", "\"><script>");
    html << ">";
    EXPECT_EQ(html.Str(),
              "<a href=\"/r/EIGA/..%2Fx?q=a%26b%20%22%3C%3E&amp;fold=fuzzy\" title=\"&quot;&gt;&lt;script&gt;\">");
}

}  // namespace
}  // namespace karuno::serve
