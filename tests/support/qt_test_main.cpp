// main for the suites that need a QApplication. They run offscreen, by
// hand as under CTest.
#include <QApplication>
#include <gtest/gtest.h>

// Qt and fontconfig keep caches for the whole process; only leaks of our
// own code matter, and the engine suites check those. AddressSanitizer
// reads this at start, where the build has it; the environment below
// passes the same to the programs a suite starts.
constexpr const char* SanitizerOptions = "detect_leaks=0";
extern "C" const char* __asan_default_options() { return SanitizerOptions; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases (CTest's discovery, at build time) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("ASAN_OPTIONS")) qputenv("ASAN_OPTIONS", SanitizerOptions);
#ifdef KARUNO_TEST_SCALE_FACTOR
    // A suite that draws for a screen of this many device pixels per pixel.
    qputenv("QT_SCALE_FACTOR", KARUNO_TEST_SCALE_FACTOR);
#endif
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
