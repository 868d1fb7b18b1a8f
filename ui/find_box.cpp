/*
 * Builds an edit box with a row of check boxes, places them and turns what they hold into a search
 * query. Create must run first: it fills three lists in step, and the other methods use one index
 * for an option's window, id and caption length. Text and ticks are read from the controls at each
 * call, so no second copy has to be kept up to date. TypedQueryError and TypedQuery parse and
 * check the same input, one for the error, the other for the query.
 */
#include "ui/find_box.h"

#include <cstring>

#include "search/record_matcher.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr int CheckMarkCells = 4;  // the check mark and the room after it
constexpr const char* Placeholder = "\x8C\x9F\x8D\xF5";  // 検索, in the empty box

// The fold level the box's options ask for; 強 implies あいまい.
FoldLevel CheckedLevel(const FindBox& box, const FindOptionIds& ids) {
    if (box.Checked(ids.strong)) return FoldLevel::Strong;
    return box.Checked(ids.fuzzy) ? FoldLevel::Fuzzy : FoldLevel::Stripped;
}

}  // namespace

void FindBox::Create(WindowHandle parent, int boxId, const char* name, std::span<const FindOption> options,
                     bool tabStops) {
    const unsigned tabStop = tabStops ? WS_TABSTOP : 0;
    // The controls start with no size and without WS_VISIBLE, so Place and Show are both needed
    // before they can be seen.
    box_ = CreateWindow("EDIT", "", WS_CHILD | WS_BORDER | tabStop | ES_AUTOHSCROLL, 0, 0, 0, 0, parent,
                        MenuHandle{}, boxId);
    SetAccessibleName(box_, name);
    // The cue is drawn by the control and is not part of its text, so Text() stays empty under it.
    SendMessage(box_, EM_SETCUEBANNER, 0, reinterpret_cast<LongParam>(Placeholder));
    for (const FindOption& option : options) {
        options_.push_back(CreateWindow("BUTTON", option.caption, WS_CHILD | tabStop | BS_AUTOCHECKBOX, 0, 0, 0, 0,
                                        parent, MenuHandle{}, option.id));
        optionIds_.push_back(option.id);
        // The caption's length in bytes serves as its width in cells when the row is laid out.
        captionBytes_.push_back(std::strlen(option.caption));
    }
}

// Returns the x after the last option. From x = 0, a box 200 wide, cells of 8 and one caption of 6
// bytes put the option at 208, make it 80 wide and give 288.
int FindBox::Place(int x, int y, int boxWidth, int height, int charWidth) {
    MoveWindow(box_, x, y, boxWidth, height, true);
    x += boxWidth + charWidth;
    for (std::size_t k = 0; k < options_.size(); ++k) {
        const int width = (static_cast<int>(captionBytes_[k]) + CheckMarkCells) * charWidth;
        MoveWindow(options_[k], x, y, width, height, true);
        x += width;
    }
    return x;
}

// Must add up as Place does: the result equals what Place returns for x = 0.
int FindBox::RowWidth(int boxWidth, int charWidth) const {
    int width = boxWidth + charWidth;
    for (std::size_t bytes : captionBytes_) width += (static_cast<int>(bytes) + CheckMarkCells) * charWidth;
    return width;
}

void FindBox::Show(bool show) {
    const int command = show ? SW_SHOW : SW_HIDE;
    ShowWindow(box_, command);
    for (WindowHandle option : options_) ShowWindow(option, command);
}

bool FindBox::Owns(int id) const {
    if (id == GetDlgCtrlID(box_)) return true;
    for (int optionId : optionIds_)
        if (optionId == id) return true;
    return false;
}

bool FindBox::HasFocus() const {
    const WindowHandle focus = GetFocus();
    // Without a focused window the handle is null; leaving here keeps it from matching a control
    // handle that is null too.
    if (!focus) return false;
    if (focus == box_) return true;
    for (WindowHandle option : options_)
        if (focus == option) return true;
    return false;
}

void FindBox::Focus() const {
    SetFocus(box_);
    // The whole text selected, so that typing replaces it.
    SendMessage(box_, EM_SETSEL, 0, MakeLong(0, 0x7FFF));
}

// Unlike Focus, this sends no selection message, so it does not mark the text for replacement.
void FindBox::ReturnFocus() const { SetFocus(box_); }

std::string FindBox::Text() const { return GetWindowText(box_); }

void FindBox::Clear() const { SetWindowText(box_, ""); }

void FindBox::CopyFrom(const FindBox& other) const {
    SetWindowText(box_, other.Text());
    // Options are paired by position, not by id, so both boxes need the same order; surplus
    // options are left alone.
    for (std::size_t k = 0; k < options_.size() && k < other.options_.size(); ++k)
        SendMessage(options_[k], BM_SETCHECK, SendMessage(other.options_[k], BM_GETCHECK));
}

bool FindBox::Checked(int optionId) const {
    for (std::size_t k = 0; k < optionIds_.size(); ++k)
        if (optionIds_[k] == optionId) return SendMessage(options_[k], BM_GETCHECK) == BST_CHECKED;
    // An id the box does not have counts as not ticked.
    return false;
}

void FindBox::SetChecked(int optionId, bool checked) const {
    // Disabled options are passed over, so one switched off by DisableOption cannot be ticked
    // again from here.
    for (std::size_t k = 0; k < optionIds_.size(); ++k)
        if (optionIds_[k] == optionId && IsWindowEnabled(options_[k]))
            SendMessage(options_[k], BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

void FindBox::DisableOption(int optionId, const char* why) const {
    for (std::size_t k = 0; k < optionIds_.size(); ++k) {
        if (optionIds_[k] != optionId) continue;
        // Unticked as well as disabled, because Checked does not look at whether an option is
        // enabled.
        SendMessage(options_[k], BM_SETCHECK, BST_UNCHECKED);
        EnableWindow(options_[k], false);
        SetAccessibleName(options_[k], why);
    }
}

std::optional<QueryError> TypedQueryError(const FindBox& box, const FindOptionIds& ids, int category) {
    const ParsedQuery parsed = ParseQuery(box.Text());
    // An empty box is no error. ParseQuery has to set error whenever it gives no query, since it
    // is read here untested.
    if (!parsed.query) return parsed.error->problem == QueryProblem::Empty ? std::nullopt : parsed.error;
    return CheckQuery(*parsed.query, category, CheckedLevel(box, ids));
}

// An empty box gives a result whose inner query is unset, while faulty text gives nothing; callers
// must tell the two apart.
std::optional<WholeTextQuery> TypedQuery(const FindBox& box, const FindOptionIds& ids, int category) {
    WholeTextQuery query{"", CheckedLevel(box, ids)};
    query.withMemos = true;
    const std::string text = box.Text();
    ParsedQuery parsed = ParseQuery(text);
    if (!parsed.query) {
        if (parsed.error->problem == QueryProblem::Empty) return query;
        return std::nullopt;
    }
    // Checked at the level stored in the result, so the check and the later search agree on it.
    if (CheckQuery(*parsed.query, category, query.level)) return std::nullopt;
    query.query = std::move(parsed.query);
    return query;
}

}  // namespace karuno::ui
