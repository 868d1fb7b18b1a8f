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

// One running copy per collection folder and user.
//
// AnotherCopyIsRunning asks a copy that serves under the key to bring its
// main window to the top and then gives true; false when none answers.
// While a SingleInstanceServer lives, later starts find this copy and its
// `raise` runs (from the message loop) at each of their requests.
// The key is the socket's path under $XDG_RUNTIME_DIR when that is set,
// else a name in the temporary folder. The server removes the socket when
// it ends.
std::string SingleInstanceKey(std::string_view collectionDir);
bool AnotherCopyIsRunning(std::string_view key);
class SingleInstanceServer {
public:
    SingleInstanceServer(std::string_view key, std::function<void()> raise);
    ~SingleInstanceServer();
    SingleInstanceServer(const SingleInstanceServer&) = delete;
    SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;
    // False when the key could not be served (the program runs on alone).
    bool IsListening() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace karuno::platform
