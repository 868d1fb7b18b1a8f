#pragma once
// The real program as a user starts it: a copy of the built program beside
// a generated collection in a folder of its own, on an X server of its own,
// its main window up and holding the keyboard.

#include <QProcess>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/ui/x_session.h"
#include "tools/generator/collection_generator.h"

namespace karuno::testing {

inline constexpr const char* MainTitle = "KARUNO for Windows";

class ProgramOnX {
public:
    ProgramOnX() = default;
    // A program still running is killed.
    ~ProgramOnX();
    ProgramOnX(const ProgramOnX&) = delete;
    ProgramOnX& operator=(const ProgramOnX&) = delete;

    // Writes the collection, starts the program with this process's
    // environment and waits for its main window to have the keyboard; use
    // with ASSERT_NO_FATAL_FAILURE.
    void Start(const generator::GeneratorOptions& options);

    TempDir dir;
    XServer x;
    QProcess process;
    xcb_window_t main = 0;
};

// One data file of 映画 (100 records).
generator::GeneratorOptions OneFilmFile();

}  // namespace karuno::testing
