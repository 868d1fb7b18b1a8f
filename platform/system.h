#pragma once
// The rest of what the program asks of the system: its own path and
// keeping to one running copy.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "platform/types.h"

namespace karuno::platform {

// The full path of the running program (/proc/self/exe), as the file
// system spells it; empty if it cannot be read.
std::string ProgramPath();

// One running copy per collection folder and user, through a name on the
// user's session bus.
//
// AnotherCopyIsRunning asks the copy that owns the key's name to bring its
// main window to the top and then gives true; false when no copy owns it,
// there is no session bus, or (with `problem` saying why) the name's owner
// is another user or does not answer. While a SingleInstanceServer lives
// and owns the name, later starts find this copy and its `raise` runs
// (from the message loop) at each of their requests. The name goes with
// the server, or with the process however it ends.
std::string SingleInstanceKey(std::string_view collectionDir);
bool AnotherCopyIsRunning(std::string_view key, std::string* problem = nullptr);
class SingleInstanceServer {
public:
    SingleInstanceServer(std::string_view key, std::function<void()> raise);
    ~SingleInstanceServer();
    SingleInstanceServer(const SingleInstanceServer&) = delete;
    SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;
    // False when the name could not be owned (no session bus, or another
    // copy took it first).
    bool IsListening() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace karuno::platform
