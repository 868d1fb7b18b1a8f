// Registers the embedded pictures and the resource tables with the
// windowing layer. The pictures are compiled in through Qt's resource
// system (listed in CMakeLists.txt).
#include "resources/program_resources.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <span>

#include "collection/categories.h"
#include "platform/resources.h"

namespace karuno::resources {

namespace {

// The bytes of an embedded file; empty when it is missing.
QByteArray Embedded(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

std::span<const std::uint8_t> BytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

bool RegisterBitmap(std::string_view name) {
    const QByteArray bytes = Embedded(QStringLiteral(":/bitmaps/") +
                                      QString::fromLatin1(name.data(), static_cast<int>(name.size())) +
                                      QStringLiteral(".BMP"));
    return !bytes.isEmpty() && platform::RegisterBitmapResource(name, BytesOf(bytes));
}

}  // namespace

bool RegisterProgramResources() {
    bool complete = true;
    for (std::string_view name : ToolbarBitmapNames) complete = RegisterBitmap(name) && complete;
    const QByteArray icon = Embedded(QStringLiteral(":/KarWin.png"));
    complete = !icon.isEmpty() && platform::RegisterIconResource(IconName, BytesOf(icon)) && complete;
    platform::RegisterMenuResource(MenuName, KarMenu());
    platform::RegisterDialogResource(MkIndexDialogName, MkIndexDialog());
    for (int category = 0; category < CategoryTotal; ++category)
        platform::RegisterDialogResource(Categories[category].prefix, ConditionDialog(category));
    platform::RegisterDialogResource(SearchAllDialogName, SearchAllDialog());
    platform::RegisterDialogResource(IndexDialogName, IndexDialog());
    platform::RegisterDialogResource(AboutBoxName, AboutBox());
    return complete;
}

}  // namespace karuno::resources
