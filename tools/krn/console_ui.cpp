#include "tools/krn/console_ui.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <utility>

#include "views/status_line.h"

namespace karuno::krn {

bool ProgressPace::Due() {
    constexpr auto Interval = std::chrono::milliseconds(250);
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < Interval) return false;
    shown_ = true;
    last_ = now;
    return true;
}

MessageAnswer ConsoleUi::ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon,
                                        MessageButtons buttons, MessageOwner) {
    // The failure a message about a file reports, taken before anything
    // here changes errno; other messages (a search without a condition)
    // have no system error to tell.
    const int error = subject_.empty() ? 0 : errno;
    FinishProgress();
    ++messages_;
    context_.io.err << "krn: " << context_.Printed(caption) << ": " << context_.Printed(text);
    if (!problem_.empty()) {
        context_.io.err << ": " << std::exchange(problem_, {});
    } else {
        if (!subject_.empty()) context_.io.err << ": " << subject_;
        if (error != 0) context_.io.err << ": " << std::strerror(error);
    }
    context_.io.err << '\n';
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}

// "\r\e[K": back to the start of the line and wipe it to its end.
constexpr std::string_view WipeLine = "\r\x1b[K";

void LiveLine::Show(std::string_view text) {
    err_ << WipeLine << text << std::flush;
    shown_ = true;
}

void LiveLine::Clear() {
    if (shown_) err_ << WipeLine << std::flush;
    shown_ = false;
}

void ConsoleUi::RepaintStatusLine() {
    if (!context_.ShowsLiveProgress() || view_ == nullptr || !pace_.Due()) return;
    line_.Show(context_.Printed(StatusLineText(*view_)));
}

void ConsoleUi::RepaintMainWindow(bool) { RepaintStatusLine(); }

}  // namespace karuno::krn
