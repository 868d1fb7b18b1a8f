#pragma once
// Runs krn in-process on a generated collection and reads the engine's own
// answers for comparison.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/engine.h"
#include "tests/support/temp_dir.h"
#include "tools/generator/collection_generator.h"

namespace karuno::testing {

struct KrnResult {
    int code = -1;
    std::string out;  // as printed (UTF-8 unless --sjis)
    std::string err;
};

KrnResult Krn(const std::vector<std::string>& args, const std::string& input = "");
// As Krn, with standard error taken for a terminal: a plain one (TERM=dumb)
// takes no escape codes; `columns` is standard output's terminal width (0:
// standard output is no terminal).
KrnResult KrnOnTerminal(const std::vector<std::string>& args, bool plain = false, int columns = 0);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// The FFSS of each list row, read from its brackets.
std::vector<std::string> RowSerials(const std::string& rows);
// The FFSS of each hit of the engine's hit list.
std::vector<std::string> HitSerials(const Engine& engine);

// Runs python3 on `script` with the bytes of `path` on standard input;
// returns what it prints (UTF-8).
std::string Python(const std::string& script, const std::string& path);

class KrnCollection : public ::testing::Test {
protected:
    // Data files 0, 1 and 3 of every category (plain years, so that both
    // ways of the condition search agree).
    static generator::GeneratorOptions Options();
    void SetUp() override;
    // An engine on the collection with `category` opened as the program opens it.
    void OpenEngine(Engine& engine, int category) const;

    TempDir dir;
};

}  // namespace karuno::testing
