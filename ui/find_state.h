#pragma once
// What the two find boxes keep, held by the application: the list's box
// beside the toolbar pictures (list_find.h) and the title screen's box
// over every category (title_find.h). Both look for what is typed with the
// same worker and the same options.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "browse/engine.h"
#include "browse/find_worker.h"
#include "collection/categories.h"
#include "matching/romaji_words.h"
#include "ui/find_box.h"

namespace karuno::ui {

// The worker's messages that a search has ended: wordParam the request.
inline constexpr unsigned WM_FINDDONE = platform::WM_USER + 1;
inline constexpr unsigned WM_TITLEFINDDONE = platform::WM_USER + 2;

// Ids of the find boxes' children (no command or child of the menu, the
// toolbar or the dialogs has them).
inline constexpr int FindBoxId = 220;
inline constexpr int FuzzyOptionId = 221;
// あいまい検索（強）: the strong fold (it implies あいまい検索).
inline constexpr int StrongOptionId = 226;
inline constexpr int TitleFindBoxId = 227;
inline constexpr int TitleFuzzyOptionId = 228;
inline constexpr int TitleStrongOptionId = 229;
// ローマ字: words of ASCII letters read as romaji.
inline constexpr int RomajiOptionId = 230;
inline constexpr int TitleRomajiOptionId = 231;
inline constexpr FindOptionIds ListFindOptions{FuzzyOptionId, StrongOptionId, RomajiOptionId};
inline constexpr FindOptionIds TitleFindOptions{TitleFuzzyOptionId, TitleStrongOptionId, TitleRomajiOptionId};
// The accelerator command of Ctrl+F.
inline constexpr int CmdFind = 222;

// A list as the list's box found it, to be brought back.
struct SavedList {
    HitList hits;
    ViewState view;
    ListQuery query;
};

// The search a box has asked its worker for.
struct FindSearch {
    std::unique_ptr<FindWorker> worker;
    // The newest request of the worker; 0 when none waits.
    unsigned request = 0;
    WholeTextQuery requested;
    // The request whose strong count is still to come; 0 when none is.
    unsigned counting = 0;
};

// The romaji dictionary of both boxes: looked for at start-up, read at
// the first search that asks for romaji, kept from then on.
struct FindRomaji {
    std::string path;
    std::string problem;  // why romaji is unavailable; empty while it may be
    std::unique_ptr<RomajiWords> words;
};

struct ListFind {
    FindBox box;
    FindSearch search;
    // The list shows what the box found, and `before` the list it replaced.
    bool active = false;
    SavedList before;
    std::shared_ptr<const CollectionListing> listing;
    // Said after the status line's counts (Shift-JIS): why what is typed is
    // no query yet, or what 強 would find where nothing was found.
    std::string note;
};

struct TitleFind {
    FindBox box;
    FindSearch search;
    // The buttons show what the box found, `hits` of each category.
    bool active = false;
    // The user went to the box (Ctrl+F, typing): the title screen leaves
    // the keyboard focus there instead of on a button.
    bool wanted = false;
    WholeTextQuery query;
    std::array<std::vector<FoundRecord>, CategoryTotal> hits;
};

}  // namespace karuno::ui
