// The real program started where it cannot open a window, and its two
// answers on the command line.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QProcess>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "collection/instance_lock.h"
#include "tests/support/temp_dir.h"

namespace karuno::testing {
namespace {

// An upper limit for one wait; a run that behaves well ends its waits much earlier.
constexpr int WaitMilliseconds = 15000;

// The build folder comes from KARUNO_BUILD_DIR, or is the current folder when that is not set.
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
    // The tests never create this folder, so no data files can be found there.
    environment.insert("XDG_DATA_HOME", QString::fromStdString(folder + "/.no-xdg-data"));
    return environment;
}

// The initial values stand for a run that did not finish. They match no expected result, so a
// hanging program fails the checks by itself.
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
    // A platform chosen in the caller's environment, such as offscreen, would let the program
    // start without a display and defeat the test.
    environment.remove("QT_QPA_PLATFORM");
    // Put in after the removal, so the program sees the display of the case or none, never the
    // caller's.
    if (!display.isEmpty()) environment.insert("DISPLAY", display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(QString::fromStdString(program), arguments);
    Outcome outcome;
    // Also taken when the program could not be started. A process still running is killed when
    // `process` is destroyed.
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
    // The copy makes the test's folder the program's own, so anything it leaves beside itself is
    // found at the end.
    std::filesystem::copy_file(ProgramBuilt(), program);
    const std::string line = "karuno: no display; run it on a desktop or set DISPLAY / WAYLAND_DISPLAY\n";
    struct Case {
        const char* what;
        QStringList arguments;
        QString display;
    };
    // The second case has a display name but no server behind it, and the third shows that naming
    // a collection does not change the answer.
    const Case cases[] = {
        {"no DISPLAY, no WAYLAND_DISPLAY", {}, {}},
        {"a display nobody serves", {}, ":9999"},
        {"a collection named", {"--collection", QString::fromStdString(dir.path())}, {}},
    };
    for (const Case& c : cases) {
        Outcome outcome = RunWithoutDisplay(program, dir.path(), c.arguments, c.display);
        // Qt aborts the process by itself when it cannot open a platform, which would show up here
        // as CrashExit.
        EXPECT_EQ(outcome.status, QProcess::NormalExit) << c.what << ": an abort is a crash";
        EXPECT_EQ(outcome.code, 1) << c.what;
        // The whole output is compared, so an extra message from Qt on standard error fails as
        // well.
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
    // These runs have no display either. Exit code 2 instead of 1 therefore shows that the options
    // are checked before a display is looked for.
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
    // The short form has to give exactly the same text as the long one.
    EXPECT_EQ(RunWithoutDisplay(ProgramBuilt(), dir.path(), {"-h"}).out, help.out);
    // `rfind` with position 0 can match only at the very start, so this tests how the text begins.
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
    const std::string lockFile = dir.File(InstanceLock::FileName());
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

// A running copy is found by its name on the user's session bus, nowhere
// another user could sit: a socket listening where older starts looked for
// the running copy (the temporary folder, under a name anyone can compute)
// no longer stops the program. With its bus, a second start ends at once
// and the first runs on; the name goes with the program.
TEST(ProgramStart, TheRunningCopyIsFoundOnTheSessionBusOnly) {
    TempDir dir;
    TempDir temporary;
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    QProcessEnvironment environment = ProgramFolderEnvironment(dir.path());
    environment.insert("KARUNO_DIR", QString::fromStdString(dir.path()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TMPDIR", QString::fromStdString(temporary.path()));
    environment.remove("XDG_RUNTIME_DIR");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(dir.path()), QCryptographicHash::Sha256).toHex().left(24);
    const std::string squatted = temporary.File("karuno-" + std::to_string(::getuid()) + "-" + hash.toStdString());
    QProcess squatter;
    squatter.start("python3", {"-c", "import socket,sys,time; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); "
                                     "s.listen(8); print('up', flush=True); time.sleep(30)",
                               QString::fromStdString(squatted)});
    ASSERT_TRUE(squatter.waitForReadyRead(WaitMilliseconds));
    const auto runs = [&](QProcess& process) {
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program), {});
        return process.waitForStarted(WaitMilliseconds) && !process.waitForFinished(1500);
    };
    QProcess first;
    EXPECT_TRUE(runs(first)) << "a socket anyone may make does not stop it: " << first.readAllStandardError().toStdString();
    first.kill();
    first.waitForFinished(WaitMilliseconds);
    squatter.kill();
    squatter.waitForFinished(WaitMilliseconds);

    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForStarted(WaitMilliseconds) || !bus.waitForReadyRead(WaitMilliseconds)) GTEST_SKIP() << "no dbus-daemon";
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus.readLine().trimmed()));
    QProcess running;
    ASSERT_TRUE(runs(running)) << running.readAllStandardError().toStdString();
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QString::fromStdString(program), {});
    EXPECT_TRUE(second.waitForFinished(WaitMilliseconds)) << "the second start finds the first";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(running.state(), QProcess::Running);
    running.terminate();
    EXPECT_TRUE(running.waitForFinished(WaitMilliseconds));
    QProcess again;
    EXPECT_TRUE(runs(again)) << "the name went with the program";
    again.kill();
    again.waitForFinished(WaitMilliseconds);
    bus.terminate();
    bus.waitForFinished(WaitMilliseconds);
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
        const std::string lockFile = named.File(InstanceLock::FileName());
        std::filesystem::remove(lockFile);  // a lock file of the run before
        running.start(QString::fromStdString(program),
                      fromEnvironment ? QStringList{} : QStringList{"--collection", QString::fromStdString(named.path())});
        ASSERT_TRUE(running.waitForStarted(WaitMilliseconds));
        for (int i = 0; i < 150 && !std::filesystem::exists(lockFile); ++i) running.waitForFinished(100);
        EXPECT_TRUE(std::filesystem::exists(lockFile)) << running.readAllStandardError().toStdString();
        EXPECT_FALSE(std::filesystem::exists(dir.File(InstanceLock::FileName()))) << "the program's own folder";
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
        const std::string lockFile = dir.File(InstanceLock::FileName());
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
