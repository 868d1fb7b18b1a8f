// The two ways of the condition search, in one process, side by side:
//   karuno-condition-ways ROUNDS DATA_DIR INDEXED_DIR CATEGORY LINE=TEXT...
// DATA_DIR holds the data files only, INDEXED_DIR the same data files with
// the index files the conditions need (bench/run.sh links one to the other).
// Each round runs the search once through each folder, the order swapped
// from round to round after one round that is not counted, and prints one
// line of JSON: the milliseconds of every round, the hits and the way each
// folder's search took. A folder whose search takes the wrong way is an
// error, so no figure is ever taken from the wrong way.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/search/silent_ui.h"
#include "browse/engine.h"
#include "browse/searches.h"
#include "collection/memo_store.h"
#include "matching/fold_text.h"
#include "text/cp932.h"

namespace {

using namespace karuno;

struct Way {
    Engine engine;
    std::vector<std::pair<int, std::string>> conditions;
    std::vector<double> ms;
    bool throughIndex = false;
};

void Open(Way& way, const std::string& dir, int category, const std::vector<std::pair<int, std::string>>& conditions) {
    StartEngine(way.engine, dir.back() == '/' ? dir : dir + "/");
    way.engine.curCategory = category;
    LoadMemoMap(way.engine.memo, way.engine.collection, category);
    way.conditions = conditions;
}

// The slots are filled anew each time, as the condition dialog fills them
// before each search.
double Run(Way& way, SilentUi& ui) {
    for (const auto& [line, text] : way.conditions) way.engine.conditions.SetSlot(line, text.c_str());
    const auto start = std::chrono::steady_clock::now();
    RunConditionSearch(way.engine, ui);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    way.throughIndex = way.engine.lastSearchThroughIndex;
    return took.count();
}

void PrintTimes(const char* name, const std::vector<double>& ms) {
    std::printf("\"%s\": [", name);
    for (std::size_t k = 0; k < ms.size(); ++k) std::printf("%s%.4f", k == 0 ? "" : ", ", ms[k]);
    std::printf("]");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: karuno-condition-ways ROUNDS DATA_DIR INDEXED_DIR CATEGORY LINE=TEXT...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int category = std::atoi(argv[4]);
    if (rounds < 1 || category < 0 || category >= CategoryTotal) {
        std::fprintf(stderr, "karuno-condition-ways: bad ROUNDS or CATEGORY (0..5)\n");
        return 2;
    }
    // Each text is folded as the condition dialog folds what is typed.
    std::vector<std::pair<int, std::string>> conditions;
    for (int k = 5; k < argc; ++k) {
        const std::string_view arg = argv[k];
        const std::size_t equals = arg.find('=');
        auto sjis = Utf8ToCp932(arg.substr(equals == std::string_view::npos ? 0 : equals + 1));
        if (equals == std::string_view::npos || !sjis) {
            std::fprintf(stderr, "karuno-condition-ways: a condition is LINE=TEXT, not %s\n", argv[k]);
            return 2;
        }
        FoldText(sjis->data(), sjis->c_str());
        conditions.emplace_back(std::atoi(std::string(arg.substr(0, equals)).c_str()), sjis->c_str());
    }

    Way data;
    Way index;
    Open(data, argv[2], category, conditions);
    Open(index, argv[3], category, conditions);
    SilentUi ui;
    Run(data, ui);
    Run(index, ui);
    if (data.throughIndex || !index.throughIndex) {
        std::fprintf(stderr, "karuno-condition-ways: the searches did not take the data way and the index way\n");
        return 1;
    }
    if (data.engine.hits.hitCount != index.engine.hits.hitCount) {
        std::fprintf(stderr, "karuno-condition-ways: %d hits through the data files, %d through the index files\n",
                     data.engine.hits.hitCount, index.engine.hits.hitCount);
        return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        Way& first = r % 2 == 0 ? data : index;
        Way& second = r % 2 == 0 ? index : data;
        first.ms.push_back(Run(first, ui));
        second.ms.push_back(Run(second, ui));
    }
    std::printf("{\"hits\": %d, ", data.engine.hits.hitCount);
    PrintTimes("data", data.ms);
    std::printf(", ");
    PrintTimes("index", index.ms);
    std::printf("}\n");
    return 0;
}
