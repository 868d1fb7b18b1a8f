// export: every record of a category with its fields, its comment and its
// memo, as JSON Lines or CSV; or as the text that pack reads, byte for byte
// the records of the data files.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "collection/empty_slots.h"
#include "collection/memo_store.h"
#include "text/cp932.h"
#include "text/sjis_bytes.h"
#include "tools/krn/commands.h"
#include "tools/krn/field_names.h"
#include "tools/krn/machine_rows.h"
#include "tools/krn/markdown_export.h"
#include "tools/krn/pack_source.h"
#include "tools/krn/raw_data_file.h"
#include "views/record_text.h"

namespace karuno::krn {

namespace {

// Whether a spreadsheet would run the cell as a formula (=, +, -, @, or a
// tab or CR before one): such a cell is written after a quote ('=1+1), as
// the OWASP rule has it, and so is one that begins with a quote already,
// so that import takes exactly one quote off again.
bool NeedsFormulaQuote(std::string_view cell) {
    return !cell.empty() && (std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos ||
                             (cell[0] == '\'' && cell.size() > 1 &&
                              std::string_view("=+-@\t\r'").find(cell[1]) != std::string_view::npos));
}

// CSV quoting, on Shift-JIS text (no trail byte is a quote, comma, CR or
// LF). A lead byte without its trail byte is left out, as in the other
// rows for machines.
std::string CsvField(std::string_view text) {
    std::string whole;
    for (std::size_t i = 0; i < text.size(); i += Cp932CharacterSize(text, i))
        if (!IsBrokenLeadByte(text, i)) whole += text.substr(i, Cp932CharacterSize(text, i));
    if (NeedsFormulaQuote(whole)) whole.insert(0, 1, '\'');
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
            RawRecordReader data;
            if (!data.Open(*path)) throw UsageError{SystemError(*path, errno)};
            for (int slot = 0; slot < SlotsPerFile; ++slot) {
                const std::optional<std::string_view> record = data.Record(slot);
                if (!record) throw UsageError{SystemError(*path, errno)};
                std::string text;
                try {
                    text = PackSource(context, roundTrips, category, *record, Serial(file, slot));
                } catch (const UsageError& refused) {
                    throw UsageError{refused.message + "; nothing was exported"};
                }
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
    const bool allSlots = context.args.Has(Flag::AllSlots);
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
    if (format == "markdown") markdown.emplace(context, category);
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
            // An empty slot is no record; one that holds a memo is kept, so
            // that no memo is left behind.
            if (!allSlots && IsEmptySlot(engine.collection, category, file, slot) && MemoEntry(engine.memo, slot).empty())
                continue;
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
                markdown->Write(keys, values);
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
