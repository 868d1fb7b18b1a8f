#include "tools/serve/page_parts.h"

namespace karuno::serve {

std::string_view FoldName(FoldLevel level) {
    switch (level) {
    case FoldLevel::Stripped: return "plain";
    case FoldLevel::Fuzzy: return "fuzzy";
    case FoldLevel::Strong: return "strong";
    }
    return "fuzzy";
}

Url& WithSearch(Url& url, const SearchParams& search) {
    if (search.query.empty()) return url;
    url.Param("q", search.query).Param("fold", FoldName(search.level));
    return search.romaji ? url.Param("romaji", "1") : url;
}

namespace {

void FoldOption(Html& html, FoldLevel level, FoldLevel chosen, Markup caption) {
    html << "<option" ;
    html.Attribute("value", FoldName(level));
    if (level == chosen) html << " selected";
    html << ">" << caption << "</option>";
}

}  // namespace

void BeginPage(Html& html, std::string_view sjisTitle, const Url& action, const SearchParams& search) {
    html << "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"color-scheme\" content=\"light dark\">\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\n<title>KARUNO";
    if (!sjisTitle.empty()) (html << " - ").SjisText(sjisTitle);
    html << "</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n"
            "<script src=\"/app.js\" defer></script>\n</head>\n<body>\n<header><a class=\"home\" href=\"/\">KARUNO</a>";
    if (!sjisTitle.empty()) (html << "<h1>").SjisText(sjisTitle) << "</h1>";
    html << "</header>\n<form id=\"find\" role=\"search\" method=\"get\"";
    html.Attribute("action", action);
    html << "><input type=\"search\" name=\"q\" autocomplete=\"off\" enterkeyhint=\"search\" "
            "aria-label=\"検索\"";
    html.Attribute("maxlength", std::to_string(MaxQueryCharacters));
    html.Attribute("value", search.query);
    html << "><select name=\"fold\" aria-label=\"あいまい検索\">";
    FoldOption(html, FoldLevel::Stripped, search.level, "あいまい検索なし");
    FoldOption(html, FoldLevel::Fuzzy, search.level, "あいまい検索");
    FoldOption(html, FoldLevel::Strong, search.level, "あいまい検索（強）");
    html << "</select><label class=\"option\"><input type=\"checkbox\" name=\"romaji\" value=\"1\"";
    if (search.romaji) html << " checked";
    html << ">ローマ字</label><button type=\"submit\">検索</button></form>\n";
}

void BeginResults(Html& html, bool problem) {
    html << "<main id=\"results\"";
    html.Attribute("data-state", problem ? "problem" : "ok");
    html << ">\n";
}

void EndPage(Html& html) { html << "</main>\n</body>\n</html>\n"; }

void Notice(Html& html, std::string_view utf8) { (html << "<p class=\"notice\">").Text(utf8) << "</p>\n"; }

void SjisNotice(Html& html, std::string_view sjis) { (html << "<p class=\"notice\">").SjisText(sjis) << "</p>\n"; }

}  // namespace karuno::serve
