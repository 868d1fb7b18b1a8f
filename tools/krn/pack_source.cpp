/*
 * Turns plain-text sources into the texts of data-file records, and such records back into source
 * text. Going in, ParseSourceText cuts the bytes into lines, converts them to Shift-JIS and
 * gathers them until an end line, when SourceRecordText checks the layout and joins the record.
 * Going out, PackSource splits a record at CR LF, refuses what could not be read back, and writes
 * it with LF line ends. RoundTripTable, filled by its constructor, lets PackSource skip
 * conversions for records whose characters all survive UTF-8. Refusals are thrown as UsageError.
 */
#include "tools/krn/pack_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <exception>
#include <optional>

#include "collection/data_file.h"
#include "collection/data_file_writer.h"
#include "collection/record_fields.h"
#include "text/cp932.h"
#include "text/sjis_bytes.h"
#include "tools/krn/file_bytes.h"

namespace karuno::krn {

namespace {

constexpr std::string_view CrLf = "\r\n";
// Matched as a prefix in both directions, so a longer line such as "---x" ends a record too, and a
// comment line can't begin with it.
constexpr std::string_view EndLineMark = "---";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::string Where(const SourceRecord& record) {
    return record.source + ": record " + std::to_string(record.number) + " (line " +
           std::to_string(record.firstLine) + ")";
}

std::string ReadSource(const Context& context, const std::string& path) {
    std::string bytes;
    if (path == "-") {
        // The stream's buffer throws when a read of standard input fails.
        errno = 0;
        try {
            bytes.assign(std::istreambuf_iterator<char>(context.io.in), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            // EIO stands in when errno was left at 0, so that the message still names an error.
            throw UsageError{SystemError("standard input", errno != 0 ? errno : EIO) + "; nothing was written"};
        }
    } else {
        if (!ReadFileBytes(path, bytes)) throw UsageError{SystemError(path, errno)};
    }
    // Left in place, the mark would become part of the first field, or hide an end line on the
    // first line.
    if (bytes.starts_with(Utf8Bom)) bytes.erase(0, Utf8Bom.size());
    return bytes;
}

namespace {

// A record's lines (Shift-JIS) into its data-file text, or a refusal.
std::string SourceRecordText(int category, const std::vector<std::string>& lines,
                       const std::vector<int>& lineNumbers, const std::string& endLine,
                       const SourceRecord& where) {
    const int fieldCount = Categories[category].fieldCount;
    const auto fields = static_cast<std::size_t>(fieldCount);
    if (lines.size() < fields)
        throw UsageError{Where(where) + ": " + std::to_string(lines.size()) + " field lines; " +
                         Categories[category].prefix + " records have " + std::to_string(fieldCount) +
                         " (an empty line for an empty field)"};
    // With 5 fields, lines[5] is the sixth line and has to be empty; lineNumbers runs parallel to
    // lines and gives its place in the source.
    if (lines.size() > fields && !lines[fields].empty())
        throw UsageError{Where(where) + ", line " + std::to_string(lineNumbers[fields]) + ": more than " +
                         std::to_string(fieldCount) +
                         " field lines; the comment must be set off by an empty line after the fields"};
    RecordParts parts;
    parts.fields.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(fields));
    if (lines.size() > fields) parts.comment.assign(lines.begin() + static_cast<std::ptrdiff_t>(fields) + 1, lines.end());
    parts.endLine = endLine;
    const PartsProblem problem = CheckRecordParts(category, parts);
    if (problem.fault == PartsFault::TooLong)
        throw UsageError{Where(where) + ": " + std::to_string(problem.bytes) +
                         " bytes in the data file; a record must stay below " + std::to_string(WindowSize)};
    return JoinRecordParts(parts);
}

}  // namespace

void ParseSource(const Context& context, int category, const std::string& path,
                 std::vector<SourceRecord>& records) {
    ParseSourceText(context, category, path, ReadSource(context, path), records);
}

void ParseSourceText(const Context& context, int category, const std::string& path, const std::string& bytes,
                     std::vector<SourceRecord>& records) {
    std::vector<std::string> lines;
    std::vector<int> lineNumbers;
    SourceRecord current{path, 1, 1, {}};
    // Closes the record gathered so far and readies the state for the next. SourceRecordText may
    // throw, and then this record is not added, while those added before it stay in the caller's
    // vector.
    auto finish = [&](const std::string& endLine) {
        current.text = SourceRecordText(category, lines, lineNumbers, endLine, current);
        records.push_back(current);
        ++current.number;
        lines.clear();
        lineNumbers.clear();
    };

    std::size_t start = 0;
    // A final newline makes no extra line: for "a\n" start becomes 2, the size, and the loop ends
    // after one line. Without that newline, end is the size and the last line is still taken.
    for (int number = 1; start < bytes.size(); ++number) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        // Takes off one CR, so sources with CR LF ends read the same; a second CR stays and is
        // refused below.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        const std::string what = path + ": record " + std::to_string(current.number) + ", line " +
                                 std::to_string(number);
        std::string sjis = context.ToSjis(line, what);
        // The length 3 is needed because the literal begins with a NUL, which would otherwise end
        // the string at once.
        if (sjis.find_first_of(std::string("\0\x1A\r", 3)) != std::string::npos)
            throw UsageError{what + ": a NUL, CR or 0x1A byte, which data files cannot hold in a line"};
        // Set again at each record's first line, also when that line is the end line itself, so
        // that Where names the right place.
        if (lines.empty()) current.firstLine = number;
        if (sjis.starts_with(EndLineMark)) {
            finish(sjis);
            continue;
        }
        lines.push_back(std::move(sjis));
        lineNumbers.push_back(number);
    }
    // Blank lines after the last end line are no record.
    bool blank = true;
    // Blank lines are dropped only here, at the end of the source; before an end line they count
    // as empty fields or comment lines.
    for (const auto& line : lines) blank = blank && line.empty();
    if (!blank) finish(std::string(EndLineMark));
}

// Entries start at 0, meaning not carried, and become 1 only when shown to survive. The pair 0x81
// 0x40 sits at 0x81 * 256 + 0x40 = 33088, the single byte 0x41 at 65536 + 65 = 65601.
RoundTripTable::RoundTripTable() : carried_(65536 + 256, 0) {
    std::string probe;
    std::vector<unsigned> codes;
    const auto add = [&](unsigned code, std::string_view bytes) {
        codes.push_back(code);
        probe.append(bytes).push_back('\n');
    };
    for (unsigned byte = 1; byte < 256; ++byte)
        if (byte != '\n' && !IsCp932LeadByte(static_cast<std::uint8_t>(byte)))
            add(65536 + byte, std::string(1, static_cast<char>(byte)));
    for (unsigned lead = 0x81; lead < 256; ++lead) {
        if (!IsCp932LeadByte(static_cast<std::uint8_t>(lead))) continue;
        for (unsigned trail = 1; trail < 256; ++trail)
            if (IsTrailByte(static_cast<std::uint8_t>(trail)))
                add(lead * 256 + trail, std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
    const std::optional<std::string> converted = Utf8ToCp932(Cp932ToUtf8(probe));
    if (!converted) return;  // the table says nothing is carried: every record is asked line by line
    const std::string& back = *converted;
    // The newline separates the probe's lines and so can't be probed itself. Without this entry
    // Carries would be false for any record, since their lines end in CR LF.
    carried_[65536 + '\n'] = 1;
    std::size_t at = 0;
    std::size_t backAt = 0;
    // codes, probe and back are walked in step: the n-th code belongs to the n-th line of both
    // texts.
    for (unsigned code : codes) {
        const std::size_t end = probe.find('\n', at);
        const std::size_t backEnd = back.find('\n', backAt);
        if (backEnd == std::string::npos) return;  // lines lost: the table says nothing is carried
        carried_[code] = probe.compare(at, end - at, back, backAt, backEnd - backAt) == 0 ? 1 : 0;
        at = end + 1;
        backAt = backEnd + 1;
    }
}

bool RoundTripTable::Carries(std::string_view text) const {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto byte = static_cast<std::uint8_t>(text[k]);
        if (!IsCp932LeadByte(byte)) {
            if (!carried_[65536 + byte]) return false;
            continue;
        }
        // The size test comes first, so that a lead byte at the very end is refused without
        // reading past the text.
        if (k + 1 == text.size() || !carried_[byte * 256u + static_cast<std::uint8_t>(text[k + 1])]) return false;
        ++k;
    }
    return true;
}

std::string PackSource(const Context& context, const RoundTripTable& roundTrips, int category, std::string_view record,
                       const std::string& serial) {
    const auto refuse = [&](const std::string& why) {
        return UsageError{"record " + serial + " " + why};
    };
    if (record.empty()) throw refuse("has no place in its data file (a damaged offset)");
    if (record.size() >= static_cast<std::size_t>(WindowSize)) throw refuse("is too long for pack");
    if (!record.ends_with(CrLf)) throw refuse("does not end with CR LF");
    std::vector<std::string_view> lines;
    // The CR LF check above ensures that find succeeds for every start inside the record, so end
    // is never npos here.
    for (std::size_t start = 0; start < record.size();) {
        const std::size_t end = record.find(CrLf, start);
        lines.push_back(record.substr(start, end - start));
        start = end + CrLf.size();
    }
    const auto fields = static_cast<std::size_t>(Categories[category].fieldCount);
    // Whether UTF-8 carries the record back unchanged is looked up for each
    // character, and only a record that may fail is converted line by line,
    // to name the line: a conversion there and back of every line cost five
    // times the export.
    const bool carried = context.sjis || roundTrips.Carries(record);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string where = "line " + std::to_string(i + 1);
        // (find_first_of would call memchr once for every byte of the line)
        if (std::any_of(line.begin(), line.end(), [](char c) { return c == '\0' || c == '\x1A' || c == '\r' || c == '\n'; }))
            throw refuse(where + " holds a NUL, 0x1A, lone CR or lone LF byte");
        // One comparison covers both faults: of 7 lines, the first 6 must not begin with the mark
        // and the seventh must.
        if (line.starts_with(EndLineMark) != (i + 1 == lines.size()))
            throw refuse(i + 1 == lines.size() ? "does not end with a line beginning with ---"
                                               : where + " begins with --- before the end line");
        // A false answer from the table is not yet a refusal; the line itself decides. A
        // conversion that gives nothing also compares unequal and is refused.
        if (!carried && Utf8ToCp932(Cp932ToUtf8(line)) != std::string(line))
            throw refuse(where + " holds bytes that UTF-8 cannot carry back unchanged; use --sjis to export and to pack");
    }
    // The end line is among the lines, hence the + 1 here and the - 1 in the message.
    if (lines.size() < fields + 1)
        throw refuse("has " + std::to_string(lines.size() - 1) + " field lines; pack wants " + std::to_string(fields));
    const std::optional<RecordParts> parts = SplitRecordText(category, record);
    if (!parts) throw refuse(RecordTextProblem(category, record));
    std::string text;
    for (const std::string& line : parts->fields) text.append(line).append("\n");
    if (!parts->comment.empty()) text += "\n";  // the empty line before the comment
    for (const std::string& line : parts->comment) text.append(line).append("\n");
    return text.append(parts->endLine).append("\n");
}

}  // namespace karuno::krn
