/*
 * Works out which slots of a data file hold no record from its offset table and size alone, and
 * counts the records of each category from that. CountRecords walks the files the listing finds
 * and has ReadEmptySlots read each table, which hands the offsets to EmptySlotsOf. The bit sets
 * and totals it leaves in the collection are what IsEmptySlot reads later.
 */
#include "collection/empty_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "collection/file_replacement.h"
#include "collection/read_failures.h"

namespace karuno {

EmptySlotSet EmptySlotsOf(const SlotOffsets& offsets, std::int64_t fileSize, int category) {
    SlotOffsets kept = offsets;
    // Damaged offsets are marked before the ends are computed, so both arguments of the test below
    // come from the same table.
    MarkDamagedOffsets(kept, fileSize);
    const std::array<std::int64_t, SlotsPerFile> ends = RecordEnds(kept, fileSize);
    EmptySlotSet empty;
    for (int s = 0; s < SlotsPerFile; ++s) {
        const auto i = static_cast<std::size_t>(s);
        // With 10 fields the empty record is 2 * 10 + 5 = 25 bytes: a record from 800 to 825 is
        // empty, one to 826 is not.
        empty.set(i, IsEmptyRecordAt(kept[i], ends[i], category));
    }
    return empty;
}

EmptySlotSet ReadEmptySlots(const std::string& path, int category) {
    // Never waits on a pipe or a device in a data file's place.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.get(), &status) != 0) {
        NoteReadFailure(path, errno);  // what the reads then give is not the collection's
        return {};
    }
    if (!S_ISREG(status.st_mode)) return {};
    std::vector<char> header(OffsetTableSize);
    std::size_t done = 0;
    while (done < header.size()) {
        const ssize_t got = ::pread(file.get(), header.data() + done, header.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {  // the table cannot be read: every slot is shown
            NoteReadFailure(path, errno);
            return {};
        }
        // A file shorter than the table is no read failure: the bytes that were there go on to
        // ReadSlotOffsets.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    SlotOffsets offsets{};
    ReadSlotOffsets(std::span<const char>(header.data(), done), offsets);
    return EmptySlotsOf(offsets, status.st_size, category);
}

void CountRecords(Collection& collection, int onlyCategory) {
    for (int c = 0; c < CategoryTotal; ++c) {
        if (onlyCategory >= 0 && c != onlyCategory) continue;
        int records = 0;
        for (int n = 0; n < FilesPerCategory; ++n) {
            EmptySlotSet& empty = collection.emptySlots[static_cast<std::size_t>(c)][static_cast<std::size_t>(n)];
            empty.reset();
            const std::optional<std::string> path = collection.listing.Find(DataFilePath(collection.dataDir, c, n));
            if (!path) continue;
            empty = ReadEmptySlots(*path, c);
            records += SlotsPerFile - static_cast<int>(empty.count());
        }
        // Capped before the cast, since a sum above 65535 would wrap in 16 bits.
        collection.recordCounts[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(std::min(records, 65500));
    }
}

}  // namespace karuno
