// import csv: records from the CSV exports of web services and
// spreadsheets, written through the collection's data-file writer.
//
// Each row becomes one record (tools/krn/import_rows.h): the mapped
// columns fill field lines, the rating, the other kept columns and the
// review fill the comment, a memo column the record's memo. Every row is
// checked before anything is written, and nothing is written unless every
// row can be (or --skip-bad is given).
//
// Re-importing is safe: a row whose record is in the category already (the
// same ID line; the same title and year for a row without an ID) is left
// out when it is the same, and replaces the record in its place with
// --update when it changed. New records fill the free slots of the
// category's last data file first, then new data files; one commit of the
// writer puts them all in place under the writer lock.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>

#include "collection/category_fields.h"
#include "collection/collection_home.h"
#include "collection/data_file_bytes.h"
#include "collection/data_file_writer.h"
#include "collection/index_files.h"
#include "collection/memo_store.h"
#include "text/cp932.h"
#include "text/sjis_bytes.h"
#include "tools/krn/commands.h"
#include "tools/krn/file_bytes.h"
#include "tools/krn/import_presets.h"
#include "tools/krn/import_rows.h"
#include "tools/krn/raw_data_file.h"

namespace karuno::krn {

namespace {

std::string ReadWhole(const Context& context, const std::string& path) {
    if (path == "-") return {std::istreambuf_iterator<char>(context.io.in), std::istreambuf_iterator<char>()};
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) throw UsageError{SystemError(path, errno)};
    return bytes;
}

// Whether `bytes` read as code page 932: every byte a character of its own
// or a lead byte followed by a trail byte.
bool ReadsAsCp932(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (!IsCp932LeadByte(byte)) continue;
        if (i + 1 == bytes.size() || !IsTrailByte(static_cast<std::uint8_t>(bytes[i + 1]))) return false;
        ++i;
    }
    return true;
}

// Whether the CSV is code page 932: --sjis, --encoding sjis, or auto and
// not UTF-8. A file that is not UTF-8 but reads as code page 932 is
// refused with the way to take it.
bool CsvIsSjis(const Context& context, const std::string& path, std::string_view bytes) {
    const std::string encoding = context.args.Value(Flag::Encoding).value_or(context.sjis ? "sjis" : "utf-8");
    if (encoding == "sjis") return true;
    const auto bad = FirstInvalidUtf8(bytes);
    if (!bad) return false;
    if (ReadsAsCp932(bytes)) {
        if (encoding == "auto") {
            context.Note(path + " is not UTF-8; it is read as code page 932 (Shift-JIS)");
            return true;
        }
        throw UsageError{path + ": invalid UTF-8 at byte " + std::to_string(*bad + 1) +
                         "; the file reads as code page 932 (Shift-JIS), as a spreadsheet saves it on a Japanese "
                         "system: add --sjis or --encoding sjis (--encoding auto takes such a file by itself); "
                         "nothing was written"};
    }
    return false;  // each row names its own bad bytes
}

int FieldWithKey(int category, std::string_view key) {
    for (const CategoryField& field : CategoryFields(category))
        if (field.slot < Categories[category].fieldCount && std::string_view(field.asciiKey) == key) return field.slot;
    return -1;
}

// What says that a row and a record are the same note: the ID line, or
// where that is empty the title and the year.
std::string Identity(int category, const std::vector<std::string>& fields) {
    const auto at = [&](int line) { return line >= 0 && static_cast<std::size_t>(line) < fields.size() ? fields[static_cast<std::size_t>(line)] : std::string(); };
    const std::string id = at(FieldWithKey(category, "id"));
    if (!id.empty()) return "id\n" + id;
    return "title\n" + at(0) + "\n" + at(Categories[category].yearField);
}

// The film a record or row is, whatever its ID: its title and year.
std::string FilmIdentity(int category, const std::vector<std::string>& fields) {
    const int year = Categories[category].yearField;
    return "film\n" + (fields.empty() ? std::string() : fields[0]) + "\n" +
           (year >= 0 && static_cast<std::size_t>(year) < fields.size() ? fields[static_cast<std::size_t>(year)] : "");
}

struct ExistingRecord {
    RecordRef ref;
    std::string text;  // as the data file holds it
    std::string memo;
};

