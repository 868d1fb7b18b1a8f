#pragma once
// The program's windows for the engine, on standard error: message boxes
// as lines, the status line as progress drawn in place.

#include <chrono>
#include <string>
#include <string_view>

#include "browse/engine.h"
#include "collection/user_interface.h"
#include "tools/krn/context.h"

namespace karuno::krn {

// How often progress may be redrawn: a few times a second at most, so that
// a fast build or search does not spend its time on standard error.
class ProgressPace {
public:
    // True when the last redraw is long enough ago (and then counts this one).
    bool Due();

private:
    std::chrono::steady_clock::time_point last_{};
    bool shown_ = false;
};

// One line of progress on a terminal, drawn over itself and wiped when
// done, so that no progress is left among the results and counts.
class LiveLine {
public:
    explicit LiveLine(std::ostream& err) : err_(err) {}
    ~LiveLine() { Clear(); }
    void Show(std::string_view text);
    // Wipes the line (nothing when none is shown).
    void Clear();

private:
    std::ostream& err_;
    bool shown_ = false;
};

// Message boxes go to standard error, the status line too while progress
// is shown live.
class ConsoleUi : public UserInterface {
public:
    ConsoleUi(const Context& context, const ViewState* view = nullptr)
        : context_(context), view_(view), line_(context.io.err) {}
    MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageButtons buttons, MessageOwner owner) override;
    void RepaintStatusLine() override;
    void RepaintMainWindow(bool erase) override;
    void ShowWaitCursor() override {}
    // Printed with the next message in place of the subject and errno.
    void NoteProblem(std::string_view problem) override { problem_ = problem; }
    int MessagesShown() const { return messages_; }
    // Wipes the line of progress.
    void FinishProgress() { line_.Clear(); }
    // The file that the engine's next message boxes are about, named in them.
    void SetSubject(std::string path) { subject_ = std::move(path); }

private:
    const Context& context_;
    const ViewState* view_;
    int messages_ = 0;
    std::string subject_;
    std::string problem_;
    ProgressPace pace_;
    LiveLine line_;
};

}  // namespace karuno::krn
