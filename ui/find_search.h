#pragma once
// What both find boxes do alike: their options, their searches on a find
// worker, and the message box for Enter on a text that is no query.

#include <array>
#include <optional>

#include "browse/find_worker.h"
#include "ui/find_box.h"
#include "ui/find_state.h"

namespace karuno::ui {

class Application;

// あいまい検索, 強 and ローマ字 with the box's ids.
std::array<FindOption, 3> FindOptions(const FindOptionIds& ids);

// Looks for the romaji dictionary (RomajiDictionaryPath); without it the
// ローマ字 option of each box is disabled and named with the package that
// gives it, and a line on standard error says so.
void FindRomajiDictionary(Application& app);
// `query` with the words of its romaji terms (every word of ASCII letters
// when the box's ローマ字 is ticked, else those marked romaji:); the
// dictionary is read at the first search that needs it.
WholeTextQuery WithRomajiWords(Application& app, const FindBox& box, const FindOptionIds& ids,
                               WholeTextQuery query);

// The worker of a box; its ended searches come to `window` as `message`.
void CreateFindSearch(FindSearch& search, platform::WindowHandle window, unsigned message);
// Asks for `request` in place of any older one.
void StartFindSearch(FindSearch& search, FindRequest request);
// Stops the search asked for, if any.
void StopFindSearch(FindSearch& search);
// The result of `request`, when it is the newest and has ended.
std::optional<FindResult> TakeFoundResult(FindSearch& search, unsigned request);
// The result of the newest request, waiting for it if need be; nothing when
// none waits.
std::optional<FindResult> WaitForFoundResult(FindSearch& search);
// The strong count that follows the result of `request`, once it is ready.
std::optional<std::size_t> TakeStrongCount(FindSearch& search, unsigned request);

// Enter in `box`: when what is typed is no query `category` can take, the
// message box saying why, and true.
bool RefuseTypedQuery(Application& app, const FindBox& box, const FindOptionIds& ids, int category);

}  // namespace karuno::ui
