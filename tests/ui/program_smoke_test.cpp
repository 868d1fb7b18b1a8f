// The real program on a sample collection, on an X server of its own: its
// window appears, a second start finds it and leaves without a window, and
// the window's close box ends it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/generator/collection_generator.h"

namespace karuno::testing {
namespace {

constexpr const char* MainTitle = "KARUNO for Windows";
constexpr int WaitMilliseconds = 15000;

std::string ProgramBuilt() {
    const char* buildDir = std::getenv("KARUNO_BUILD_DIR");
    return std::string(buildDir ? buildDir : ".") + "/ui/karuno";
}

class XServer {
public:
    XServer() {
        // The server picks a free display itself and writes its number to
        // our end of the pipe.
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        QElapsedTimer timer;
        timer.start();
        QByteArray number;
        while (timer.elapsed() < WaitMilliseconds && !number.contains('\n')) {
            server_.waitForReadyRead(100);
            number += server_.readAllStandardOutput();
        }
        if (!number.contains('\n')) return;
        name_ = ":" + number.trimmed().toStdString();
        connection_ = xcb_connect(name_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
    }
    ~XServer() {
        if (connection_ != nullptr) xcb_disconnect(connection_);
        server_.terminate();
        server_.waitForFinished(5000);
    }
    bool Ready() const { return connection_ != nullptr; }
    const std::string& Name() const { return name_; }

    // The mapped top-level windows titled `title`.
    std::vector<xcb_window_t> WindowsTitled(const std::string& title) {
        std::vector<xcb_window_t> found;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen->root), nullptr);
        if (tree == nullptr) return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (IsMapped(children[i]) && Title(children[i]) == title) found.push_back(children[i]);
        std::free(tree);
        return found;
    }

    // What the close box of a window manager sends.
    void AskToClose(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom("WM_PROTOCOLS");
        event.data.data32[0] = Atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

private:
    bool IsMapped(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool mapped = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return mapped;
    }
    std::string Title(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        std::string title;
        if (reply != nullptr)
            title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return title;
    }
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t atom = XCB_ATOM_NONE;
        if (reply != nullptr) atom = reply->atom;
        std::free(reply);
        return atom;
    }

    std::string name_;
    QProcess server_;
    xcb_connection_t* connection_ = nullptr;
};

void StartProgram(QProcess& process, const std::string& program, const std::string& display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program), {});
}

template <typename Condition>
bool WaitFor(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < WaitMilliseconds) {
        if (condition()) return true;
        QThread::msleep(100);
    }
    return false;
}

TEST(ProgramSmokeTest, StartsOnceShowsItsWindowAndEndsOnClose) {
    // The program reads the collection in its own folder: a copy of it sits
    // beside a small generated collection.
    TempDir dir;
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    generator::GeneratorOptions options;
    options.files[0] = {0, 2};
    options.files[3] = {0};
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(dir.path(), options, error)) << error;

    XServer x;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";

    QProcess first;
    StartProgram(first, program, x.Name());
    ASSERT_TRUE(first.waitForStarted(WaitMilliseconds));
    ASSERT_TRUE(WaitFor([&] { return x.WindowsTitled(MainTitle).size() == 1; }))
        << first.readAllStandardError().toStdString();

    QProcess second;
    StartProgram(second, program, x.Name());
    ASSERT_TRUE(second.waitForFinished(WaitMilliseconds));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(x.WindowsTitled(MainTitle).size(), 1u);

    x.AskToClose(x.WindowsTitled(MainTitle).front());
    ASSERT_TRUE(first.waitForFinished(WaitMilliseconds));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(x.WindowsTitled(MainTitle).empty());
    // Closing on the title screen wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(dir.File("EIGAMEMO.KRN")));
}

}  // namespace
}  // namespace karuno::testing
