#pragma once
// What the windows show, shared by the engine's fills and the windows.

#include <cstdint>

namespace karuno {

enum class ViewMode : int { TitleMode = 0, ResultMode = 1, RecordMode = 2 };

struct ViewState {
    ViewMode viewMode = ViewMode::TitleMode;
    std::int16_t selectedRow = 0;  // 1-based hit highlighted in the list
    std::int16_t topRow = 0;       // hits above the list's first row
    std::uint16_t currentHit = 0;  // 1-based hit shown in the record view
    std::uint16_t shownCount = 0;  // hits in the list
    std::uint16_t totalCount = 0;  // records the list was drawn from
};

}  // namespace karuno
