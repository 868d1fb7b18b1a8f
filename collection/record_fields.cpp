/*
 * Turns a record's text into lines and back, and a genre line into tick flags and back.
 * SplitRecordText has RecordTextProblem judge the text and then cuts it at each CR LF. In the
 * other direction CheckRecordParts has to come before JoinRecordParts, which joins whatever it is
 * given. SplitGenreLine and JoinGenreLine work on one field line, whose number GenreFieldLine
 * gives, and carry the line's first separator between them in GenreLine.
 */
#include "collection/record_fields.h"

#include <algorithm>

#include "collection/data_file.h"
#include "collection/data_file_writer.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

constexpr std::string_view CrLf = "\r\n";
constexpr std::string_view EndLineMark = "---";
constexpr std::string_view DefaultSeparator = "\x81\x45";  // ・

// The length 4 is spelled out because the set begins with a NUL, which would otherwise end the
// literal at once.
bool HasLineByte(std::string_view line) {
    return line.find_first_of(std::string_view("\0\x1A\r\n", 4)) != std::string_view::npos;
}

// Checks one line; `at` names it in the problem.
PartsProblem CheckLine(std::string_view line, PartsProblem at) {
    if (HasLineByte(line)) {
        at.fault = PartsFault::LineByte;
        return at;
    }
    if (line.starts_with(EndLineMark)) {
        at.fault = PartsFault::EndMarkInside;
        return at;
    }
    return {};
}

// The separator that starts at line[at], or an empty view.
std::string_view SeparatorAt(std::string_view line, std::size_t at) {
    // The two-byte entries are CP932 characters, so `at` must stand at the start of a character.
    static constexpr std::string_view Separators[] = {
        ",", " ", "\x81\x43" /* ， */, "\x81\x41" /* 、 */, "\x81\x45" /* ・ */, "\x81\x40" /* 全角空白 */,
    };
    for (std::string_view separator : Separators)
        if (line.substr(at).starts_with(separator)) return separator;
    return {};
}

}  // namespace

// `category` indexes Categories unchecked, so it must be a valid one. The first fault found is
// returned, and a result whose fault is None means the parts make one record.
PartsProblem CheckRecordParts(int category, const RecordParts& parts) {
    if (parts.fields.size() != static_cast<std::size_t>(Categories[category].fieldCount))
        return {PartsFault::FieldCount, -1, -1, 0};
    for (std::size_t i = 0; i < parts.fields.size(); ++i)
        if (PartsProblem problem = CheckLine(parts.fields[i], {PartsFault::None, static_cast<int>(i), -1, 0});
            problem.fault != PartsFault::None)
            return problem;
    for (std::size_t i = 0; i < parts.comment.size(); ++i)
        if (PartsProblem problem = CheckLine(parts.comment[i], {PartsFault::None, -1, static_cast<int>(i), 0});
            problem.fault != PartsFault::None)
            return problem;
    // The end line does not go through CheckLine, which would refuse the very mark it has to begin
    // with.
    if (HasLineByte(parts.endLine)) return {PartsFault::LineByte, -1, -1, 0};
    if (!parts.endLine.starts_with(EndLineMark)) return {PartsFault::NoEndLine, -1, -1, 0};
    std::size_t bytes = parts.endLine.size() + CrLf.size();
    for (const std::string& line : parts.fields) bytes += line.size() + CrLf.size();
    for (const std::string& line : parts.comment) bytes += line.size() + CrLf.size();
    if (bytes >= static_cast<std::size_t>(WindowSize)) return {PartsFault::TooLong, -1, -1, bytes};
    return {};
}

std::string JoinRecordParts(const RecordParts& parts) {
    std::string text;
    for (const std::string& line : parts.fields) text.append(line).append(CrLf);
    for (const std::string& line : parts.comment) text.append(line).append(CrLf);
    text.append(parts.endLine).append(CrLf);
    return text;
}

std::optional<RecordParts> SplitRecordText(int category, std::string_view text) {
    // The loop below counts on every line ending in CR LF. Were find to give npos, `end + 2` would
    // wrap round to 1 and the loop would start over.
    if (!RecordTextProblem(category, text).empty()) return std::nullopt;
    const auto fieldCount = static_cast<std::size_t>(Categories[category].fieldCount);
    RecordParts parts;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(CrLf, start);
        std::string line(text.substr(start, end - start));
        start = end + CrLf.size();
        // The end line is known by its place, as the line that finishes the text. With 3 field
        // lines, a text of 5 lines gives 3 fields, 1 comment line and the end line.
        if (start == text.size())
            parts.endLine = std::move(line);
        else if (parts.fields.size() < fieldCount)
            parts.fields.push_back(std::move(line));
        else
            parts.comment.push_back(std::move(line));
    }
    return parts;
}

// With the words A and B, the line "A,x y" ticks A, keeps "," as the separator and gives "x,y" as
// the others.
GenreLine SplitGenreLine(std::span<const GenreWord> words, std::string_view line) {
    GenreLine genres;
    genres.ticked.assign(words.size(), false);
    std::vector<std::string_view> others;
    std::size_t pieceStart = 0;
    const auto endPiece = [&](std::size_t end) {
        const std::string_view piece = line.substr(pieceStart, end - pieceStart);
        // Two separators in a row, or one at either end of the line, enclose an empty piece, which
        // is dropped.
        if (piece.empty()) return;
        const auto word = std::find_if(words.begin(), words.end(), [&](const GenreWord& w) { return piece == w.stored; });
        if (word != words.end())
            genres.ticked[static_cast<std::size_t>(word - words.begin())] = true;
        else
            others.push_back(piece);
    };
    for (std::size_t at = 0; at < line.size();) {
        const std::string_view separator = SeparatorAt(line, at);
        if (separator.empty()) {
            // Steps over whole characters, since 0x81 can also be the second byte of a CP932
            // character. Going byte by byte, such a byte followed by "E" (0x45) would pass for
            // "・".
            at += Cp932CharacterSize(line, at);
            continue;
        }
        if (genres.separator.empty()) genres.separator = separator;
        endPiece(at);
        at += separator.size();
        pieceStart = at;
    }
    // No separator follows the last piece, so it is ended here.
    endPiece(line.size());
    if (genres.separator.empty()) genres.separator = DefaultSeparator;
    for (std::string_view piece : others) {
        if (!genres.others.empty()) genres.others += genres.separator;
        genres.others += piece;
    }
    return genres;
}

std::string JoinGenreLine(std::span<const GenreWord> words, const GenreLine& genres) {
    std::string line;
    const std::string_view separator = genres.separator.empty() ? DefaultSeparator : genres.separator;
    const auto add = [&](std::string_view piece) {
        if (piece.empty()) return;
        if (!line.empty()) line += separator;
        line += piece;
    };
    // A `ticked` shorter than `words` leaves the remaining words unticked.
    for (std::size_t i = 0; i < words.size() && i < genres.ticked.size(); ++i)
        if (genres.ticked[i]) add(words[i].stored);
    // The others go in as one piece, with the separators already inside them.
    add(genres.others);
    return line;
}

int GenreFieldLine(int category) {
    for (const CategoryField& field : CategoryFields(category))
        if (field.control == FieldControl::CheckBoxes) return field.slot;
    return -1;
}

}  // namespace karuno
