#include "platform/system.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace karuno::platform {
namespace {

constexpr int AnswerMilliseconds = 2000;
constexpr const char* ServicePrefix = "io.github.karuno.Collection.c";
const QString ObjectPath = QStringLiteral("/io/github/karuno/Instance");
const QString InterfaceName = QStringLiteral("io.github.karuno.Instance");

}  // namespace

std::string ProgramPath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// The name on the session bus: one per collection folder (the session bus
// is the user's own: nobody else can own a name on it).
std::string SingleInstanceKey(std::string_view collectionDir) {
    QByteArray hash = QCryptographicHash::hash(QByteArray(collectionDir.data(), static_cast<qsizetype>(collectionDir.size())),
                                               QCryptographicHash::Sha256)
                          .toHex()
                          .left(24);
    return std::string(ServicePrefix) + hash.toStdString();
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

bool AnotherCopyIsRunning(std::string_view key, std::string* problem) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;  // no bus: the instance lock decides
    const QString name = QString::fromStdString(std::string(key));
    if (!bus.interface()->isServiceRegistered(name).value()) return false;
    // The owner of the name must be this user: a bus shared with others
    // (root's, or a system set up so) could let them hold it.
    const QDBusReply<uint> owner = bus.interface()->serviceUid(name);
    if (!owner.isValid() || owner.value() != ::geteuid()) {
        if (problem != nullptr) *problem = "the session bus name " + std::string(key) + " belongs to another user";
        return false;
    }
    QDBusMessage raise = QDBusMessage::createMethodCall(name, ObjectPath, InterfaceName, "Raise");
    raise << QString::fromLatin1(ActivationToken());
    const QDBusMessage answer = bus.call(raise, QDBus::Block, AnswerMilliseconds);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        if (problem != nullptr)
            *problem = "the running copy that holds " + std::string(key) + " does not answer (" +
                       answer.errorMessage().toStdString() + ")";
        return false;
    }
    return true;
}

namespace {

// The object later starts call: Raise(token) brings the window forward.
class RaiseObject : public QDBusVirtualObject {
public:
    explicit RaiseObject(std::function<void()> raise) : raise_(std::move(raise)) {}
    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"") + InterfaceName +
               QStringLiteral("\"><method name=\"Raise\"><arg name=\"token\" type=\"s\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != InterfaceName || message.member() != "Raise") return false;
        // Qt's Wayland platform hands the token to xdg-activation at the
        // next activation; on X11 Qt asks the window manager with
        // _NET_ACTIVE_WINDOW.
        const QList<QVariant> arguments = message.arguments();
        const QByteArray token = arguments.isEmpty() ? QByteArray() : arguments.first().toString().toLatin1();
        bool printable = true;
        for (char c : token) printable = printable && static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F;
        if (!token.isEmpty() && printable) qputenv("XDG_ACTIVATION_TOKEN", token);
        connection.send(message.createReply());
        if (raise_) raise_();
        return true;
    }

private:
    std::function<void()> raise_;
};

}  // namespace

struct SingleInstanceServer::Impl {
    QString name;
    bool serving = false;
    std::unique_ptr<RaiseObject> object;
};

SingleInstanceServer::SingleInstanceServer(std::string_view key, std::function<void()> raise)
    : impl_(std::make_unique<Impl>()) {
    impl_->name = QString::fromStdString(std::string(key));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return;
    impl_->object = std::make_unique<RaiseObject>(std::move(raise));
    if (!bus.registerVirtualObject(ObjectPath, impl_->object.get())) return;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        impl_->name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    impl_->serving = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

SingleInstanceServer::~SingleInstanceServer() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (impl_->serving && bus.interface() != nullptr) bus.interface()->unregisterService(impl_->name);
    if (impl_->object) bus.unregisterObject(ObjectPath);
}

bool SingleInstanceServer::IsListening() const { return impl_->serving; }

}  // namespace karuno::platform
