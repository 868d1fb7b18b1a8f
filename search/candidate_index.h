#pragma once
// The candidate index of the whole-text search: for each data file, which
// of its records can hold a term at all, so that the search reads only
// those and passes over files that hold none. It only narrows: the matcher
// decides every hit, so the hits are those of reading every record.
//
// A unit is a pair of bytes that follow each other, the last byte of a
// text followed by the zero byte that ends it. A record's units are those
// of its text stripped of blanks and line ends (what the plain search
// compares) and those of its folded text (what the fuzzy search compares).
// A term that stands in either text has all its units there: every pair of
// its neighbouring bytes, and for a term of one byte some pair that begins
// with it. So the records that hold every unit of every term are all the
// records that can match.
//
// The index is a cache under $XDG_CACHE_HOME/karuno/candidates/ (never in
// the collection folder), in a folder named by the collection folder's
// canonical path, so that every spelling of one folder shares it: one file
// per category, holding one section per data file, so that a changed data
// file costs only its own section. A section is keyed by its data file's
// identity (size, modification time, inode, device), never by the path it
// was reached by. It is used while it is whole and that file is surely
// unchanged (collection/source_stamp.h). When only the file's change time
// moved (a chmod, a new hard link), or the file was changed so shortly
// before its section was made that a change may not show in its times, the
// file's records are read and their digest compared with the section's:
// the same, the section is stamped anew and kept; otherwise, and for any
// other change, the file is read whole and its section made again.
// KARUNO_NO_CACHE=1 turns the cache off. Only the user's own folders and
// files are read or written (collection/cache_home.h).
//
// Category file (integers little-endian):
//   offset  size   meaning
//   0       8      "KRNCATS" and the format version 3 (2 held no folder
//                  path and sections of format 3: not read)
//   8       1200   for each data file 0..99: its section's offset (8) and
//                  length (4); length 0 for none
//   1208    4      the length P of the collection folder's canonical path
//   1212    P      that path: a cache of another folder is not read
//   1212+P  8      a checksum of every byte before it
//   1220+P         the sections
//
// Section:
//   0       8      "KRNCAND" and the format version 4 (3 held a record set
//                  of 13 bytes for every unit and one checksum at the end:
//                  not read)
//   8       32     the data file's identity: size, mtime ns, inode, device
//                  (8 bytes each)
//   40      8      its change time when it was read (ctime ns)
//   48      8      when the data file was read (ns, before the stamp)
//   56      8      the digest of the record texts read (RecordsDigest)
//   64      4      unit count U
//   68      4      block count K: the units in blocks of 64, ascending
//   72      4      the length L of the blocks' bytes
//   76      512    how often each byte stands in the records' first 64 KB
//                  (256 x 2, at most 65535)
//   588     12K    for each block: its first unit, where it ends in the
//                  blocks' bytes, and a checksum of its bytes (4 each)
//   588+12K 8      a checksum of every byte before it
//   596+12K L      the blocks. A unit is a pair b0 b1 as 256 + b0 * 256 +
//                  b1 (0..255 are kept for units of one byte); each but a
//                  block's first is written as its distance from the one
//                  before (LEB128), and each is followed by its records:
//                  0xFF every record; 0xFE and 13 bytes of bits (bit s of
//                  byte s / 8 for slot s); n (1..12) and n slot numbers
//                  ascending; 0x80 + n and the n slots of the records
//                  without it.
//
// A warm search trusts a section by the stat of its data file and the
// checksum of its head alone; the bytes of a block are checked when the
// block is read, and a damaged block narrows nothing (and has the section
// made again by a search that makes sections).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "collection/categories.h"
#include "collection/collection_files.h"
#include "collection/file_replacement.h"
#include "collection/source_stamp.h"
#include "matching/byte_frequencies.h"

