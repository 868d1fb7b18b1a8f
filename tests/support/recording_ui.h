#pragma once
// A stand-in for the windows that records every call the engine makes, in
// order, and answers message boxes from a script.

#include <deque>
#include <string>
#include <vector>

#include "collection/user_interface.h"

namespace karuno::testing {

struct RecordedCall {
    std::string what;     // "message", "status", "repaint", "repaint-erase", "wait"
    std::string text;     // message text (Shift-JIS), or a snapshot given by onStatus
    std::string caption;  // message caption (Shift-JIS)
    MessageIcon icon = MessageIcon::Exclamation;
    MessageButtons buttons = MessageButtons::Ok;
    MessageOwner owner = MessageOwner::MainWindow;
};

class RecordingUi : public UserInterface {
public:
    std::vector<RecordedCall> calls;
    std::deque<MessageAnswer> answers;  // answers for YesNo boxes; No when empty
    // Called on every status repaint; its result is kept as the call's text
    // (for example the counts the status line would show).
    std::string (*onStatus)(void* context) = nullptr;
    void* statusContext = nullptr;

    MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageButtons buttons, MessageOwner owner) override {
        calls.push_back({"message", std::string(text), std::string(caption), icon, buttons, owner});
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        if (answers.empty()) return MessageAnswer::No;
        MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void RepaintStatusLine() override {
        calls.push_back({"status", onStatus ? onStatus(statusContext) : std::string(), {}});
    }
    void RepaintMainWindow(bool erase) override {
        calls.push_back({erase ? "repaint-erase" : "repaint",
                         onStatus ? onStatus(statusContext) : std::string(), {}});
    }
    void ShowWaitCursor() override { calls.push_back({"wait", {}, {}}); }

    std::vector<RecordedCall> Messages() const {
        std::vector<RecordedCall> out;
        for (const auto& c : calls)
            if (c.what == "message") out.push_back(c);
        return out;
    }
};

}  // namespace karuno::testing
