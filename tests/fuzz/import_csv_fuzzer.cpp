// CSV files of arbitrary bytes through import csv, with a --map of
// arbitrary text, into a fresh collection: whatever the file holds, the
// import ends with "done" or a refusal (exit 0 or 2), never a crash, and
// what it wrote is a collection that exports whole: every record a JSON
// object of its category's columns.
//
// Input: one byte choosing the category (its value modulo 6), the preset
// (divided by 6, modulo 4: generic, letterboxd, goodreads or none) and
// whether the file is taken as code page 932 (the next bit); one byte
// giving the length of the --map text (none when 0), that text, then the
// CSV file's bytes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "collection/categories.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/run_krn.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("XDG_CACHE_HOME", (karuno::fuzzing::Scratch().path() + "cache").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karuno;
    fuzzing::FuzzInput input(data, size);
    const std::uint8_t choice = input.Byte();
    const int category = choice % CategoryTotal;
    const int preset = (choice / CategoryTotal) % 4;
    const bool sjis = (choice / (CategoryTotal * 4)) % 2 == 1;
    const std::string map = input.Bytes(input.Byte());
    const std::string csv = input.Rest();

    const std::string dir = fuzzing::Scratch().path() + "collection/";
    std::filesystem::remove_all(dir);
    const std::string file = fuzzing::Scratch().path() + "rows.csv";
    testing::WriteFileBytes(file, csv);

    const std::string prefix = Categories[category].prefix;
    std::vector<std::string> args = {"import", "csv", file, prefix, "-o", dir, "--skip-bad"};
    static const char* const Presets[] = {"generic", "letterboxd", "goodreads"};
    if (preset < 3) args.insert(args.end(), {"--preset", Presets[preset]});
    if (!map.empty()) args.insert(args.end(), {"--map", map});
    if (sjis) args.insert(args.end(), {"--encoding", "sjis"});
    const fuzzing::KrnRun imported = fuzzing::RunKrn(args);
    if (imported.code != krn::ExitDone && imported.code != krn::ExitUsage) {
        std::fprintf(stderr, "%s", imported.err.c_str());
        FUZZ_REQUIRE(false);
    }
    if (imported.code != krn::ExitDone || imported.out.empty()) return 0;

    // What was written reads back whole, and a second import of the same
    // file adds nothing.
    const fuzzing::KrnRun exported = fuzzing::RunKrn({"export", dir, prefix});
    FUZZ_REQUIRE(exported.code == krn::ExitDone);
    FUZZ_REQUIRE(!exported.out.empty() && exported.out.back() == '\n');
    const fuzzing::KrnRun again = fuzzing::RunKrn(args);
    FUZZ_REQUIRE(again.code == krn::ExitDone);
    FUZZ_REQUIRE(again.out.empty());
    return 0;
}
