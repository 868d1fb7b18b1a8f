#include "platform/desktop_start.h"

#include <QApplication>
#include <QByteArrayView>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace karuno::platform {
namespace {

// QApplication takes its argument count by reference for its whole life.
struct QtArguments {
    int count = 1;
    char* values[2] = {nullptr, nullptr};
};

// While the QApplication is made: Qt's fatal message (no platform plugin
// could connect) becomes one line and exit code 1 instead of an abort, and
// the platform plugins' own account of the failure stays unprinted.
void StartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (context.category != nullptr && QByteArrayView(context.category).startsWith("qt.qpa")) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

class DesktopApplication : public QApplication {
public:
    explicit DesktopApplication(std::unique_ptr<QtArguments> arguments)
        : QApplication(arguments->count, arguments->values), arguments_(std::move(arguments)) {}

private:
    std::unique_ptr<QtArguments> arguments_;
};

}  // namespace

bool UseJapaneseToolkitTexts() {
    // Kept for the rest of the run: the application reads it when a menu is
    // made. Installed once, however often asked.
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    translator->setParent(QCoreApplication::instance());
    installed = translator.release();
    return QCoreApplication::installTranslator(installed);
}

bool JapaneseFontInstalled() { return !QFontDatabase::families(QFontDatabase::Japanese).isEmpty(); }

struct Desktop::Session {
    std::unique_ptr<QApplication> application;
};

Desktop::Desktop(std::unique_ptr<Session> session) : session_(std::move(session)) {}
Desktop::Desktop(Desktop&&) noexcept = default;
Desktop& Desktop::operator=(Desktop&&) noexcept = default;
Desktop::~Desktop() = default;

Desktop OpenDesktop(const char* name, const char* version) {
    auto arguments = std::make_unique<QtArguments>();
    arguments->values[0] = const_cast<char*>(name);
    QtMessageHandler previous = qInstallMessageHandler(StartUpMessage);
    // The application keeps the arguments alive.
    auto application = std::make_unique<DesktopApplication>(std::move(arguments));
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(version);
    QApplication::setDesktopFileName(name);
    UseJapaneseToolkitTexts();
    return Desktop(std::make_unique<Desktop::Session>(Desktop::Session{std::move(application)}));
}

}  // namespace karuno::platform
