// scan, list and show: the title screen, the result list and the record view.
#include <optional>
#include <span>

#include "browse/searches.h"
#include "browse/sort_hits.h"
#include "tools/krn/field_names.h"
#include "tools/krn/commands.h"
#include "tools/krn/machine_rows.h"
#include "tools/krn/field_names.h"
#include "views/category_caption.h"
#include "views/record_text.h"
#include "views/row_text.h"

namespace karuno::krn {

namespace {
constexpr int DefaultListWidth = 80;
constexpr int MaxListWidth = 4000;
}  // namespace

// The option wins over the terminal's width. A --width beyond the limit is an error, while a wider
// terminal is quietly cut to it; without a known width the default applies.
int ListWidth(const Context& context) {
    auto width = context.args.Value(Flag::Width);
    if (width) return ParseNumber(*width, 1, MaxListWidth, "--width");
    return context.io.columns > 0 ? std::min(context.io.columns, MaxListWidth) : DefaultListWidth;
}

std::string LaidRow(const std::string& left, const std::string& right, int rightColumn, int columns) {
    // The right text starts rightColumn columns before the edge, over the
    // left text, and whatever passes the edge is clipped.
    const int start = columns - rightColumn;
    // With 80 columns and rightColumn 20, start is 60 and the left text keeps its first 60 bytes.
    // A shorter left text is not padded here, so the right one would then follow it directly.
    std::string row = left.substr(0, static_cast<std::size_t>(std::max(start, 0)));
    // When the right text is wider than the row, its head is cut: 10 columns and rightColumn 14
    // give start -4, so its first 4 bytes are dropped.
    row += start >= 0 ? right : right.substr(std::min(right.size(), static_cast<std::size_t>(-start)));
    row.resize(static_cast<std::size_t>(columns), ' ');
    // The cuts above count bytes and may split a two-byte character, so this has to come after the
    // last of them.
    BlankHalfCharacters(row);
    return row;
}

HitOrder HitOrderOf(const Context& context, int category) {
    const std::optional<std::string> asked = context.args.Value(Flag::Sort);
    if (!asked) return {};
    std::string field = *asked;
    const bool descending = field.ends_with(",-");
    // Drops the ",-" that asks for descending order, leaving the field name alone to be resolved.
    if (descending) field.resize(field.size() - 2);
    // Field lines are numbered from 0, so a result at or past fieldCount is no field line and
    // cannot be sorted by.
    const int line = ResolveField(category, context.ToSjis(field, "--sort"), field);
    if (line >= Categories[category].fieldCount) throw UsageError{"--sort takes a field line; the memo is none"};
    return {line, descending};
}

namespace {

// A hit as a machine row: where it is, its year key, its title and its row.
std::vector<Cell> HitCells(Engine& engine, int file, int slot, const std::string& row) {
    const int category = engine.curCategory;
    RecordLines record;
    if (SeekRecordText(engine.openData, slot)) record = ReadRecordLines(category, engine.openData.dataStream, 0);
    // A record that could not be read, or has too few lines, gets empty fields here, so the title
    // and year can be indexed below.
    record.fields.resize(static_cast<std::size_t>(Categories[category].fieldCount));
    char serial[8];
    std::snprintf(serial, sizeof serial, "%02d%02d", file, slot);
    const int yearField = Categories[category].yearField;
    // The order of these cells has to match HitColumns(). A category without a year line gives
    // null rather than a number.
    return {Cell::Number(file),
            Cell::Number(slot),
            Cell::Text(serial),
            yearField == NoYearField ? Cell::Null() : Cell::Number(YearKey(record.fields[static_cast<std::size_t>(yearField)].c_str())),
            Cell::Text(record.fields[0]),
            Cell::Text(row)};
}

}  // namespace

// Sorts engine.hits in place, then prints a row per hit. A caller that passes `everyCategory`
// supplies the writer, and each row then starts with the category's prefix, so its columns must
// begin with one for that.
void PrintHitRows(const Context& context, Engine& engine, int columns, const MachineRows* everyCategory) {
    SortHits(engine, HitOrderOf(context, engine.curCategory));
    const HitList& hits = engine.hits;
    const RowFormat format = RowFormatOf(context);
    // Built inside the optional only when the caller gave no writer. `machine` refers to it, so it
    // has to live until the loop is done.
    const std::optional<MachineRows> own =
            everyCategory ? std::nullopt : std::optional<MachineRows>(std::in_place, context, format, HitColumns());
    const MachineRows& machine = everyCategory ? *everyCategory : *own;
    // A slot of NoRecord ends the list even when hitCount is larger.
    for (std::size_t i = 0; i < hits.hitCount && hits.slotNumbers[i] != NoRecord; ++i) {
        const int file = hits.fileNumbers[i];
        const int slot = hits.slotNumbers[i];
        // Hits are numbered from 1 for the row text and HitRecord, while the arrays are indexed
        // from 0.
        const int hit = static_cast<int>(i) + 1;
        const RowText row = HitRowText(engine.openData, engine.collection, engine.curCategory, hit,
                                       HitRecord(hits, hit), columns);
        const std::string laid = LaidRow(row.left, row.right, row.rightColumn, columns);
        if (format == RowFormat::Text) {
            context.PrintLine(laid);
        } else if (everyCategory) {
            std::vector<Cell> cells = HitCells(engine, file, slot, laid);
            cells.insert(cells.begin(), Cell::Text(Categories[engine.curCategory].prefix));
            machine.Write(cells);
        } else {
            machine.Write(HitCells(engine, file, slot, laid));
        }
    }
    // The file stays open across the rows and is closed once here, after the last of them has been
    // read.
    CloseDataFile(engine.openData);
}

int RunScan(Context& context) {
    context.args.ExpectCount(0, 1);
    // The only positional argument scan accepts is the collection directory, so a count of 1 means
    // it was given. list and show ask the same with their own arguments added: 2 and 3.
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 1);
    Engine engine;
    StartEngine(engine, CollectionDir(dir));
    NoteEmptyCollection(context, engine.collection, -1);
    const RowFormat format = RowFormatOf(context);
    const MachineRows machine(context, format, ScanColumns());
    for (int c = 0; c < CategoryTotal; ++c) {
        // The slots that hold a record, as the title screen counts them.
        const int records = context.args.Has(Flag::AllSlots) ? engine.collection.categoryCounts[c]
                                                             : engine.collection.recordCounts[c];
        if (format != RowFormat::Text) {
            const std::string display = Categories[c].displayName;  // two characters, a space between
            // The last cell divides the slot count, not `records`, so the number of data files is
            // the same with or without the all-slots option.
            machine.Write({Cell::Text(Categories[c].prefix), Cell::Text(display.substr(0, 2) + display.substr(4, 2)),
                           Cell::Number(records), Cell::Number(engine.collection.categoryCounts[c] / SlotsPerFile)});
            continue;
        }
        context.PrintLine(CategoryButtonCaption(c, records));
    }
    return ExitDone;
}

