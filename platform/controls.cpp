// The controls: "BUTTON" (push, owner-drawn, check box, radio button,
// group box), "EDIT" (single-line, multi-line) and "STATIC". Their text
// crosses the layer as code page 932 bytes.

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QToolTip>

#include <algorithm>

#include "platform/internal/geometry.h"
#include "platform/internal/indicator_style.h"
#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"
#include "platform/internal/widgets.h"
#include "text/sjis_bytes.h"

namespace karuno::platform::detail {
namespace {

constexpr int RefusalNoteMilliseconds = 4000;

// "&x" marks a mnemonic; a label shows the text without the marks.
QString WithoutMnemonics(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after a mark is taken as it stands, so "&File" shows as "File" and "&&" as
        // "&". A mark at the very end has nothing to skip to and stays.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// Characters (whole code points) of a text.
std::vector<QString> CodePoints(const QString& text) {
    std::vector<QString> points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        points.push_back(text.mid(i, length));
        i += length - 1;
    }
    return points;
}

// What the text holds in code page 932; characters it cannot hold are
// left out (the controls never let such text in).
std::string Cp932Of(const QString& text) {
    // The whole text is converted in one go where that works. When that fails it is taken apart,
    // so that one bad character costs itself and not the rest.
    if (auto bytes = ToCp932(text)) return *bytes;
    std::string kept;
    for (const QString& point : CodePoints(text)) kept += ToCp932(point).value_or(std::string());
    return kept;
}

// Bytes of the text in code page 932 (a line end of a multi-line edit
// counts as "\r\n"); characters it cannot hold count nothing.
std::size_t BytesOf(const QString& text, bool multiLine) {
    // The text holds a line end as one "\n", which the conversion counts as one byte, so each gets
    // one more here: "a\nb" converts to 3 bytes and counts 4 in a multi-line edit.
    std::size_t lineEnds = multiLine ? static_cast<std::size_t>(text.count(u'\n')) : 0;
    if (auto bytes = ToCp932(text)) return bytes->size() + lineEnds;
    std::size_t bytes = lineEnds;
    for (const QString& point : CodePoints(text)) bytes += ToCp932(point).value_or(std::string()).size();
    return bytes;
}

// The character index at a byte offset (an offset inside a character
// rounds up to its end). Each character of code page 932 is one UTF-16
// unit, so the bytes and the text walk in step.
qsizetype IndexOfByte(const QString& text, std::size_t offset, bool multiLine) {
    std::string bytes = Cp932Of(text);
    std::size_t at = 0;  // in bytes of `bytes`
    std::size_t counted = 0;  // in bytes as the program counts them
    qsizetype index = 0;
    // Stops at the first character boundary at or past the offset. In "あb", offsets 1 and 2 both
    // give index 1 and offset 3 gives 2. An offset beyond the text gives its length.
    while (counted < offset && at < bytes.size() && index < text.size()) {
        const std::size_t length = Cp932CharacterSize(bytes, at);
        // Two counters are needed because a line end moves one byte on in the converted text but
        // two in the program's count.
        counted += (multiLine && bytes[at] == '\n') ? 2 : length;
        at += length;
        ++index;
    }
    return index;
}

// The character indexes of ascending byte offsets, in one walk over the
// text (as IndexOfByte gives each).
std::vector<qsizetype> IndexesOfBytes(const QString& text, const std::vector<std::size_t>& offsets, bool multiLine) {
    std::string bytes = Cp932Of(text);
    std::vector<qsizetype> indexes;
    std::size_t at = 0;
    std::size_t counted = 0;
    qsizetype index = 0;
    for (std::size_t offset : offsets) {
        // Position and count carry over from one offset to the next, which is why the offsets have
        // to ascend: after offset 6, an offset 2 would get the index that belongs to 6. Equal
        // offsets give equal indexes.
        while (counted < offset && at < bytes.size() && index < text.size()) {
            const std::size_t length = Cp932CharacterSize(bytes, at);
            counted += (multiLine && bytes[at] == '\n') ? 2 : length;
            at += length;
            ++index;
        }
        indexes.push_back(index);
    }
    return indexes;
}

// A colour `part` (0..1) of the way from `from` to `to`.
QColor Mixed(const QColor& from, const QColor& to, double part) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * part),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * part),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * part));
}

