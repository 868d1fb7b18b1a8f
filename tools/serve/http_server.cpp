#include "tools/serve/http_server.h"

#include <cerrno>
#include <cstring>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "tools/serve/access_token.h"

namespace karuno::serve {

namespace {

// What every answer carries: no script but the site's own file, nothing
// loaded from elsewhere, no framing, no sniffing of types, no referrer
// (a link with the token must not travel on).
const httplib::Headers SafetyHeaders = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
     "form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Frame-Options", "DENY"},
    {"Cache-Control", "no-store"},
};

bool IsLoopbackAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

// getaddrinfo of a host to listen on; freed by the caller.
addrinfo* Resolve(const std::string& host, int port, int* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    *error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    return *error == 0 ? found : nullptr;
}

// Binds a socket of our own to the address, as the library will, for the
// system's reason when that fails (the library only says that it failed).
std::optional<std::string> TryBind(const ListenAddress& listen) {
    int error = 0;
    addrinfo* found = Resolve(listen.host, listen.port, &error);
    if (found == nullptr) return std::string(gai_strerror(error));
    std::optional<std::string> reason = std::string("no address");
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        const int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        const bool bound = bind(fd, at->ai_addr, at->ai_addrlen) == 0;
        if (!bound) reason = std::strerror(errno);
        close(fd);
        if (bound) {
            reason.reset();
            break;
        }
    }
    freeaddrinfo(found);
    return reason;
}

// Whether a Host header names this machine by a loopback address or
// "localhost", never resolving it: a page elsewhere whose name was made to
// resolve to 127.0.0.1 (DNS rebinding) still sends its own name, and is
// refused where no token guards the view.
bool IsLoopbackHostHeader(std::string_view host) {
    std::string name;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        name = std::string(host.substr(1, close - 1));
    } else {
        name = std::string(host.substr(0, host.find(':')));
    }
    if (name == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

PageRequest PageRequestOf(const httplib::Request& request) {
    PageRequest page{request.path, {}};
    for (const auto& [name, value] : request.params) page.params.emplace(name, value);
    return page;
}

void Answer(httplib::Response& response, int status, std::string body, const char* type) {
    response.status = status;
    response.set_content(std::move(body), type);
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
    ListenAddress address;
    std::size_t colon = 0;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
        address.host = std::string(text.substr(1, close - 1));
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        address.host = std::string(text.substr(0, colon));
        if (address.host.find(':') != std::string::npos) return std::nullopt;  // IPv6 wants brackets
    }
    const std::string_view port = text.substr(colon + 1);
    if (address.host.empty() || port.empty() || port.size() > 5) return std::nullopt;
    for (const char c : port)
        if (c < '0' || c > '9') return std::nullopt;
    address.port = std::stoi(std::string(port));
    if (address.port > 65535) return std::nullopt;
    return address;
}

bool IsLoopbackHost(const std::string& host) {
    int error = 0;
    addrinfo* found = Resolve(host, 0, &error);
    if (found == nullptr) return false;
    bool loopback = true;
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) loopback = loopback && IsLoopbackAddress(at->ai_addr);
    freeaddrinfo(found);
    return loopback;
}

std::vector<std::string> ReachableHosts(const std::string& host) {
    const bool anyV4 = host == "0.0.0.0";
    const bool any = anyV4 || host == "::";
    if (!any) return {host};
    std::vector<std::string> hosts;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* at = interfaces; at != nullptr; at = at->ifa_next) {
            const sockaddr* address = at->ifa_addr;
            if (address == nullptr || (at->ifa_flags & IFF_UP) == 0 || IsLoopbackAddress(address)) continue;
            char text[INET6_ADDRSTRLEN] = {};
            if (address->sa_family == AF_INET) {
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
            } else if (address->sa_family == AF_INET6 && !anyV4) {
                const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
                if (IN6_IS_ADDR_LINKLOCAL(&v6)) continue;  // needs the interface named: no use in a link
                inet_ntop(AF_INET6, &v6, text, sizeof text);
            } else {
                continue;
            }
            hosts.emplace_back(text);
        }
        freeifaddrs(interfaces);
    }
    if (hosts.empty()) hosts.push_back(host);
    return hosts;
}

