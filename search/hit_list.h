#pragma once
// The ordered list of records the result list shows and the record view
// steps through. Capacity maxRecords + 100 elements, fixed at start-up; no
// fill writes beyond it. slotNumbers holds the end mark NoRecord from
// hitCount up to maxRecords after every fill.

#include <cstdint>
#include <span>
#include <vector>

#include "collection/collection_files.h"
#include "search/hit_sink.h"

namespace karuno {

struct HitList {
    std::vector<std::uint8_t> fileNumbers;
    std::vector<std::uint8_t> slotNumbers;
    std::vector<std::uint16_t> yearKeys;
    std::uint16_t hitCount = 0;
    std::uint16_t maxRecords = 100;
    bool listedNewestFirst = true;
};

// Allocates the three arrays (maxRecords + 100 elements each, zero-filled).
void AllocateHitList(HitList& hits, std::uint16_t maxRecords);
std::size_t HitCapacity(const HitList& hits);
// The record of hit `hitNumber` (1..HitCapacity).
RecordRef HitRecord(const HitList& hits, int hitNumber);
void ClearHitList(HitList& hits);
// Both return false (and add nothing) when the list is full: it holds at
// most HitCapacity - 1 hits, so that the element after the last hit can
// always take the end mark.
bool AppendHit(HitList& hits, int fileNumber, int slot);
bool InsertByYear(HitList& hits, int fileNumber, int slot, std::uint16_t key);

// The year key of a year line: the leading decimal number, low 16 bits.
std::uint16_t YearKey(const char* line);
// The year key of the record at `record`: its yearField line as
// ExtractLine gives it (unfolded), read by YearKey; 0 for a category
// without a yearField.
std::uint16_t RecordYearKey(int category, std::span<const char> record);
// Adds a hit where both searches put it: by `yearKey` (InsertByYear) for a
// category with a yearField, else at the end (AppendHit). False, and nothing
// added, when the list is full.
bool AddHitForCategory(HitList& hits, int category, int fileNumber, int slot, std::uint16_t yearKey);
// Hits at once (a data file's, or a whole search's), in the order found,
// placed exactly as AddHitForCategory of each in turn would place them
// (those that find the list full left out), but sorted among themselves
// and merged with the list: inserting by year one at a time moved the
// whole list for every hit.
void AddFileHitsForCategory(HitList& hits, int category, std::span<const FoundRecord> found);

// Which slots a listing of a whole category takes: those that hold a
// record (collection/empty_slots.h), or every slot (krn --all-slots).
enum class SlotsListed { Records, Every };

// The whole of `category`, every existing data file in file and slot order
// (newest first: from file 99 and slot 99 down), file by file in the given
// order of numbers, slot by slot in the same direction, empty slots left
// out unless `listed` is Every. The list keeps the length counted at
// start-up: records of data files added since are not listed, and elements
// of files removed since hold the end mark.
void ListWholeCategory(HitList& hits, const Collection& collection, int category, bool newestFirst,
                       SlotsListed listed = SlotsListed::Records);

}  // namespace karuno