// Shows a multi-line edit's marks as extra selections: the current one in
// the palette's highlight colours and underlined, the others in a paler
// highlight over the text's own colour, so that the one F3 went to stands
// out in any palette.
void ShowMarks(WindowRecord& record, QPlainTextEdit& edit) {
    constexpr double OtherMarkStrength = 0.35;
    QList<QTextEdit::ExtraSelection> selections;
    const QPalette& palette = edit.palette();
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor pale = Mixed(palette.color(QPalette::Active, QPalette::Base), highlight, OtherMarkStrength);
    for (std::size_t k = 0; k < record.marks.size(); ++k) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(edit.document());
        selection.cursor.setPosition(record.marks[k].first);
        selection.cursor.setPosition(record.marks[k].second, QTextCursor::KeepAnchor);
        if (static_cast<int>(k) == record.currentMark) {
            selection.format.setBackground(highlight);
            selection.format.setForeground(palette.color(QPalette::Active, QPalette::HighlightedText));
            selection.format.setFontUnderline(true);
            selection.format.setUnderlineColor(palette.color(QPalette::Active, QPalette::HighlightedText));
        } else {
            selection.format.setBackground(pale);
            selection.format.setForeground(palette.color(QPalette::Active, QPalette::Text));
        }
        selections.append(selection);
    }
    edit.setExtraSelections(selections);
}

// Whether a single-line edit shows all of `text` in its width.
bool FitsWidth(const QLineEdit& line, const QString& text) {
    QStyleOptionFrame option;
    option.initFrom(&line);
    option.lineWidth = line.hasFrame() ? line.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &line) : 0;
    QRect contents = line.style()->subElementRect(QStyle::SE_LineEditContents, &option, &line);
    QMargins margins = line.textMargins();
    constexpr int InnerMargin = 2;  // QLineEdit keeps this much on each side
    int room = contents.width() - margins.left() - margins.right() - 2 * InnerMargin;
    return QFontMetrics(line.font()).horizontalAdvance(text) <= room;
}

// What a number box (ES_NUMBER) takes: a digit or a mark of a date.
bool IsNumberCharacter(const QString& point) {
    return point.size() == 1 && ((point[0] >= u'0' && point[0] <= u'9') || point[0] == u'/' || point[0] == u'.' ||
                                 point[0] == u'-');
}

// What the user put into an edit: the characters between the unchanged
// start and end of its text.
struct Insertion {
    qsizetype at = 0;      // where they went in
    qsizetype length = 0;  // how many went in
    QString kept;          // what of them may stay
    bool refused = false;  // something was left out
    QString unmappable;    // the first character left out for having no code page 932 form
    QString notNumber;     // the first character left out of a number box (ES_NUMBER)
    bool full = false;     // the byte limit or the width stopped the rest
    bool atLimit = false;  // the byte limit did
};

// Keeps of an insertion only what code page 932 can hold, up to the byte
// limit (a line end counts two bytes in a multi-line edit) and as long as
// `fits` accepts the text.
Insertion FilterInsertion(const QString& before, const QString& edited, std::size_t limit, bool multiLine,
                          const std::function<bool(const QString&)>& fits, bool numberOnly = false) {
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < edited.size() && before[prefix] == edited[prefix]) ++prefix;
    if (prefix > 0 && edited[prefix - 1].isHighSurrogate()) --prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < edited.size() - prefix &&
           before[before.size() - 1 - suffix] == edited[edited.size() - 1 - suffix]) {
        ++suffix;
    }
    if (suffix > 0 && edited[edited.size() - suffix].isLowSurrogate()) --suffix;
    QString head = edited.left(prefix);
    QString tail = edited.right(suffix);
    Insertion insertion;
    insertion.at = prefix;
    insertion.length = edited.size() - prefix - suffix;
    std::size_t bytes = BytesOf(head, multiLine) + BytesOf(tail, multiLine);
    for (const QString& point : CodePoints(edited.mid(prefix, insertion.length))) {
        if (numberOnly && !IsNumberCharacter(point)) {
            insertion.refused = true;
            if (insertion.notNumber.isEmpty()) insertion.notNumber = point;
            continue;
        }
        std::size_t length = BytesOf(point, multiLine);
        if (length == 0) {
            insertion.refused = true;
            if (insertion.unmappable.isEmpty()) insertion.unmappable = point;
            continue;
        }
        const bool overLimit = limit != 0 && bytes + length > limit;
        if (overLimit || (fits && !fits(head + insertion.kept + point + tail))) {
            insertion.refused = true;
            insertion.full = true;
            insertion.atLimit = overLimit;
            break;
        }
        insertion.kept += point;
        bytes += length;
    }
    return insertion;
}

