// serve: the read-only web view (tools/serve/) on the collection, until
// SIGTERM or SIGINT.
#include <csignal>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <thread>

#include "tools/krn/commands.h"
#include "tools/serve/access_token.h"
#include "tools/serve/http_server.h"

extern char** environ;

namespace karuno::krn {

namespace {

constexpr const char* DefaultListen = "127.0.0.1:8080";

// The link as a QR code on the terminal, for a phone's camera, when
// qrencode is installed; nothing otherwise.
void PrintQrCode(const std::string& url) {
    const char* argv[] = {"qrencode", "-t", "UTF8", "-m", "2", url.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "qrencode", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// SIGTERM and SIGINT end the server from a thread of their own: blocked in
// every thread (the server's threads are made after and inherit the mask)
// and taken by sigwait, so that nothing runs in a signal handler.
class StopOnSignal {
public:
    explicit StopOnSignal(serve::WebServer& server) {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGTERM);
        sigaddset(&signals_, SIGINT);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        waiter_ = std::thread([this, &server] {
            int signal = 0;
            sigwait(&signals_, &signal);
            if (!done_) server.Stop();
        });
    }
    ~StopOnSignal() {
        // The server ended by itself: wake the waiter with one of its signals.
        done_ = true;
        pthread_kill(waiter_.native_handle(), SIGTERM);
        waiter_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    sigset_t signals_{};
    sigset_t previous_{};
    std::atomic<bool> done_{false};
    std::thread waiter_;
};

}  // namespace

int ServeHere(Context& context) {
    context.args.ExpectCount(0, 1);
    const std::string dir = CollectionDir(TakeCollectionDir(context, context.args.Positional().size() == 1));
    const std::string listenText = context.args.Value(Flag::Listen).value_or(DefaultListen);
    const std::optional<serve::ListenAddress> listen = serve::ParseListenAddress(listenText);
    if (!listen)
        throw UsageError{"--listen takes ADDR:PORT (127.0.0.1:8080, [::1]:8080), not \"" + listenText + "\""};

    serve::ServerSettings settings;
    settings.listen = *listen;
    const bool loopback = serve::IsLoopbackHost(listen->host);
    if (context.args.Has(Flag::Token) || !loopback) {
        const std::optional<std::string> token = serve::MakeToken();
        if (!token) throw UsageError{"no token could be made: the system gives no random bytes"};
        settings.token = *token;
    }
    // A browser that goes away mid-answer is no reason to end.
    std::signal(SIGPIPE, SIG_IGN);

    const serve::Site site(dir);
    serve::WebServer server(site, settings);
    if (const std::optional<std::string> reason = server.Bind())
        throw UsageError{"cannot listen on " + listenText + ": " + *reason};
    // One link a line, the first the one for the QR code.
    const std::vector<std::string> urls = serve::ServedUrls(settings, server.Port());
    for (const std::string& url : urls) context.io.out << url << '\n';
    context.io.out << std::flush;
    if (!settings.token.empty() && isatty(STDOUT_FILENO) == 1) PrintQrCode(urls.front());
    if (!context.quiet) {
        context.io.err << "krn serve: " << dir << " at " << urls.front()
                       << (loopback ? "" : " (reachable from other machines: the link carries the token)")
                       << "; SIGTERM or Ctrl+C ends it\n";
        context.io.err.flush();
    }
    bool served = false;
    {
        const StopOnSignal stop(server);
        served = server.Run();
    }
    if (!served) throw UsageError{"serving on " + listenText + " failed"};
    if (!context.quiet) context.io.err << "krn serve: stopped\n";
    return ExitDone;
}

}  // namespace karuno::krn
