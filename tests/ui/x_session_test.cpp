// The test session's start of the real program: it opens the collection it
// is given (as the find-box benchmark gives it one), and otherwise its own
// folder, whatever KARUNO_DIR the caller has; the paint trace names the
// rows the list holds, which the benchmark checks before it times a list.
#include <gtest/gtest.h>

#include <QProcess>
#include <QtGlobal>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/ui/x_session.h"
#include "tools/generator/collection_generator.h"

namespace karuno::testing {
namespace {

constexpr const char* MainTitle = "KARUNO for Windows";

// The row count of the first paint of the list the trace shows; -1 when
// none comes in time.
long long FirstListRows(QProcess& process) {
    long long rows = -1;
    WaitFor([&] {
        while (rows < 0 && process.canReadLine()) {
            long long time = 0;
            char className[64] = {};
            long long read = -1;
            const std::string line = process.readLine().toStdString();
            if (std::sscanf(line.c_str(), "karuno-paint %lld %63s rows=%lld", &time, className, &read) == 3 &&
                std::string(className) == "BoxList")
                rows = read;
        }
        process.waitForReadyRead(20);
        return rows >= 0;
    });
    return rows;
}

TEST(XSessionTest, TheProgramOpensTheCollectionGivenElseItsOwnFolder) {
    // The program's folder holds no data files; the collection beside it
    // has one data file of 映画.
    TempDir programDir;
    TempDir collection;
    const std::string program = programDir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    generator::GeneratorOptions options;
    options.files = {{{0}, {}, {}, {}, {}, {}}};
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(collection.path(), options, error)) << error;
    qputenv("KARUNO_PAINT_TRACE", "1");

    const struct {
        const char* name;
        std::string given;        // to XServer::Start
        std::string callersDir;   // KARUNO_DIR of the caller, "" for none
        long long rows;           // of 映画's list
    } cases[] = {
        {"the collection given", collection.path(), "", 100},
        {"the collection given, over the caller's KARUNO_DIR", collection.path(), programDir.path(), 100},
        {"none given: the program's folder, not the caller's KARUNO_DIR", "", collection.path(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.callersDir.empty())
            qunsetenv("KARUNO_DIR");
        else
            qputenv("KARUNO_DIR", c.callersDir.c_str());
        XServer x;
        ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
        QProcess process;
        process.setReadChannel(QProcess::StandardError);
        x.Start(process, program, c.given);
        ASSERT_TRUE(process.waitForStarted(WaitMilliseconds));
        const xcb_window_t main = x.WaitForWindow(MainTitle);
        ASSERT_NE(main, 0u);
        ASSERT_TRUE(x.WaitForFocus(main));
        x.Key(KeyReturn);  // 映画
        EXPECT_EQ(FirstListRows(process), c.rows);
        process.kill();
        process.waitForFinished(WaitMilliseconds);
    }
    qunsetenv("KARUNO_DIR");
    qunsetenv("KARUNO_PAINT_TRACE");
}

}  // namespace
}  // namespace karuno::testing
