// export: every record of a category with its fields by label, its comment
// and its memo, as JSON Lines or CSV.
#include <ostream>

#include "collection/memo_store.h"
#include "tools/krn/commands.h"
#include "tools/krn/field_names.h"
#include "views/record_text.h"

namespace karuno::krn {

namespace {

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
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

}  // namespace

int RunExport(Context& context) {
    context.args.ExpectCount(2, 2);
    const std::string format = context.args.Value("--format").value_or("jsonl");
    if (format != "jsonl" && format != "csv")
        throw UsageError{"--format takes jsonl or csv, not \"" + format + "\""};
    const bool csv = format == "csv";
    Engine engine;
    const int category = ParseCategory(context, context.args.At(1, "CATEGORY"));
    OpenCategory(engine, context.args.At(0, "DIR"), category);
    const int fieldCount = Categories[category].fieldCount;

    // The names of the columns, in the printed encoding.
    std::vector<std::string> keys = {"serial"};
    for (int line = 0; line < fieldCount; ++line) keys.push_back(context.Printed(FieldKey(category, line)));
    keys.push_back("comment");
    keys.push_back("memo");
    if (csv) {
        for (std::size_t i = 0; i < keys.size(); ++i) context.io.out << (i ? "," : "") << CsvField(keys[i]);
        context.io.out << "\r\n";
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
            for (const auto& field : record.fields) values.push_back(context.Printed(field));
            values.push_back(context.Printed(comment));
            values.push_back(context.Printed(MemoEntry(engine.memo, slot)));
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (csv)
                    context.io.out << (i ? "," : "") << CsvField(values[i]);
                else
                    context.io.out << (i ? "," : "{") << JsonString(keys[i]) << ":" << JsonString(values[i]);
            }
            context.io.out << (csv ? "\r\n" : "}\n");
        }
    }
    CloseDataFile(engine.openData);
    return ExitDone;
}

}  // namespace karuno::krn
