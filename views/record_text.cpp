#include "views/record_text.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "collection/category_fields.h"

namespace karuno {
namespace {

constexpr int FieldReadMax = 999;     // bytes of one read of a field or comment line
constexpr int CountryReadMax = 99;    // bytes of one read of the 映画 country line
constexpr int EigaCountryLine = 7;    // 映画's country line, read shorter
constexpr std::string_view LineJoiner = "\x81\x5e";  // ／
constexpr std::string_view EndLineMark = "---";

struct ReadResult {
    std::string text;     // the line without its line feed
    bool ended = false;   // the file ended before a line feed
};

// A line ends at a NUL byte, as it does for the list, the searches and the
// index files.
ReadResult EndedAtNul(ReadResult result) {
    result.text.resize(std::strlen(result.text.c_str()));
    return result;
}

// One line as a read of at most `maxBytes` bytes gives it, without its line
// feed. The rest of a longer line is passed over, so that one long line
// never shifts the fields after it. A last line that the end of the file cuts
// off keeps all its bytes.
ReadResult ReadShortLine(TextChannel& channel, int maxBytes) {
    std::array<char, FieldReadMax + 1> buffer{};
    ReadResult result;
    int got = channel.ReadLine(buffer.data(), maxBytes);
    result.text.assign(buffer.data(), static_cast<std::size_t>(got));
    if (got > 0 && result.text.back() == '\n') {
        result.text.pop_back();
        return result;
    }
    if (got < maxBytes) {  // nothing more to read
        result.ended = true;
        return result;
    }
    // A line longer than one read: what the read would show is all but its
    // last byte.
    result.text.pop_back();
    while (true) {
        got = channel.ReadLine(buffer.data(), maxBytes);
        if (got == 0) {
            result.ended = true;
            break;
        }
        if (buffer[static_cast<std::size_t>(got) - 1] == '\n') break;
    }
    return result;
}

// A whole comment line, however long, without its line feed.
ReadResult ReadCommentLine(TextChannel& channel) {
    std::array<char, FieldReadMax + 1> buffer{};
    ReadResult result;
    while (true) {
        int got = channel.ReadLine(buffer.data(), FieldReadMax);
        if (got == 0) {
            result.ended = true;
            return result;
        }
        result.text.append(buffer.data(), static_cast<std::size_t>(got));
        if (result.text.back() == '\n') {
            result.text.pop_back();
            return result;
        }
    }
}

// Appends `line` and CR LF when the text then still fits `capacity` bytes
// with its NUL; false (and nothing appended) otherwise.
bool AppendLine(std::string& text, std::string_view line, std::size_t capacity) {
    if (text.size() + line.size() + 2 + 1 > capacity) return false;
    text.append(line);
    text.append("\r\n");
    return true;
}

}  // namespace

RecordLines ReadRecordLines(int category, TextChannel& channel, std::size_t commentLimit) {
    RecordLines record;
    if (category < 0 || category >= CategoryTotal) return record;
    const int fieldCount = Categories[static_cast<std::size_t>(category)].fieldCount;
    for (int line = 0; line < fieldCount; ++line) {
        const bool country = category == 0 && line == EigaCountryLine;
        record.fields.push_back(
            EndedAtNul(ReadShortLine(channel, country ? CountryReadMax : FieldReadMax)).text);
    }
    std::size_t commentBytes = 0;
    while (true) {
        ReadResult line = EndedAtNul(ReadCommentLine(channel));
        if (line.text.starts_with(EndLineMark)) break;
        // A last line without its line feed is still part of the comment.
        if (line.ended && line.text.empty()) break;
        commentBytes += line.text.size() + 2;
        if (commentBytes > commentLimit) break;
        record.comment.push_back(std::move(line.text));
        if (line.ended) break;
    }
    return record;
}

std::string ComposeRecordText(int category, TextChannel& channel, std::size_t capacity,
                              std::vector<RecordPiece>* pieces) {
    if (category < 0 || category >= CategoryTotal) return {};
    return ComposeRecordText(category, ReadRecordLines(category, channel, capacity), capacity, pieces);
}

std::string ComposeRecordText(int category, const RecordLines& record, std::size_t capacity,
                              std::vector<RecordPiece>* pieces) {
    std::string text;
    if (category < 0 || category >= CategoryTotal ||
        record.fields.size() < static_cast<std::size_t>(Categories[static_cast<std::size_t>(category)].fieldCount))
        return text;
    std::vector<RecordPiece> placed;
    bool fits = true;
    auto place = [&](std::size_t at, const std::string& line, int fieldLine) {
        if (!line.empty()) placed.push_back({at, line.size(), fieldLine});
    };

    for (const CategoryField& field : CategoryFields(category)) {
        if (field.recordLabel == nullptr) continue;
        const std::string& own = record.fields[static_cast<std::size_t>(field.slot)];
        std::string line = field.recordLabel + own;
        place(text.size() + std::strlen(field.recordLabel), own, field.slot);
        if (field.recordJoinsNext) {
            line.append(LineJoiner);
            const std::string& next = record.fields[static_cast<std::size_t>(field.slot) + 1];
            place(text.size() + line.size(), next, field.slot + 1);
            line.append(next);
        }
        if (!AppendLine(text, line, capacity)) {
            fits = false;
            break;
        }
    }
    if (fits && AppendLine(text, "", capacity)) {
        for (const std::string& line : record.comment) {
            place(text.size(), line, -1);
            if (!AppendLine(text, line, capacity)) break;
        }
    }
    if (pieces != nullptr) {
        // A line that did not fit was not appended: neither are its pieces.
        for (const RecordPiece& piece : placed)
            if (piece.at + piece.length <= text.size()) pieces->push_back(piece);
    }
    return text;
}

}  // namespace karuno
