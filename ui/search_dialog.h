#pragma once
// What the search dialogs share beyond their commands: they open with the
// keyboard in their first text box, each text box takes a whole pattern
// (79 bytes), and Up or Page Up in the first box of a dialog still empty
// brings back what that dialog held when it was last confirmed for the
// category during this run.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace karuno::ui {

// A search dialog's entries by control id: the text of each text box, and
// each check box or radio button that is ticked.
struct DialogEntries {
    std::vector<std::pair<int, std::string>> texts;
    std::vector<int> ticked;

    bool IsEmpty() const;
};

DialogEntries ReadDialogEntries(platform::WindowHandle dialog, const platform::DialogTemplate& layout);
// Writes the entries into a dialog whose boxes are empty.
void WriteDialogEntries(platform::WindowHandle dialog, const DialogEntries& entries);

// One opening of a search dialog: its layout, the category's entries of
// the last confirmed opening (updated on 検索), and what 検索 writes into
// the condition slots.
struct SearchDialogUse {
    platform::DialogTemplate layout;
    std::optional<DialogEntries>& last;
    std::function<void(platform::WindowHandle dialog)> fill;
};

// The dialog procedure of a search dialog: initialisation, the recall key
// and the commands 1 (検索: fill, remember, end with 1) and 2 (中止, also
// Esc: end with 0, nothing changed).
bool AnswerSearchDialog(platform::WindowHandle dialog, unsigned message, platform::WordParam wordParam,
                        platform::LongParam longParam, SearchDialogUse& use);

}  // namespace karuno::ui
