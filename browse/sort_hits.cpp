#include "browse/sort_hits.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "matching/strong_fold.h"
#include "search/hit_list.h"

namespace karuno {

namespace {

struct Keyed {
    std::uint16_t listKey;  // the list's own year key of the hit, which travels with it
    std::uint16_t yearKey;  // of the year field, read from the record
    std::string text;       // the field line strong-folded; empty for the year field
    std::uint8_t file;
    std::uint8_t slot;
};

}  // namespace

void SortHits(Engine& engine, const HitOrder& order) {
    HitList& hits = engine.hits;
    const int category = engine.curCategory;
    if (order.field < 0 || order.field >= Categories[category].fieldCount || hits.hitCount == 0) return;
    const bool byYear = order.field == Categories[category].yearField;
    std::vector<Keyed> keyed;
    for (std::size_t i = 0; i < hits.hitCount && hits.slotNumbers[i] != NoRecord; ++i)
        keyed.push_back({hits.yearKeys[i], 0, {}, hits.fileNumbers[i], hits.slotNumbers[i]});
    {
        // Each data file is passed over once, its records in slot order as
        // the record window reads them.
        std::vector<std::size_t> bySlot(keyed.size());
        std::iota(bySlot.begin(), bySlot.end(), 0);
        std::sort(bySlot.begin(), bySlot.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(keyed[a].file, keyed[a].slot) < std::tie(keyed[b].file, keyed[b].slot);
        });
        RecordWindow window;
        int openFile = -1;
        ExtractedLine line{};
        for (std::size_t k : bySlot) {
            if (keyed[k].file != openFile) {
                if (openFile >= 0) EndRecordWindow(window);
                openFile = keyed[k].file;
                BeginRecordWindow(window, engine.collection, category, openFile, true);
            }
            const std::span<char> record = RecordInWindow(window, keyed[k].slot);
            ExtractLine(line, record, order.field);
            if (byYear)
                keyed[k].yearKey = YearKey(line.data());
            else
                keyed[k].text = StrongFolded(line.data());
        }
        if (openFile >= 0) EndRecordWindow(window);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int compared = byYear ? (a.yearKey > b.yearKey) - (a.yearKey < b.yearKey) : a.text.compare(b.text);
        if (compared != 0) return order.descending ? compared > 0 : compared < 0;
        return std::tie(a.file, a.slot) < std::tie(b.file, b.slot);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        hits.fileNumbers[i] = keyed[i].file;
        hits.slotNumbers[i] = keyed[i].slot;
        hits.yearKeys[i] = keyed[i].listKey;
    }
}

}  // namespace karuno
