#include "views/record_text.h"

#include <array>
#include <cstring>
#include <utility>
#include <string_view>

namespace karuno {
namespace {

constexpr RecordLabel EigaLabels[] = {
    {"\x91\xe8\x96\xbc\x81\x46", 0},   // 題名：
    {"\x8c\xb4\x91\xe8\x81\x46", 1},   // 原題：
    {"\x95\xaa\x97\xde\x81\x46", 2},   // 分類：
    {"\x8a\xc4\x93\xc2\x81\x46", 3},   // 監督：
    {"\x8f\x6f\x89\x89\x81\x46", 4},   // 出演：
    {"\x82\x72\x82\x73\x81\x46", 5},   // ＳＴ：
    {"\x94\x4e\x8d\x91\x81\x46", 6},   // 年国： (lines 6 and 7)
    {"\x8e\x9e\x8a\xd4\x81\x46", 8},   // 時間：
    {"\x90\xa7\x8d\xec\x81\x46", 9},   // 制作：
    {"\x94\x7d\x91\xcc\x81\x46", 10},  // 媒体：
    {"\x94\xf5\x8d\x6c\x81\x46", 11},  // 備考：
    {"\x82\x68\x82\x63\x81\x46", 12},  // ＩＤ：
};
constexpr RecordLabel MusicLabels[] = {
    {"\x8e\xe5\x91\xe8\x81\x46", 0},  // 主題：
    {"\x96\xbc\x91\x4f\x81\x46", 1},  // 名前：
    {"\x95\xaa\x97\xde\x81\x46", 2},  // 分類：
    {"\x94\x4e\x8c\x8e\x81\x46", 3},  // 年月：
    {"\x82\x68\x82\x63\x81\x46", 4},  // ＩＤ：
};
constexpr RecordLabel BookLabels[] = {
    {"\x8f\x91\x96\xbc\x81\x46", 0},  // 書名：
    {"\x95\x9b\x91\xe8\x81\x46", 1},  // 副題：
    {"\x95\xaa\x97\xde\x81\x46", 2},  // 分類：
    {"\x92\x98\x8e\xd2\x81\x46", 3},  // 著者：
    {"\x8f\x6f\x94\xc5\x81\x46", 4},  // 出版：
    {"\x89\xbf\x8a\x69\x81\x46", 5},  // 価格：
    {"\x94\xad\x8d\x73\x81\x46", 6},  // 発行：
    {"\x94\xf5\x8d\x6c\x81\x46", 7},  // 備考：
    {"\x82\x68\x82\x63\x81\x46", 8},  // ＩＤ：
};
constexpr RecordLabel VisitLabels[] = {
    {"\x96\xbc\x8f\xcc\x81\x46", 0},  // 名称：
    {"\x95\xaa\x97\xde\x81\x46", 1},  // 分類：
    {"\x8f\xea\x8f\x8a\x81\x46", 2},  // 場所：
    {"\x93\x64\x98\x62\x81\x46", 3},  // 電話：
    {"\x8c\xf0\x92\xca\x81\x46", 5},  // 交通： (line 4 is not shown)
    {"\x89\x63\x8b\xc6\x81\x46", 6},  // 営業：
    {"\x94\xf5\x8d\x6c\x81\x46", 7},  // 備考：
    {"\x82\x68\x82\x63\x81\x46", 8},  // ＩＤ：
};
constexpr RecordLabel CookLabels[] = {
    {"\x96\xbc\x8f\xcc\x81\x46", 0},  // 名称：
    {"\x95\xaa\x97\xde\x81\x46", 1},  // 分類：
    {"\x82\x68\x82\x63\x81\x46", 2},  // ＩＤ：
};
constexpr RecordLabel TriviaLabels[] = {
    {"\x91\xe8\x96\xbc\x81\x46", 0},  // 題名：
    {"\x95\xaa\x97\xde\x81\x46", 1},  // 分類：
    {"\x82\x68\x82\x63\x81\x46", 2},  // ＩＤ：
};

constexpr std::array<std::span<const RecordLabel>, CategoryTotal> LabelTables = {
    EigaLabels, MusicLabels, BookLabels, VisitLabels, CookLabels, TriviaLabels,
};

constexpr int FieldReadMax = 999;     // bytes of one read of a field or comment line
constexpr int CountryReadMax = 99;    // bytes of one read of the 映画 country line
constexpr int EigaYearLine = 6;       // 映画: the year line, shown joined with
constexpr int EigaCountryLine = 7;    // the country line
constexpr std::string_view CountryJoiner = "\x81\x5e";  // ／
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

std::span<const RecordLabel> RecordLabels(int category) {
    if (category < 0 || category >= CategoryTotal) return {};
    return LabelTables[static_cast<std::size_t>(category)];
}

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

std::string ComposeRecordText(int category, TextChannel& channel, std::size_t capacity) {
    std::string text;
    std::span<const RecordLabel> labels = RecordLabels(category);
    if (labels.empty()) return text;
    const RecordLines record = ReadRecordLines(category, channel, capacity);

    for (const RecordLabel& label : labels) {
        std::string field = record.fields[static_cast<std::size_t>(label.line)];
        if (category == 0 && label.line == EigaYearLine) {
            field.append(CountryJoiner);
            field.append(record.fields[EigaCountryLine]);
        }
        if (!AppendLine(text, std::string(label.label) + field, capacity)) return text;
    }
    if (!AppendLine(text, "", capacity)) return text;
    for (const std::string& line : record.comment)
        if (!AppendLine(text, line, capacity)) break;
    return text;
}

}  // namespace karuno
