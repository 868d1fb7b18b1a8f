// The real program started where it cannot open a window, and its two
// answers on the command line.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace karuno::testing {
namespace {

constexpr int WaitMilliseconds = 15000;

std::string ProgramBuilt() {
    const char* buildDir = std::getenv("KARUNO_BUILD_DIR");
    return std::string(buildDir ? buildDir : ".") + "/ui/karuno";
}

// The system's environment without what would take the collection away
// from the program's folder `folder`: KARUNO_DIR, and data files in the
// caller's XDG folder.
QProcessEnvironment ProgramFolderEnvironment(const std::string& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("KARUNO_DIR");
    environment.insert("XDG_DATA_HOME", QString::fromStdString(folder + "/.no-xdg-data"));
    return environment;
}

struct Outcome {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program in `folder` (its collection) with no display at all.
Outcome RunWithoutDisplay(const std::string& program, const std::string& folder, const QStringList& arguments,
                          const QString& display = {}) {
    QProcessEnvironment environment = ProgramFolderEnvironment(folder);
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    if (!display.isEmpty()) environment.insert("DISPLAY", display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(QString::fromStdString(program), arguments);
    Outcome outcome;
    if (!process.waitForFinished(WaitMilliseconds)) return outcome;
    outcome.status = process.exitStatus();
    outcome.code = process.exitCode();
    outcome.out = process.readAllStandardOutput().toStdString();
    outcome.err = process.readAllStandardError().toStdString();
    return outcome;
}

TEST(ProgramStart, WithoutDisplayOneLineAndExitCodeOne) {
    TempDir dir;
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    const std::string line = "karuno: no display; run it on a desktop or set DISPLAY / WAYLAND_DISPLAY\n";
    struct Case {
        const char* what;
        QStringList arguments;
        QString display;
    };
    const Case cases[] = {
        {"no DISPLAY, no WAYLAND_DISPLAY", {}, {}},
        {"a display nobody serves", {}, ":9999"},
        {"a collection named", {"--collection", QString::fromStdString(dir.path())}, {}},
    };
    for (const Case& c : cases) {
        Outcome outcome = RunWithoutDisplay(program, dir.path(), c.arguments, c.display);
        EXPECT_EQ(outcome.status, QProcess::NormalExit) << c.what << ": an abort is a crash";
        EXPECT_EQ(outcome.code, 1) << c.what;
        EXPECT_EQ(outcome.err, line) << c.what;
        EXPECT_EQ(outcome.out, "") << c.what;
    }
    // Nothing was left in the collection folder: no core file, no memo.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "karuno") << "left behind: " << entry.path();
}

// A mistyped option never starts the program; Qt's own options are not
// the program's either (-platform does not open the offscreen platform).
TEST(ProgramStart, UnknownOptionsAreRefusedWithALine) {
    TempDir dir;
    const struct {
        QStringList arguments;
        const char* line;
    } cases[] = {
        {{"--bogus"}, "karuno: unknown option --bogus (see karuno --help)\n"},
        {{"-platform", "offscreen"}, "karuno: unknown option -platform (see karuno --help)\n"},
        {{"notes"}, "karuno: unexpected argument \"notes\": the program takes options only (see karuno --help)\n"},
        {{"--collection"}, "karuno: --collection needs a folder DIR (see karuno --help)\n"},
    };
    for (const auto& c : cases) {
        Outcome outcome = RunWithoutDisplay(ProgramBuilt(), dir.path(), c.arguments);
        EXPECT_EQ(outcome.code, 2) << c.line;
        EXPECT_EQ(outcome.err, c.line);
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(ProgramStart, VersionAndHelpAnswerWithoutDisplay) {
    TempDir dir;
    Outcome version = RunWithoutDisplay(ProgramBuilt(), dir.path(), {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "karuno 0.70\n");
    Outcome help = RunWithoutDisplay(ProgramBuilt(), dir.path(), {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(RunWithoutDisplay(ProgramBuilt(), dir.path(), {"-h"}).out, help.out);
    EXPECT_EQ(help.out.rfind("Usage: karuno", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("~/.local/share/karuno"), std::string::npos);
}

// Where the running copy cannot be reached (its socket cannot be made: the
// temporary folder is /proc, where nobody creates files), a second start
// still does not run on the same collection.
TEST(ProgramStart, SecondCopyThatCannotReachTheFirstStops) {
    TempDir dir;
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    QProcessEnvironment environment = ProgramFolderEnvironment(dir.path());
    // An empty collection of its own (a new one would be in the XDG folder).
    environment.insert("KARUNO_DIR", QString::fromStdString(dir.path()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TMPDIR", "/proc");
    environment.remove("XDG_RUNTIME_DIR");
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QString::fromStdString(program), {});
    ASSERT_TRUE(first.waitForStarted(WaitMilliseconds));
    const std::string lockFile = dir.File(".karuno-running.lock");
    for (int i = 0; i < 150 && !std::filesystem::exists(lockFile); ++i) first.waitForFinished(100);
    ASSERT_TRUE(std::filesystem::exists(lockFile)) << first.readAllStandardError().toStdString();
    first.waitForFinished(300);
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QString::fromStdString(program), {});
    const bool ended = second.waitForFinished(WaitMilliseconds);
    if (!ended) second.kill();
    EXPECT_TRUE(ended) << "the second copy runs on the same collection";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_NE(second.readAllStandardError().toStdString().find("another copy is using the collection"),
              std::string::npos);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(WaitMilliseconds);
}

// The socket later starts find lies in $XDG_RUNTIME_DIR while the program
// runs, and is gone after it ends, on SIGTERM as on closing the window.
TEST(ProgramStart, TheSocketLivesInTheRuntimeFolderAndGoesWithTheProgram) {
    TempDir dir;
    TempDir runtime;
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    QProcessEnvironment environment = ProgramFolderEnvironment(dir.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    QProcess running;
    running.setProcessEnvironment(environment);
    running.start(QString::fromStdString(program), {});
    ASSERT_TRUE(running.waitForStarted(WaitMilliseconds));
    const auto sockets = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(runtime.path()))
            count += entry.path().filename().string().starts_with("karuno-") ? 1 : 0;
        return count;
    };
    for (int i = 0; i < 150 && sockets() == 0; ++i) running.waitForFinished(100);
    ASSERT_EQ(sockets(), 1) << running.readAllStandardError().toStdString();
    running.terminate();
    const bool ended = running.waitForFinished(WaitMilliseconds);
    if (!ended) running.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit) << "SIGTERM takes the normal end";
    EXPECT_EQ(sockets(), 0) << "the socket is removed";
}

// The program opens the folder --collection or KARUNO_DIR names, not its
// own: the lock it holds while it runs lies there.
TEST(ProgramStart, OpensTheCollectionNamedOnTheCommandLineOrInKaruno_Dir) {
    TempDir dir;
    TempDir named;
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    for (const bool fromEnvironment : {false, true}) {
        SCOPED_TRACE(fromEnvironment ? "KARUNO_DIR" : "--collection");
        QProcessEnvironment environment = ProgramFolderEnvironment(dir.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        if (fromEnvironment) environment.insert("KARUNO_DIR", QString::fromStdString(named.path()));
        QProcess running;
        running.setProcessEnvironment(environment);
        const std::string lockFile = named.File(".karuno-running.lock");
        std::filesystem::remove(lockFile);  // a lock file of the run before
        running.start(QString::fromStdString(program),
                      fromEnvironment ? QStringList{} : QStringList{"--collection", QString::fromStdString(named.path())});
        ASSERT_TRUE(running.waitForStarted(WaitMilliseconds));
        for (int i = 0; i < 150 && !std::filesystem::exists(lockFile); ++i) running.waitForFinished(100);
        EXPECT_TRUE(std::filesystem::exists(lockFile)) << running.readAllStandardError().toStdString();
        EXPECT_FALSE(std::filesystem::exists(dir.File(".karuno-running.lock"))) << "the program's own folder";
        running.terminate();
        if (!running.waitForFinished(WaitMilliseconds)) running.kill();
    }
}

// Without a font for Japanese the window would show boxes: the program says
// so once on standard error, and not when such a font is there.
TEST(ProgramStart, WarnsOnceWhenNoJapaneseFontIsInstalled) {
    TempDir dir;
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    WriteFileBytes(dir.File("fonts.conf"), "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + dir.File("cache") +
                                                   "</cachedir></fontconfig>\n");
    const std::string warning = "no font with Japanese glyphs is installed";
    for (const bool fonts : {false, true}) {
        SCOPED_TRACE(fonts ? "with the system's fonts" : "with no font at all");
        QProcessEnvironment environment = ProgramFolderEnvironment(dir.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        if (!fonts) environment.insert("FONTCONFIG_FILE", QString::fromStdString(dir.File("fonts.conf")));
        QProcess running;
        running.setProcessEnvironment(environment);
        running.start(QString::fromStdString(program), {});
        ASSERT_TRUE(running.waitForStarted(WaitMilliseconds));
        const std::string lockFile = dir.File(".karuno-running.lock");
        for (int i = 0; i < 150 && !std::filesystem::exists(lockFile); ++i) running.waitForFinished(100);
        running.terminate();
        if (!running.waitForFinished(WaitMilliseconds)) running.kill();
        const std::string err = running.readAllStandardError().toStdString();
        const std::size_t first = err.find(warning);
        if (fonts) {
            EXPECT_EQ(first, std::string::npos) << err;
        } else {
            ASSERT_NE(first, std::string::npos) << err;
            EXPECT_EQ(err.find(warning, first + 1), std::string::npos) << "once only: " << err;
        }
    }
}

}  // namespace
}  // namespace karuno::testing
