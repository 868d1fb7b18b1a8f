#pragma once
// An X server of the test's own (Xvfb) for the real program, the program
// started on it, and a user at its keyboard and mouse (XTEST): what the
// program's windows are, where they stand, and input sent to them.

#include <xcb/xcb.h>

#include <QProcess>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace karuno::testing {

// The X keysyms the tests press.
inline constexpr unsigned KeyReturn = 0xFF0D;
inline constexpr unsigned KeyEscape = 0xFF1B;
inline constexpr unsigned KeyTab = 0xFF09;
inline constexpr unsigned KeyAlt = 0xFFE9;
inline constexpr unsigned KeyControl = 0xFFE3;
inline constexpr unsigned KeySpace = 0x20;
inline constexpr unsigned KeyQ = 0x71;

inline constexpr int WaitMilliseconds = 15000;

// Polls `condition` every 20 ms for up to WaitMilliseconds.
bool WaitFor(const std::function<bool()>& condition);

// The program as built (KARUNO_BUILD_DIR/ui/karuno).
std::string ProgramBuilt();

struct ScreenRect {
    int x = 0;  // of the top left corner, on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};

// What a window shows, as the screen holds it: 0xRRGGBB, row by row.
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ready() const { return connection_ != nullptr; }
    const std::string& Name() const { return name_; }

    // Starts `program` on this server, on the collection folder
    // `collection` (KARUNO_DIR), or on the program's own folder when none
    // is given.
    void Start(QProcess& process, const std::string& program, const std::string& collection = {});

    // The mapped top-level windows titled `title` (UTF-8).
    std::vector<xcb_window_t> WindowsTitled(const std::string& title);
    // The one mapped window titled `title`, waited for; 0 when none shows.
    xcb_window_t WaitForWindow(const std::string& title);
    bool WaitUntilGone(const std::string& title);
    // Waits until the keyboard focus is in `window`: keys typed from then
    // on go to it.
    bool WaitForFocus(xcb_window_t window);
    ScreenRect Geometry(xcb_window_t window);
    // The pixels of a mapped window on top of the others; empty when the
    // server will not give them.
    WindowPixels Grab(xcb_window_t window);
    // The 32-bit items of a window's property `name`; empty when it has none.
    std::vector<std::uint32_t> Property32(xcb_window_t window, const char* name);

    // What the close box of a window manager sends.
    void AskToClose(xcb_window_t window);

    // The left button clicked at a point of the screen.
    void Click(int x, int y);
    // A key (an X keysym) pressed and released, with the modifier keys
    // `modifiers` (keysyms) held down.
    void Key(unsigned keysym, const std::vector<unsigned>& modifiers = {});
    // Types UTF-8 text character by character.
    void Type(const std::string& utf8);
    // Waits until the server has handled every request sent so far.
    void Sync();

private:
    bool IsMapped(xcb_window_t window);
    std::string Title(xcb_window_t window);
    xcb_atom_t Atom(const char* name);
    // A keycode that gives `keysym`: one of the keyboard's, or a spare
    // keycode given that keysym; 0 when there is none left.
    unsigned char KeycodeFor(unsigned keysym);
    void FakeInput(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0);

    std::string name_;
    QProcess server_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::map<unsigned, unsigned char> givenKeycodes_;  // keysyms given to spare keys
};

}  // namespace karuno::testing
