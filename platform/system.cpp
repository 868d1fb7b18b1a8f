#include "platform/system.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace karuno::platform {
namespace {

constexpr int ConnectMilliseconds = 1000;
constexpr int AnswerMilliseconds = 2000;
const QByteArray RaiseRequest = "raise\n";
const QByteArray RaisePrefix = "raise ";  // followed by an activation token
const QByteArray RaiseAnswer = "ok\n";

}  // namespace

std::string ProgramPath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// The local socket: one per user and collection folder, in the user's
// runtime folder ($XDG_RUNTIME_DIR, private to the user and emptied at
// logout) when there is one; else a bare name, which Qt puts in the
// temporary folder.
std::string SingleInstanceKey(std::string_view collectionDir) {
    QByteArray hash = QCryptographicHash::hash(QByteArray(collectionDir.data(), static_cast<qsizetype>(collectionDir.size())),
                                               QCryptographicHash::Sha256)
                          .toHex()
                          .left(24);
    const std::string name = "karuno-" + std::to_string(::getuid()) + "-" + hash.toStdString();
    // The XDG rules ask for an absolute path; a relative one is ignored.
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDir.startsWith('/')) {
        std::string path = runtimeDir.toStdString();
        if (path.back() != '/') path += '/';
        return path + name;
    }
    return name;
}

// The launcher's permission for this start to take the focus: Wayland's
// xdg-activation token, else the X11 startup id. Handed to the running
// copy, it lets that copy's window come forward where the desktop would
// otherwise only mark it as wanting attention.
QByteArray ActivationToken() {
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty()) token = qgetenv("DESKTOP_STARTUP_ID");
    // One line of printable characters, whatever the environment held.
    for (char c : token)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) return {};
    return token;
}

bool AnotherCopyIsRunning(std::string_view key) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(std::string(key)));
    if (!socket.waitForConnected(ConnectMilliseconds)) return false;
    const QByteArray token = ActivationToken();
    socket.write(token.isEmpty() ? RaiseRequest : RaisePrefix + token + "\n");
    socket.flush();
    socket.waitForBytesWritten(ConnectMilliseconds);
    // A copy that took the connection runs, whether or not it answers in time.
    socket.waitForReadyRead(AnswerMilliseconds);
    socket.disconnectFromServer();
    return true;
}

struct SingleInstanceServer::Impl {
    QLocalServer server;
    std::function<void()> raise;
};

SingleInstanceServer::SingleInstanceServer(std::string_view key, std::function<void()> raise)
    : impl_(std::make_unique<Impl>()) {
    impl_->raise = std::move(raise);
    QString name = QString::fromStdString(std::string(key));
    impl_->server.setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a copy that ended without cleaning up is
    // taken over; a live copy would have answered AnotherCopyIsRunning.
    if (!impl_->server.listen(name)) {
        QLocalServer::removeServer(name);
        impl_->server.listen(name);
    }
    Impl* impl = impl_.get();
    QObject::connect(&impl_->server, &QLocalServer::newConnection, &impl_->server, [impl] {
        while (QLocalSocket* socket = impl->server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [impl, socket] {
                if (!socket->canReadLine()) return;
                QByteArray request = socket->readLine();
                if (request.startsWith(RaisePrefix) && request.endsWith('\n')) {
                    // Qt's Wayland platform hands the token to xdg-activation
                    // at the next activation; on X11 Qt asks the window
                    // manager with _NET_ACTIVE_WINDOW.
                    const QByteArray token = request.mid(RaisePrefix.size()).chopped(1);
                    if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token);
                    request = RaiseRequest;
                }
                if (request == RaiseRequest) {
                    socket->write(RaiseAnswer);
                    socket->flush();
                    if (impl->raise) impl->raise();
                }
            });
        }
    });
}

SingleInstanceServer::~SingleInstanceServer() = default;

bool SingleInstanceServer::IsListening() const { return impl_->server.isListening(); }

}  // namespace karuno::platform