namespace karuno {

// A set of the slots 0..99 of one data file.
class SlotSet {
public:
    static SlotSet All();
    void Add(int slot) { words_[slot / 64] |= std::uint64_t{1} << (slot % 64); }
    bool Has(int slot) const { return (words_[slot / 64] >> (slot % 64) & 1) != 0; }
    bool Empty() const { return words_[0] == 0 && words_[1] == 0; }
    int Count() const;
    SlotSet& operator|=(const SlotSet& other) {
        words_[0] |= other.words_[0];
        words_[1] |= other.words_[1];
        return *this;
    }
    // Takes the slots of `other` out.
    void Remove(const SlotSet& other) {
        words_[0] &= ~other.words_[0];
        words_[1] &= ~other.words_[1];
    }
    SlotSet& operator&=(const SlotSet& other) {
        words_[0] &= other.words_[0];
        words_[1] &= other.words_[1];
        return *this;
    }
    // Slots 0..63 and 64..99 as bits.
    const std::array<std::uint64_t, 2>& Words() const { return words_; }
    // The 13 bytes of a section, and back.
    void WriteTo(unsigned char* bytes) const;
    static SlotSet ReadFrom(const unsigned char* bytes);

private:
    std::array<std::uint64_t, 2> words_{};
};

inline constexpr std::size_t UnitTotal = 256 + 65536;

// Gives the digest of a data file's record texts as they read now
// (RecordsDigest), nothing when it cannot be read; asked for only when a
// section's stamp leaves its data file's content in doubt.
using RecordsDigestReader = std::function<std::optional<std::uint64_t>()>;

// One data file's section, its head checked, read where it lies.
class CandidateSection {
public:
    // The section in `bytes` when its head is whole and its stamp still
    // holds for the file's current stamp `now`; nothing otherwise.
    static std::optional<CandidateSection> Check(std::string_view bytes, const SourceStamp& now);
    // The section in `bytes` when it is whole and well formed, every block
    // checked, whatever its stamp says.
    static std::optional<CandidateSection> Whole(std::string_view bytes);
    // The records that can hold all the terms (each of at least one byte).
    SlotSet Candidates(const std::vector<std::string_view>& terms) const;
    // The records that can hold, for every clause, one of its words (each
    // of at least one byte): the clauses' candidates intersected, each the
    // union of its words'.
    SlotSet CandidatesOfClauses(const std::vector<std::vector<std::string_view>>& clauses) const;
    // How often each byte stands in the first 64 KB of the records' texts.
    ByteCounts Counts() const;
    // Whether a block read so far was damaged (and so narrowed nothing).
    bool Damaged() const { return damaged_; }
    std::string_view Bytes() const { return bytes_; }

private:
    // The section in `bytes` when its head is whole and well formed.
    static std::optional<CandidateSection> Parse(std::string_view bytes);
    // The records holding `unit`: none when no record does, every record
    // when its block is damaged.
    SlotSet SlotsOf(std::uint32_t unit) const;
    // The records holding any unit of first..last.
    SlotSet SlotsOfAny(std::uint32_t first, std::uint32_t last) const;
    // Calls `visit(unit, slots)` for the units of the blocks from the one
    // that may hold `from` on, until it returns false; false when a block
    // read was damaged.
    template <typename Visit>
    bool VisitFrom(std::uint32_t from, Visit visit) const;

    std::string_view bytes_;
    const unsigned char* table_ = nullptr;
    const unsigned char* blocks_ = nullptr;
    std::uint32_t blockCount_ = 0;
    std::uint32_t blocksLength_ = 0;
    mutable bool damaged_ = false;
};

// The digest of the record texts of one data file, as the builder takes
// them: slot by slot, each up to its end.
class RecordsDigest {
public:
    void Add(int slot, std::string_view text);
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 0x6a09e667f3bcc908u;
};

// Makes a section from the record texts of one data file.
class CandidateSectionBuilder {
public:
    CandidateSectionBuilder();
    // Adds the units of the zero-terminated record text of `slot`.
    void AddRecord(int slot, const char* text);
    // The section of the records added, read at `readNs` when the file
    // had `stamp`; the builder starts afresh.
    std::string Finish(const SourceStamp& stamp, std::int64_t readNs);

private:
    // Adds `slot` to the set of every pair of a text.
    void NotePairsOf(const char* text, std::size_t length, int slot);
    // The place of a pair met for the first time.
    std::uint16_t NewUnit(unsigned pair);

