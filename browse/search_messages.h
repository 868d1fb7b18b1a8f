#pragma once
// The message both searches give when they are started without a pattern.

#include "collection/user_interface.h"

namespace karuno {

inline constexpr const char* NoPatternText =
    "\x8C\x9F\x8D\xF5\x8C\xEA\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2.";  // 検索語を入力して下さい.
inline constexpr const char* SearchCaption = "KarWin";

inline void ShowNoPatternMessage(UserInterface& ui) {
    ui.ShowMessageBox(NoPatternText, SearchCaption, MessageIcon::Exclamation, MessageButtons::Ok,
                      MessageOwner::MainWindow);
}

}  // namespace karuno
