#pragma once
// What the window keeps between starts: its place and size, and the ticks
// of the find boxes' options (あいまい検索, 強, ローマ字), in the file
// "window" of $XDG_STATE_HOME/karuno/. Nothing needs to be there: a
// missing, damaged, foreign or unsafe file is ignored and the window
// opens as it does without one. KARUNO_FORGET_WINDOW (anything but "" or
// "0") turns the memory off, as the test suites do.

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace karuno::ui {

class Application;

struct WindowMemory {
    platform::Rect frame;  // as GetWindowRect gives it
    bool fuzzy = false;
    bool strong = false;
    bool romaji = false;
    friend bool operator==(const WindowMemory&, const WindowMemory&) = default;
};

// The file's text, and what a text says (nothing unless it is whole and
// every value is in range).
std::string FormatWindowMemory(const WindowMemory& memory);
std::optional<WindowMemory> ParseWindowMemory(std::string_view text);

// The file; nothing without a state home or with the memory turned off.
std::optional<std::string> WindowMemoryPath();
// Reads it: a regular file of the user's own that nobody else may read,
// not through a link, in a private folder, at most a few kilobytes.
std::optional<WindowMemory> LoadWindowMemory(const std::string& path);
// Writes it through the safe-replace path (0600, the folder 0700).
bool SaveWindowMemory(const std::string& path, const WindowMemory& memory);

// At the start: the window where it was, at its size, when that is on a
// screen; the options as they were ticked. At the end: keeps them.
void RecallWindow(Application& app);
void RememberWindow(Application& app);

}  // namespace karuno::ui