std::vector<std::string> ServedUrls(const ServerSettings& settings, int port) {
    std::vector<std::string> urls;
    for (const std::string& host : ReachableHosts(settings.listen.host)) {
        std::string url = "http://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                          std::to_string(port) + "/";
        if (!settings.token.empty()) url += "?t=" + settings.token;
        urls.push_back(std::move(url));
    }
    return urls;
}

struct WebServer::Library {
    httplib::Server server;
};

WebServer::WebServer(const Site& site, ServerSettings settings)
    : site_(site), settings_(std::move(settings)), library_(std::make_unique<Library>()) {}

WebServer::~WebServer() = default;

std::optional<std::string> WebServer::Bind() {
    if (std::optional<std::string> reason = TryBind(settings_.listen)) return reason;
    httplib::Server& server = library_->server;
    const int threads = settings_.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_read_timeout(settings_.readTimeoutSeconds);
    server.set_write_timeout(settings_.writeTimeoutSeconds);
    server.set_keep_alive_timeout(settings_.keepAliveSeconds);
    server.set_keep_alive_max_count(100);
    server.set_payload_max_length(4096);
    // The head and the body go out in two writes: without this the second
    // waits for the client's delayed acknowledgement, 40 ms a page.
    server.set_tcp_nodelay(true);
    server.set_default_headers(SafetyHeaders);

    // Read-only: GET and HEAD, every other method 405 before any route
    // is looked at; then the token where one is asked for.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (request.method != "GET" && request.method != "HEAD") {
            response.set_header("Allow", "GET, HEAD");
            Answer(response, 405, "Only GET and HEAD: this view never changes the collection.\n", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (settings_.token.empty()) {
            if (IsLoopbackHostHeader(request.get_header_value("Host")))
                return httplib::Server::HandlerResponse::Unhandled;
            Answer(response, 403, "This view answers requests addressed to this machine's loopback address only.\n",
                   "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string cookies = request.get_header_value("Cookie");
        const std::optional<std::string_view> cookie = CookieValue(cookies, TokenCookie);
        if (cookie && SameToken(*cookie, settings_.token)) return httplib::Server::HandlerResponse::Unhandled;
        if (request.has_param("t") && SameToken(request.get_param_value("t"), settings_.token)) {
            // The link's token becomes the browser's cookie, and the token
            // leaves the address bar.
            response.set_header("Set-Cookie", std::string(TokenCookie) + "=" + settings_.token +
                                                  "; Path=/; HttpOnly; SameSite=Strict");
            response.set_redirect(request.path, 303);
            return httplib::Server::HandlerResponse::Handled;
        }
        Answer(response, 403,
               "This view asks for its token: open the link krn serve printed when it started.\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        PageResponse page = site_.Respond(PageRequestOf(request));
        Answer(response, page.status, std::move(page.body), page.contentType.c_str());
    });
    // A method the library does not know never reaches the routes: it is
    // answered 400 by the library, which is turned into the 405 of every
    // other method.
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (response.status == 400 && !request.method.empty() && request.method != "GET" && request.method != "HEAD") {
            response.status = 405;
            response.set_header("Allow", "GET, HEAD");
        }
        if (response.body.empty())
            response.set_content(std::to_string(response.status) + "\n", "text/plain");
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Answer(response, 500, "The page could not be made.\n", "text/plain");
    });

    if (settings_.listen.port == 0) {
        port_ = server.bind_to_any_port(settings_.listen.host);
        if (port_ < 0) return std::string("cannot bind");
    } else {
        if (!server.bind_to_port(settings_.listen.host, settings_.listen.port)) return std::string("cannot bind");
        port_ = settings_.listen.port;
    }
    return std::nullopt;
}

bool WebServer::Run() { return library_->server.listen_after_bind(); }

void WebServer::Stop() { library_->server.stop(); }

}  // namespace karuno::serve
