/*
 * Starts a private Xvfb, connects to it over XCB and plays the user of a program running there.
 * The constructor must have succeeded, as Ready() tells, before anything else is called, since the
 * other calls use the connection unchecked. The program is another process with its own pace, so
 * windows and focus are polled for through WaitFor. Keys and clicks are queued by FakeInput and
 * pushed through by Sync; keys land wherever the focus is, so wait for the focus before typing.
 * XCB replies are allocated for the caller and freed here after use, and a null reply counts as
 * nothing found.
 */
#include "tests/ui/x_session.h"

#include <filesystem>

#include <xcb/xtest.h>

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <cstdlib>
#include <cstring>

namespace karuno::testing {

bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < WaitMilliseconds) {
        if (condition()) return true;
        // Sleeps without running an event loop, so a condition must not depend on Qt events
        // delivered to this thread.
        QThread::msleep(20);
    }
    // One last look, as the condition may have come true during the final sleep.
    return condition();
}

std::string ProgramBuilt() {
    const char* buildDir = std::getenv("KARUNO_BUILD_DIR");
    // Without the variable the path is relative to the current folder: ./ui/karuno.
    return std::string(buildDir ? buildDir : ".") + "/ui/karuno";
}

XServer::XServer() {
    // The server picks a free display itself and writes its number to our
    // end of the pipe.
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    QElapsedTimer timer;
    timer.start();
    QByteArray number;
    // The number may arrive in pieces, and only the newline says it is complete: "1" and then
    // "2\n" must give display :12, not :1.
    while (timer.elapsed() < WaitMilliseconds && !number.contains('\n')) {
        server_.waitForReadyRead(100);
        number += server_.readAllStandardOutput();
    }
    if (!number.contains('\n')) return;
    name_ = ":" + number.trimmed().toStdString();
    connection_ = xcb_connect(name_.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, and that object must be disconnected too.
    // Setting the pointer back to null is what makes Ready() false.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XServer::~XServer() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
    // The connection is closed first, then the server is ended and waited for, so that its
    // QProcess is not destroyed while it still runs.
    server_.terminate();
    server_.waitForFinished(5000);
}

void XServer::Start(QProcess& process, const std::string& program, const std::string& collection) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(name_));
    // Set outright, since the caller may itself run on another Qt platform, such as offscreen,
    // which the program would inherit.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // The collection is the one given, else the program's folder: neither a
    // KARUNO_DIR of the caller nor data files in the caller's XDG folder may
    // take its place.
    if (collection.empty())
        environment.remove("KARUNO_DIR");
    else
        environment.insert("KARUNO_DIR", QString::fromStdString(collection));
    environment.insert("XDG_DATA_HOME",
                       QString::fromStdString(std::filesystem::path(program).parent_path().string() + "/.no-xdg-data"));
    process.setProcessEnvironment(environment);
    // Returns without waiting for the program; the caller waits for the process and then for its
    // window.
    process.start(QString::fromStdString(program), {});
}

std::vector<xcb_window_t> XServer::WindowsTitled(const std::string& title) {
    std::vector<xcb_window_t> found;
    // Only direct children of the root are looked at. That is enough because no window manager is
    // started here that would put the program's windows inside frames of its own.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (tree == nullptr) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        if (IsMapped(children[i]) && Title(children[i]) == title) found.push_back(children[i]);
    std::free(tree);
    return found;
}

xcb_window_t XServer::WaitForWindow(const std::string& title) {
    xcb_window_t window = 0;
    WaitFor([&] {
        const std::vector<xcb_window_t> windows = WindowsTitled(title);
        // Two windows with the same title count as none yet, so the wait goes on until exactly one
        // is left or the time is up.
        window = windows.size() == 1 ? windows.front() : 0;
        return window != 0;
    });
    return window;
}

bool XServer::WaitUntilGone(const std::string& title) {
    // A window that is merely unmapped counts as gone too, since WindowsTitled lists mapped ones
    // only.
    return WaitFor([&] { return WindowsTitled(title).empty(); });
}

bool XServer::WaitForFocus(xcb_window_t window) {
    return WaitFor([&] {
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        xcb_window_t inside = focus != nullptr ? focus->focus : XCB_NONE;
        std::free(focus);
        // The focus may lie on a window inside `window`: go up to the root.
        while (inside != XCB_NONE && inside != root_ && inside != window) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, inside), nullptr);
            // Ends the walk at XCB_NONE when the query fails, as it does for a window just
            // destroyed or for the special focus value PointerRoot, which is no window.
            inside = tree != nullptr ? tree->parent : XCB_NONE;
            std::free(tree);
        }
        return inside == window;
    });
}

ScreenRect XServer::Geometry(xcb_window_t window) {
    ScreenRect rect;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    // A window's own x and y are relative to its parent, so its corner (0, 0) is translated to the
    // root to get a place on the screen.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    // Both replies are needed; otherwise the rectangle stays all zero, which Grab takes as nothing
    // to read.
    if (geometry != nullptr && origin != nullptr) rect = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    std::free(geometry);
    std::free(origin);
    return rect;
}

