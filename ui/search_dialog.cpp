/*
 * Runs the common part of the search dialogs from a layout, so that no dialog names its boxes
 * here. Opening limits the text boxes and sets the focus; confirming remembers the entries, lets
 * the caller's fill function read the controls and ends the dialog. The remembered entries belong
 * to the caller and come back through the recall key at a later opening.
 */
#include "ui/search_dialog.h"

#include <algorithm>

#include "resources/condition_layouts.h"
#include "search/search_conditions.h"

namespace karuno::ui {

using namespace platform;

namespace {

bool IsTextBox(const DialogControl& control) { return control.className == "EDIT"; }

// The button kind is a number in the low style bits, not a set of flags, so it is masked out and
// compared whole.
bool IsTickBox(const DialogControl& control) {
    if (control.className != "BUTTON") return false;
    const unsigned kind = control.style & BS_KINDMASK;
    return kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX || kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON;
}

// The first in layout order; 0 means the layout has no text box, and callers test for it.
int FirstTextBox(const DialogTemplate& layout) {
    auto found = std::find_if(layout.controls.begin(), layout.controls.end(), IsTextBox);
    return found != layout.controls.end() ? found->id : 0;
}

void OpenDialog(WindowHandle dialog, const DialogTemplate& layout) {
    for (const DialogControl& control : layout.controls)
        if (IsTextBox(control)) SendDlgItemMessage(dialog, control.id, EM_LIMITTEXT, PatternMax);
    if (const int first = FirstTextBox(layout)) SetFocus(GetDlgItem(dialog, first));
}

// Returns true only when the entries were written back, so an unused key keeps its normal effect.
// The whole dialog must be empty, ticks included, because WriteDialogEntries sets entries but
// clears none.
bool Recall(WindowHandle dialog, unsigned key, WindowHandle from, const SearchDialogUse& use) {
    if (key != VK_UP && key != VK_PRIOR) return false;
    const int first = FirstTextBox(use.layout);
    if (!use.last || first == 0 || from != GetDlgItem(dialog, first)) return false;
    if (!ReadDialogEntries(dialog, use.layout).IsEmpty()) return false;
    WriteDialogEntries(dialog, *use.last);
    return true;
}

}  // namespace

// Text boxes are listed even when blank, so each text has to be looked at, not just the size of
// the list.
bool DialogEntries::IsEmpty() const {
    return ticked.empty() &&
           std::all_of(texts.begin(), texts.end(), [](const auto& text) { return text.second.empty(); });
}

DialogEntries ReadDialogEntries(WindowHandle dialog, const DialogTemplate& layout) {
    DialogEntries entries;
    for (const DialogControl& control : layout.controls) {
        if (IsTextBox(control)) entries.texts.emplace_back(control.id, GetDlgItemText(dialog, control.id));
        if (IsTickBox(control) && IsDlgButtonChecked(dialog, control.id) == BST_CHECKED)
            entries.ticked.push_back(control.id);
    }
    return entries;
}

void WriteDialogEntries(WindowHandle dialog, const DialogEntries& entries) {
    for (const auto& [id, text] : entries.texts) SetDlgItemText(dialog, id, text);
    for (int id : entries.ticked) CheckDlgButton(dialog, id, BST_CHECKED);
}

bool AnswerSearchDialog(WindowHandle dialog, unsigned message, WordParam wordParam, LongParam longParam,
                        SearchDialogUse& use) {
    switch (message) {
    case WM_INITDIALOG:
        OpenDialog(dialog, use.layout);
        return false;  // the focus is set
    case WM_KEYDOWN:
        return Recall(dialog, static_cast<unsigned>(wordParam),
                      WindowHandle{static_cast<std::uint32_t>(longParam)}, use);
    case WM_COMMAND:
        switch (LowWord(wordParam)) {
        case resources::SearchButtonId:
            // An empty dialog states no condition: the last one stays.
            if (DialogEntries entries = ReadDialogEntries(dialog, use.layout); !entries.IsEmpty()) use.last = entries;
            // Filling also happens for an empty dialog, and must come before EndDialog because it
            // reads the controls.
            use.fill(dialog);
            EndDialog(dialog, 1);
            return true;
        case resources::CancelButtonId:
            EndDialog(dialog, 0);
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

}  // namespace karuno::ui
