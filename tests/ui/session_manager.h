#pragma once
// A desktop session manager of the test's own (the X11 session protocol,
// XSMP, over ICE): programs started with its address in SESSION_MANAGER
// register with it, and it can end the session as a logout does.

#include <atomic>
#include <string>
#include <thread>

namespace karuno::testing {

class SessionManager {
public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Empty when it could not listen.
    const std::string& Address() const { return address_; }
    // Waits until a program has registered.
    bool WaitForClient();
    // Logout: asks every registered program to save, for a shutdown.
    void EndSession();
    // Waits until the program has answered that it saved.
    bool WaitForSaveDone();

private:
    void Run();

    std::string address_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> endSession_{false};
    std::thread thread_;

public:
    // Set from the protocol's callbacks on the manager's thread.
    std::atomic<void*> client{nullptr};
    std::atomic<bool> saveDone{false};
};

}  // namespace karuno::testing
