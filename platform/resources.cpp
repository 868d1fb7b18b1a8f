/*
 * Keeps bitmaps, icons, menus and dialogs by name in maps of the shared state. The overloads
 * taking file bytes decode them and pass the image to the overload that stores it. LoadIcon turns
 * a stored image into a handle.
 */
#include "platform/resources.h"

#include <QIcon>
#include <QPixmap>

#include "platform/inspect.h"
#include "platform/internal/state.h"

namespace karuno::platform {

using namespace detail;

void RegisterBitmapResource(std::string_view name, const QImage& image) {
    CurrentState().bitmapResources.insert_or_assign(std::string(name), image);
}

bool RegisterBitmapResource(std::string_view name, std::span<const std::uint8_t> bmpFile) {
    QImage image;
    // A failed decode returns before the map is touched, so an earlier bitmap of that name stays.
    if (!image.loadFromData(bmpFile.data(), static_cast<int>(bmpFile.size()), "BMP")) return false;
    RegisterBitmapResource(name, image);
    return true;
}

void RegisterIconResource(std::string_view name, const QImage& image) {
    CurrentState().iconResources.insert_or_assign(std::string(name), image);
}

bool RegisterIconResource(std::string_view name, std::span<const std::uint8_t> pngFile) {
    QImage image;
    if (!image.loadFromData(pngFile.data(), static_cast<int>(pngFile.size()), "PNG")) return false;
    RegisterIconResource(name, image);
    return true;
}

void RegisterMenuResource(std::string_view name, MenuTemplate menuTemplate) {
    // The key is a copy, so the caller's `name` need not outlive the call.
    CurrentState().menuResources.insert_or_assign(std::string(name), std::move(menuTemplate));
}

void RegisterDialogResource(std::string_view name, DialogTemplate dialogTemplate) {
    CurrentState().dialogResources.insert_or_assign(std::string(name), std::move(dialogTemplate));
}

IconHandle LoadIcon(std::string_view name) {
    State& state = CurrentState();
    auto found = state.iconResources.find(name);
    // An unknown name returns before a handle is drawn.
    if (found == state.iconResources.end()) return {};
    IconHandle handle{state.NewHandle()};
    // Each call adds its own entry: loading one name twice gives two handles. QPixmap needs a
    // QGuiApplication to exist by now.
    state.icons.emplace(handle.value, QIcon(QPixmap::fromImage(found->second)));
    return handle;
}

}  // namespace karuno::platform
