// The real program on an X server of its own: what its windows ask of the
// window manager. Modal dialogs and message boxes offer no minimise or
// maximise button (nor the functions), the main window does.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/ui/program_on_x.h"

namespace karuno::testing {
namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t HintsFunctions = 1u << 0;
constexpr std::uint32_t HintsDecorations = 1u << 1;
constexpr std::uint32_t FunctionAll = 1u << 0;
constexpr std::uint32_t FunctionMinimize = 1u << 3;
constexpr std::uint32_t FunctionMaximize = 1u << 4;
constexpr std::uint32_t DecorationAll = 1u << 0;
constexpr std::uint32_t DecorationMinimize = 1u << 5;
constexpr std::uint32_t DecorationMaximize = 1u << 6;

// Whether the window manager may offer minimising or maximising: a window
// without the hints, or whose hints leave functions or decorations open,
// gets them.
bool OffersMinimiseOrMaximise(const std::vector<std::uint32_t>& hints) {
    if (hints.size() < 3) return true;
    const std::uint32_t flags = hints[0];
    const std::uint32_t functions = hints[1];
    const std::uint32_t decorations = hints[2];
    if ((flags & HintsFunctions) == 0 || (functions & (FunctionAll | FunctionMinimize | FunctionMaximize)) != 0)
        return true;
    return (flags & HintsDecorations) != 0 &&
           (decorations & (DecorationAll | DecorationMinimize | DecorationMaximize)) != 0;
}

TEST(WindowDecorationsTest, DialogsAndMessageBoxesHaveNoMinimiseOrMaximise) {
    ProgramOnX program;
    ASSERT_NO_FATAL_FAILURE(program.Start(OneFilmFile()));
    XServer& x = program.x;
    const xcb_window_t main = program.main;
    EXPECT_TRUE(OffersMinimiseOrMaximise(x.Property32(main, "_MOTIF_WM_HINTS")));
    x.Key(KeyReturn);  // 映画

    // 通常検索's dialog, then 検索 on empty boxes: the message box that
    // says there is no condition.
    x.Key('g', {KeyAlt});
    x.Key('s');
    const xcb_window_t condition = x.WaitForWindow("条件設定（映画）");
    ASSERT_NE(condition, 0u);
    EXPECT_FALSE(OffersMinimiseOrMaximise(x.Property32(condition, "_MOTIF_WM_HINTS")));
    ASSERT_TRUE(x.WaitForFocus(condition));
    x.Key(KeyReturn);
    const xcb_window_t message = x.WaitForWindow("KarWin");
    ASSERT_NE(message, 0u) << "no message box";
    EXPECT_FALSE(OffersMinimiseOrMaximise(x.Property32(message, "_MOTIF_WM_HINTS")));
    ASSERT_TRUE(x.WaitForFocus(message));
    x.Key(KeyReturn);
    ASSERT_TRUE(x.WaitUntilGone("KarWin"));
    ASSERT_TRUE(x.WaitForFocus(main));

    x.Key('g', {KeyAlt});
    x.Key('a');
    const xcb_window_t searchAll = x.WaitForWindow("すべてのコメントを検索");
    ASSERT_NE(searchAll, 0u);
    EXPECT_FALSE(OffersMinimiseOrMaximise(x.Property32(searchAll, "_MOTIF_WM_HINTS")));
    ASSERT_TRUE(x.WaitForFocus(searchAll));
    x.Key(KeyEscape);
    ASSERT_TRUE(x.WaitUntilGone("すべてのコメントを検索"));
    ASSERT_TRUE(x.WaitForFocus(main));

    x.Key('i', {KeyAlt});
    const xcb_window_t index = x.WaitForWindow("インデックス設定");
    ASSERT_NE(index, 0u);
    EXPECT_FALSE(OffersMinimiseOrMaximise(x.Property32(index, "_MOTIF_WM_HINTS")));
    ASSERT_TRUE(x.WaitForFocus(index));
    x.Key(KeyEscape);
    ASSERT_TRUE(x.WaitUntilGone("インデックス設定"));
}

}  // namespace
}  // namespace karuno::testing
