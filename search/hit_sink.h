#pragma once
// Where a search puts the records it finds. The window's hit list, krn's
// printers and the find box's worker each implement it. A search hands its
// hits over in file and slot order, tells after each data file it has gone
// through, and stops as soon as either call answers false (the list is
// full, or a newer search has replaced this one).

#include <cstdint>

namespace karuno {

struct FoundRecord {
    int fileNumber = 0;
    int slot = 0;
    std::uint16_t yearKey = 0;  // RecordYearKey of the record, as read before any folding
};

class HitSink {
public:
    virtual ~HitSink() = default;
    // One hit; false stops the search.
    virtual bool Add(const FoundRecord& hit) = 0;
    // Data file `fileNumber` has been gone through (also when it held no
    // hit); false stops the search.
    virtual bool FileDone(int fileNumber) {
        (void)fileNumber;
        return true;
    }
    // Whether the hits need their year keys (a list in year order); a sink
    // that only counts them does not, and the search then reads none.
    virtual bool WantsYearKeys() const { return true; }
};

}  // namespace karuno
