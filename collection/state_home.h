#pragma once
// Where what the program and krn keep of the user's own lives (the
// history of changes, the window's place): $XDG_STATE_HOME/karuno/, or
// ~/.local/state/karuno/ when XDG_STATE_HOME is unset or not absolute.
// Only folders and files of this user that nobody else may enter or read
// are used there.

#include <sys/stat.h>

#include <optional>
#include <string>

namespace karuno {

// The folder, ending in '/'; nothing when no absolute XDG_STATE_HOME or
// HOME is set.
std::optional<std::string> KarunoStateHome();

// Whether a file or folder is this user's alone (mode ---rwx------ at most).
bool IsPrivate(const struct stat& info);

// Makes `folder` (each new part 0700); false with `problem` set when it is
// not a private folder of this user.
bool PrivateFolder(const std::string& folder, std::string& problem);

}  // namespace karuno
