/*
 * Runs the program inside the test process on a generated collection and drives it by sending
 * messages to its windows. SetUp makes the window system, Start writes the collection and opens
 * the program on it, and the helpers after that need the app Start leaves behind. Sent messages
 * are handled before the helper returns, while painting and other queued work waits for Settle.
 * What the tests check comes from the engine's state or, for memos, from the file on disk.
 */
#include "tests/ui/program_fixture.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "collection/collection_files.h"
#include "collection/memo_store.h"
#include "collection/read_failures.h"
#include "resources/resource_ids.h"
#include "ui/win_main.h"

namespace karuno::testing {

using namespace platform;

generator::GeneratorOptions FixtureCollection() {
    generator::GeneratorOptions options;
    options.seed = 7;
    options.files[0] = {0, 1, 3};
    options.files[1] = {2};
    return options;
}

// Roles not set here keep their colour from `light`. setColor without a colour group changes the
// active, inactive and disabled groups alike.
QPalette DarkPalette(const QPalette& light) {
    QPalette dark = light;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(200, 120, 0));
    dark.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
    dark.setColor(QPalette::Button, QColor(60, 60, 60));
    dark.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    return dark;
}

void ProgramTest::SetUp() {
    windowSystem = std::make_unique<WindowSystem>();
    TakeReadFailure();  // a read that failed in an earlier test of this process is not this program's
}

void ProgramTest::TearDown() {
    // The reverse of the order of creation: the program goes while the window system it runs on
    // still exists.
    app.reset();
    windowSystem.reset();
}

// A failed ASSERT leaves only this function, so a test that calls it plainly runs on.
void ProgramTest::Start(const generator::GeneratorOptions& options, int clientWidth, int clientHeight) {
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(dir.path(), options, error)) << error;
    app = std::make_unique<ui::Application>();
    ASSERT_TRUE(ui::StartProgram(*app, dir.path(), SW_SHOWNORMAL));
    ResizeClient(clientWidth, clientHeight);
}

void ProgramTest::ResizeClient(int clientWidth, int clientHeight) {
    const WindowHandle main = app->windows.main;
    const Rect frame = GetWindowRect(main);
    const Rect client = GetClientRect(main);
    // MoveWindow takes the outer size, so the frame's share is added: with an outer width of 810
    // around a client width of 800, asking for 640 gives 810 + 640 - 800 = 650.
    MoveWindow(main, frame.left, frame.top, frame.Width() + clientWidth - client.Width(),
               frame.Height() + clientHeight - client.Height(), true);
    Settle();
}

MessageResult ProgramTest::Command(int id, LongParam longParam) {
    return SendMessage(app->windows.main, WM_COMMAND, static_cast<WordParam>(id), longParam);
}

void ProgramTest::Key(unsigned virtualKey) { SendMessage(app->windows.main, WM_KEYDOWN, virtualKey, 1); }

void ProgramTest::Scroll(unsigned code, int thumbPosition) {
    SendMessage(app->windows.boxList, WM_VSCROLL, code, MakeLong(static_cast<unsigned>(thumbPosition), 0));
}

void ProgramTest::ClickList(int x, int y) {
    SendMessage(app->windows.boxList, WM_LBUTTONDOWN, MK_LBUTTON,
                MakeLong(static_cast<unsigned>(x), static_cast<unsigned>(y)));
}

void ProgramTest::Settle() { DispatchPendingMessages(); }

void ProgramTest::WaitForFindBoxes() {
    const auto waiting = [&] {
        return app->listFind.search.request != 0 || app->listFind.search.counting != 0 ||
               app->titleFind.search.request != 0;
    };
    // Gives up without failing after 500 rounds, at least 2.5 seconds of sleeping; the test's own
    // checks then show what is lacking.
    for (int round = 0; round < 500 && waiting(); ++round) {
        Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Settle();
}

void ProgramTest::OpenCategory(int category) {
    Command(resources::CmdCategory + category);
    Settle();
}

void ProgramTest::OpenHit(int hit) {
    Command(resources::CmdOpenRecord, MakeLong(static_cast<unsigned>(hit), 0));
    Settle();
}

void ProgramTest::TypeMemo(const std::string& sjis) {
    SetWindowText(app->windows.memoEdit, sjis);
    // Set after the text, so that the mark holds whatever replacing the text does to it.
    SendMessage(app->windows.memoEdit, EM_SETMODIFY, 1);
}

// Hits count from 1, the engine's arrays from 0; `hit` must lie within the current list.
RecordRef ProgramTest::Hit(int hit) const {
    return {app->engine.hits.fileNumbers[hit - 1], app->engine.hits.slotNumbers[hit - 1]};
}

std::string ProgramTest::MemoFile(int category) const { return MemoFilePath(dir.path(), category); }

std::optional<std::string> ProgramTest::StoredMemo(int category, int file, int slot) const {
    const std::optional<std::string> path = FindCollectionFile(MemoFile(category));
    if (!path) return std::nullopt;
    const std::string bytes = ReadFileBytes(*path);
    if (bytes.size() < static_cast<std::size_t>(MemoMapSize)) return std::nullopt;
    const auto low = static_cast<unsigned char>(bytes[2 * file]);
    const auto high = static_cast<unsigned char>(bytes[2 * file + 1]);
    // The map holds a signed 16-bit block number per data file, low byte first: file 3 has bytes 6
    // and 7, where 02 00 means block 2 and FF FF is -1, no block.
    const auto block = static_cast<std::int16_t>(low | high << 8);
    if (block < 0) return std::nullopt;
    const std::size_t entry =
        static_cast<std::size_t>(MemoMapSize + MemoBlockSize * block + MemoEntrySize * slot);
    if (bytes.size() < entry + MemoEntrySize) return std::nullopt;
    // An entry that starts with a zero byte gives an empty string, not nullopt; a memo filling its
    // whole entry needs no terminator.
    return std::string(bytes.c_str() + entry, strnlen(bytes.data() + entry, MemoEntrySize));
}

}  // namespace karuno::testing