// A short note under a control (for a multi-line edit, under its caret)
// until the next key or a few seconds have passed.
void ShowNoteUnder(QWidget* widget, const QString& note) {
    QPoint at = widget->mapToGlobal(QPoint(0, widget->height()));
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        const QRect caret = edit->cursorRect();
        if (edit->viewport()->rect().contains(caret.center()))
            at = edit->viewport()->mapToGlobal(caret.bottomLeft());
    }
    QToolTip::showText(at, note, widget, QRect(), RefusalNoteMilliseconds);
}

// A refused input is never left out silently: a beep, and a note under
// the edit that says what was refused and why, until the next key or a
// few seconds have passed.
void ShowRefusal(QWidget* edit, const Insertion& insertion, std::size_t limit) {
    QApplication::beep();
    QString why;
    if (!insertion.unmappable.isEmpty())
        why = QStringLiteral("「%1」は入力できない文字です").arg(insertion.unmappable);
    if (!insertion.notNumber.isEmpty()) {
        if (!why.isEmpty()) why += u'\n';
        why += QStringLiteral("ここには数字と / . - だけを入力できます");
    }
    if (insertion.full) {
        if (!why.isEmpty()) why += u'\n';
        why += insertion.atLimit ? QStringLiteral("これ以上入力できません（%1バイトまで）").arg(limit)
                                 : QStringLiteral("これ以上入力できません（枠の幅まで）");
    }
    ShowNoteUnder(edit, why);
}

// The user typed, pasted or composed into a single-line edit: what code
// page 932 cannot hold, what passes the byte limit and, without
// ES_AUTOHSCROLL, what its width cannot show is refused, with a beep and
// a note.
void AcceptEdit(WindowHandle window, const QString& edited) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || !record->widget) return;
    auto* line = static_cast<QLineEdit*>(record->widget.data());
    std::function<bool(const QString&)> fits;
    if ((record->style & ES_AUTOHSCROLL) == 0) fits = [line](const QString& text) { return FitsWidth(*line, text); };
    Insertion insertion =
        FilterInsertion(record->acceptedText, edited, record->textLimit, false, fits, (record->style & ES_NUMBER) != 0);
    QString result = edited;
    if (insertion.kept.size() != insertion.length) {
        result.replace(insertion.at, insertion.length, insertion.kept);
        line->setText(result);
        line->setCursorPosition(static_cast<int>(insertion.at + insertion.kept.size()));
    }
    if (insertion.refused) ShowRefusal(line, insertion, record->textLimit);
    // Input that was refused as a whole changes nothing, not even the
    // modified state, which Qt set for the attempt.
    const bool changed = result != record->acceptedText;
    record->acceptedModified = record->acceptedModified || changed;
    line->setModified(record->acceptedModified);
    if (!changed) return;
    record->acceptedText = result;
    NotifyParent(window, WM_COMMAND, static_cast<WordParam>(record->id), MakeLong(0, EN_CHANGE));
}

// The same for a multi-line edit that the user may write in.
void AcceptMultiLineEdit(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    // textChanged also fires for changes made by the program and for the correction below. The
    // flag keeps both from being filtered and reported as user input.
    if (record == nullptr || !record->widget || record->settingText) return;
    auto* edit = static_cast<QPlainTextEdit*>(record->widget.data());
    QString edited = edit->toPlainText();
    Insertion insertion = FilterInsertion(record->acceptedText, edited, record->textLimit, true, {});
    if (insertion.kept.size() != insertion.length) {
        // Replaces the inserted range alone through a cursor. Setting the whole text would discard
        // the undo history and move the cursor.
        QTextCursor cursor(edit->document());
        cursor.setPosition(static_cast<int>(insertion.at));
        cursor.setPosition(static_cast<int>(insertion.at + insertion.length), QTextCursor::KeepAnchor);
        record->settingText = true;
        cursor.insertText(insertion.kept);
        edit->setTextCursor(cursor);
        record->settingText = false;
    }
    if (insertion.refused) ShowRefusal(edit, insertion, record->textLimit);
    // The text is read again, because the correction may have changed it since `edited` was taken.
    const bool changed = edit->toPlainText() != record->acceptedText;
    record->acceptedModified = record->acceptedModified || changed;
    edit->document()->setModified(record->acceptedModified);
    if (!changed) return;
    record->acceptedText = edit->toPlainText();
    NotifyParent(window, WM_COMMAND, static_cast<WordParam>(record->id), MakeLong(0, EN_CHANGE));
}

