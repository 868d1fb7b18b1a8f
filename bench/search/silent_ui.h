#pragma once
// A user interface that shows nothing and answers every question with OK,
// for timing the searches without a window.

#include <string_view>

#include "collection/user_interface.h"

namespace karuno {

class SilentUi : public UserInterface {
public:
    MessageAnswer ShowMessageBox(std::string_view, std::string_view, MessageIcon, MessageButtons,
                                 MessageOwner) override {
        return MessageAnswer::Ok;
    }
    void RepaintStatusLine() override {}
    void RepaintMainWindow(bool) override {}
    void ShowWaitCursor() override {}
};

}  // namespace karuno
