// Registers the embedded pictures and the resource tables with the
// windowing layer. The pictures are compiled in through Qt's resource
// system (listed in CMakeLists.txt).
#include "resources/program_resources.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>
#include <span>

#include "collection/categories.h"
#include "platform/resources.h"

namespace karuno::resources {

namespace {

// For "GI_ALL" the Qt resource path is ":/bitmaps/GI_ALL.BMP", while the registry gets the bare
// name. False when the picture cannot be opened or the registry turns it down.
bool RegisterBitmap(std::string_view name) {
    QFile file(QStringLiteral(":/bitmaps/") + QString::fromLatin1(name.data(), static_cast<int>(name.size())) +
               QStringLiteral(".BMP"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return platform::RegisterBitmapResource(name, std::span(data, static_cast<std::size_t>(bytes.size())));
}

}  // namespace

bool RegisterProgramResources() {
    bool complete = true;
    // The call stands before "&& complete", so one failed bitmap does not keep the later ones from
    // being registered.
    for (std::string_view name : ToolbarBitmapNames) complete = RegisterBitmap(name) && complete;
    const QImage icon(QStringLiteral(":/KarWin.png"));
    if (icon.isNull())
        complete = false;
    else
        platform::RegisterIconResource(IconName, icon);
    // Menu and dialogs are registered even after a picture has failed; only pictures affect the
    // returned value.
    platform::RegisterMenuResource(MenuName, KarMenu());
    platform::RegisterDialogResource(MkIndexDialogName, MkIndexDialog());
    // The category's prefix is the dialog's name here, so whoever opens a condition dialog must
    // look it up by that same prefix.
    for (int category = 0; category < CategoryTotal; ++category)
        platform::RegisterDialogResource(Categories[category].prefix, ConditionDialog(category));
    platform::RegisterDialogResource(SearchAllDialogName, SearchAllDialog());
    platform::RegisterDialogResource(IndexDialogName, IndexDialog());
    platform::RegisterDialogResource(AboutBoxName, AboutBox());
    return complete;
}

}  // namespace karuno::resources
