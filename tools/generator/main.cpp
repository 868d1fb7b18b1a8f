// karuno-gen DIR [--seed N] [--files CATEGORY=LIST ...] [--record-bytes N[-M]] [--sample]
// Writes a deterministic collection of data files into DIR (made if missing).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/generator/collection_generator.h"

namespace {

constexpr const char* Usage =
    "usage: karuno-gen DIR [--seed N] [--files CATEGORY=LIST ...] [--record-bytes N[-M]] [--sample]\n"
    "  CATEGORY is EIGA, MUS_, BOOK, TAMB, COOK, ZATU (or 0..5); LIST is like 0,1,5 or 0-9\n"
    "  (empty for no file). A category not named gets data files 0 and 1.\n"
    "  --record-bytes N-M gives each record its own length from N to M bytes (at most 49000).\n"
    "  --sample writes the bundled sample collection.\n";

// Returns 2 for a wrong command line, so that main can pass it on; a failed write ends with 1
// instead.
int Fail(const std::string& message) {
    std::fprintf(stderr, "karuno-gen: %s\n%s", message.c_str(), Usage);
    return 2;
}

bool ParseNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    // The first test rejects text without digits, the second anything after the number. `value` is
    // overwritten even on failure, so use it only after true.
    return end != text && *end == '\0' && value >= low && value <= high;
}

// "N" or "N-M" (N <= M), both within 0..MaxRecordBytes.
bool ParseRecordBytes(const char* text, karuno::generator::GeneratorOptions& options) {
    const std::string_view both = text;
    const std::size_t dash = both.find('-');
    const std::string least(both.substr(0, dash));
    const std::string most(dash == std::string_view::npos ? least : std::string(both.substr(dash + 1)));
    long low = 0;
    long high = 0;
    constexpr long Limit = karuno::generator::MaxRecordBytes;
    // The first number is the lower bound for the second, so "2000-1500" is refused. A lone "500"
    // is read as both ends, which gives every record the same target. The options are touched only
    // once both numbers have passed.
    if (!ParseNumber(least.c_str(), 0, Limit, low) || !ParseNumber(most.c_str(), low, Limit, high)) return false;
    options.recordBytes = static_cast<int>(low);
    options.recordBytesMost = static_cast<int>(high);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace karuno::generator;
    std::string dir;
    GeneratorOptions chosen;
    chosen.files.fill({0, 1});
    // Remembers which categories were named, since the default list {0, 1} cannot be told from the
    // same list given by hand.
    std::array<bool, karuno::CategoryTotal> filesGiven{};
    bool sample = false;
    bool seedGiven = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that lacks its value matches none of the branches that need one and ends up as
        // an unexpected argument.
        const bool hasValue = i + 1 < argc;
        long value = 0;
        if (arg == "--sample") {
            sample = true;
        } else if (arg == "--seed" && hasValue) {
            if (!ParseNumber(argv[++i], 0, 4294967295L, value)) return Fail("bad seed");
            chosen.seed = static_cast<std::uint32_t>(value);
            seedGiven = true;
        } else if (arg == "--record-bytes" && hasValue) {
            if (!ParseRecordBytes(argv[++i], chosen)) return Fail("record bytes must be N or N-M within 0..49000");
        } else if (arg == "--files" && hasValue) {
            const std::string_view spec = argv[++i];
            const std::size_t equals = spec.find('=');
            const int category = ParseCategory(spec.substr(0, equals));
            // Without '=' the whole text was tried as a category, so the missing sign has to be
            // caught here, before the list is cut out behind it. "COOK=" is valid and means no
            // files.
            if (equals == std::string_view::npos || category < 0) return Fail("bad --files " + std::string(spec));
            const auto list = ParseFileList(spec.substr(equals + 1));
            if (!list) return Fail("bad file list " + std::string(spec));
            filesGiven[category] = true;
            // Replaces the list, so the last --files for a category counts.
            chosen.files[category] = *list;
        } else if (arg.starts_with("--") || !dir.empty()) {
            return Fail("unexpected argument " + std::string(arg));
        } else {
            dir = arg;
        }
    }
    if (dir.empty()) return Fail("no directory given");
    // GenerateCollection joins directory and file name without adding a separator.
    if (dir.back() != '/') dir += '/';
    std::error_code ignored;
    // The error is dropped here; if the directory cannot be made, writing the first file fails and
    // reports it.
    std::filesystem::create_directories(dir, ignored);  // a missing directory is made

    GeneratorOptions options = chosen;
    // Merged after all arguments are read, so --sample may stand before or after the options that
    // override it.
    if (sample) {
        options = SampleOptions();
        // Copied only when given, or the default seed 1 would replace the sample's 1995. The
        // record lengths need no such check because both sides default to 0.
        if (seedGiven) options.seed = chosen.seed;
        options.recordBytes = chosen.recordBytes;
        options.recordBytesMost = chosen.recordBytesMost;
        for (int category = 0; category < karuno::CategoryTotal; ++category)
            if (filesGiven[category]) options.files[category] = chosen.files[category];
    }
    std::string error;
    if (!GenerateCollection(dir, options, error)) {
        std::fprintf(stderr, "karuno-gen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
