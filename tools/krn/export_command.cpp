// export: every record of a category with its fields, its comment and its
// memo, as JSON Lines or CSV; or as the text that pack reads, byte for byte
// the records of the data files.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "collection/memo_store.h"
#include "text/cp932.h"
#include "text/sjis_bytes.h"
#include "tools/krn/commands.h"
#include "tools/krn/field_names.h"
#include "tools/krn/machine_rows.h"
#include "tools/krn/markdown_export.h"
#include "tools/krn/raw_data_file.h"
#include "views/record_text.h"

namespace karuno::krn {

namespace {

constexpr std::string_view CrLf = "\r\n";
constexpr std::string_view EndLineMark = "---";

// CSV quoting, on Shift-JIS text (no trail byte is a quote, comma, CR or
// LF). A lead byte without its trail byte is left out, as in the other
// rows for machines.
std::string CsvField(std::string_view text) {
    std::string whole;
    for (std::size_t i = 0; i < text.size(); i += Cp932CharacterSize(text, i))
        if (!IsBrokenLeadByte(text, i)) whole += text.substr(i, Cp932CharacterSize(text, i));
    if (whole.find_first_of(",\"\r\n") == std::string::npos) return whole;
    std::string quoted = "\"";
    for (char c : whole) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Serial(int file, int slot) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d", file, slot);
    return text;
}

// Which characters of code page 932 UTF-8 carries back to the same bytes:
// every one-byte character and every lead and trail byte pair, found once
// by converting them all there and back in one go, each on a line of its
// own. The conversion goes character by character, so a text whose every
// character is carried is carried whole.
class RoundTripTable {
public:
    RoundTripTable() : carried_(65536 + 256, 0) {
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
        carried_[65536 + '\n'] = 1;
        std::size_t at = 0;
        std::size_t backAt = 0;
        for (unsigned code : codes) {
            const std::size_t end = probe.find('\n', at);
            const std::size_t backEnd = back.find('\n', backAt);
            if (backEnd == std::string::npos) return;  // lines lost: the table says nothing is carried
            carried_[code] = probe.compare(at, end - at, back, backAt, backEnd - backAt) == 0 ? 1 : 0;
            at = end + 1;
            backAt = backEnd + 1;
        }
    }

    // True only when UTF-8 surely carries the text back unchanged.
    bool Carries(std::string_view text) const {
        for (std::size_t k = 0; k < text.size(); ++k) {
            const auto byte = static_cast<std::uint8_t>(text[k]);
            if (!IsCp932LeadByte(byte)) {
                if (!carried_[65536 + byte]) return false;
                continue;
            }
            if (k + 1 == text.size() || !carried_[byte * 256u + static_cast<std::uint8_t>(text[k + 1])]) return false;
            ++k;
        }
        return true;
    }

private:
    std::vector<std::uint8_t> carried_;  // pairs by lead * 256 + trail, one-byte characters from 65536
};

// The pack source text of one record (Shift-JIS, LF line ends): its field
// lines, an empty line and its comment lines when it has a comment, its end
// line. A record that pack could not make again byte for byte is refused.
std::string PackSource(const Context& context, const RoundTripTable& roundTrips, int category, std::string_view record,
                       const std::string& serial) {
    const auto refuse = [&](const std::string& why) {
        return UsageError{"record " + serial + " " + why + "; nothing was exported"};
    };
    if (record.empty()) throw refuse("has no place in its data file (a damaged offset)");
    if (record.size() >= static_cast<std::size_t>(WindowSize)) throw refuse("is too long for pack");
    if (!record.ends_with(CrLf)) throw refuse("does not end with CR LF");
    std::vector<std::string_view> lines;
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
        if (line.starts_with(EndLineMark) != (i + 1 == lines.size()))
            throw refuse(i + 1 == lines.size() ? "does not end with a line beginning with ---"
                                               : where + " begins with --- before the end line");
        if (!carried && Utf8ToCp932(Cp932ToUtf8(line)) != std::string(line))
            throw refuse(where + " holds bytes that UTF-8 cannot carry back unchanged; use --sjis to export and to pack");
    }
    if (lines.size() < fields + 1)
        throw refuse("has " + std::to_string(lines.size() - 1) + " field lines; pack wants " + std::to_string(fields));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == fields && i + 1 < lines.size()) text += "\n";  // the empty line before the comment
        text.append(lines[i]).append("\n");
    }
    return text;
}

