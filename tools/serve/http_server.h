#pragma once
// The web view over HTTP: the pages of site.h served read-only, with the
// headers that keep a browser from running or sniffing anything the page
// does not mean, a token where the address is reachable from other
// machines, and a fixed pool of threads with timeouts so that one slow
// client holds one thread and never the others. The HTTP library
// (cpp-httplib) is used here only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/serve/site.h"

namespace karuno::serve {

struct ListenAddress {
    std::string host;  // as given, without brackets
    int port = 0;      // 0: any free port
};

// "127.0.0.1:8080", "[::1]:8080", "localhost:8080"; nothing for a form
// that is none of these or a port outside 0..65535.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);
// Whether every address `host` stands for is a loopback address.
bool IsLoopbackHost(const std::string& host);

struct ServerSettings {
    ListenAddress listen;
    std::string token;          // empty: none asked for
    int threads = 32;           // requests served at once
    int readTimeoutSeconds = 5;
    int writeTimeoutSeconds = 5;
    int keepAliveSeconds = 2;
};

class WebServer {
public:
    WebServer(const Site& site, ServerSettings settings);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Takes the address; the reason when it cannot ("Address already in
    // use").
    std::optional<std::string> Bind();
    int Port() const { return port_; }
    // Serves until Stop (from any thread); false when serving failed.
    bool Run();
    void Stop();

private:
    struct Library;
    const Site& site_;
    ServerSettings settings_;
    int port_ = 0;
    std::unique_ptr<Library> library_;
};

// The URLs a person opens: the host as it is reached (brackets for IPv6),
// the port, and the token when there is one. For the address of every
// interface (0.0.0.0, ::), one for each address of this machine's
// interfaces other than loopback ones, which a phone on the same network
// can reach; the wildcard itself when there is none.
std::vector<std::string> ServedUrls(const ServerSettings& settings, int port);

// The addresses that `host` is reached at from other machines: itself,
// or for a wildcard the interfaces' addresses as ServedUrls takes them.
std::vector<std::string> ReachableHosts(const std::string& host);

}  // namespace karuno::serve
