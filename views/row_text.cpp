#include "views/row_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "collection/data_file.h"
#include "text/sjis_bytes.h"

namespace karuno {
namespace {

// How a category's row is laid out: which record lines make the title and
// the right text, and how many columns the right text takes.
enum class TitleForm { TwoLines, LineZero, ZeroWithKind };
enum class RightForm { LineAndSerial, KindPlaceSerial, SerialOnly };

struct RowLayout {
    int readSize;          // N: bytes read from the record's start
    TitleForm title;
    const char* joiner;    // between the two title lines (TwoLines)
    int secondTitleLine;   // TwoLines: the line after the joiner
    RightForm right;
    int rightLine;         // LineAndSerial: the line shown in parentheses
    int rightColumn;       // k
};

constexpr std::array<RowLayout, CategoryTotal> RowLayouts = {{
    {650, TitleForm::TwoLines, "  ", 1, RightForm::LineAndSerial, 6, 15},   // 映画
    {380, TitleForm::TwoLines, " / ", 1, RightForm::LineAndSerial, 3, 15},  // 音楽
    {380, TitleForm::TwoLines, " / ", 3, RightForm::LineAndSerial, 6, 15},  // 書籍
    {420, TitleForm::LineZero, "", 0, RightForm::KindPlaceSerial, 0, 18},   // 探訪
    {120, TitleForm::LineZero, "", 0, RightForm::SerialOnly, 0, 8},         // 料理
    {120, TitleForm::ZeroWithKind, "", 0, RightForm::SerialOnly, 0, 8},     // 雑学
}};

// A 雑学 title with its kind in parentheses longer than this shows the
// title alone.
constexpr std::size_t ZatuTitleMax = 54;

bool IsCategory(int category) { return category >= 0 && category < CategoryTotal; }


std::string Line(std::span<const char> recordStart, int n) {
    ExtractedLine line;
    ExtractLine(line, recordStart, n);
    return std::string(line.data());
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
    int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
}

std::string Title(const RowLayout& layout, std::span<const char> recordStart) {
    std::string first = Line(recordStart, 0);
    switch (layout.title) {
    case TitleForm::TwoLines:
        return first + layout.joiner + Line(recordStart, layout.secondTitleLine);
    case TitleForm::ZeroWithKind: {
        std::string withKind = first + " (" + Line(recordStart, 1) + ")";
        return withKind.size() > ZatuTitleMax ? first : withKind;
    }
    case TitleForm::LineZero:
        break;
    }
    return first;
}

std::string RightText(const RowLayout& layout, int fileNumber, int slot,
                      std::span<const char> recordStart) {
    switch (layout.right) {
    case RightForm::LineAndSerial:
        return Format(" (%-4.4s) [%2.2d%2.2d]  ", Line(recordStart, layout.rightLine).c_str(),
                      fileNumber, slot);
    case RightForm::KindPlaceSerial:
        return Format(" %2.2s %-6.6s [%2.2d%2.2d]  ", Line(recordStart, 1).c_str(),
                      Line(recordStart, 2).c_str(), fileNumber, slot);
    case RightForm::SerialOnly:
        break;
    }
    return Format(" [%2.2d%2.2d]  ", fileNumber, slot);
}

}  // namespace

void BlankHalfCharacters(std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(text[i]))) continue;
        if (i + 1 < text.size() && IsTrailByte(static_cast<unsigned char>(text[i + 1])))
            ++i;  // a whole character
        else
            text[i] = ' ';
    }
}

int RowReadSize(int category) {
    return IsCategory(category) ? RowLayouts[static_cast<std::size_t>(category)].readSize : 0;
}

RowText ComposeRowText(int category, int hitNumber, int fileNumber, int slot,
                       std::span<const char> recordStart, int columns) {
    RowText row;
    if (!IsCategory(category)) return row;
    const RowLayout& layout = RowLayouts[static_cast<std::size_t>(category)];
    // The row sees only the first N bytes, whatever the caller read.
    recordStart = recordStart.first(std::min(recordStart.size(), std::size_t(layout.readSize)));

    // No bytes at all: a record that could not be read has an empty title.
    const std::string title = recordStart.empty() ? std::string() : Title(layout, recordStart);
    row.left = Format("%4.0d. %s", hitNumber, title.c_str());
    row.left.resize(static_cast<std::size_t>(std::max(columns, 0)), ' ');
    BlankHalfCharacters(row.left);
    row.right = RightText(layout, fileNumber, slot, recordStart);
    BlankHalfCharacters(row.right);
    row.rightColumn = layout.rightColumn;
    return row;
}

RowText HitRowText(OpenDataFileState& openData, const Collection& collection, int category, int hitNumber,
                   RecordRef record, int columns) {
    OpenDataFile(openData, collection, category, record.fileNumber);
    const int read = ReadRecordBytes(openData, record.slot, RowReadSize(category));
    return ComposeRowText(category, hitNumber, record.fileNumber, record.slot,
                          std::span<const char>(openData.buffer.data(), static_cast<std::size_t>(read)), columns);
}

}  // namespace karuno
