#pragma once
// Empty slots: the slots of a data file that hold no record. Every data
// file holds 100 slots, and pack fills those after its last record with
// empty records (the category's field lines all empty and the end line
// "---") so that it does; such a slot is no record to the user. It is left
// out of the lists, the hits and the counts the title screen shows, while
// the data files and index files keep their 100 slots a file.
//
// The rule is the one of datafile::IsEmptyRecord, told from the offset
// table alone: a record of its category's form is empty exactly when it is
// no longer than the empty record, so the 800 bytes of the table and the
// file's size say which slots are empty, and no record is read. A slot
// without an offset (a blank or damaged field) is empty too. A data file
// whose table cannot be read has no empty slot: every slot is shown.

#include <bitset>

#include "collection/collection_files.h"
#include "collection/data_file.h"

namespace karuno {

using EmptySlotSet = std::bitset<SlotsPerFile>;

// The size of the empty record of `category`: its field lines, CR LF each,
// and "---" CR LF.
constexpr std::int64_t EmptyRecordSize(int category) { return 2 * Categories[category].fieldCount + 5; }

// Whether the record at `offset` (-1: none) that ends at `end` is empty.
constexpr bool IsEmptyRecordAt(std::int32_t offset, std::int64_t end, int category) {
    return offset < 0 || end - offset <= EmptyRecordSize(category);
}

// Whether slot `slot` holds no record by the table a record window read
// as it began; none is empty when the file could not be opened or its
// table read (`tableRead` false), as ReadEmptySlots has it.
inline bool IsEmptySlotInWindow(const RecordWindow& window, bool tableRead, int category, int slot) {
    const auto s = static_cast<std::size_t>(slot);
    return tableRead && IsEmptyRecordAt(window.slotOffsets[s], window.recordEnds[s], category);
}

// The empty slots of a data file of `category`, from its offsets and size.
EmptySlotSet EmptySlotsOf(const SlotOffsets& offsets, std::int64_t fileSize, int category);
// The same, read from the file at `path`: its table and its size. None
// when the file cannot be read.
EmptySlotSet ReadEmptySlots(const std::string& path, int category);

// Fills collection.emptySlots and collection.recordCounts for every data
// file of the listing ScanCollection read (StartEngine calls both), or,
// with `onlyCategory`, for that category's alone: a command that works in
// one category reads no other category's offset tables (600 opens and
// reads at every start otherwise), and the others' counts stay 0.
void CountRecords(Collection& collection, int onlyCategory = -1);

// Whether the slot holds no record, as the scan found it.
inline bool IsEmptySlot(const Collection& collection, int category, int fileNumber, int slot) {
    return collection.emptySlots[static_cast<std::size_t>(category)][static_cast<std::size_t>(fileNumber)].test(
            static_cast<std::size_t>(slot));
}

}  // namespace karuno