WindowPixels XServer::Grab(xcb_window_t window) {
    WindowPixels grabbed;
    const ScreenRect rect = Geometry(window);
    if (rect.width <= 0 || rect.height <= 0) return grabbed;
    // The server refuses the request for a window that reaches beyond the screen; the reply is
    // then null and the result stays empty.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(rect.width),
                      static_cast<std::uint16_t>(rect.height), ~0u),
        nullptr);
    // The server's screen is 24 bits deep, 32 bits a pixel (XServer()).
    const std::size_t count = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
    // The length is checked before any pixel is read: 900 by 600 is 540000 pixels, so 2160000
    // bytes.
    if (image != nullptr && image->depth == 24 && static_cast<std::size_t>(xcb_get_image_data_length(image)) == count * 4) {
        const std::uint8_t* bytes = xcb_get_image_data(image);
        grabbed.width = rect.width;
        grabbed.height = rect.height;
        grabbed.pixels.resize(count);
        // The bytes of a pixel come as blue, green, red and one unused: 30 20 10 00 in hex becomes
        // 0x102030.
        for (std::size_t i = 0; i < count; ++i)
            grabbed.pixels[i] = static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                                static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 | bytes[4 * i];
    }
    std::free(image);
    return grabbed;
}

void XServer::AskToClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // Sends the request off without waiting for the program to act on it; follow with
    // WaitUntilGone or a wait for the process.
    xcb_flush(connection_);
}

void XServer::FakeInput(std::uint8_t type, std::uint8_t detail, int x, int y) {
    // Only a motion needs the root window, and its detail 0 makes x and y absolute. For keys and
    // buttons the detail is the keycode or button number. The request is only queued, so callers
    // finish with Sync.
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), XCB_NONE);
}

void XServer::Click(int x, int y) {
    // The pointer moves first, because a button press acts wherever the pointer is.
    FakeInput(XCB_MOTION_NOTIFY, 0, x, y);
    FakeInput(XCB_BUTTON_PRESS, 1);
    FakeInput(XCB_BUTTON_RELEASE, 1);
    Sync();
}

unsigned char XServer::KeycodeFor(unsigned keysym) {
    if (auto given = givenKeycodes_.find(keysym); given != givenKeycodes_.end()) return given->second;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int first = setup->min_keycode;
    // Keycodes lie between 8 and 255, so the count is at most 248 and fits the byte the request
    // has for it.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    if (mapping == nullptr) return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perKeycode = mapping->keysyms_per_keycode;
    unsigned char found = 0;
    unsigned char spare = 0;
    for (int k = 0; k < count && found == 0; ++k) {
        const xcb_keysym_t* row = keysyms + k * perKeycode;
        // Only the unshifted level counts, because Key holds no Shift unless asked to. On a usual
        // layout 'a' is found here, while 'A' gets a spare key.
        if (row[0] == keysym) found = static_cast<unsigned char>(first + k);
        bool empty = true;
        for (int c = 0; c < perKeycode; ++c) empty = empty && row[c] == 0;
        if (empty && spare == 0) spare = static_cast<unsigned char>(first + k);
    }
    std::free(mapping);
    // A key already on the keyboard wins over a spare one; with neither, this returns 0.
    if (found != 0 || spare == 0) return found;
    // The character is not on the keyboard: a spare key gets it, in every
    // shift level, for the rest of the session. A key is never given another
    // character, since the program may read a key press only after a later
    // change of the keyboard.
    const std::vector<xcb_keysym_t> levels(static_cast<std::size_t>(perKeycode), keysym);
    xcb_change_keyboard_mapping(connection_, 1, spare, static_cast<std::uint8_t>(perKeycode), levels.data());
    Sync();
    // Remembered, so that the next press of the character uses the same key and takes no second
    // spare one.
    givenKeycodes_[keysym] = spare;
    return spare;
}

void XServer::Key(unsigned keysym, const std::vector<unsigned>& modifiers) {
    std::vector<unsigned char> held;
    for (unsigned modifier : modifiers) held.push_back(KeycodeFor(modifier));
    // All keycodes are looked up before the first press, since a lookup may change the keyboard
    // mapping and that should not happen while modifiers are held.
    const unsigned char key = KeycodeFor(keysym);
    for (unsigned char code : held) FakeInput(XCB_KEY_PRESS, code);
    FakeInput(XCB_KEY_PRESS, key);
    FakeInput(XCB_KEY_RELEASE, key);
    for (auto code = held.rbegin(); code != held.rend(); ++code) FakeInput(XCB_KEY_RELEASE, *code);
    Sync();
}

void XServer::Type(const std::string& utf8) {
    // Latin-1 characters are their own keysyms, all others the Unicode
    // keysym 0x1000000 + code point.
    for (char32_t c : QString::fromStdString(utf8).toStdU32String())
        Key(c < 0x100 ? static_cast<unsigned>(c) : 0x1000000u + static_cast<unsigned>(c));
}

// The server handles a connection's requests in order, so the answer to this small query shows
// that the earlier ones are done. It does not show that the program has read its events.
void XServer::Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

bool XServer::IsMapped(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    // Viewable means that the window and all its ancestors are mapped. A window destroyed since it
    // was listed gives no reply and counts as not mapped.
    const bool mapped = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return mapped;
}

std::string XServer::Title(xcb_window_t window) {
    // The UTF-8 name where the window has one, else WM_NAME.
    for (xcb_atom_t property : {Atom("_NET_WM_NAME"), static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)}) {
        // The length is counted in units of four bytes, so at most 1024 bytes of a title are read.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        std::string title;
        if (reply != nullptr)
            title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        if (!title.empty()) return title;
    }
    return {};
}

std::vector<std::uint32_t> XServer::Property32(xcb_window_t window, const char* name) {
    std::vector<std::uint32_t> items;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    // Items of 8 or 16 bits would be misread as 32-bit numbers, so other formats give an empty
    // list.
    if (reply != nullptr && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 20 bytes are 5 items. They are copied out before the reply is
        // freed.
        items.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

xcb_atom_t XServer::Atom(const char* name) {
    // The 0 lets the server create an atom it does not know yet, so a name no window uses still
    // gets an atom and the property lookup simply finds nothing.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace karuno::testing