// Every record of the category as pack source text. All records are checked
// before the first is printed, so that a refusal leaves no partial export
// for a pack at the other end of a pipe.
int ExportPackSource(const Context& context, const Engine& engine, int category) {
    const RoundTripTable roundTrips;
    for (const bool print : {false, true}) {
        for (int file = 0; file < FilesPerCategory; ++file) {
            // The file as the collection spells it on disk (cook0000.krn).
            const std::optional<std::string> path =
                engine.collection.listing.Find(DataFilePath(engine.collection.dataDir, category, file));
            if (!path) continue;
            RawDataFile data;
            if (!ReadRawDataFile(*path, data)) throw UsageError{SystemError(*path, errno)};
            for (int slot = 0; slot < SlotsPerFile; ++slot) {
                const std::string text = PackSource(context, roundTrips, category, data.Record(slot), Serial(file, slot));
                if (print) context.io.out << context.Printed(text);
            }
        }
    }
    return ExitDone;
}

}  // namespace

int RunExport(Context& context) {
    context.args.ExpectCount(1, 2);
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 2);
    const std::string format = context.args.Value(Flag::ExportFormat).value_or("jsonl");
    const bool csv = format == "csv";
    const bool asciiKeys = context.args.Value(Flag::Keys).value_or("labels") == "ascii";
    Engine engine;
    const int category = ParseCategory(context, context.args.At(0, "CATEGORY"));
    OpenCategory(engine, dir, category, &context);
    if (format == "pack") return ExportPackSource(context, engine, category);
    const int fieldCount = Categories[category].fieldCount;

    // The names of the columns, Shift-JIS.
    std::vector<std::string> keys = {"serial"};
    for (int line = 0; line < fieldCount; ++line)
        keys.push_back(asciiKeys ? std::string(AsciiFieldKey(category, line)) : FieldKey(category, line));
    keys.push_back("comment");
    keys.push_back("memo");
    std::optional<MarkdownExport> markdown;
    if (format == "markdown") markdown.emplace(context);
    if (csv) {
        std::string header;
        for (std::size_t i = 0; i < keys.size(); ++i) header += (i ? "," : "") + CsvField(keys[i]);
        context.io.out << context.Printed(header) << "\r\n";
    }

    for (int file = 0; file < FilesPerCategory; ++file) {
        if (!DataFileExists(engine.collection, category, file)) continue;
        OpenDataFile(engine.openData, engine.collection, category, file);
        LoadMemoBlock(engine.memo, file);
        for (int slot = 0; slot < SlotsPerFile; ++slot) {
            RecordLines record;
            if (SeekRecordText(engine.openData, slot))
                record = ReadRecordLines(category, engine.openData.dataStream);
            record.fields.resize(static_cast<std::size_t>(fieldCount));
            std::string comment;
            for (std::size_t i = 0; i < record.comment.size(); ++i)
                comment += (i ? "\n" : "") + record.comment[i];

            std::vector<std::string> values = {Serial(file, slot)};
            values.insert(values.end(), record.fields.begin(), record.fields.end());
            values.push_back(comment);
            values.emplace_back(MemoEntry(engine.memo, slot));
            if (markdown) {
                markdown->Write(Categories[category].prefix, keys, values);
                continue;
            }
            // Quoted and escaped as Shift-JIS, then converted.
            std::string line;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (csv)
                    line += (i ? "," : "") + CsvField(values[i]);
                else
                    line += (i ? "," : "{") + JsonQuoted(keys[i]) + ":" + JsonQuoted(values[i]);
            }
            context.io.out << context.Printed(line) << (csv ? "\r\n" : "}\n");
        }
    }
    CloseDataFile(engine.openData);
    if (markdown) markdown->Finish();
    return ExitDone;
}

}  // namespace karuno::krn