// An automatic radio button checks itself and clears the others of its
// group.
void CheckRadioInGroup(WindowHandle window) {
    // The group includes the clicked button, so one pass checks it and clears the others.
    // setChecked does not emit clicked, so the siblings send no BN_CLICKED of their own.
    for (WindowHandle member : GroupOf(window)) {
        WindowRecord* sibling = FindWindowRecord(member);
        if (sibling == nullptr || sibling->kind != WindowKind::RadioButton || !sibling->widget) continue;
        if ((sibling->style & BS_KINDMASK) != BS_AUTORADIOBUTTON) continue;
        static_cast<QAbstractButton*>(sibling->widget.data())->setChecked(member == window);
    }
}

QWidget* MakeButton(WindowRecord& record, const QString& text, QWidget* parent) {
    WindowHandle handle = record.handle;
    auto notify = [handle] {
        if (WindowRecord* button = FindWindowRecord(handle)) {
            NotifyParent(handle, WM_COMMAND, static_cast<WordParam>(button->id), MakeLong(0, BN_CLICKED));
        }
    };
    auto arrow = [handle](bool forward) { return MoveInGroup(handle, forward); };
    unsigned kind = record.style & BS_KINDMASK;
    QAbstractButton* button = nullptr;
    switch (kind) {
        case BS_OWNERDRAW:
            record.kind = WindowKind::OwnerDrawButton;
            button = new OwnerDrawButton(handle, parent);
            break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX: {
            record.kind = WindowKind::CheckBox;
            // A plain check box is changed only by the program.
            std::function<void()> onClick;
            if (kind == BS_AUTOCHECKBOX) {
                onClick = [handle] {
                    if (WindowRecord* own = FindWindowRecord(handle); own != nullptr && own->widget) {
                        auto* check = static_cast<QAbstractButton*>(own->widget.data());
                        check->setChecked(!check->isChecked());
                    }
                };
            }
            button = new StateButton<QCheckBox>(text, parent, std::move(onClick), arrow);
            button->setStyle(IndicatorStyle());
            break;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: {
            record.kind = WindowKind::RadioButton;
            std::function<void()> onClick;
            if (kind == BS_AUTORADIOBUTTON) onClick = [handle] { CheckRadioInGroup(handle); };
            auto* radio = new StateButton<QRadioButton>(text, parent, std::move(onClick), arrow);
            // The layer keeps the group (CheckRadioInGroup), so Qt's own
            // exclusion stays out: a group of one that excludes nothing.
            // Auto-exclusive, the button is still told to assistive
            // technology as a radio button, not a check box.
            auto* ownGroup = new QButtonGroup(radio);
            ownGroup->setExclusive(false);
            ownGroup->addButton(radio);
            radio->setAutoExclusive(true);
            radio->setStyle(IndicatorStyle());
            button = radio;
            break;
        }
        case BS_GROUPBOX: {
            record.kind = WindowKind::GroupBox;
            auto* group = new QGroupBox(text, parent);
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            return group;
        }
        default: {
            record.kind = WindowKind::PushButton;
            auto* push = new PushButton(text, parent);
            push->setAutoDefault(false);
            push->setDefault(false);
            button = push;
            break;
        }
    }
    if (record.kind != WindowKind::OwnerDrawButton) button->setCheckable(record.kind != WindowKind::PushButton);
    QObject::connect(button, &QAbstractButton::clicked, button, notify);
    return button;
}

// An edit control in a window of the program's own classes (not in a
// dialog) passes the keys it does not use to that window.
void HandKeysToParent(const WindowRecord& record, QWidget* edit, bool singleLine) {
    const WindowRecord* parent = FindWindowRecord(record.parent);
    const bool readOnly = (record.style & ES_READONLY) != 0;
    if (parent != nullptr && parent->kind == WindowKind::Painted)
        new ParentKeys(record.parent, singleLine, readOnly, edit);
}

QWidget* MakeEdit(WindowRecord& record, const QString& text, QWidget* parent) {
    WindowHandle handle = record.handle;
    bool border = (record.style & WS_BORDER) != 0;
    bool readOnly = (record.style & ES_READONLY) != 0;
    if ((record.style & ES_MULTILINE) != 0) {
        record.kind = WindowKind::MultiLineEdit;
        QPlainTextEdit* edit = border ? new BorderedTextEdit(parent) : new QPlainTextEdit(parent);
        // Qt's text has bare "\n" line ends; ControlText puts the carriage returns back when the
        // program reads it.
        edit->setPlainText(WithoutCarriageReturns(text));
        edit->document()->setModified(false);
        edit->setReadOnly(readOnly);
        if (readOnly) edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        if (!border) edit->setFrameShape(QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy((record.style & WS_VSCROLL) != 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Taken from the edit and not from `text`, because later comparisons are with toPlainText,
        // which has no carriage returns.
        record.acceptedText = edit->toPlainText();
        HandKeysToParent(record, edit, false);
        // Connected after the first text is in, so creating the edit sends no EN_CHANGE. A
        // read-only edit has no user input to filter.
        if (!readOnly) QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [handle] { AcceptMultiLineEdit(handle); });
        return edit;
    }
    record.kind = WindowKind::SingleLineEdit;
    QLineEdit* line = border ? new BorderedLineEdit(text, parent) : new QLineEdit(text, parent);
    record.acceptedText = text;
    if (!border) line->setFrame(false);
    line->setReadOnly(readOnly);
    HandKeysToParent(record, line, true);
    QObject::connect(line, &QLineEdit::textEdited, line, [handle](const QString& edited) { AcceptEdit(handle, edited); });
    return line;
}

QWidget* MakeStatic(WindowRecord& record, const QString& text, QWidget* parent) {
    record.kind = WindowKind::Static;
    if ((record.style & SS_TYPEMASK) == SS_ICON) {
        // The icon resource the text names, at its own size; nothing when
        // there is no such icon.
        auto* icon = new QLabel(parent);
        const State& state = CurrentState();
        if (auto found = state.iconResources.find(record.title); found != state.iconResources.end())
            icon->setPixmap(QPixmap::fromImage(found->second));
        return icon;
    }
    auto* label = new QLabel(WithoutMnemonics(text), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | ((record.style & 0xF) == SS_CENTER  ? Qt::AlignHCenter
                                        : (record.style & 0xF) == SS_RIGHT ? Qt::AlignRight
                                                                           : Qt::AlignLeft));
    return label;
}

// Steps are passed on as slider actions so that the bar applies its own step sizes and limits.
// Codes with a position, and unknown ones, come out as no action.
unsigned ScrollAction(unsigned code) {
    switch (code) {
        case SB_LINEUP: return QAbstractSlider::SliderSingleStepSub;
        case SB_LINEDOWN: return QAbstractSlider::SliderSingleStepAdd;
        case SB_PAGEUP: return QAbstractSlider::SliderPageStepSub;
        case SB_PAGEDOWN: return QAbstractSlider::SliderPageStepAdd;
        case SB_TOP: return QAbstractSlider::SliderToMinimum;
        case SB_BOTTOM: return QAbstractSlider::SliderToMaximum;
        default: return QAbstractSlider::SliderNoAction;
    }
}

MessageResult EditMessage(WindowRecord& record, unsigned message, WordParam wordParam, LongParam longParam) {
    bool multiLine = record.kind == WindowKind::MultiLineEdit;
    auto* line = multiLine ? nullptr : static_cast<QLineEdit*>(record.widget.data());
    auto* edit = multiLine ? static_cast<QPlainTextEdit*>(record.widget.data()) : nullptr;
    QString text = multiLine ? edit->toPlainText() : line->text();
    switch (message) {
        case EM_LIMITTEXT: record.textLimit = wordParam; return 0;
        case EM_SETCUEBANNER:
            if (multiLine || longParam == 0) return 0;
            line->setPlaceholderText(FromCp932(reinterpret_cast<const char*>(longParam)));
            return 1;
        case EM_GETMODIFY: return multiLine ? edit->document()->isModified() : line->isModified();
        case EM_CANUNDO: return multiLine ? edit->document()->isUndoAvailable() : line->isUndoAvailable();
        case EM_UNDO:
            if (multiLine) edit->undo();
            else line->undo();
            return 1;
        case EM_SETMARKS: {
            if (!multiLine) return 0;
            const auto* marks = reinterpret_cast<const EditMark*>(longParam);
            std::vector<std::pair<std::size_t, std::size_t>> wanted;
            for (WordParam k = 0; marks != nullptr && k < wordParam; ++k) {
                if (marks[k].end > marks[k].start) wanted.emplace_back(marks[k].start, marks[k].end);
            }
            std::sort(wanted.begin(), wanted.end());
            std::vector<std::size_t> offsets;
            for (const auto& [start, end] : wanted) offsets.push_back(start);
            std::vector<std::size_t> ends;
            for (const auto& [start, end] : wanted) ends.push_back(end);
            std::sort(ends.begin(), ends.end());
            const std::vector<qsizetype> starts = IndexesOfBytes(text, offsets, true);
            const std::vector<qsizetype> endIndexes = IndexesOfBytes(text, ends, true);
            record.marks.clear();
            for (std::size_t k = 0; k < wanted.size(); ++k) {
                // Marks do not overlap, so their ends come in the order of their starts.
                record.marks.emplace_back(static_cast<int>(starts[k]), static_cast<int>(endIndexes[k]));
            }
            record.currentMark = -1;
            ShowMarks(record, *edit);
            return 0;
        }
        case EM_SHOWMARK: {
            if (!multiLine) return 0;
            const auto count = static_cast<MessageResult>(record.marks.size());
            if (wordParam >= record.marks.size()) return count;
            record.currentMark = static_cast<int>(wordParam);
            ShowMarks(record, *edit);
            QTextCursor cursor = edit->textCursor();
            cursor.setPosition(record.marks[wordParam].first);
            edit->setTextCursor(cursor);
            // Centred when it was out of view; left where it is otherwise.
            if (!edit->viewport()->rect().contains(edit->cursorRect())) edit->centerCursor();
            return count;
        }
        case EM_SETMODIFY:
            record.acceptedModified = wordParam != 0;
            if (multiLine) {
                edit->document()->setModified(wordParam != 0);
            } else {
                line->setModified(wordParam != 0);
            }
            return 0;
        case EM_SETSEL: {
            unsigned start = LowWord(longParam);
            unsigned end = HighWord(longParam);
            if (start == 0xFFFFu) {
                if (multiLine) {
                    QTextCursor cursor = edit->textCursor();
                    cursor.clearSelection();
                    edit->setTextCursor(cursor);
                } else {
                    line->deselect();
                }
                return 0;
            }
            qsizetype from = IndexOfByte(text, start, multiLine);
            qsizetype to = IndexOfByte(text, end, multiLine);
            if (multiLine) {
                QTextCursor cursor = edit->textCursor();
                cursor.setPosition(static_cast<int>(from));
                cursor.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
                edit->setTextCursor(cursor);
            } else {
                line->setSelection(static_cast<int>(from), static_cast<int>(to - from));
            }
            return 0;
        }
        case EM_GETSEL: {
            qsizetype from = 0;
            qsizetype to = 0;
            if (multiLine) {
                from = std::min(edit->textCursor().anchor(), edit->textCursor().position());
                to = std::max(edit->textCursor().anchor(), edit->textCursor().position());
            } else if (line->hasSelectedText()) {
                from = line->selectionStart();
                to = from + line->selectedText().size();
            } else {
                from = to = line->cursorPosition();
            }
            auto start = static_cast<unsigned>(BytesOf(text.left(from), multiLine));
            auto end = static_cast<unsigned>(BytesOf(text.left(to), multiLine));
            return MakeLong(start, end);
        }
        case WM_COPY:
            if (multiLine) {
                edit->copy();
            } else {
                line->copy();
            }
            return 0;
        case WM_VSCROLL: {
            if (!multiLine) return 0;
            QScrollBar* bar = edit->verticalScrollBar();
            if (wordParam == SB_THUMBPOSITION || wordParam == SB_THUMBTRACK) {
                bar->setValue(static_cast<int>(LowWord(longParam)));
            } else if (unsigned action = ScrollAction(static_cast<unsigned>(wordParam)); action != QAbstractSlider::SliderNoAction) {
                bar->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
            }
            return 0;
        }
        default: return 0;
    }
}

}  // namespace

// A group runs from a control with WS_GROUP up to, but not including, the next one with it, in the
// order of the parent's children. For A, B, C, D with WS_GROUP on A and C, asking for B gives A
// and B, asking for D gives C and D. Without a WS_GROUP at or before the control, the group starts
// at the first child; an unknown control gives an empty one.
std::vector<WindowHandle> GroupOf(WindowHandle control) {
    WindowRecord* record = FindWindowRecord(control);
    WindowRecord* parent = record != nullptr ? FindWindowRecord(record->parent) : nullptr;
    if (parent == nullptr) return {};
    const std::vector<WindowHandle>& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), control);
    if (at == siblings.end()) return {};
    auto startsGroup = [](WindowHandle handle) {
        WindowRecord* sibling = FindWindowRecord(handle);
        return sibling != nullptr && (sibling->style & WS_GROUP) != 0;
    };
    auto first = at;
    while (first != siblings.begin() && !startsGroup(*first)) --first;
    auto last = std::next(at);
    while (last != siblings.end() && !startsGroup(*last)) ++last;
    return std::vector<WindowHandle>(first, last);
}

