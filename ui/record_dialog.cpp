/*
 * Runs the dialog that enters a new record or changes an existing one. NewRecord and EditRecord
 * prepare a RecordEditing, and RunRecordDialog shows the dialog over it: Fill puts the parts into
 * the boxes, and OK leads through Store, which gathers them with Entered, has Refusal check them
 * and calls the writer. Store leaves its result in the same RecordEditing, and only when that says
 * `stored` does RunRecordDialog keep the undo step and update the window. A refused or failed
 * store leaves the dialog open with what was typed.
 */
#include "ui/record_dialog.h"

#include <cstdio>
#include <optional>

#include "collection/category_fields.h"
#include "collection/data_file_bytes.h"
#include "collection/data_file_writer.h"
#include "collection/memo_store.h"
#include "collection/record_fields.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "ui/record_changes.h"
#include "ui/record_texts.h"
#include "ui/record_view.h"

namespace karuno::ui {

using namespace platform;
namespace ids = karuno::resources;
namespace texts = record_texts;

namespace {

constexpr std::string_view CrLf = "\r\n";

// One opening of the record dialog: the record it changes (none for a new
// one) with its text as read, which the writer compares the slot with,
// and what the boxes were filled with, so that a part the user left alone
// is stored as it was, byte for byte.
struct RecordEditing {
    Application& app;
    int category;
    // Also tells the two uses apart: without it Store adds a record, with it Store replaces the
    // one in that slot.
    std::optional<RecordRef> ref;
    // Moves on to the newer text when another writer changed the record while the dialog was open.
    std::string expected;
    // The starting point of Entered, which replaces only what the boxes changed.
    RecordParts shown;
    GenreLine genres;
    std::string commentShown;  // the comment box's text as filled
    // Set by Store once the writer succeeded; storedAt, historyIds and written hold a result only
    // then.
    bool stored = false;
    RecordRef storedAt;
    std::vector<std::uint64_t> historyIds;
    std::string written;
};

// Empty when the category has no field for its genre line, so that callers get no words instead of
// a null field.
std::span<const GenreWord> GenreWordsOf(int category) {
    const CategoryField* field = FieldOfSlot(category, GenreFieldLine(category));
    return field != nullptr ? field->words : std::span<const GenreWord>();
}

void Fill(WindowHandle dialog, RecordEditing& editing) {
    const int genreLine = GenreFieldLine(editing.category);
    const RecordParts& parts = editing.shown;
    // A field's box id is the base plus its line number. The genre line has no such box: its words
    // go to check boxes and the rest to the box for others.
    for (std::size_t line = 0; line < parts.fields.size(); ++line)
        if (static_cast<int>(line) != genreLine)
            SetDlgItemText(dialog, ids::RecordFieldBaseId + static_cast<int>(line), parts.fields[line]);
    if (genreLine >= 0) {
        editing.genres = SplitGenreLine(GenreWordsOf(editing.category), parts.fields[static_cast<std::size_t>(genreLine)]);
        for (std::size_t word = 0; word < editing.genres.ticked.size(); ++word)
            CheckDlgButton(dialog, ids::RecordGenreBaseId + static_cast<int>(word),
                           editing.genres.ticked[word] ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemText(dialog, ids::RecordGenreOthersId, editing.genres.others);
    }
    std::string comment;
    for (std::size_t line = 0; line < parts.comment.size(); ++line) {
        // CR LF goes between the lines and not after the last: "a" and "b" become "a\r\nb", which
        // CommentLines splits into the same two lines.
        if (line > 0) comment += CrLf;
        comment += parts.comment[line];
    }
    SetDlgItemText(dialog, ids::RecordCommentId, comment);
    // Read back from the box instead of keeping `comment`: should the box return the text in
    // another form than it was given, Entered would otherwise take that for a change by the user.
    editing.commentShown = GetDlgItemText(dialog, ids::RecordCommentId);
    SetFocus(GetDlgItem(dialog, ids::RecordFieldBaseId));
}

// Splits at each CR LF. "a\r\nb" gives "a" from 0 to 1, then starts at 3, finds no further CR LF
// and takes the rest, "b". A text ending in CR LF gives a last empty line, and an empty text gives
// no lines at all.
std::vector<std::string> CommentLines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(CrLf, start);
        // On the last line `end` is npos; the huge length is cut by substr to what is left.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + CrLf.size();
    }
    return lines;
}

// The record as the boxes hold it.
RecordParts Entered(WindowHandle dialog, const RecordEditing& editing) {
    // Starts from the parts as read, so that whatever is not replaced below is stored unchanged.
    RecordParts parts = editing.shown;
    const int genreLine = GenreFieldLine(editing.category);
    for (std::size_t line = 0; line < parts.fields.size(); ++line)
        if (static_cast<int>(line) != genreLine)
            parts.fields[line] = GetDlgItemText(dialog, ids::RecordFieldBaseId + static_cast<int>(line));
    if (genreLine >= 0) {
        GenreLine genres = editing.genres;
        for (std::size_t word = 0; word < genres.ticked.size(); ++word)
            genres.ticked[word] = IsDlgButtonChecked(dialog, ids::RecordGenreBaseId + static_cast<int>(word)) == BST_CHECKED;
        genres.others = GetDlgItemText(dialog, ids::RecordGenreOthersId);
        // The genre line is joined anew only when a tick or the other words changed; joining it
        // regardless could alter the spacing or order of a line the user never touched.
        if (genres.ticked != editing.genres.ticked || genres.others != editing.genres.others)
            parts.fields[static_cast<std::size_t>(genreLine)] = JoinGenreLine(GenreWordsOf(editing.category), genres);
    }
    const std::string comment = GetDlgItemText(dialog, ids::RecordCommentId);
    // Compared with the box's own text from Fill, so an untouched comment keeps its original
    // lines.
    if (comment != editing.commentShown) parts.comment = CommentLines(comment);
    return parts;
}

// Why the entered record cannot be stored, for the user; "" when it can.
std::string Refusal(int category, const RecordParts& parts) {
    // The form is checked first and emptiness last, so a fault in the parts is named before the
    // record is called empty.
    const PartsProblem problem = CheckRecordParts(category, parts);
    switch (problem.fault) {
    case PartsFault::None:
        break;
    case PartsFault::EndMarkInside:
        // A field number below 0 means that the mark stands in the comment. Comment lines count
        // from 0 and are told to the user from 1: commentLine 2 is reported as 3.
        if (problem.field >= 0) {
            std::string label = ids::RecordFieldLabel(*FieldOfSlot(category, problem.field));
            if (label.ends_with("\x81\x46")) label.resize(label.size() - 2);  // its "："
            return texts::EndMarkFieldBefore + label + texts::EndMarkFieldAfter;
        }
        return texts::EndMarkCommentBefore + std::to_string(problem.commentLine + 1) + texts::EndMarkCommentAfter;
    case PartsFault::TooLong:
        return texts::TooLongBefore + std::to_string(problem.bytes) + texts::TooLongAfter;
    case PartsFault::LineByte:
    case PartsFault::FieldCount:
    case PartsFault::NoEndLine:
        return texts::LineByte;
    }
    // An empty record text is how a slot without a record reads; EditRecord would then report the
    // record as gone.
    if (datafile::IsEmptyRecord(JoinRecordParts(parts))) return texts::EmptyRecord;
    return {};
}

// OK: stores the record, or says why not and keeps the dialog open.
void Store(WindowHandle dialog, RecordEditing& editing) {
    const RecordParts parts = Entered(dialog, editing);
    if (const std::string refusal = Refusal(editing.category, parts); !refusal.empty()) {
        MessageBox(dialog, refusal, texts::RecordCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::string text = JoinRecordParts(parts);
    const std::string& dataDir = editing.app.engine.collection.dataDir;
    // A new record has no text to compare with and skips this. `stored` stays false, so
    // RunRecordDialog leaves the window and the undo steps alone.
    if (editing.ref && text == editing.expected) {
        EndDialog(dialog, 0);  // nothing changed: nothing is written
        return;
    }
    // PutRecord gets the text the slot is expected to hold, so a record written meanwhile is
    // noticed. AddRecords finds the slot itself and reports it in `placed`.
    const DataFileWriteResult result = editing.ref
                                           ? PutRecord(dataDir, editing.category, *editing.ref, editing.expected, text)
                                           : AddRecords(dataDir, editing.category, {text});
    if (result.outcome == StageOutcome::RecordChanged) {
        // Another writer changed the record: what it wrote is what a second
        // OK stores over, deliberately (and it stays in the history).
        std::string problem;
        // When the reading fails, `expected` stays as it was, and a second OK is compared with the
        // old text again.
        if (std::optional<std::string> now = ReadRecordText(dataDir, editing.category, *editing.ref, problem))
            editing.expected = std::move(*now);
        MessageBox(dialog, texts::ChangedMeanwhile, texts::RecordCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!result.written) {
        MessageBox(dialog, texts::NotWritten + result.problem, texts::RecordCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The record itself is written at this point, so the user is told of the missing history and
    // the dialog still closes as stored.
    if (!result.historyProblem.empty())
        MessageBox(dialog, texts::NoHistory + result.historyProblem, texts::RecordCaption, MB_OK | MB_ICONEXCLAMATION);
    editing.stored = true;
    // One text was handed to AddRecords, so the first place is the new record's.
    editing.storedAt = editing.ref ? *editing.ref : result.placed.front();
    editing.historyIds = result.historyIds;
    // Moved only now, after the writer has used it; the undo step later compares the slot with
    // exactly this text.
    editing.written = std::move(text);
    EndDialog(dialog, 1);
}

// A new record put into a slot whose memo was left there (krn rm clears
// it, other writers may not) keeps that memo, as krn add does; the user
// is told which record took it and what it says.
void NoteMemoTaken(Application& app, int category, RecordRef ref) {
    // A separate store, so that looking up this memo does not disturb the one engine.memo has
    // loaded for the window.
    MemoStore memos;
    LoadMemoMap(memos, app.engine.collection, category);
    LoadMemoBlock(memos, ref.fileNumber);
    // A view from the store `memos`, which has to live until the message is put together; an empty
    // memo means there is nothing to tell.
    const std::string_view memo = MemoEntry(memos, ref.slot);
    if (memo.empty()) return;
    char serial[8];
    std::snprintf(serial, sizeof serial, "%02d%02d", ref.fileNumber, ref.slot);
    const std::string name = std::string(Categories[category].prefix) + " " + serial;
    MessageBox(app.windows.main, texts::TakesMemoBefore + name + texts::TakesMemoAfter + std::string(memo),
               texts::RecordCaption, MB_OK | MB_ICONINFORMATION);
}

void RunRecordDialog(RecordEditing& editing) {
    Application& app = editing.app;
    // Stored before the dialog opens, because showing the changed record afterwards refills the
    // memo box and would lose what was typed.
    if (app.engine.view.viewMode == ViewMode::RecordMode) SaveShownMemo(app);
    DialogBox(resources::RecordDialog(editing.category, !editing.ref), app.windows.main,
              [&editing](WindowHandle dialog, unsigned message, WordParam wordParam, LongParam) {
                  if (message == WM_INITDIALOG) {
                      Fill(dialog, editing);
                      return false;  // the focus is set
                  }
                  if (message != WM_COMMAND) return false;
                  switch (static_cast<int>(wordParam & 0xFFFF)) {
                  case IDOK:
                      Store(dialog, editing);
                      return true;
                  case IDCANCEL:
                      EndDialog(dialog, 0);
                      return true;
                  default:
                      return false;
                  }
              });
    // Cancel and an OK without changes both end here.
    if (!editing.stored) return;
    KeepUndoableRecordChange(app, editing.historyIds, editing.written);
    // Selects the record and, in record mode, opens it; the note about its memo comes after, over
    // a window that already shows the new record.
    ShowRecordChange(app, editing.storedAt, true);
    if (!editing.ref) NoteMemoTaken(app, editing.category, editing.storedAt);
}

void Tell(Application& app, const std::string& text) {
    MessageBox(app.windows.main, text, texts::RecordCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

void NewRecord(Application& app) {
    if (app.engine.view.viewMode == ViewMode::TitleMode) return;
    const int category = app.engine.curCategory;
    RecordEditing editing{app, category, std::nullopt, {}, {}, {}, {}, false, {}, {}, {}};
    // One empty string for each field line: Fill and Entered run over fields.size() and index the
    // genre line in it, so with no entries no field box would be read.
    editing.shown.fields.assign(static_cast<std::size_t>(Categories[category].fieldCount), std::string());
    RunRecordDialog(editing);
}

void EditRecord(Application& app) {
    const std::optional<RecordRef> ref = RecordAtHand(app);
    if (!ref) return;
    const int category = app.engine.curCategory;
    std::string problem;
    std::optional<std::string> text = ReadRecordText(app.engine.collection.dataDir, category, *ref, problem);
    if (!text) {
        Tell(app, texts::Unreadable + problem);
        return;
    }
    // The list can still hold a record whose slot was emptied since it was filled.
    if (datafile::IsEmptyRecord(*text)) {
        Tell(app, texts::Gone);
        return;
    }
    std::optional<RecordParts> parts = SplitRecordText(category, *text);
    // A text that does not split into fields cannot be spread over the boxes, so the dialog is not
    // opened and the reason is told.
    if (!parts) {
        Tell(app, texts::Damaged + RecordTextProblem(category, *text));
        return;
    }
    // The text exactly as read becomes `expected`, which the slot is compared with at OK.
    RecordEditing editing{app, category, *ref, std::move(*text), std::move(*parts), {}, {}, false, {}, {}, {}};
    RunRecordDialog(editing);
}

}  // namespace karuno::ui
