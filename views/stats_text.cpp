/*
 * Turns a finished StatsTable into display text: a heading, a caption, padded terminal rows, or a
 * complete SVG document. The heading chosen from the table's grouping feeds the caption, and the
 * SVG builder uses that caption as both its title and its visible header. Text stays in Shift-JIS
 * up to the SVG builder, which converts it to UTF-8 and then escapes it. Both row renderers apply
 * the same row limit and scale bars to the largest count among the rows shown. Nothing is kept
 * between calls.
 */
#include "views/stats_text.h"

#include <algorithm>

#include "collection/categories.h"
#include "collection/category_fields.h"
#include "text/cp932.h"

namespace karuno {

namespace {

// Spelled as byte escapes so that the words are Shift-JIS whatever encoding the compiler assumes
// for the source.
constexpr const char* YearWord = "\x94\x4E";                       // 年
constexpr const char* DecadeWord = "\x94\x4E\x91\xE3";             // 年代
constexpr const char* GenreHeading = "\x95\xAA\x97\xDE";              // 分類
constexpr const char* MemoWord = "\x83\x81\x83\x82";               // メモ
constexpr const char* RatingWord = "\x95\x5D\x89\xBF";             // 評価
constexpr const char* PerWord = "\x82\xB2\x82\xC6\x82\xCC\x8C\x8F\x90\x94";  // ごとの件数
constexpr const char* OutOfWord = "\x8C\x8F\x92\x86";              // 件中
constexpr int BarWidth = 40;                                       // text columns of the longest bar

// A negative top also means every row, and a top beyond the table is cut to its size, so callers
// can index rows below the result.
std::size_t Shown(const StatsTable& table, int top) {
    return top > 0 ? std::min(table.rows.size(), static_cast<std::size_t>(top)) : table.rows.size();
}

// Text for an SVG document: UTF-8 with the five XML specials escaped.
std::string XmlText(std::string_view utf8) {
    // Going byte by byte is sound in UTF-8, where every byte of a multi-byte character is 0x80 or
    // above. The unsigned cast below matters: with a signed char those bytes would compare as
    // negative and be dropped. Line breaks are dropped too.
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Control characters cannot stand in XML 1.0.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

}  // namespace

std::string StatsValueHeading(const StatsTable& table) {
    switch (table.by) {
    case StatsBy::Year: return YearWord;
    case StatsBy::Decade: return DecadeWord;
    case StatsBy::Genre: return GenreHeading;
    case StatsBy::Memo: return MemoWord;
    case StatsBy::Rating: return RatingWord;
    case StatsBy::Field:
        for (const CategoryField& field : CategoryFields(table.category)) {
            if (field.slot != table.field) continue;
            const char* label = field.dialogLabel != nullptr ? field.dialogLabel : field.recordLabel;
            // This leaves the loop, not just the switch, so a field without any label gets its
            // number as heading, as does one missing from the category.
            if (label == nullptr) break;
            // The colon goes first, because blanks placed between the name and the colon only
            // become the tail once it is gone.
            std::string text = label;
            // The label's colon, full-width (：) or plain, is no part of the name.
            if (text.ends_with("\x81\x46")) text.resize(text.size() - 2);
            if (text.ends_with(":")) text.pop_back();
            while (text.ends_with("\x81\x40")) text.resize(text.size() - 2);
            return text;
        }
        return std::to_string(table.field);
    }
    return {};
}

// table.category indexes Categories unchecked, so it must be a valid category.
std::string StatsCaption(const StatsTable& table) {
    return std::string(Categories[table.category].displayName) + "\x81\x40" + StatsValueHeading(table) + PerWord +
           " (" + std::to_string(table.recordsRead) + OutOfWord + ")";
}

std::vector<std::string> StatsTextLines(const StatsTable& table, int top) {
    const std::size_t shown = Shown(table, top);
    std::size_t valueWidth = 0;
    // Starting at 1 keeps the bar division defined when every count is zero.
    std::size_t most = 1;
    for (std::size_t i = 0; i < shown; ++i) {
        // A Shift-JIS character is as many columns wide as it has bytes.
        valueWidth = std::max(valueWidth, table.rows[i].value.size());
        most = std::max(most, table.rows[i].records.size());
    }
    const std::size_t countWidth = std::to_string(most).size();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < shown; ++i) {
        const StatsRow& row = table.rows[i];
        std::string count = std::to_string(row.records.size());
        // The subtraction cannot wrap, since valueWidth is the maximum over these same rows.
        std::string line = row.value + std::string(valueWidth - row.value.size(), ' ') + "  ";
        line += std::string(countWidth - count.size(), ' ') + count + "  ";
        // Counts of 250, 100 and 3 give bars of 40, 16 and 1: the last divides to 0 and is raised
        // to 1 so that the row still shows a bar.
        line += std::string(std::max<std::size_t>(1, row.records.size() * BarWidth / most), '#');
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string StatsSvg(const StatsTable& table, int top) {
    const std::size_t shown = Shown(table, top);
    constexpr int RowHeight = 22;
    constexpr int LabelWidth = 220;
    constexpr int ChartWidth = 480;
    constexpr int Top = 40;
    std::size_t most = 1;
    for (std::size_t i = 0; i < shown; ++i) most = std::max(most, table.rows[i].records.size());
    const int height = Top + static_cast<int>(shown) * RowHeight + 10;
    // The longest bar ends at x 700 and its count starts at 706, within the extra 60.
    const int width = LabelWidth + ChartWidth + 60;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\" font-family=\"IPAGothic, 'IPA Gothic', 'Noto Sans CJK JP', sans-serif\" font-size=\"14\">\n";
    const std::string caption = XmlText(Cp932ToUtf8(StatsCaption(table)));
    svg += "<title>" + caption + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"10\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" + caption + "</text>\n";
    for (std::size_t i = 0; i < shown; ++i) {
        const StatsRow& row = table.rows[i];
        // Row 1 starts at y 62; its bar spans 65 to 81, leaving a gap of 6 before the next bar at
        // 87.
        const int y = Top + static_cast<int>(i) * RowHeight;
        // With a largest count of 250, a count of 3 gives 5 after truncation.
        const int bar = std::max(1, static_cast<int>(row.records.size() * ChartWidth / most));
        const std::string label = XmlText(Cp932ToUtf8(row.value));
        const std::string count = std::to_string(row.records.size());
        svg += "<g>\n";
        // Anchored at its end, the label grows leftwards from x 212 and stays clear of the bar.
        svg += "  <text x=\"" + std::to_string(LabelWidth - 8) + "\" y=\"" + std::to_string(y + 15) +
               "\" text-anchor=\"end\">" + label + "</text>\n";
        svg += "  <rect x=\"" + std::to_string(LabelWidth) + "\" y=\"" + std::to_string(y + 3) + "\" width=\"" +
               std::to_string(bar) + "\" height=\"" + std::to_string(RowHeight - 6) + "\" fill=\"#3a6ea5\"><title>" +
               label + ": " + count + "</title></rect>\n";
        svg += "  <text x=\"" + std::to_string(LabelWidth + bar + 6) + "\" y=\"" + std::to_string(y + 15) + "\">" +
               count + "</text>\n";
        svg += "</g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace karuno
