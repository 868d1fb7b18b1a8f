#pragma once
// Requests from outside the program to end it: the signals SIGTERM, SIGHUP
// and SIGINT (the system's shutdown, a closed terminal, Ctrl+C) and the
// desktop session's quit at logout. All of them arrive the same way, as a
// call of `quit` from the message loop, so that the program ends the way
// closing its window ends it.

#include <functional>
#include <memory>

namespace karuno::platform {

class QuitRequests {
public:
    // From now on until the object goes, each request calls `quit` once it
    // reaches the message loop; message boxes up at that moment are closed
    // as if cancelled, so that the loop gets to it.
    explicit QuitRequests(std::function<void()> quit);
    // The signals' default actions come back.
    ~QuitRequests();
    QuitRequests(const QuitRequests&) = delete;
    QuitRequests& operator=(const QuitRequests&) = delete;

    // False when the signals could not be caught (they keep their default
    // action, which ends the program at once).
    bool IsWatching() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace karuno::platform
