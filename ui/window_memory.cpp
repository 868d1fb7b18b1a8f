/*
 * Keeps the main window's rectangle and three find option ticks in a small text file between runs.
 * Saving reads the live window and one find box, formats three lines and replaces the file;
 * recalling parses that file, then moves the window and sets the ticks of both boxes. Both
 * directions get the path from the same function, so turning the memory off there stops reading
 * and writing alike. Parsing is all or nothing, so a damaged file changes nothing in the window.
 */
#include "ui/window_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "collection/file_replacement.h"
#include "collection/state_home.h"
#include "ui/application.h"

namespace karuno::ui {

using namespace platform;

namespace {

constexpr std::string_view FirstLine = "karuno window 1";
constexpr std::size_t ReadMax = 4096;
constexpr int Far = 1000000;    // no screen reaches so far
constexpr int Smallest = 100;   // no window is taken back smaller

// Splits at line feeds into views of `text`, so its bytes must outlive the result. The last line
// needs its line feed too: "a\nb" gives no lines at all, not one.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return {};  // a cut file
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// "TAG N N ...": the numbers after the tag, each in [low, high].
bool Numbers(std::string_view line, std::string_view tag, int* values, std::size_t count, int low, int high) {
    if (!line.starts_with(tag)) return false;
    line.remove_prefix(tag.size());
    for (std::size_t k = 0; k < count; ++k) {
        if (!line.starts_with(' ')) return false;
        line.remove_prefix(1);
        // from_chars takes a minus sign but no plus and no leading blanks, so exactly one space
        // may stand before each number. A number too large for an int comes back as an error.
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), values[k]);
        if (error != std::errc() || values[k] < low || values[k] > high) return false;
        line.remove_prefix(static_cast<std::size_t>(end - line.data()));
    }
    // Anything left over, even a trailing space, refuses the line.
    return line.empty();
}

bool MemoryIsOff() {
    const char* off = std::getenv("KARUNO_FORGET_WINDOW");
    return off != nullptr && *off != '\0' && std::strcmp(off, "0") != 0;
}

}  // namespace

std::string FormatWindowMemory(const WindowMemory& m) {
    const Rect& f = m.frame;
    return std::string(FirstLine) + "\nframe " + std::to_string(f.left) + " " + std::to_string(f.top) + " " +
           std::to_string(f.Width()) + " " + std::to_string(f.Height()) + "\noptions " + (m.fuzzy ? "1" : "0") +
           " " + (m.strong ? "1" : "0") + " " + (m.romaji ? "1" : "0") + "\n";
}

std::optional<WindowMemory> ParseWindowMemory(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() != 3 || lines[0] != FirstLine) return std::nullopt;
    int frame[4];  // left, top, width, height
    int ticks[3];
    if (!Numbers(lines[1], "frame", frame, 4, -Far, Far) || frame[2] < Smallest || frame[3] < Smallest ||
        !Numbers(lines[2], "options", ticks, 3, 0, 1)) {
        return std::nullopt;
    }
    WindowMemory memory;
    // The file holds width and height, not right and bottom: "frame 10 20 800 600" becomes the
    // corners (10, 20) and (810, 620). The bound Far keeps these sums within 2000000, so they
    // cannot overflow an int.
    memory.frame = Rect{frame[0], frame[1], frame[0] + frame[2], frame[1] + frame[3]};
    memory.fuzzy = ticks[0] == 1;
    memory.strong = ticks[1] == 1;
    memory.romaji = ticks[2] == 1;
    return memory;
}

std::optional<std::string> WindowMemoryPath() {
    if (MemoryIsOff()) return std::nullopt;
    const std::optional<std::string> home = KarunoStateHome();
    if (!home) return std::nullopt;
    return *home + "window";
}

std::optional<WindowMemory> LoadWindowMemory(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when a named pipe stands at this path.
    // The checks below ask the open descriptor, not the path, so they describe the very file that
    // is read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen()) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || !IsPrivate(info)) return std::nullopt;
    std::string bytes;
    // A read that fills ReadMax may have been cut short, so 4096 bytes count as too many.
    if (!ReadFileStart(file.get(), ReadMax, bytes) || bytes.size() >= ReadMax) return std::nullopt;
    return ParseWindowMemory(bytes);
}

bool SaveWindowMemory(const std::string& path, const WindowMemory& memory) {
    std::string problem;
    if (!PrivateFolder(path.substr(0, path.rfind('/') + 1), problem)) return false;
    const std::string text = FormatWindowMemory(memory);
    FileReplacement replacement(path, 0600);
    // Each step runs only when the one before it succeeded, so a failed write never reaches the
    // commit.
    return replacement.IsOpen() && replacement.Write(text.data(), text.size()) && replacement.Finish() &&
           replacement.CommitReplacing();
}

void RecallWindow(Application& app) {
    const std::optional<std::string> path = WindowMemoryPath();
    if (!path) return;
    const std::optional<WindowMemory> memory = LoadWindowMemory(*path);
    if (!memory) return;
    const Rect& f = memory->frame;
    if (IsOnScreen(f)) {
        MoveWindow(app.windows.main, f.left, f.top, f.Width(), f.Height(), true);
    } else {
        // Its screen has gone: the size, where the window system put it.
        const Rect now = GetWindowRect(app.windows.main);
        MoveWindow(app.windows.main, now.left, now.top, f.Width(), f.Height(), true);
    }
    // One set of ticks is stored, and both boxes get it, each through its own control ids.
    for (const FindBox* box : {&app.listFind.box, &app.titleFind.box}) {
        const FindOptionIds& ids = box == &app.listFind.box ? ListFindOptions : TitleFindOptions;
        box->SetChecked(ids.fuzzy, memory->fuzzy);
        box->SetChecked(ids.strong, memory->strong);
        box->SetChecked(ids.romaji, memory->romaji);
    }
}

void RememberWindow(Application& app) {
    const std::optional<std::string> path = WindowMemoryPath();
    if (!path || !app.windows.main) return;
    WindowMemory memory;
    memory.frame = GetWindowRect(app.windows.main);
    // The title screen's box is the one a start shows first.
    const FindBox& box = app.engine.view.viewMode == ViewMode::TitleMode ? app.titleFind.box : app.listFind.box;
    const FindOptionIds& ids = &box == &app.titleFind.box ? TitleFindOptions : ListFindOptions;
    memory.fuzzy = box.Checked(ids.fuzzy);
    memory.strong = box.Checked(ids.strong);
    memory.romaji = box.Checked(ids.romaji);
    SaveWindowMemory(*path, memory);
}

}  // namespace karuno::ui