int RunList(Context& context) {
    context.args.ExpectCount(1, 2);
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 2);
    // Read before the collection is opened, so a bad --width is reported first.
    const int columns = ListWidth(context);
    Engine engine;
    OpenCategory(engine, dir, ParseCategory(context, context.args.At(0, "CATEGORY")), &context);
    if (context.args.Has(Flag::Oldest))
        ListOldestFirst(engine);
    else
        ListNewestFirst(engine);
    if (context.args.Has(Flag::AllSlots)) {
        // Every slot, the empty ones too, for scripts that go by slot.
        ListWholeCategory(engine.hits, engine.collection, engine.curCategory, !context.args.Has(Flag::Oldest),
                          SlotsListed::Every);
        // The view's counts still describe the list that was replaced and have to follow the new
        // one.
        engine.view.shownCount = engine.view.totalCount = engine.hits.hitCount;
    }
    PrintHitRows(context, engine, columns);
    return ExitDone;
}

int RunShow(Context& context) {
    context.args.ExpectCount(2, 3);
    const std::string dir = TakeCollectionDir(context, context.args.Positional().size() == 3);
    Engine engine;
    const int category = ParseCategory(context, context.args.At(0, "CATEGORY"));
    OpenCategory(engine, dir, category, &context);
    const RecordRef ref = RecordArgument(context, engine, 1);

    OpenDataFile(engine.openData, engine.collection, category, ref.fileNumber);
    // Also places the stream at the record: both output branches read on from here, and both must
    // do so before the data file is closed.
    if (!SeekRecordText(engine.openData, ref.slot))
        throw UsageError{"record " + context.args.At(1, "FFSS") +
                         " cannot be read: its data file is damaged or names no record there"};
    if (const RowFormat format = RowFormatOf(context); format != RowFormat::Text) {
        // The record for machines: where it is, its fields by their ASCII
        // keys, its comment (lines joined by LF) and its memo.
        RecordLines record = ReadRecordLines(category, engine.openData.dataStream);
        CloseDataFile(engine.openData);
        LoadMemoBlock(engine.memo, ref.fileNumber);
        const int fieldCount = Categories[category].fieldCount;
        // Missing fields become empty and surplus ones are dropped, so the loop below finds
        // exactly one text per field line.
        record.fields.resize(static_cast<std::size_t>(fieldCount));
        // Columns and cells grow side by side and must stay in step: 4 for the place, one per
        // field line, then comment and memo.
        std::vector<ColumnDef> columns = {{"category", ""}, {"serial", ""}, {"file", ""}, {"slot", ""}};
        char serial[8];
        std::snprintf(serial, sizeof serial, "%02d%02d", ref.fileNumber, ref.slot);
        std::vector<Cell> cells = {Cell::Text(Categories[category].prefix), Cell::Text(serial),
                                   Cell::Number(ref.fileNumber), Cell::Number(ref.slot)};
        for (int line = 0; line < fieldCount; ++line) {
            columns.push_back({AsciiFieldKey(category, line), ""});
            cells.push_back(Cell::Text(record.fields[static_cast<std::size_t>(line)]));
        }
        std::string comment;
        // The LF goes before every line but the first, so lines a, b and c give "a\nb\nc" with
        // none at the end.
        for (std::size_t i = 0; i < record.comment.size(); ++i) comment += (i ? "\n" : "") + record.comment[i];
        columns.insert(columns.end(), {{"comment", ""}, {"memo", ""}});
        // The memo is looked up by slot alone, so the block loaded above has to be that of the
        // record's own data file.
        cells.insert(cells.end(), {Cell::Text(comment), Cell::Text(std::string(MemoEntry(engine.memo, ref.slot)))});
        // The writer is made this late because its columns depend on the category.
        MachineRows(context, format, columns).Write(cells);
        return ExitDone;
    }
    const std::string text = ComposeRecordText(category, engine.openData.dataStream);
    CloseDataFile(engine.openData);
    LoadMemoBlock(engine.memo, ref.fileNumber);

    // The view's CR LF line ends become the platform's.
    std::string lines;
    // Only a CR directly before an LF is dropped; a lone CR stays. Going byte by byte is sound,
    // since the second byte of a Shift-JIS character is never CR or LF.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
    context.io.out << context.Printed(lines);
    context.PrintLine("Memo:" + std::string(MemoEntry(engine.memo, ref.slot)));
    return ExitDone;
}

}  // namespace karuno::krn
