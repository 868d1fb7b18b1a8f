// The help viewer: a window beside the program's that shows the help
// file's first page and never waits; a missing file is reported in it.
#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolBar>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "tests/platform/fixture.h"

namespace karuno::platform::testing {
namespace {

// Drives the help viewer through WinHelp and inspects the Qt window it leaves behind. Each test
// gets a temporary folder, writes a help file into it or leaves it out, and then looks at the
// return value, the window's state and the text in its browser. The help folder is a setting that
// outlives a single call, so the fixture resets it when a test ends.
class HelpTest : public PlatformTest {
protected:
    // The process id in the name keeps test programs running side by side out of each other's
    // folder.
    HelpTest() : folder(std::filesystem::temp_directory_path() / ("karuno-help-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder);
    }
    ~HelpTest() override {
        // The setting is dropped before the folder it may name is deleted. The lookup test below
        // sets no folder and depends on none being left over.
        SetHelpFolder({});
        std::filesystem::remove_all(folder);
    }
    void WriteHelp(const std::string& name, const std::string& html) {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and a WinHelp call right after it reads the whole page.
        std::ofstream(folder / name, std::ios::binary) << html;
    }
    static QTextBrowser* Browser() {
        QWidget* viewer = HelpViewerWindow();
        return viewer != nullptr ? viewer->findChild<QTextBrowser*>() : nullptr;
    }
    static QString Shown() {
        QTextBrowser* browser = Browser();
        // With no viewer the text is empty, so a check on it fails instead of dereferencing null.
        return browser != nullptr ? browser->toPlainText() : QString();
    }

    std::filesystem::path folder;
};

// The 2000-pixel margin pushes the section far below the heading, so following the link really
// scrolls the page.
const std::string Guide =
    "<html><head><meta charset=\"utf-8\"><title>使い方</title></head><body>"
    "<h1>目次</h1><p><a href=\"#search\">検索</a></p>"
    "<p style=\"margin-top:2000px\"><a id=\"search\"></a>検索の説明</p></body></html>";

TEST_F(HelpTest, ShowsTheFirstPageWithoutWaiting) {
    WriteHelp("KARWIN.HLP", Guide);
    SetHelpFolder(folder.string());
    const WindowHandle owner = TopLevel();

    EXPECT_TRUE(WinHelp(owner, "KARWIN.HLP", HELP_INDEX, 0));
    // Back from the call with the viewer up: nothing waited for it.
    ASSERT_NE(HelpViewerWindow(), nullptr);
    EXPECT_TRUE(HelpViewerWindow()->isVisible());
    EXPECT_TRUE(HelpViewerWindow()->isWindow());
    EXPECT_FALSE(HelpViewerWindow()->isModal());
    EXPECT_EQ(HelpViewerWindow()->windowTitle(), QStringLiteral("使い方"));
    EXPECT_TRUE(Shown().startsWith(QStringLiteral("目次"))) << Shown().toStdString();
    EXPECT_TRUE(Browser()->openLinks());

    // Away to a section and back to the index on the next request, with the
    // window where it stood.
    Browser()->setSource(QUrl(QStringLiteral("#search")));
    // Without this the later check for 0 could pass on a page that had never scrolled.
    ASSERT_GT(Browser()->verticalScrollBar()->value(), 0);
    QWidget* first = HelpViewerWindow();
    // Moving the window off the place it was given lets the next request show whether it
    // repositions the viewer.
    first->move(first->x() + 17, first->y());
    const QPoint placed = first->pos();
    EXPECT_TRUE(WinHelp(owner, "KARWIN.HLP", HELP_INDEX, 0));
    EXPECT_EQ(Browser()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(HelpViewerWindow()->pos(), placed);
    EXPECT_EQ(QApplication::topLevelWidgets().count(HelpViewerWindow()), 1);

    EXPECT_TRUE(WinHelp(owner, "KARWIN.HLP", HELP_QUIT, 0));
    QApplication::processEvents();
    // Qt keeps deferred deletions back until control returns to an event loop, which a test body
    // does not do. They are sent by hand so that the viewer is really gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpViewerWindow(), nullptr);
}

TEST_F(HelpTest, MissingFileIsReportedInTheViewer) {
    SetHelpFolder(folder.string());
    // No owner is given here. The call returns false, yet the viewer still opens, as it carries
    // the error text with the full path tried.
    EXPECT_FALSE(WinHelp({}, "KARWIN.HLP", HELP_INDEX, 0));
    ASSERT_NE(HelpViewerWindow(), nullptr);
    EXPECT_TRUE(HelpViewerWindow()->isVisible());
    EXPECT_TRUE(Shown().contains(QStringLiteral("ヘルプファイルが見つかりません。"))) << Shown().toStdString();
    EXPECT_TRUE(Shown().contains(QString::fromStdString((folder / "KARWIN.HLP").string())));
    // A folder of that name is no help file either.
    std::filesystem::create_directory(folder / "KARWIN.HLP");
    // The name exists this time but cannot be read as a file, which gives a different message from
    // the missing one.
    EXPECT_FALSE(WinHelp({}, "KARWIN.HLP", HELP_INDEX, 0));
    EXPECT_TRUE(Shown().contains(QStringLiteral("ヘルプファイルを読めません。"))) << Shown().toStdString();
    // The folder has to go first, or the file of the same name could not be created.
    std::filesystem::remove(folder / "KARWIN.HLP");
    // The file turning up later is shown by the next request.
    WriteHelp("KARWIN.HLP", Guide);
    EXPECT_TRUE(WinHelp({}, "KARWIN.HLP", HELP_INDEX, 0));
    EXPECT_TRUE(Shown().startsWith(QStringLiteral("目次")));
}

TEST_F(HelpTest, NameWithoutFolderIsLookedUpBesideTheProgramNotInTheCurrentDirectory) {
    WriteHelp("KARWIN.HLP", Guide);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const bool shown = WinHelp({}, "KARWIN.HLP", HELP_INDEX, 0);
    // The current directory belongs to the whole process, so it is put back before anything is
    // checked.
    std::filesystem::current_path(before);
    EXPECT_FALSE(shown);
    // The error text names the path that was tried, which shows that the lookup went to the
    // program's folder although a matching file lay in the current directory.
    const std::string programFolder = std::filesystem::path(ProgramPath()).parent_path().string();
    EXPECT_TRUE(Shown().contains(QString::fromStdString(programFolder + "/KARWIN.HLP"))) << Shown().toStdString();
}

}  // namespace
}  // namespace karuno::platform::testing
