/*
 * Plays the session manager's side of XSMP on a thread of its own. The constructor sets up the
 * library, opens the listeners, composes the address and only then starts the thread, which polls,
 * accepts programs and lets ICElib call the callbacks. These report through two atomics, client
 * and saveDone, which the Wait methods read from the test's thread. EndSession only raises a flag
 * that the thread turns into a save request. A program has to be registered before that, since the
 * flag is used up even without one.
 */
#include "tests/ui/session_manager.h"

// Qt's headers come before X11's, whose macros (Bool, Status) they forbid.
#include "tests/ui/x_session.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>

#include <cstdlib>
#include <vector>

namespace karuno::testing {
namespace {

// Every program of the test's own user may connect.
Bool AnyHost(char*) { return True; }

// A fresh id is handed out whatever id the program had before. The library allocates it and it is
// freed here once the reply is sent; client is set afterwards, which releases WaitForClient.
Status RegisterClient(SmsConn connection, SmPointer data, char*) {
    auto* manager = static_cast<SessionManager*>(data);
    char* id = SmsGenerateClientID(connection);
    const Status status = SmsRegisterClientReply(connection, id);
    std::free(id);
    manager->client = connection;
    return status;
}

void SaveYourselfDone(SmsConn, SmPointer data, Bool) { static_cast<SessionManager*>(data)->saveDone = true; }
void InteractRequest(SmsConn connection, SmPointer, int) { SmsInteract(connection); }
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void SaveYourselfPhase2Request(SmsConn connection, SmPointer) { SmsSaveYourselfPhase2(connection); }
void CloseConnection(SmsConn connection, SmPointer data, int count, char** reasons) {
    auto* manager = static_cast<SessionManager*>(data);
    // Only the closing program's own entry is cleared: one that registered later stays the client.
    // This comes before the clean-up, so the loop does not send to a freed connection.
    if (manager->client == connection) manager->client = nullptr;
    SmFreeReasons(count, reasons);
    // The connection itself goes when the program's end closes it.
    SmsCleanUp(connection);
}
void SetProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    // The library hands over both the properties and their array; nothing is kept, so both are
    // freed here.
    for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
    std::free(properties);
}
void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}
// No properties are kept, but the program waits for a reply, so an empty one is sent.
void GetProperties(SmsConn connection, SmPointer) { SmsReturnProperties(connection, 0, nullptr); }

Status NewClient(SmsConn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client = {RegisterClient, data};
    callbacks->interact_request = {InteractRequest, data};
    callbacks->interact_done = {InteractDone, data};
    callbacks->save_yourself_request = {SaveYourselfRequest, data};
    callbacks->save_yourself_phase2_request = {SaveYourselfPhase2Request, data};
    callbacks->save_yourself_done = {SaveYourselfDone, data};
    callbacks->close_connection = {CloseConnection, data};
    callbacks->set_properties = {SetProperties, data};
    callbacks->delete_properties = {DeleteProperties, data};
    callbacks->get_properties = {GetProperties, data};
    return 1;
}

// A broken connection is dropped from the loop, never the end of the test.
void IgnoreIoError(IceConn) {}

}  // namespace

SessionManager::SessionManager() {
    IceSetIOErrorHandler(IgnoreIoError);
    char error[256] = {};
    // An early return leaves address_ empty and no thread running, which the destructor's joinable
    // test allows for.
    if (!SmsInitialize("karuno-test", "1", NewClient, this, AnyHost, sizeof error, error)) return;
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) return;
    for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], AnyHost);
    char* ids = IceComposeNetworkIdList(count, listeners);
    address_ = ids;
    std::free(ids);
    // All of ICE runs on the manager's thread from here on.
    thread_ = std::thread([this, count, listeners] {
        std::vector<IceConn> connections;
        // The poll below waits at most 20 ms, which bounds how long a quiet loop leaves stop_ and
        // endSession_ unnoticed.
        while (!stop_) {
            std::vector<pollfd> waits;
            for (int i = 0; i < count; ++i) waits.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
            for (IceConn connection : connections) waits.push_back({IceConnectionNumber(connection), POLLIN, 0});
            ::poll(waits.data(), waits.size(), 20);
            for (int i = 0; i < count; ++i) {
                if ((waits[static_cast<std::size_t>(i)].revents & POLLIN) == 0) continue;
                IceAcceptStatus status;
                if (IceConn accepted = IceAcceptConnection(listeners[i], &status)) connections.push_back(accepted);
            }
            for (std::size_t i = 0; i < connections.size();) {
                IceConn connection = connections[i];
                const pollfd& wait = waits[static_cast<std::size_t>(count) + i];
                // A connection accepted in this round has no entry in waits yet. With two
                // listeners and one older connection waits holds three entries, so the new
                // connection at index 1 fails 1 < 3 - 2 and is left for the next round.
                if (i < waits.size() - static_cast<std::size_t>(count) && (wait.revents & (POLLIN | POLLHUP)) != 0 &&
                    IceProcessMessages(connection, nullptr, nullptr) != IceProcessMessagesSuccess) {
                    // Without this the close would first negotiate with a peer that may be gone.
                    IceSetShutdownNegotiation(connection, False);
                    IceCloseConnection(connection);
                    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                ++i;
            }
            // exchange reads and clears the flag in one step, so one EndSession gives one request.
            // It is sent from here because ICE is used on this thread alone.
            if (endSession_.exchange(false)) {
                if (auto* registered = static_cast<SmsConn>(client.load()))
                    SmsSaveYourself(registered, SmSaveBoth, True, SmInteractStyleAny, False);
            }
        }
        IceFreeListenObjs(count, listeners);
    });
}

SessionManager::~SessionManager() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

bool SessionManager::WaitForClient() {
    return WaitFor([this] { return client.load() != nullptr; });
}

void SessionManager::EndSession() { endSession_ = true; }

bool SessionManager::WaitForSaveDone() {
    return WaitFor([this] { return saveDone.load(); });
}

}  // namespace karuno::testing
