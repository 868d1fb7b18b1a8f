/*
 * Reads inotify events for one folder and turns each burst into one posted window message. The
 * socket notifier calls Read from Qt's event loop; Read drains the descriptor and starts two
 * single-shot timers, and whichever runs out first calls Tell, which stops both and posts. The
 * descriptor stays -1 when watching could not be set up.
 */
#include "platform/folder_changes.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

#include "platform/window.h"

namespace karuno::platform {
namespace {

constexpr std::uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                        IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Whether the events read into `bytes` name anything but hidden entries.
bool AnyVisibleChange(const char* bytes, ssize_t length) {
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
        inotify_event event;
        std::memcpy(&event, bytes + at, sizeof event);
        const char* name = bytes + at + sizeof(inotify_event);
        // An event of the folder itself has no name; a lost event may have
        // been anything.
        if (event.len == 0 || name[0] != '.' || (event.mask & IN_Q_OVERFLOW) != 0) return true;
        // len includes the padding after the name, so header plus len lands exactly on the next
        // event.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
    return false;
}

}  // namespace

struct FolderChanges::Impl {
    int descriptor = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer quietTimer;
    QTimer longestTimer;
    WindowHandle window;
    unsigned message = 0;

    void Tell() {
        quietTimer.stop();
        longestTimer.stop();
        PostMessage(window, message);
    }

    void Read() {
        // The descriptor is non-blocking, so the loop below ends when read gives -1 on an empty
        // queue; a burst may take several rounds, hence changed accumulates.
        alignas(inotify_event) char bytes[4096];
        bool changed = false;
        ssize_t length = 0;
        while ((length = ::read(descriptor, bytes, sizeof bytes)) > 0) changed = AnyVisibleChange(bytes, length) || changed;
        if (!changed) return;
        quietTimer.start();
        // Not restarted while running, so it counts from the burst's first change: with quiet 200
        // and longest 1000, changes every 150 ms keep putting quietTimer off, yet the message goes
        // at about 1000.
        if (!longestTimer.isActive()) longestTimer.start();
    }
};

FolderChanges::FolderChanges(const std::string& folder, WindowHandle window, unsigned message,
                             std::chrono::milliseconds quiet, std::chrono::milliseconds longest)
    : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    impl->window = window;
    impl->message = message;
    for (QTimer* timer : {&impl->quietTimer, &impl->longestTimer}) {
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [impl] { impl->Tell(); });
    }
    impl->quietTimer.setInterval(static_cast<int>(quiet.count()));
    impl->longestTimer.setInterval(static_cast<int>(longest.count()));
    impl->descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (impl->descriptor < 0) return;
    if (::inotify_add_watch(impl->descriptor, folder.c_str(), WatchedEvents | IN_ONLYDIR) < 0) {
        ::close(impl->descriptor);
        impl->descriptor = -1;
        return;
    }
    impl->notifier = std::make_unique<QSocketNotifier>(impl->descriptor, QSocketNotifier::Read);
    QObject::connect(impl->notifier.get(), &QSocketNotifier::activated, impl->notifier.get(), [impl] { impl->Read(); });
}

FolderChanges::~FolderChanges() {
    // The notifier goes first, so that Qt does not go on watching a descriptor number that is
    // closed or already reused.
    impl_->notifier.reset();
    if (impl_->descriptor >= 0) ::close(impl_->descriptor);
}

bool FolderChanges::IsWatching() const { return impl_->descriptor >= 0; }

}  // namespace karuno::platform