// The records of the category now, by identity; the empty slots of each
// data file are counted in `emptySlots`.
std::map<std::string, ExistingRecord> ExistingRecords(const Engine& engine, int category,
                                                      std::map<int, int>& emptySlots) {
    std::map<std::string, ExistingRecord> records;
    MemoStore memo;
    LoadMemoMap(memo, engine.collection, category);
    for (int file = 0; file < FilesPerCategory; ++file) {
        const auto path = engine.collection.listing.Find(DataFilePath(engine.collection.dataDir, category, file));
        if (!path) continue;
        RawDataFile data;
        if (!ReadRawDataFile(*path, data)) throw UsageError{SystemError(*path, errno) + "; nothing was written"};
        LoadMemoBlock(memo, file);
        for (int slot = 0; slot < SlotsPerFile; ++slot) {
            const std::string_view text = data.Record(slot);
            if (datafile::IsEmptyRecord(text)) {
                ++emptySlots[file];
                continue;
            }
            std::vector<std::string> fields;
            for (std::size_t start = 0; fields.size() < static_cast<std::size_t>(Categories[category].fieldCount);) {
                const std::size_t end = text.find("\r\n", start);
                if (end == std::string_view::npos) break;
                fields.emplace_back(text.substr(start, end - start));
                start = end + 2;
            }
            const ExistingRecord record{{static_cast<std::uint8_t>(file), static_cast<std::uint8_t>(slot)},
                                        std::string(text), std::string(MemoEntry(memo, slot))};
            records.try_emplace(Identity(category, fields), record);
            records.try_emplace(FilmIdentity(category, fields), record);
        }
    }
    return records;
}

std::string Serial(RecordRef ref) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d", ref.fileNumber, ref.slot);
    return text;
}

// The shelves a goodreads row may be on to be imported.
bool TakesShelf(const Context& context, const std::string& shelf) {
    if (const auto given = context.args.Value(Flag::Shelf)) {
        std::string_view rest = *given;
        while (true) {
            const std::size_t comma = rest.find(',');
            if (rest.substr(0, comma) == shelf) return true;
            if (comma == std::string_view::npos) return false;
            rest.remove_prefix(comma + 1);
        }
    }
    return shelf != "to-read" && shelf != "currently-reading";
}

enum class RowState { New, Same, MemoAdded, Changed };

struct PlannedRow {
    const ImportedRow* row;
    RowState state = RowState::New;
    const ExistingRecord* existing = nullptr;
    RecordRef placed{};
    std::string merged;  // Changed: the record as --update writes it
};

// A record's lines: its field lines, its comment lines and its end line.
struct RecordParts {
    std::vector<std::string> fields, comment;
    std::string endLine = "---";
};

RecordParts SplitRecord(std::string_view text, int fieldCount) {
    RecordParts parts;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (!lines.empty() && lines.back().starts_with("---")) {
        parts.endLine = lines.back();
        lines.pop_back();
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        (i < static_cast<std::size_t>(fieldCount) ? parts.fields : parts.comment).push_back(lines[i]);
    parts.fields.resize(static_cast<std::size_t>(fieldCount));
    return parts;
}

std::string JoinRecord(const RecordParts& parts) {
    std::string text;
    for (const auto* lines : {&parts.fields, &parts.comment})
        for (const std::string& line : *lines) text += line + "\r\n";
    return text + parts.endLine + "\r\n";
}

// The label of a comment line that import writes ("Rating" of "Rating:
// 4/5", "Watched" of "Watched: 2024-01-04"); empty for any other line.
std::string LabelOf(const std::string& line) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0 || colon > 20) return {};
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(line[i])) && line[i] != ' ') return {};
    return line.substr(0, colon);
}

// What --update makes of a record and the row that changed it: the row's
// fields where it has them, else the record's; the comment's labelled
// lines in the record's order, each replaced by the row's line of that
// label, then the row's new ones (the rating always first); then the row's
// own text (a review), or the record's when the row has none. So a file
// with fewer columns (watched.csv after ratings.csv, diary.csv after
// reviews.csv) takes nothing away, and the same rows again change nothing.
RecordParts Merged(const RecordParts& row, const RecordParts& record) {
    RecordParts merged;
    merged.fields = row.fields;
    merged.endLine = record.endLine;
    for (std::size_t i = 0; i < merged.fields.size() && i < record.fields.size(); ++i)
        if (merged.fields[i].empty()) merged.fields[i] = record.fields[i];
    std::vector<std::pair<std::string, std::string>> rowLabelled;  // label, line
    std::vector<std::string> rowText, recordText, labelled;
    for (const std::string& line : row.comment) {
        if (const std::string label = LabelOf(line); !label.empty()) rowLabelled.emplace_back(label, line);
        else rowText.push_back(line);
    }
    std::vector<bool> used(rowLabelled.size(), false);
    for (const std::string& line : record.comment) {
        const std::string label = LabelOf(line);
        if (label.empty()) {
            recordText.push_back(line);
            continue;
        }
        std::string kept = line;
        for (std::size_t i = 0; i < rowLabelled.size(); ++i)
            if (!used[i] && rowLabelled[i].first == label) {
                kept = rowLabelled[i].second;
                used[i] = true;
                break;
            }
        labelled.push_back(kept);
    }
    for (std::size_t i = 0; i < rowLabelled.size(); ++i)
        if (!used[i]) labelled.push_back(rowLabelled[i].second);
    std::stable_partition(labelled.begin(), labelled.end(), [](const std::string& line) { return LabelOf(line) == "Rating"; });
    bool anyText = false;
    for (const std::string& line : rowText) anyText = anyText || !line.empty();
    merged.comment = labelled;
    for (const std::string& line : anyText ? rowText : recordText) merged.comment.push_back(line);
    return merged;
}

}  // namespace

