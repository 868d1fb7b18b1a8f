// The program's resources as the windows load them.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace karuno::testing {
namespace {

using namespace platform;
namespace ids = resources;

TEST(ResourcesTest, ToolbarBitmapsLoadAtTheirSizes) {
    WindowSystem windowSystem;
    ASSERT_TRUE(resources::RegisterProgramResources());
    struct Expected {
        const char* name;
        int width, height;
    };
    const Expected expected[] = {
        {"GI_SEARCH1", 60, 28}, {"GI_SEARCH2", 60, 28}, {"GI_ALL", 60, 28}, {"GI_PREV", 60, 28}, {"GI_ESC", 60, 28},
        {"GI_NEXT", 60, 28},    {"GI_OFF", 64, 32},     {"GI_ON", 64, 32},  {"WALL", 32, 32},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const BitmapHandle bitmap = LoadBitmap(e.name);
        ASSERT_TRUE(bitmap);
        BitmapInfo info;
        ASSERT_TRUE(GetObject(bitmap, info));
        EXPECT_EQ(info.width, e.width);
        EXPECT_EQ(info.height, e.height);
        DeleteObject(bitmap);
    }
    EXPECT_TRUE(LoadIcon("KarWin"));
    EXPECT_TRUE(LoadMenu("KARMENU"));
}

TEST(ResourcesTest, MenuItemsStandAtTheirPositions) {
    const MenuTemplate menu = resources::KarMenu();
    ASSERT_EQ(menu.size(), 7u);
    // Popups (id 0) and their commands, top-level commands by position.
    const std::vector<std::vector<int>> commands = {
        {ids::CmdSearch, ids::CmdNewestFirst, ids::CmdOldestFirst, ids::CmdSearchAll},
        {ids::CmdPrev},
        {ids::CmdNext},
        {ids::CmdBack},
        {ids::CmdCopy},
        {ids::CmdIndex},
        {ids::CmdHelp, ids::CmdAbout},
    };
    for (std::size_t position = 0; position < menu.size(); ++position) {
        SCOPED_TRACE(position);
        std::vector<int> found;
        if (menu[position].items.empty()) found.push_back(menu[position].id);
        for (const MenuItem& item : menu[position].items) found.push_back(item.id);
        EXPECT_EQ(found, commands[position]);
    }
}

}  // namespace
}  // namespace karuno::testing