// Walks the group from the control, with wrap-around, to the first one that can take the focus.
// False is for controls of other kinds or without a group; a radio button or check box alone in
// its group gives true though nothing moves.
bool MoveInGroup(WindowHandle control, bool forward) {
    WindowRecord* record = FindWindowRecord(control);
    if (record == nullptr || (record->kind != WindowKind::RadioButton && record->kind != WindowKind::CheckBox)) return false;
    std::vector<WindowHandle> group = GroupOf(control);
    auto at = std::find(group.begin(), group.end(), control);
    if (at == group.end()) return false;
    auto position = static_cast<std::size_t>(at - group.begin());
    for (std::size_t step = 1; step < group.size(); ++step) {
        // Adding the size before subtracting keeps the unsigned value from wrapping: from position
        // 0 of 3, one step back gives 2. The step stays below the size, so the walk does not
        // return to the control itself.
        std::size_t next = forward ? (position + step) % group.size() : (position + group.size() - step) % group.size();
        WindowRecord* candidate = FindWindowRecord(group[next]);
        if (candidate == nullptr || !candidate->widget || !candidate->widget->isVisible() ||
            !candidate->widget->isEnabled() || candidate->widget->focusPolicy() == Qt::NoFocus ||
            candidate->kind == WindowKind::Static || candidate->kind == WindowKind::GroupBox) {
            continue;
        }
        candidate->widget->setFocus(Qt::OtherFocusReason);
        if (candidate->kind == WindowKind::RadioButton && (candidate->style & BS_KINDMASK) == BS_AUTORADIOBUTTON) {
            // click() and not setChecked, so that arriving by arrow key takes the button's whole
            // click path and also tells the parent, as a mouse click would.
            static_cast<QAbstractButton*>(candidate->widget.data())->click();
        }
        return true;
    }
    return true;
}