int RunImport(Context& context) {
    context.args.ExpectCount(3, 3);
    if (context.args.At(0, "FORMAT") != "csv")
        throw UsageError{"import reads csv only, not \"" + context.args.At(0, "FORMAT") + "\""};
    const std::string path = context.args.At(1, "FILE");
    const std::string shownPath = path == "-" ? "standard input" : path;
    const int category = ParseCategory(context, context.args.At(2, "CATEGORY"));

    const std::string bytes = ReadWhole(context, path);
    RowOptions options;
    options.csvSjis = CsvIsSjis(context, shownPath, bytes);
    options.noForm = context.args.Has(Flag::Strict) ? NoForm::Refuse : NoForm::LeaveOut;
    const std::vector<CsvRow> rows = [&] {
        try {
            return ReadCsv(bytes);
        } catch (const UsageError& error) {
            throw UsageError{shownPath + ": " + error.message + "; nothing was written"};
        }
    }();
    if (rows.size() < 2) throw UsageError{shownPath + ": no rows under the header line"};
    const std::vector<std::string>& header = rows[0].fields;

    // The preset: the one named, told by the header where the family has
    // several files; without --preset, the export the header is, or generic.
    const std::optional<std::string> presetName = context.args.Value(Flag::Preset);
    const Preset* preset = PresetOfHeader(presetName.value_or(""), header);
    if (preset == nullptr) preset = presetName ? PresetNamed(*presetName) : &GenericPreset();
    else if (!presetName && !preset->file.empty())
        context.Note(shownPath + " has the header of " + std::string(preset->name) + "'s " +
                     std::string(preset->file) + ": taken with --preset " + std::string(preset->name));
    std::vector<std::string> unused;
    const std::vector<MappedColumn> map = MapColumns(context, category, *preset, header, options.csvSjis, unused);
    for (const std::string& name : unused)
        context.Note(shownPath + ": the column \"" + name + "\" goes to no field (--map FIELD=\"" + name + "\" takes it)");

    // Every row checked before anything is written.
    std::vector<ImportedRow> imported;
    int refused = 0, blank = 0, shelved = 0;
    const bool skipping = context.args.Has(Flag::SkipBad) || context.args.Has(Flag::DryRun);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ImportedRow row = ImportRow(category, *preset, map, header.size(), rows[i], options);
        const std::string where = shownPath + ", line " + std::to_string(row.line);
        if (!row.refusal.empty()) {
            ++refused;
            context.io.err << "krn import: " << where << ": " << row.refusal << (skipping ? " (skipped)" : "") << '\n';
            continue;
        }
        if (!preset->shelfColumn.empty() && !TakesShelf(context, row.shelf)) {
            ++shelved;
            continue;
        }
        if (row.blank) {
            ++blank;
            continue;
        }
        for (const std::string& note : row.notes) context.Note(where + ": " + note);
        imported.push_back(std::move(row));
    }
    if (shelved > 0)
        context.Note(std::to_string(shelved) + " rows on the shelves to-read and currently-reading (or another not "
                     "named by --shelf) are left out");
    if (blank > 0)
        context.Note(std::to_string(blank) + " rows hold no field and no comment (a memo alone makes no record) and "
                     "are left out");

    const auto out = context.args.Value(Flag::Output);
    const std::string outDir = out ? *out : DefaultCollectionDir(context);
    const bool dryRun = context.args.Has(Flag::DryRun);
    if (!dryRun && refused > 0 && !context.args.Has(Flag::SkipBad))
        throw UsageError{std::to_string(refused) + " of " + std::to_string(rows.size() - 1) +
                         " rows cannot be imported; nothing was written (--skip-bad writes the others)"};
    // The records there are read under the writer lock, held until every
    // record is in place: two imports at once cannot both take a row for
    // new. A dry run reads them without it and makes nothing.
    std::optional<DataFileChange> change;
    if (!dryRun) {
        if (std::string error; !CreateCollectionDir(outDir, error)) throw UsageError{error};
        change.emplace(CollectionDir(outDir), category);
        if (!change->IsHeld()) throw UsageError{change->Problem() + "; nothing was written"};
    }
    Engine engine;
    const bool folderThere = [&] {
        std::error_code error;
        return std::filesystem::is_directory(outDir, error);
    }();
    if (folderThere) StartEngine(engine, CollectionDir(outDir));

    // New, the same as a record there, or changed.
    std::map<int, int> emptySlots;
    const std::map<std::string, ExistingRecord> existing =
            folderThere ? ExistingRecords(engine, category, emptySlots) : std::map<std::string, ExistingRecord>{};
    const bool update = context.args.Has(Flag::Update);
    std::vector<PlannedRow> planned;
    int same = 0, changed = 0, memosAdded = 0;
    for (const ImportedRow& row : imported) {
        PlannedRow plan{&row, RowState::New, nullptr, {}, {}};
        const std::vector<std::string> fields(row.lines.begin(), row.lines.begin() + static_cast<std::ptrdiff_t>(row.fieldLines));
        const auto found = existing.find(Identity(category, fields));
        if (const auto film = existing.find(FilmIdentity(category, fields));
            found == existing.end() && preset->filmsOnce && film != existing.end()) {
            plan.state = RowState::Same;
            plan.existing = &film->second;
            plan.placed = film->second.ref;
            ++same;
            if (dryRun)
                context.Note(shownPath + ", line " + std::to_string(row.line) + ": the film is there as " +
                             Serial(plan.placed) + " (" + std::string(preset->file) + " names films, once)");
        } else if (found != existing.end()) {
            plan.existing = &found->second;
            plan.placed = found->second.ref;
            const int fieldCount = Categories[category].fieldCount;
            plan.merged = JoinRecord(Merged(SplitRecord(row.RecordText(), fieldCount),
                                            SplitRecord(found->second.text, fieldCount)));
            const bool sameText = found->second.text == plan.merged;
            const bool sameMemo = row.memo.empty() || row.memo == found->second.memo;
            plan.state = sameText && sameMemo ? RowState::Same
                         : sameText && found->second.memo.empty() ? RowState::MemoAdded
                                                                  : RowState::Changed;
            const std::string where = shownPath + ", line " + std::to_string(row.line) + ": ";
            if (plan.state == RowState::Same) {
                ++same;
                if (dryRun) context.Note(where + "the same as " + Serial(plan.placed));
            } else if (plan.state == RowState::MemoAdded) {
                ++memosAdded;
                context.Note(where + "the same as " + Serial(plan.placed) + ", which gets the row's memo");
            } else {
                ++changed;
                context.Note(where + (update ? "replaces " : "changed from ") + Serial(plan.placed) +
                             (update ? "" : " (left out; --update replaces it)"));
            }
        }
        planned.push_back(plan);
    }
    const auto count = [&](RowState state) {
        return std::count_if(planned.begin(), planned.end(), [&](const PlannedRow& p) { return p.state == state; });
    };
    const std::string summary = std::to_string(count(RowState::New)) + " new, " + std::to_string(same + memosAdded) +
                                " the same, " + std::to_string(changed) + " changed";

    if (dryRun) {
        for (const PlannedRow& plan : planned) {
            if (plan.state == RowState::New) context.io.out << context.Printed(plan.row->PackSource());
            if (plan.state != RowState::Changed || !update) continue;
            // The record as --update would make it, as pack reads it.
            const RecordParts merged = SplitRecord(plan.merged, Categories[category].fieldCount);
            std::string source;
            for (const std::string& line : merged.fields) source += line + "\n";
            if (!merged.comment.empty()) source += "\n";
            for (const std::string& line : merged.comment) source += line + "\n";
            context.io.out << context.Printed(source + merged.endLine + "\n");
        }
        context.Note(summary + (refused > 0 ? ", " + std::to_string(refused) + " cannot be imported" : "") +
                     "; nothing was written (--dry-run)");
        return refused == 0 ? ExitDone : ExitUsage;
    }
    const Collection& collection = engine.collection;
    const bool hadIndexFiles = [&] {
        for (int f = 1; f <= Categories[category].slotCount; ++f)
            if (FindCollectionFile(IndexFilePath(collection.dataDir, category, f))) return true;
        return false;
    }();

    // One change of the writer: the changed records in their places, the
    // new ones into free slots, all put in place by one commit.
    std::map<int, int> added, replaced;
    int lastFileBefore = -1;
    for (int n = FilesPerCategory - 1; n >= 0 && lastFileBefore < 0; --n)
        if (DataFileExists(collection, category, n)) lastFileBefore = n;
    bool anyChange = false;
    {
        for (PlannedRow& plan : planned) {
            if (plan.state == RowState::New) {
                const auto ref = change->Add(plan.row->RecordText());
                if (!ref)
                    throw UsageError{shownPath + ", line " + std::to_string(plan.row->line) + ": " + change->Problem() +
                                     "; nothing was written"};
                plan.placed = *ref;
                ++added[ref->fileNumber];
                anyChange = true;
            } else if (plan.state == RowState::Changed && update) {
                const StageOutcome outcome = change->Put(plan.placed, plan.existing->text, plan.merged);
                if (outcome != StageOutcome::Staged)
                    throw UsageError{shownPath + ", line " + std::to_string(plan.row->line) + ": record " +
                                     Serial(plan.placed) + ": " +
                                     (outcome == StageOutcome::RecordChanged ? "another writer changed it meanwhile"
                                                                             : change->Problem()) +
                                     "; nothing was written"};
                ++replaced[plan.placed.fileNumber];
                anyChange = true;
            }
        }
        if (anyChange && !change->Commit()) throw UsageError{change->Problem() + "; nothing was written"};
        change.reset();  // the lock goes; the memo writer takes it for each memo
    }
    for (int file = 0; file < FilesPerCategory; ++file) {
        const int adds = added.count(file) ? added[file] : 0;
        const int updates = replaced.count(file) ? replaced[file] : 0;
        if (adds == 0 && updates == 0) continue;
        const std::string name = FileName(DataFilePath(collection.dataDir, category, file));
        context.io.out << name << ": ";
        if (file > lastFileBefore) {
            context.io.out << adds << " records";
            if (adds < SlotsPerFile) context.io.out << " and " << SlotsPerFile - adds << " empty ones";
        } else {
            const int left = (emptySlots.count(file) ? emptySlots[file] : 0) - adds;
            std::string parts;
            if (adds > 0) parts = std::to_string(adds) + " records added";
            if (updates > 0) parts += (parts.empty() ? "" : ", ") + std::to_string(updates) + " records replaced";
            context.io.out << parts;
            if (adds > 0 && left > 0) context.io.out << " and " << left << " empty ones left";
        }
        context.io.out << '\n';
    }

    // The memos, each through the memo writer (which takes the lock itself).
    MemoStore memo;
    LoadMemoMap(memo, collection, category);
    ConsoleUi ui(context);
    ui.SetSubject(memo.memoPath);
    int memoFailures = 0, oldMemos = 0;
    for (const PlannedRow& plan : planned) {
        const bool written = plan.state == RowState::New || plan.state == RowState::MemoAdded ||
                             (plan.state == RowState::Changed && update);
        if (!written) continue;
        LoadMemoBlock(memo, plan.placed.fileNumber);
        const std::string_view old = MemoEntry(memo, plan.placed.slot);
        if (plan.row->memo.empty()) {
            if (plan.state == RowState::New && !old.empty()) ++oldMemos;
            continue;
        }
        if (old == plan.row->memo) continue;
        const int before = ui.MessagesShown();
        errno = 0;
        SaveMemo(memo, ui, plan.placed, plan.row->memo, true);
        if (ui.MessagesShown() != before) ++memoFailures;
    }
    if (oldMemos > 0)
        context.Note(FileName(memo.memoPath) + " holds memos of " + std::to_string(oldMemos) +
                     " empty slots the new records took; they show on the new records");
    context.Note(summary + (update ? "" : changed > 0 ? " (left out)" : "") +
                 (refused > 0 ? "; " + std::to_string(refused) + " rows were skipped (--skip-bad)" : ""));
    if (anyChange && hadIndexFiles)
        context.Note(std::string("the index files of ") + Categories[category].prefix +
                     " no longer match; the program offers to refresh them (or: krn index DIR refresh " +
                     Categories[category].prefix + ")");
    if (memoFailures > 0)
        throw UsageError{std::to_string(memoFailures) + " memos could not be stored; the records are written, and "
                         "the same import again stores the memos"};
    return ExitDone;
}

}  // namespace karuno::krn
