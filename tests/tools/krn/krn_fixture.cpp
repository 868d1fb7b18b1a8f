/*
 * Runs krn inside the test process on string streams, and reads the engine's own hits from the
 * same collection for comparison. Both ways of running krn go through one helper and differ only
 * in the terminal settings they pass. Serials cut from printed rows and serials built from the hit
 * list have the same four-digit form, so tests can compare the two lists directly. SetUp generates
 * the collection before each test body, and OpenEngine relies on that folder being there.
 */
#include "tests/tools/krn/krn_fixture.h"

#include <sstream>

#include "tools/krn/krn.h"

namespace karuno::testing {

namespace {

KrnResult Run(const std::vector<std::string>& args, const std::string& input, bool terminal, bool plain = false,
              int columns = 0) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    krn::Streams streams{in, out, err, terminal, plain, columns};
    KrnResult result;
    result.code = krn::RunKrn(args, streams);
    result.out = out.str();
    result.err = err.str();
    return result;
}

}  // namespace

KrnResult Krn(const std::vector<std::string>& args, const std::string& input) { return Run(args, input, false); }

KrnResult KrnOnTerminal(const std::vector<std::string>& args, bool plain, int columns) {
    return Run(args, "", true, plain, columns);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> RowSerials(const std::string& rows) {
    std::vector<std::string> serials;
    for (const std::string& row : Lines(rows)) {
        // The last '[' counts, so a bracket earlier in the row does not matter. A row without one
        // still gives an entry, "?", which keeps the count right and matches no serial.
        const auto open = row.rfind('[');
        serials.push_back(open == std::string::npos ? "?" : row.substr(open + 1, 4));
    }
    return serials;
}

std::vector<std::string> HitSerials(const Engine& engine) {
    std::vector<std::string> serials;
    for (std::size_t i = 0; i < engine.hits.hitCount; ++i) {
        char serial[8];
        std::snprintf(serial, sizeof serial, "%02d%02d", engine.hits.fileNumbers[i], engine.hits.slotNumbers[i]);
        serials.push_back(serial);
    }
    return serials;
}

std::string Python(const std::string& script, const std::string& path) {
    // The shell gets the script between single quotes and the path bare, so neither may hold a
    // single quote, nor the path a space. The encoding covers standard input too: scripts that
    // read other encodings must use sys.stdin.buffer.
    const std::string command = "PYTHONIOENCODING=utf-8 python3 -c '" + script + "' < " + path;
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "no python3";
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
    return output;
}

generator::GeneratorOptions KrnCollection::Options() {
    generator::GeneratorOptions options;
    options.seed = 7;
    options.files.fill({0, 1, 3});
    options.years = generator::YearStyle::Plain;
    return options;
}

void KrnCollection::SetUp() {
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(dir.path(), Options(), error)) << error;
}

void KrnCollection::OpenEngine(Engine& engine, int category) const {
    StartEngine(engine, dir.path());
    engine.curCategory = category;
    LoadMemoMap(engine.memo, engine.collection, category);
}

}  // namespace karuno::testing