void NotifyParent(WindowHandle control, unsigned message, WordParam wordParam, LongParam longParam) {
    WindowRecord* record = FindWindowRecord(control);
    if (record == nullptr) return;
    SendMessage(record->parent, message, wordParam, longParam);
}

WindowRecord* CreateControl(std::string_view className, std::string_view text, unsigned style, int x, int y,
                            int width, int height, WindowRecord& parent, int id) {
    QWidget* parentWidget = parent.client;
    if (parentWidget == nullptr) return nullptr;
    // The kind entered here is provisional; the Make functions set the real one. The record has to
    // exist before the widget, because their callbacks capture its handle.
    WindowRecord& record = AddWindowRecord(WindowKind::Static, parent.handle);
    WindowHandle handle = record.handle;
    record.className = std::string(className);
    record.style = style;
    record.id = id;
    record.title = std::string(text);
    QString shown = FromCp932(text);
    QWidget* widget = nullptr;
    if (SameClassName(className, "BUTTON")) {
        widget = MakeButton(record, shown, parentWidget);
    } else if (SameClassName(className, "EDIT")) {
        widget = MakeEdit(record, shown, parentWidget);
    } else {
        // A class name that is neither BUTTON nor EDIT ends up here, not just STATIC.
        widget = MakeStatic(record, shown, parentWidget);
    }
    record.widget = widget;
    record.client = widget;
    record.font = CurrentState().systemFont;
    if (record.kind == WindowKind::Static && (style & SS_TYPEMASK) == SS_ICON) {
        const QPixmap icon = static_cast<QLabel*>(widget)->pixmap();
        width = icon.width();
        height = icon.height();
    }
    widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
    // Siblings made earlier would otherwise lie under the box.
    if (record.kind == WindowKind::GroupBox) widget->lower();
    // Tab steps only through controls with WS_TABSTOP; the others take the
    // focus when clicked.
    if ((style & WS_TABSTOP) == 0 && widget->focusPolicy() != Qt::NoFocus) widget->setFocusPolicy(Qt::ClickFocus);
    if ((style & WS_DISABLED) != 0) widget->setEnabled(false);
    if (record.kind == WindowKind::OwnerDrawButton) {
        FitSurface(record);
        InvalidateRegion(record, LogicalRect(record.surface), true);
    }
    if ((style & WS_VISIBLE) != 0) widget->show();
    // Looked up again by handle, so the caller gets null and not a dangling pointer if the control
    // is already gone.
    return FindWindowRecord(handle);
}

