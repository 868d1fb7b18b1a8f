#pragma once
// Opening the desktop: the QApplication the windowing layer runs on.

#include <QApplication>

#include <memory>

namespace karuno::platform {

// The line printed when no display can be reached.
inline constexpr const char* NoDisplayMessage =
    "karuno: no display; run it on a desktop or set DISPLAY / WAYLAND_DISPLAY";

// Makes the QApplication for a program called `name` (also the name of its
// desktop entry, karuno.desktop). Qt sees only the program's name, so that
// its own command-line options (-style, -platform, -reverse ...) change
// nothing. Without a display the process ends here: NoDisplayMessage on
// standard error, exit code 1, no abort and no core file.
std::unique_ptr<QApplication> OpenDesktop(const char* name, const char* version);

}  // namespace karuno::platform
