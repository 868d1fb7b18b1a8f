/*
 * Keeps one process-wide slot for a failed read and a running count, both behind a single mutex.
 * Noting fills an empty slot, showing marks it, and taking empties it, so that a later failure can
 * be kept and shown in turn.
 */
#include "collection/read_failures.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "collection/user_interface.h"

namespace karuno {

namespace {

// Not recursive: a function here that holds it must not call another that locks it, or it
// deadlocks.
std::mutex& FailureLock() {
    static std::mutex lock;
    return lock;
}

std::optional<ReadFailure>& Kept() {
    static std::optional<ReadFailure> failure;
    return failure;
}

constexpr const char* CannotReadText =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1";  // ファイルが読めません
constexpr const char* ErrorCaption = "\x83\x47\x83\x89\x81\x5B\x94\xAD\x90\xB6";  // エラー発生

std::uint64_t& NotedCount() {
    static std::uint64_t count = 0;
    return count;
}

}  // namespace

void NoteReadFailure(const std::string& path, int error) {
    const std::lock_guard guard(FailureLock());
    ++NotedCount();
    // Two failures noted before a take raise the count by 2 but leave only the first kept.
    if (!Kept()) Kept() = ReadFailure{path, error};
}

std::optional<ReadFailure> TakeReadFailure() {
    const std::lock_guard guard(FailureLock());
    return std::exchange(Kept(), std::nullopt);
}

std::uint64_t ReadFailuresNoted() {
    const std::lock_guard guard(FailureLock());
    return NotedCount();
}

bool ReadFailed() {
    const std::lock_guard guard(FailureLock());
    return Kept().has_value();
}

bool ShowReadFailure(UserInterface& ui) {
    std::string problem;
    {
        // Held only while the text is built, so that other threads can note failures while the
        // message box is open.
        const std::lock_guard guard(FailureLock());
        if (!Kept() || Kept()->shown) return Kept().has_value();
        Kept()->shown = true;
        problem = Kept()->path + ": " + std::strerror(Kept()->error);
    }
    ui.NoteProblem(problem);
    ui.ShowMessageBox(CannotReadText, ErrorCaption, MessageIcon::Exclamation, MessageButtons::Ok,
                      MessageOwner::MainWindow);
    return true;
}

}  // namespace karuno
