// The help viewer: one top-level window with a text browser and three
// buttons (目次, 戻る, 進む), kept by the WindowSystem while it is open.
#include "platform/help.h"
#include "platform/inspect.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

#include "platform/internal/state.h"
#include "platform/system.h"

namespace karuno::platform {

using namespace detail;

namespace {

const QString ViewerTitle = QStringLiteral("KARUNO ヘルプ");
constexpr int ViewerWidth = 720;
constexpr int ViewerHeight = 600;

// The file a help request names: a name without a folder lies in the help
// folder (by default the running program's).
QString HelpFilePath(std::string_view helpFile) {
    const QString name = QFile::decodeName(QByteArray(helpFile.data(), static_cast<qsizetype>(helpFile.size())));
    if (QFileInfo(name).isAbsolute()) return name;
    const State& state = CurrentState();
    QString folder = QFile::decodeName(QByteArray::fromStdString(state.helpFolder));
    if (folder.isEmpty()) folder = QFileInfo(QFile::decodeName(QByteArray::fromStdString(ProgramPath()))).path();
    return QDir(folder).filePath(name);
}

QString MissingFilePage(const QString& path, bool exists) {
    const QString reason = exists ? QStringLiteral("ヘルプファイルを読めません。")
                                  : QStringLiteral("ヘルプファイルが見つかりません。");
    return QStringLiteral("<h2>%1</h2><p>探した場所: %2</p>"
                          "<p>ヘルプファイル「%3」をプログラムと同じフォルダーに置いてください。</p>")
        .arg(reason, path.toHtmlEscaped(), QFileInfo(path).fileName().toHtmlEscaped());
}

// A viewer showing the first page of the file at `path`, or what is wrong
// with the file. `shown` tells which.
QWidget* MakeViewer(QWidget* ownerWindow, const QString& path, bool& shown) {
    auto* viewer = new QWidget(ownerWindow, Qt::Window);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(ViewerTitle);
    viewer->resize(ViewerWidth, ViewerHeight);
    auto* browser = new QTextBrowser(viewer);
    browser->setOpenExternalLinks(true);
    auto* bar = new QToolBar(viewer);
    QAction* home = bar->addAction(QStringLiteral("目次"), browser, &QTextBrowser::home);
    QAction* back = bar->addAction(QStringLiteral("戻る"), browser, &QTextBrowser::backward);
    QAction* forward = bar->addAction(QStringLiteral("進む"), browser, &QTextBrowser::forward);
    back->setEnabled(false);
    forward->setEnabled(false);
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    auto* layout = new QVBoxLayout(viewer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(browser);

    QFile file(path);
    shown = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
    if (shown) {
        file.close();
        browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), QTextDocument::HtmlResource);
        if (!browser->documentTitle().isEmpty()) viewer->setWindowTitle(browser->documentTitle());
    } else {
        browser->setHtml(MissingFilePage(path, QFileInfo::exists(path)));
    }
    home->setEnabled(shown);
    return viewer;
}

}  // namespace

bool WinHelp(WindowHandle owner, std::string_view helpFile, unsigned command, std::uintptr_t) {
    State& state = CurrentState();
    if (command == HELP_QUIT) {
        if (state.helpViewer) state.helpViewer->close();
        return true;
    }
    if (command != HELP_INDEX) return false;
    // Each request starts afresh at the index, where the last viewer stood.
    std::optional<QRect> geometry;
    if (state.helpViewer) {
        geometry = state.helpViewer->geometry();
        delete state.helpViewer.data();
    }
    bool shown = false;
    state.helpViewer = MakeViewer(TopLevelWidget(owner), HelpFilePath(helpFile), shown);
    if (geometry) state.helpViewer->setGeometry(*geometry);
    state.helpViewer->show();
    RaiseWindow(*state.helpViewer);
    return shown;
}

void SetHelpFolder(std::string folder) { CurrentState().helpFolder = std::move(folder); }

QWidget* HelpViewerWindow() { return CurrentState().helpViewer.data(); }

}  // namespace karuno::platform
