#include "platform/quit_requests.h"

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace karuno::platform {
namespace {

constexpr std::array<int, 3> QuitSignals = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe that carries signals into the message loop;
// -1 while nothing watches. A signal handler may only do what is safe at
// any moment, so it only writes a byte.
volatile std::sig_atomic_t signalPipe = -1;

extern "C" void NoteQuitSignal(int) {
    const int saved = errno;
    const int pipe = signalPipe;
    if (pipe >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(pipe, &byte, 1);
    }
    errno = saved;
}

// A message box runs a loop of its own; cancelled, it lets the program's
// loop take the request.
void CancelMessageBoxes() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box != nullptr && box->isVisible()) box->reject();
    }
}

}  // namespace

struct QuitRequests::Impl {
    std::function<void()> quit;
    int readEnd = -1;
    int writeEnd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QMetaObject::Connection session;
    bool watching = false;

    void Request() {
        CancelMessageBoxes();
        if (quit) quit();
    }
};

QuitRequests::QuitRequests(std::function<void()> quit) : impl_(std::make_unique<Impl>()) {
    impl_->quit = std::move(quit);
    Impl* impl = impl_.get();
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Logout or shutdown asks the program to keep its data: it ends as
        // on a close request.
        impl->session = QObject::connect(application, &QGuiApplication::commitDataRequest, application,
                                         [impl](QSessionManager&) { impl->Request(); }, Qt::DirectConnection);
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    impl->readEnd = ends[0];
    impl->writeEnd = ends[1];
    impl->notifier = std::make_unique<QSocketNotifier>(impl->readEnd, QSocketNotifier::Read);
    QObject::connect(impl->notifier.get(), &QSocketNotifier::activated, impl->notifier.get(), [impl] {
        char bytes[16];
        bool any = false;
        while (::read(impl->readEnd, bytes, sizeof bytes) > 0) any = true;
        if (any) impl->Request();
    });
    signalPipe = impl->writeEnd;
    struct sigaction action {};
    action.sa_handler = NoteQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    impl->watching = true;
    for (int signal : QuitSignals) impl->watching = sigaction(signal, &action, nullptr) == 0 && impl->watching;
}

QuitRequests::~QuitRequests() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : QuitSignals) sigaction(signal, &action, nullptr);
    signalPipe = -1;
    QObject::disconnect(impl_->session);
    impl_->notifier.reset();
    if (impl_->readEnd >= 0) ::close(impl_->readEnd);
    if (impl_->writeEnd >= 0) ::close(impl_->writeEnd);
}

bool QuitRequests::IsWatching() const { return impl_->watching; }

}  // namespace karuno::platform