MessageResult ControlMessage(WindowRecord& record, unsigned message, WordParam wordParam, LongParam longParam) {
    if (!record.widget) return 0;
    if (message == WM_SETFONT) {
        FontHandle font{static_cast<std::uint32_t>(wordParam)};
        // An unknown font handle is ignored and the control keeps its font, so record and widget
        // stay in step.
        if (FindFont(font) == nullptr) return 0;
        record.font = font;
        record.widget->setFont(FontOf(font));
        if (longParam != 0) record.widget->update();
        return 0;
    }
    if (message == WM_GETFONT) return static_cast<MessageResult>(record.font.value);
    switch (record.kind) {
        case WindowKind::SingleLineEdit:
        case WindowKind::MultiLineEdit: return EditMessage(record, message, wordParam, longParam);
        case WindowKind::CheckBox:
        case WindowKind::RadioButton: {
            auto* button = static_cast<QAbstractButton*>(record.widget.data());
            if (message == BM_GETCHECK) return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
            // Any value but BST_CHECKED clears the button. The change comes from the program, so
            // no BN_CLICKED follows and, for a radio button, the rest of its group stays as it is.
            if (message == BM_SETCHECK) button->setChecked(wordParam == BST_CHECKED);
            return 0;
        }
        default: return 0;
    }
}

