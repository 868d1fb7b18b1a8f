/*
 * Turns menu templates into Qt menu bars and lets callers reach them through handles. LoadMenu
 * enters a record for the bar in the state's menu table, and AddItems then fills it recursively,
 * giving each popup a handle and record of its own. Counting, lookup and enabling work on those
 * records. A chosen command goes through the root handle to the bar's owner, so WM_COMMAND is sent
 * only once an owner is set.
 */
#include "platform/menus.h"

#include <QMenu>
#include <QMenuBar>

#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"

namespace karuno::platform {
namespace detail {
namespace {

MenuRecord* FindMenu(MenuHandle menu) {
    State& state = CurrentState();
    auto found = state.menus.find(menu.value);
    return found == state.menus.end() ? nullptr : &found->second;
}

// `handle` must already be in the table, since at() throws otherwise. `root` is passed down
// unchanged, so commands at any depth report to the same bar.
void AddItems(MenuHandle handle, const std::vector<MenuItem>& items, MenuHandle root) {
    State& state = CurrentState();
    for (const MenuItem& item : items) {
        MenuRecord& record = state.menus.at(handle.value);
        QAction* action = nullptr;
        MenuHandle sub;
        if (!item.items.empty()) {
            sub = MenuHandle{state.NewHandle()};
            QMenu* popup = record.bar ? record.bar->addMenu(FromCp932(item.text)) : record.popup->addMenu(FromCp932(item.text));
            MenuRecord subRecord;
            subRecord.popup = popup;
            subRecord.root = root;
            state.menus.emplace(sub.value, subRecord);
            action = popup->menuAction();
            AddItems(sub, item.items, root);
        } else if (item.text.empty() && item.id == 0) {
            // A separator takes a position too: Open, separator, Exit are positions 0, 1 and 2.
            action = record.bar ? record.bar->addSeparator() : record.popup->addSeparator();
        } else {
            QString text = FromCp932(item.text);
            action = record.bar ? record.bar->addAction(text) : record.popup->addAction(text);
            int id = item.id;
            // Captures the handle rather than the record, so the bar is looked up at the time of
            // the click and nothing is sent if it is gone.
            QObject::connect(action, &QAction::triggered, action, [root, id] {
                MenuRecord* bar = FindMenu(root);
                if (bar != nullptr && bar->owner) SendMessage(bar->owner, WM_COMMAND, static_cast<WordParam>(id), 0);
            });
        }
        if (item.grayed) action->setEnabled(false);
        // Looked up again because the recursive call may have added records to the same table.
        MenuRecord& filled = state.menus.at(handle.value);
        filled.actions.emplace_back(action);
        // The three lists grow together, one entry per item, so one index serves them all. Items
        // without a popup store an empty handle.
        filled.subMenus.push_back(sub);
        filled.ids.push_back(item.id);
    }
}

// Finds the item with a command id in a menu or its popups.
QAction* FindCommand(MenuHandle menu, int id) {
    MenuRecord* record = FindMenu(menu);
    if (record == nullptr) return nullptr;
    for (std::size_t i = 0; i < record->actions.size(); ++i) {
        // A popup is searched in depth and its own id is never compared.
        if (record->subMenus[i]) {
            if (QAction* found = FindCommand(record->subMenus[i], id)) return found;
        } else if (record->ids[i] == id) {
            return record->actions[i];
        }
    }
    return nullptr;
}

}  // namespace

QMenuBar* MenuBarOf(MenuHandle menu) {
    MenuRecord* record = FindMenu(menu);
    return record != nullptr ? record->bar.data() : nullptr;
}

// Commands read the owner from the root record, so pass the bar's handle, not a popup's.
void SetMenuOwner(MenuHandle menu, WindowHandle owner) {
    if (MenuRecord* record = FindMenu(menu)) record->owner = owner;
}

}  // namespace detail

using namespace detail;

MenuHandle LoadMenu(std::string_view name) {
    State& state = CurrentState();
    auto found = state.menuResources.find(name);
    if (found == state.menuResources.end()) return {};
    MenuTemplate menuTemplate = found->second;
    return LoadMenu(menuTemplate);
}

MenuHandle LoadMenu(const MenuTemplate& menuTemplate) {
    State& state = CurrentState();
    MenuHandle handle{state.NewHandle()};
    MenuRecord record;
    record.bar = new QMenuBar;
    record.bar->setNativeMenuBar(false);
    record.root = handle;
    // The record has to be in the table before AddItems looks it up.
    state.menus.emplace(handle.value, record);
    AddItems(handle, menuTemplate, handle);
    return handle;
}

MenuHandle GetMenu(WindowHandle window) {
    WindowRecord* record = FindWindowRecord(window);
    return record != nullptr ? record->menu : MenuHandle{};
}

MenuHandle GetSubMenu(MenuHandle menu, int position) {
    MenuRecord* record = FindMenu(menu);
    if (record == nullptr || position < 0 || static_cast<std::size_t>(position) >= record->subMenus.size()) return {};
    return record->subMenus[static_cast<std::size_t>(position)];
}

int GetMenuItemCount(MenuHandle menu) {
    MenuRecord* record = FindMenu(menu);
    return record != nullptr ? static_cast<int>(record->actions.size()) : -1;
}

int EnableMenuItem(MenuHandle menu, int item, unsigned flags) {
    MenuRecord* record = FindMenu(menu);
    if (record == nullptr) return -1;
    QAction* action = nullptr;
    // A position counts within this menu alone, while a command id is also searched for in its
    // popups.
    if ((flags & MF_BYPOSITION) != 0) {
        if (item < 0 || static_cast<std::size_t>(item) >= record->actions.size()) return -1;
        action = record->actions[static_cast<std::size_t>(item)];
    } else {
        action = FindCommand(menu, item);
    }
    if (action == nullptr) return -1;
    // Read before the change. Flags of 0 mean enable by command id, and on a grayed item that
    // returns MF_GRAYED (1).
    int previous = action->isEnabled() ? static_cast<int>(MF_ENABLED) : static_cast<int>(MF_GRAYED);
    action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    return previous;
}

bool DrawMenuBar(WindowHandle window) {
    QMenuBar* bar = MenuBarOf(GetMenu(window));
    if (bar == nullptr) return false;
    bar->update();
    return true;
}

}  // namespace karuno::platform
