#include "search/hit_list.h"

#include <algorithm>
#include <cstring>

#include "collection/categories.h"
#include "collection/data_file.h"
#include "collection/empty_slots.h"

namespace karuno {

namespace {

constexpr std::uint16_t NoYearKey = 3000;   // keys below 1000 sort as this
constexpr std::uint16_t EndMarkKey = 65535;

// At most capacity - 1 hits, so that the element after the last hit can
// always take the end mark.
bool IsFull(const HitList& hits) { return hits.hitCount + 1U >= HitCapacity(hits); }

void MarkEnd(HitList& hits, std::size_t i) {
    if (i < HitCapacity(hits)) hits.slotNumbers[i] = NoRecord;
}

}  // namespace

void AllocateHitList(HitList& hits, std::uint16_t maxRecords) {
    const std::size_t capacity = std::size_t{maxRecords} + 100;
    hits.fileNumbers.assign(capacity, 0);
    hits.slotNumbers.assign(capacity, 0);
    hits.yearKeys.assign(capacity, 0);
    hits.maxRecords = maxRecords;
    hits.hitCount = 0;
}

RecordRef HitRecord(const HitList& hits, int hitNumber) {
    const auto at = static_cast<std::size_t>(hitNumber - 1);
    return {hits.fileNumbers[at], hits.slotNumbers[at]};
}

std::size_t HitCapacity(const HitList& hits) {
    return std::min({hits.fileNumbers.size(), hits.slotNumbers.size(), hits.yearKeys.size()});
}

void ClearHitList(HitList& hits) {
    const std::size_t marked = std::min(std::size_t{hits.maxRecords} + 1, HitCapacity(hits));
    std::fill_n(hits.slotNumbers.begin(), marked, NoRecord);
    hits.hitCount = 0;
}

bool AppendHit(HitList& hits, int fileNumber, int slot) {
    if (IsFull(hits)) return false;
    hits.fileNumbers[hits.hitCount] = static_cast<std::uint8_t>(fileNumber);
    hits.slotNumbers[hits.hitCount] = static_cast<std::uint8_t>(slot);
    ++hits.hitCount;
    MarkEnd(hits, hits.hitCount);
    return true;
}

bool InsertByYear(HitList& hits, int fileNumber, int slot, std::uint16_t key) {
    if (IsFull(hits)) return false;
    if (key < 1000) key = NoYearKey;
    const std::size_t count = hits.hitCount;
    hits.fileNumbers[count] = NoRecord;
    hits.slotNumbers[count] = NoRecord;
    hits.yearKeys[count] = EndMarkKey;

    // The first element with a greater key; equal keys keep the order found.
    // The keys of the hits ascend (every hit of the fill was placed here), so
    // a binary search finds it.
    const auto keys = hits.yearKeys.begin();
    const auto p = static_cast<std::size_t>(std::upper_bound(keys, keys + static_cast<std::ptrdiff_t>(count), key) - keys);

    // Elements p .. count (the end mark included) move one place up.
    const auto shift = [p, count](auto& array) {
        std::memmove(array.data() + p + 1, array.data() + p, (count + 1 - p) * sizeof array[0]);
    };
    shift(hits.fileNumbers);
    shift(hits.slotNumbers);
    shift(hits.yearKeys);

    hits.fileNumbers[p] = static_cast<std::uint8_t>(fileNumber);
    hits.slotNumbers[p] = static_cast<std::uint8_t>(slot);
    hits.yearKeys[p] = key;
    ++hits.hitCount;
    return true;
}

void AddFileHitsForCategory(HitList& hits, int category, std::span<const FoundRecord> found) {
    if (Categories[category].yearField == NoYearField) {
        for (const FoundRecord& hit : found)
            if (!AppendHit(hits, hit.fileNumber, hit.slot)) return;
        return;
    }
    if (IsFull(hits) || found.empty()) return;
    const std::size_t count = hits.hitCount;
    const std::size_t taken = std::min(found.size(), HitCapacity(hits) - 1 - count);
    std::vector<FoundRecord> batch(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(taken));
    for (FoundRecord& hit : batch)
        if (hit.yearKey < 1000) hit.yearKey = NoYearKey;
    // Equal keys keep the order found, after the hits already listed.
    std::stable_sort(batch.begin(), batch.end(),
                     [](const FoundRecord& a, const FoundRecord& b) { return a.yearKey < b.yearKey; });
    // Merged from the back: each run of listed hits between two places moves
    // once, by one memmove, as far up as the batch's hits still to come.
    const auto keys = hits.yearKeys.begin();
    std::size_t listed = count;
    for (std::size_t placed = taken; placed > 0; --placed) {
        const FoundRecord& hit = batch[placed - 1];
        const auto at = static_cast<std::size_t>(
            std::upper_bound(keys, keys + static_cast<std::ptrdiff_t>(listed), hit.yearKey) - keys);
        const auto move = [&](auto& array) {
            std::memmove(array.data() + at + placed, array.data() + at, (listed - at) * sizeof array[0]);
        };
        move(hits.fileNumbers);
        move(hits.slotNumbers);
        move(hits.yearKeys);
        hits.fileNumbers[at + placed - 1] = static_cast<std::uint8_t>(hit.fileNumber);
        hits.slotNumbers[at + placed - 1] = static_cast<std::uint8_t>(hit.slot);
        hits.yearKeys[at + placed - 1] = hit.yearKey;
        listed = at;
    }
    hits.hitCount = static_cast<std::uint16_t>(count + taken);
    hits.fileNumbers[hits.hitCount] = NoRecord;
    hits.slotNumbers[hits.hitCount] = NoRecord;
    hits.yearKeys[hits.hitCount] = EndMarkKey;
}

std::uint16_t YearKey(const char* line) {
    return static_cast<std::uint16_t>(ReadDecimal(std::span<const char>(line, std::strlen(line))));
}

std::uint16_t RecordYearKey(int category, std::span<const char> record) {
    const int yearField = Categories[category].yearField;
    if (yearField == NoYearField) return 0;
    ExtractedLine line;
    ExtractLine(line, record, yearField);
    return YearKey(line.data());
}

bool AddHitForCategory(HitList& hits, int category, int fileNumber, int slot, std::uint16_t yearKey) {
    if (Categories[category].yearField != NoYearField) return InsertByYear(hits, fileNumber, slot, yearKey);
    return AppendHit(hits, fileNumber, slot);
}

void ListWholeCategory(HitList& hits, const Collection& collection, int category, bool newestFirst,
                       SlotsListed listed) {
    ClearHitList(hits);
    std::size_t n = 0;
    const std::size_t room = HitCapacity(hits) == 0 ? 0 : HitCapacity(hits) - 1;
    for (int i = 0; i < FilesPerCategory && n < room; ++i) {
        const int file = newestFirst ? FilesPerCategory - 1 - i : i;
        if (!DataFileExists(collection, category, file)) continue;
        for (int j = 0; j < SlotsPerFile && n < room; ++j) {
            const int slot = newestFirst ? SlotsPerFile - 1 - j : j;
            if (listed == SlotsListed::Records && IsEmptySlot(collection, category, file, slot)) continue;
            hits.fileNumbers[n] = static_cast<std::uint8_t>(file);
            hits.slotNumbers[n] = static_cast<std::uint8_t>(slot);
            ++n;
        }
    }
    const std::size_t counted =
            listed == SlotsListed::Records ? collection.recordCounts[category] : collection.categoryCounts[category];
    // Records of data files added since start-up are not listed: the list
    // keeps the length counted at start-up and ends with the end mark. Where
    // fewer were listed than counted (a data file gone or unreadable since),
    // the elements from the last one listed on hold the end mark, and the
    // length never passes what the list holds: no reader steps past it.
    const std::size_t length = std::min(counted, room);
    for (std::size_t i = std::min(counted, n); i <= std::max(length, n); ++i) MarkEnd(hits, i);

    hits.hitCount = static_cast<std::uint16_t>(length);
    hits.listedNewestFirst = newestFirst;
}

}  // namespace karuno