// Text set by the program is neither filtered nor limited and sends no EN_CHANGE: setText does not
// emit textEdited, and settingText holds the multi-line handler back. For edits acceptedText is
// brought in line, since the next user input is compared with it.
bool SetControlText(WindowRecord& record, std::string_view text) {
    if (!record.widget) return false;
    record.title = std::string(text);
    QString shown = FromCp932(text);
    switch (record.kind) {
        case WindowKind::SingleLineEdit:
            record.acceptedText = shown;
            record.acceptedModified = false;
            static_cast<QLineEdit*>(record.widget.data())->setText(shown);  // clears the modified state
            return true;
        case WindowKind::MultiLineEdit: {
            auto* edit = static_cast<QPlainTextEdit*>(record.widget.data());
            record.settingText = true;
            edit->setPlainText(WithoutCarriageReturns(shown));
            edit->document()->setModified(false);
            record.settingText = false;
            // Marks are character positions in the old text, so they go with it.
            record.marks.clear();
            record.currentMark = -1;
            edit->setExtraSelections({});
            record.acceptedText = edit->toPlainText();
            record.acceptedModified = false;
            return true;
        }
        case WindowKind::PushButton:
        case WindowKind::CheckBox:
        case WindowKind::RadioButton: static_cast<QAbstractButton*>(record.widget.data())->setText(shown); return true;
        case WindowKind::GroupBox: static_cast<QGroupBox*>(record.widget.data())->setTitle(shown); return true;
        case WindowKind::Static: {
            // A label shows its new text at once, also in the middle of long
            // work (the index builder's progress).
            auto* label = static_cast<QLabel*>(record.widget.data());
            label->setText(WithoutMnemonics(shown));
            if (label->isVisible()) label->repaint();
            return true;
        }
        default: return true;
    }
}

std::string ControlText(const WindowRecord& record) {
    if (!record.widget) return {};
    // The user may have changed an edit, so its text is read from the widget. The others return
    // the bytes last given, with their "&" marks, which a label does not show.
    switch (record.kind) {
        case WindowKind::SingleLineEdit: return Cp932Of(static_cast<QLineEdit*>(record.widget.data())->text());
        case WindowKind::MultiLineEdit:
            return WithCarriageReturns(Cp932Of(static_cast<QPlainTextEdit*>(record.widget.data())->toPlainText()));
        default: return record.title;
    }
}

}  // namespace karuno::platform::detail

namespace karuno::platform {

bool ShowNote(WindowHandle window, std::string_view note) {
    detail::WindowRecord* record = detail::FindWindowRecord(window);
    if (record == nullptr || !record->widget) return false;
    detail::ShowNoteUnder(record->widget.data(), detail::FromCp932(note));
    return true;
}

}  // namespace karuno::platform
