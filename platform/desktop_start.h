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

// The line printed (once, at the start) when no installed font has
// Japanese glyphs: the program's texts would show as boxes.
inline constexpr const char* NoJapaneseFontMessage =
    "karuno: no font with Japanese glyphs is installed, so Japanese text shows as boxes; "
    "install one, such as the Debian package fonts-ipafont-gothic or fonts-noto-cjk";

// Whether the font database of the running QApplication has a font for
// Japanese writing.
bool JapaneseFontInstalled();

}  // namespace karuno::platform
