/*
 * Starts a copy of the program beside a generated collection on its own X server, and ends it with
 * the object.
 */
#include "tests/ui/program_on_x.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace karuno::testing {

ProgramOnX::~ProgramOnX() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    // Waits for the killed process to be gone before the X server and the folder are destroyed.
    process.waitForFinished(WaitMilliseconds);
}

void ProgramOnX::Start(const generator::GeneratorOptions& options) {
    const std::string program = dir.File("karuno");
    std::filesystem::copy_file(ProgramBuilt(), program);
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(dir.path(), options, error)) << error;
    ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
    x.Start(process, program);
    ASSERT_TRUE(process.waitForStarted(WaitMilliseconds));
    // Stays 0 when no window with the title turns up.
    main = x.WaitForWindow(MainTitle);
    ASSERT_NE(main, 0u) << process.readAllStandardError().toStdString();
    ASSERT_TRUE(x.WaitForFocus(main));
}

generator::GeneratorOptions OneFilmFile() {
    generator::GeneratorOptions options;
    options.files[0] = {0};
    return options;
}

}  // namespace karuno::testing
