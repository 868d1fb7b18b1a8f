// The About box (CmdAbout) and the help command (CmdHelp), both reachable
// from the title screen: the About box closes only on 確認 or Enter, the
// help viewer opens beside the program and the program goes on.
#include <QApplication>
#include <QLabel>
#include <QTextBrowser>

#include <filesystem>
#include <string>

#include "platform/inspect.h"
#include "resources/resource_ids.h"
#include "tests/support/sjis.h"
#include "tests/ui/program_fixture.h"
#include "tests/ui/surface_grab.h"

#ifndef KARUNO_HELP_FILE
#error "KARUNO_HELP_FILE names the help file of the sources"
#endif

namespace karuno::testing {
namespace {

using namespace platform;

// Each test has the program running at the title screen. Command does not return while the About
// box is open, so what happens inside the box is done and recorded by a handler set beforehand,
// which also has to close it. The help viewer does not hold Command up and is examined after it
// returns.
class AboutHelpTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Start();
    }
    // A missing viewer or browser gives an empty string, so a failed check shows up as text not
    // found rather than a crash.
    static QString HelpShown() {
        QWidget* viewer = HelpViewerWindow();
        auto* browser = viewer != nullptr ? viewer->findChild<QTextBrowser*>() : nullptr;
        return browser != nullptr ? browser->toPlainText() : QString();
    }
};

TEST_F(AboutHelpTest, AboutBoxClosesOnConfirmAndEnterButNotOnEsc) {
    const struct {
        const char* name;
        // Lambdas without captures turn into this plain function pointer.
        void (*close)(WindowHandle dialog);
    } roads[] = {
        {"確認", [](WindowHandle dialog) { EXPECT_TRUE(ClickDialogButton(dialog, IDOK)); }},
        {"Enter", [](WindowHandle dialog) { PressKey(dialog, Qt::Key_Return); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        int shown = 0;
        // This flag and the next start with the value that fails, so a handler that never ran
        // cannot pass.
        bool openAfterEsc = false;
        bool hasCaptionBar = true;
        SetDialogHandler([&](WindowHandle dialog, const DialogTemplate& dialogTemplate) {
            ++shown;
            // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so false means that neither is
            // set.
            hasCaptionBar = (dialogTemplate.style & WS_CAPTION) != 0;
            PressKey(dialog, Qt::Key_Escape);
            SendMessage(dialog, WM_COMMAND, IDCANCEL);
            // Handles whatever the key and the command may have queued, so a box that closes late
            // is not taken for one that stayed open.
            DispatchPendingMessages();
            openAfterEsc = IsWindow(dialog) && IsWindowVisible(dialog);
            road.close(dialog);
        });
        Command(resources::CmdAbout);  // returns only once the box is closed
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(openAfterEsc) << "Esc and the cancel command leave the box open";
        EXPECT_FALSE(hasCaptionBar);
    }
}

TEST_F(AboutHelpTest, AboutBoxShowsTheIconVersionAndCollectionFolder) {
    std::string version;
    std::string folder;
    int iconWidth = 0;
    SetDialogHandler([&](WindowHandle dialog, const DialogTemplate&) {
        QWidget* box = WidgetOf(dialog);
        // The labels are known by what they show: a pixmap is the icon, and text beginning with a
        // slash is the folder, which supposes absolute paths in Unix style. Values are copied out
        // here because the box is closed by the time Command returns.
        for (QObject* child : box->children()) {
            auto* label = qobject_cast<QLabel*>(child);
            if (label == nullptr) continue;
            if (!label->pixmap().isNull()) iconWidth = label->pixmap().width();
            if (label->text().startsWith(QStringLiteral("Karuno"))) version = label->text().toStdString();
            if (label->text().startsWith(QStringLiteral("/"))) folder = label->text().toStdString();
        }
        ClickDialogButton(dialog, IDOK);
    });
    Command(resources::CmdAbout);
    EXPECT_EQ(version, "Karuno for Windows V0.70");
    EXPECT_EQ(iconWidth, 32) << "the program's icon at its own size";
    EXPECT_EQ(folder, dir.path()) << "the collection folder";
}

TEST_F(AboutHelpTest, HelpOpensTheGuideBesideTheProgramWithoutWaiting) {
    // The help file goes into the test's own folder under the name the program looks for.
    std::filesystem::copy_file(KARUNO_HELP_FILE, dir.File("KARWIN.HLP"));
    SetHelpFolder(dir.path());
    ASSERT_EQ(View().viewMode, ViewMode::TitleMode);
    Command(resources::CmdHelp);
    ASSERT_NE(HelpViewerWindow(), nullptr);
    EXPECT_TRUE(HelpViewerWindow()->isVisible());
    EXPECT_TRUE(HelpShown().contains(QStringLiteral("目次"))) << HelpShown().toStdString();
    // The program goes on while the viewer is open.
    OpenCategory(0);
    EXPECT_EQ(View().viewMode, ViewMode::ResultMode);
    EXPECT_TRUE(HelpViewerWindow()->isVisible());
}

TEST_F(AboutHelpTest, HelpWithoutTheFileSaysSoAndTheProgramGoesOn) {
    // The folder exists but holds no KARWIN.HLP; the viewer still opens and names the full path it
    // tried.
    SetHelpFolder(dir.path());
    OpenCategory(0);
    Command(resources::CmdHelp);
    ASSERT_NE(HelpViewerWindow(), nullptr);
    EXPECT_TRUE(HelpShown().contains(QStringLiteral("ヘルプファイルが見つかりません。")));
    EXPECT_TRUE(HelpShown().contains(QString::fromStdString(dir.File("KARWIN.HLP"))));
    OpenHit(1);
    EXPECT_EQ(View().viewMode, ViewMode::RecordMode);
}

}  // namespace
}  // namespace karuno::testing
