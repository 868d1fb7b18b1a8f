#pragma once
// Opening the desktop: the session of the toolkit the windowing layer runs
// on.

#include <memory>

namespace karuno::platform {

// The line printed when no display can be reached.
inline constexpr const char* NoDisplayMessage =
    "karuno: no display; run it on a desktop or set DISPLAY / WAYLAND_DISPLAY";

// The desktop session, open while this lives: made by OpenDesktop before
// any other call of the layer.
class Desktop {
public:
    struct Session;
    explicit Desktop(std::unique_ptr<Session> session);
    Desktop(Desktop&&) noexcept;
    Desktop& operator=(Desktop&&) noexcept;
    ~Desktop();

private:
    std::unique_ptr<Session> session_;
};

// Opens the desktop for a program called `name` (also the name of its
// desktop entry, karuno.desktop). Qt sees only the program's name, so that
// its own command-line options (-style, -platform, -reverse ...) change
// nothing. Without a display the process ends here: NoDisplayMessage on
// standard error, exit code 1, no abort and no core file.
Desktop OpenDesktop(const char* name, const char* version);

// The line printed (once, at the start) when no installed font has
// Japanese glyphs: the program's texts would show as boxes.
inline constexpr const char* NoJapaneseFontMessage =
    "karuno: no font with Japanese glyphs is installed, so Japanese text shows as boxes; "
    "install one, such as the Debian package fonts-ipafont-gothic or fonts-noto-cjk";

// Whether the font database of the open desktop has a font for Japanese
// writing.
bool JapaneseFontInstalled();

// Makes the toolkit's own texts (the context menus of edits: 元に戻す,
// コピー, 貼り付け ...) Japanese like the program's, from Qt's translations
// (the Debian package qt6-translations-l10n). OpenDesktop does it; false,
// changing nothing, where the translations are not installed.
bool UseJapaneseToolkitTexts();

}  // namespace karuno::platform