    std::array<ByteCounts, 4> counts_{};
    std::size_t counted_ = 0;  // bytes counted so far, at most CountedBytes
    static constexpr std::size_t CountedBytes = 64 * 1024;
    // The units met so far, their record sets, and for every pair where
    // its set stands (1 + index), 0 for none: 128 KB rather than a set for
    // every pair, so that a thread's builder stays small. Each pair of a
    // record's texts goes straight into its set.
    std::vector<std::uint32_t> touched_;
    std::vector<std::uint64_t> touchedBits_;  // a bit for every pair in touched_, to give them in order
    std::vector<SlotSet> sets_;
    std::vector<std::uint16_t> place_;
    std::vector<char> scratch_;
    RecordsDigest digest_;             // of the record texts added
};

// The digest of data file `fileNumber` of `category` as it reads now;
// nothing when it cannot be opened.
std::optional<std::uint64_t> ReadRecordsDigest(const Collection& collection, int category, int fileNumber);

// The cache file of one category, open for reading its sections.
class CandidateCache {
public:
    // Opens the cache of `category` in `folder` (CandidateCacheFolder of
    // `dataDir`); one that holds nothing when there is none, its head is
    // damaged or it was made for another folder than `dataDir`.
    static CandidateCache Open(const std::string& folder, int category, const std::string& dataDir);
    // Whether the file has a section for data file `fileNumber` at all.
    bool Holds(int fileNumber) const { return sections_[fileNumber].length != 0; }
    // Reads the section of data file `fileNumber` into `buffer` and gives
    // it (valid while the buffer is unchanged) when it may stand in for
    // the data file whose stamp is now `now`. When the stamp leaves the
    // content in doubt (only the change time moved, or a change may not
    // show in the times) and `digest` gives the digest the section
    // recorded, the section in `buffer` is stamped with `now` and sets
    // `restamped`: the caller writes it back, so the next search trusts it
    // by the stamp alone.
    std::optional<CandidateSection> SectionFor(int fileNumber, const SourceStamp& now, std::string& buffer,
                                               const RecordsDigestReader& digest = {},
                                               bool* restamped = nullptr) const;

private:
    struct Entry {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
    };
    std::shared_ptr<FileDescriptor> file_;
    std::array<Entry, FilesPerCategory> sections_{};
};

// Writes a new cache file of one category section by section, through the
// one safe way of replacing a file: until Commit the old one stands. The
// temporary files that killed writers left are removed when no other
// writer of the folder is at work (its lock is taken without waiting:
// a search never waits for another's cache; the last to commit wins).
class CandidateCacheWriter {
public:
    // `folder` is CandidateCacheFolder of `dataDir`.
    CandidateCacheWriter(const std::string& folder, int category, const std::string& dataDir);
    // The section of data file `fileNumber`; each number once, ascending.
    void Put(int fileNumber, std::string_view section);
    bool Commit();

private:
    WriterLock lock_;  // taken before out_ makes its temporary file
    FileReplacement out_;
    std::string head_;
    std::uint64_t end_;
    bool written_ = true;
};

// A category's cache brought up to date beside a pass over its data files
// in file order: the pass tells of each file's section whether it is kept
// or made anew; the new cache file is begun at the first that is not kept
// (the kept ones before it are copied over) and written at the end. When
// every section is kept, nothing is written.
class CandidateCacheUpdate {
public:
    CandidateCacheUpdate(const Collection& collection, const CollectionListing& listing, int category,
                         std::string folder, const CandidateCache& old);
    // A section found whole and current in the old cache: read from it again
    // only when a new cache file is being written.
    void Keep(int fileNumber);
    // A data file gone, or one whose section is made (and given to Put
    // when it could be read).
    void Drop(int fileNumber);
    void Put(int fileNumber, std::string_view section);
    bool Commit();

private:
    const Collection& collection_;
    const CollectionListing& listing_;
    const int category_;
    const std::string folder_;
    const CandidateCache& old_;
    void CopyKept(int fileNumber);

    std::array<bool, FilesPerCategory> kept_{};
    bool unsafeFolder_ = false;  // the cache folder could not be made safely
    std::optional<CandidateCacheWriter> writer_;
    std::string buffer_;
};

// Where the candidate cache of the collection in `dataDir` lives; nothing
// when caching is off (KARUNO_NO_CACHE=1) or no cache folder can be named.
std::optional<std::string> CandidateCacheFolder(const std::string& dataDir);

// The cache file of `category` in `folder`.
std::string CandidateCachePath(const std::string& folder, int category);

// Makes the cache of `category` where any data file has no section to
// trust (reading those data files whole, keeping the other sections);
// false when the cache is off, could not be written, or `stop` was asked
// for (checked between data files). Touches no shared state: safe on any
// thread, beside searches.
bool BuildCandidateIndex(const Collection& collection, const CollectionListing& listing, int category,
                         std::stop_token stop = {});

// For the program: makes the cache of a category over the threshold on a
// thread of its own, from a copy of the collection's folder and listing,
// so that the window never waits for it; an empty thread for a smaller
// one. Destroying (or replacing) the thread stops the making between two
// data files and waits for it.
std::jthread MakeCandidateIndexAside(const Collection& collection, int category);

// The bytes of the data files of `category`, by their sizes.
std::int64_t CategoryBytes(const Collection& collection, const CollectionListing& listing, int category);

// A category above this size gets its cache made by krn at its first
// whole-text search.
inline constexpr std::int64_t CandidateIndexThreshold = 8 * 1024 * 1024;

}  // namespace karuno
