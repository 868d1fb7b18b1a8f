#include "search/candidate_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "collection/cache_home.h"
#include "collection/data_file.h"
#include "collection/file_replacement.h"
#include "matching/fold_text.h"
#include "matching/match_pattern.h"

namespace karuno {

namespace {

constexpr char SectionMagic[8] = {'K', 'R', 'N', 'C', 'A', 'N', 'D', 4};
constexpr char CategoryMagic[8] = {'K', 'R', 'N', 'C', 'A', 'T', 'S', 3};
constexpr std::size_t EntryBytes = 12;
constexpr std::size_t EntriesBytes = 8 + EntryBytes * FilesPerCategory;
// Where the head's fields lie.
constexpr std::size_t ChangedAt = 40;
constexpr std::size_t ReadAt = 48;
constexpr std::size_t DigestAt = 56;
constexpr std::size_t UnitCountAt = 64;
constexpr std::size_t BlockCountAt = 68;
constexpr std::size_t BlocksLengthAt = 72;
constexpr std::size_t CountsAt = 76;
constexpr std::size_t TableAt = CountsAt + 256 * 2;
constexpr std::size_t TableEntryBytes = 12;
constexpr std::size_t SlotSetBytes = 13;
constexpr std::size_t ChecksumBytes = 8;
constexpr std::uint32_t UnitsPerBlock = 64;
// The first byte of a unit's records.
constexpr unsigned char EveryRecord = 0xFF;
constexpr unsigned char RecordBits = 0xFE;
constexpr unsigned char RecordsWithout = 0x80;
constexpr std::size_t ListedMost = 12;  // a list of more slots is longer than the bits

// The bytes of a section's head with `blocks` blocks, its checksum included.
constexpr std::size_t HeadBytesOf(std::uint64_t blocks) { return TableAt + TableEntryBytes * blocks + ChecksumBytes; }

// Pairs are numbered from 256 up in the order of their bytes, so all pairs with one first byte are
// neighbours. "AB" (65, 66) gives 256 + 16640 + 66 = 16962.
std::uint32_t PairUnit(unsigned char first, unsigned char second) { return 256u + first * 256u + second; }

// A check against damage, not against tampering: four lanes of 64-bit
// multiply and mix over 32 bytes at a time, so that the check costs little
// beside reading the bytes; then the rest one by one.
std::uint64_t Checksum(std::string_view bytes) {
    constexpr std::uint64_t Prime = 0x100000001b3u;
    std::uint64_t lanes[4] = {0xcbf29ce484222325u, 0x84222325cbf29ce4u, 0x9e3779b97f4a7c15u, 0x7f4a7c159e3779b9u};
    std::size_t k = 0;
    for (; k + 32 <= bytes.size(); k += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            // The word is taken in the machine's own byte order, unlike the numbers of PutLittle.
            // A machine of the other order computes another sum and so rejects the section.
            std::memcpy(&word, bytes.data() + k + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * Prime;
            // Multiplying carries a difference only towards the higher bits; the shift brings it
            // back down to the lower ones.
            lanes[lane] ^= lanes[lane] >> 29;
        }
    }
    // The different factors keep lanes of equal value from cancelling each other out.
    std::uint64_t hash = lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7);
    for (; k < bytes.size(); ++k) hash = (hash ^ static_cast<unsigned char>(bytes[k])) * Prime;
    return hash;
}

// Lowest byte first on every machine: 300 in 4 bytes becomes 2C 01 00 00.
void PutLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>(value >> (8 * k) & 0xFF));
}

std::uint64_t GetLittle(const char* in, int bytes) {
    std::uint64_t value = 0;
    // Without the cast to unsigned char, a byte from 0x80 up could be negative and spill ones over
    // the higher bytes.
    for (int k = 0; k < bytes; ++k) value |= std::uint64_t{static_cast<unsigned char>(in[k])} << (8 * k);
    return value;
}

}  // namespace

// ---- SlotSet ----

SlotSet SlotSet::All() {
    SlotSet all;
    for (int s = 0; s < SlotsPerFile; ++s) all.Add(s);
    return all;
}

int SlotSet::Count() const { return std::popcount(words_[0]) + std::popcount(words_[1]); }

void SlotSet::WriteTo(unsigned char* bytes) const {
    // Bit 70 of the set is bit 6 of the second word and lands in byte 8, bit 6. ReadFrom undoes
    // exactly this.
    for (std::size_t k = 0; k < SlotSetBytes; ++k) bytes[k] = static_cast<unsigned char>(words_[k / 8] >> (8 * (k % 8)));
}

SlotSet SlotSet::ReadFrom(const unsigned char* bytes) {
    SlotSet set;
    for (std::size_t k = 0; k < SlotSetBytes; ++k) set.words_[k / 8] |= std::uint64_t{bytes[k]} << (8 * (k % 8));
    // Bits past the last slot name no record.
    set.words_[1] &= (std::uint64_t{1} << (SlotsPerFile - 64)) - 1;
    return set;
}

// ---- building ----

// ---- the digest of the record texts ----

void RecordsDigest::Add(int slot, std::string_view text) {
    constexpr std::uint64_t Prime = 0x100000001b3u;
    value_ = (value_ ^ Checksum(text) ^ (static_cast<std::uint64_t>(slot) << 56)) * Prime;
    value_ ^= value_ >> 31;
}

std::optional<std::uint64_t> ReadRecordsDigest(const Collection& collection, int category, int fileNumber) {
    RecordWindow window;
    RecordsDigest digest;
    const bool opened = BeginRecordWindow(window, collection, category, fileNumber, true);
    if (opened)
        for (int s = 0; s < SlotsPerFile; ++s) {
            const char* text = RecordInWindow(window, s).data();
            digest.Add(s, std::string_view(text, std::strlen(text)));
        }
    EndRecordWindow(window);
    if (!opened || window.readError != 0) return std::nullopt;
    return digest.Value();
}

CandidateSectionBuilder::CandidateSectionBuilder() : touchedBits_(65536 / 64), place_(65536) {}

std::uint16_t CandidateSectionBuilder::NewUnit(unsigned pair) {
    touched_.push_back(static_cast<std::uint32_t>(256 + pair));
    touchedBits_[pair / 64] |= std::uint64_t{1} << (pair % 64);
    sets_.emplace_back();
    place_[pair] = static_cast<std::uint16_t>(sets_.size());
    return place_[pair];
}

void CandidateSectionBuilder::NotePairsOf(const char* text, std::size_t length, int slot) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::uint16_t* place = place_.data();
    // Kept here, not read again after every store into a set.
    SlotSet* sets = sets_.data();
    // The zero byte after the text makes the last byte's pair.
    unsigned first = bytes[0];
    for (std::size_t k = 0; k < length; ++k) {
        const unsigned second = bytes[k + 1];
        const unsigned pair = first * 256u + second;
        first = second;
        std::uint16_t at = place[pair];
        if (at == 0) {
            at = NewUnit(pair);
            sets = sets_.data();
        }
        sets[at - 1u].Add(slot);
    }
}

void CandidateSectionBuilder::AddRecord(int slot, const char* text) {
    const std::size_t length = std::strlen(text);
    digest_.Add(slot, std::string_view(text, length));
    // The counts only choose which byte a search looks for first: the
    // file's first bytes are sample enough, and counting every byte cost a
    // fifth of the build.
    const std::size_t counted = std::min(length, CountedBytes - std::min(CountedBytes, counted_));
    // Four tables side by side, so that runs of one byte do not wait on
    // each other.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t k = 0;
    for (; k + 4 <= counted; k += 4) {
        ++counts_[0][bytes[k]];
        ++counts_[1][bytes[k + 1]];
        ++counts_[2][bytes[k + 2]];
        ++counts_[3][bytes[k + 3]];
    }
    for (; k < counted; ++k) ++counts_[0][bytes[k]];
    counted_ += counted;
    if (scratch_.size() < length + 1) scratch_.resize(length + 1);
    // What the plain search compares: the text without blanks and line ends.
    StripBlanks(scratch_.data(), text);
    NotePairsOf(scratch_.data(), std::strlen(scratch_.data()), slot);
    // What the fuzzy search compares: the folded text.
    FoldText(scratch_.data(), text);
    NotePairsOf(scratch_.data(), std::strlen(scratch_.data()), slot);
}

namespace {

// The most bytes a unit takes in a block: its distance and its records.
constexpr std::size_t UnitBytesMost = 3 + 1 + SlotSetBytes;

// Writes the records of one unit in the shortest of their forms at `out`;
// gives the byte after them.
unsigned char* PutRecords(unsigned char* out, const SlotSet& set) {
    const int count = set.Count();
    if (count == SlotsPerFile) {
        *out++ = EveryRecord;
        return out;
    }
    const bool listsHolders = count <= static_cast<int>(ListedMost);
    if (!listsHolders && SlotsPerFile - count > static_cast<int>(ListedMost)) {
        *out++ = RecordBits;
        set.WriteTo(out);
        return out + SlotSetBytes;
    }
    // The slots that hold it, or those that do not, from the set's bits.
    const int listed = listsHolders ? count : SlotsPerFile - count;
    *out++ = static_cast<unsigned char>(listsHolders ? listed : RecordsWithout + listed);
    std::array<std::uint64_t, 2> words = set.Words();
    if (!listsHolders) {
        words[0] = ~words[0];
        words[1] = ~words[1] & ((std::uint64_t{1} << (SlotsPerFile - 64)) - 1);
    }
    for (int half = 0; half < 2; ++half)
        for (std::uint64_t bits = words[half]; bits != 0; bits &= bits - 1)
            *out++ = static_cast<unsigned char>(64 * half + std::countr_zero(bits));
    return out;
}

// Writes `value` in LEB128 at `out`; gives the byte after it.
unsigned char* PutLeb128(unsigned char* out, std::uint32_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<unsigned char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<unsigned char>(value);
    return out;
}

std::uint32_t BlockChecksum(std::string_view bytes) { return static_cast<std::uint32_t>(Checksum(bytes)); }


}  // namespace

std::string CandidateSectionBuilder::Finish(const SourceStamp& stamp, std::int64_t readNs) {
    // The units in order, from their bits: cheaper than sorting them.
    touched_.clear();
    for (std::size_t word = 0; word < touchedBits_.size(); ++word) {
        for (std::uint64_t bits = touchedBits_[word]; bits != 0; bits &= bits - 1)
            touched_.push_back(static_cast<std::uint32_t>(256 + word * 64 + std::countr_zero(bits)));
        touchedBits_[word] = 0;
    }
    // The blocks first, each block's first unit and beginning noted.
    std::string blocks(touched_.size() * UnitBytesMost, '\0');
    auto* const start = reinterpret_cast<unsigned char*>(blocks.data());
    unsigned char* at = start;
    std::vector<std::size_t> begins;
    for (std::size_t k = 0; k < touched_.size(); ++k) {
        const std::uint32_t unit = touched_[k];
        if (k % UnitsPerBlock == 0)
            begins.push_back(static_cast<std::size_t>(at - start));
        else
            at = PutLeb128(at, unit - touched_[k - 1]);
        std::uint16_t& place = place_[unit - 256];
        at = PutRecords(at, sets_[place - 1u]);
        place = 0;
    }
    blocks.resize(static_cast<std::size_t>(at - start));
    std::string out(SectionMagic, sizeof SectionMagic);
    out.reserve(HeadBytesOf(begins.size()) + blocks.size());
    PutLittle(out, static_cast<std::uint64_t>(stamp.size), 8);
    PutLittle(out, static_cast<std::uint64_t>(stamp.modifiedNs), 8);
    PutLittle(out, stamp.inode, 8);
    PutLittle(out, stamp.device, 8);
    PutLittle(out, static_cast<std::uint64_t>(stamp.changedNs), 8);
    PutLittle(out, static_cast<std::uint64_t>(readNs), 8);
    PutLittle(out, digest_.Value(), 8);
    PutLittle(out, touched_.size(), 4);
    PutLittle(out, begins.size(), 4);
    PutLittle(out, blocks.size(), 4);
    for (int byte = 0; byte < 256; ++byte) {
        const std::uint32_t count = counts_[0][byte] + counts_[1][byte] + counts_[2][byte] + counts_[3][byte];
        PutLittle(out, std::min<std::uint32_t>(count, 0xFFFF), 2);
    }
    for (std::size_t b = 0; b < begins.size(); ++b) {
        const std::size_t end = b + 1 < begins.size() ? begins[b + 1] : blocks.size();
        PutLittle(out, touched_[b * UnitsPerBlock], 4);
        PutLittle(out, end, 4);
        PutLittle(out, BlockChecksum(std::string_view(blocks).substr(begins[b], end - begins[b])), 4);
    }
    PutLittle(out, Checksum(out), 8);
    out += blocks;
    touched_.clear();
    sets_.clear();
    counted_ = 0;
    counts_ = {};
    digest_ = RecordsDigest{};
    return out;
}

// ---- reading ----

namespace {

// How a section's stamp stands to its data file's stamp now.
enum class StampFit {
    Holds,          // the same file, surely unchanged since it was read
    ContentUnsure,  // the same file by its identity, but only its records can tell
    Other,          // another file, or one changed since, or a head not whole
};

// The length of the head of a section that begins with `head` (at least
// its fixed fields), when its counts fit a section of `length` bytes.
std::optional<std::size_t> HeadLength(std::string_view head, std::size_t length) {
    // Every field is checked to lie inside the bytes before it is read.
    if (head.size() < TableAt || std::memcmp(head.data(), SectionMagic, sizeof SectionMagic) != 0)
        return std::nullopt;
    const char* in = head.data();
    const std::uint64_t unitCount = GetLittle(in + UnitCountAt, 4);
    const std::uint64_t blockCount = GetLittle(in + BlockCountAt, 4);
    const std::uint64_t blocksLength = GetLittle(in + BlocksLengthAt, 4);
    if (unitCount > UnitTotal || blockCount != (unitCount + UnitsPerBlock - 1) / UnitsPerBlock ||
        length != HeadBytesOf(blockCount) + blocksLength)
        return std::nullopt;
    return HeadBytesOf(blockCount);
}

// How the stamp recorded in a section's `head` (its fields, whole) stands
// to `now`.
StampFit FitOfStamp(const char* in, const SourceStamp& now) {
    SourceStamp recorded;
    recorded.size = static_cast<std::int64_t>(GetLittle(in + 8, 8));
    recorded.modifiedNs = static_cast<std::int64_t>(GetLittle(in + 16, 8));
    recorded.inode = GetLittle(in + 24, 8);
    recorded.device = GetLittle(in + 32, 8);
    recorded.changedNs = static_cast<std::int64_t>(GetLittle(in + ChangedAt, 8));
    const auto readNs = static_cast<std::int64_t>(GetLittle(in + ReadAt, 8));
    if (StampStillHolds(recorded, now, readNs)) return StampFit::Holds;
    const bool sameFile = recorded.size == now.size && recorded.modifiedNs == now.modifiedNs &&
                          recorded.inode == now.inode && recorded.device == now.device;
    return sameFile ? StampFit::ContentUnsure : StampFit::Other;
}

// Whether `head` holds the whole head of a section of `length` bytes, well
// formed and unharmed, and how its stamp stands to `now`.
StampFit HeadFit(std::string_view head, std::size_t length, const SourceStamp& now) {
    const std::optional<std::size_t> headLength = HeadLength(head, length);
    if (!headLength || head.size() < *headLength) return StampFit::Other;
    const std::size_t sum = *headLength - ChecksumBytes;
    if (GetLittle(head.data() + sum, 8) != Checksum(head.substr(0, sum))) return StampFit::Other;
    return FitOfStamp(head.data(), now);
}

// Checks a section whose stamp leaves its content in doubt against the
// records' digest now; when they agree the section in `buffer` is stamped
// with `now` and the time its records were read.
bool RestampWhenContentHolds(std::string& buffer, const SourceStamp& now, const RecordsDigestReader& digest) {
    if (!digest || !CandidateSection::Whole(buffer)) return false;
    const std::int64_t readNs = ClockNowNs();
    const std::optional<std::uint64_t> current = digest();
    if (!current || *current != GetLittle(buffer.data() + DigestAt, 8)) return false;
    std::string field;
    PutLittle(field, static_cast<std::uint64_t>(now.changedNs), 8);
    PutLittle(field, static_cast<std::uint64_t>(readNs), 8);
    field.copy(buffer.data() + ChangedAt, 16);
    const std::size_t sum = *HeadLength(buffer, buffer.size()) - ChecksumBytes;
    std::string checksum;
    PutLittle(checksum, Checksum(std::string_view(buffer).substr(0, sum)), 8);
    checksum.copy(buffer.data() + sum, ChecksumBytes);
    return true;
}

// Reads the units of one block, checked against its checksum first.
class BlockReader {
public:
    BlockReader(const unsigned char* begin, const unsigned char* end, std::uint32_t first, std::uint32_t checksum)
        : at_(begin), end_(end), unit_(first) {
        const std::string_view bytes(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
        damaged_ = BlockChecksum(bytes) != checksum;
    }
    bool Damaged() const { return damaged_; }
    // Moves on to the next unit; false at the block's end or where the
    // bytes are not a unit (then Damaged). Its records are read only when
    // asked for (Slots), so that passing over a unit costs little.
    bool Next(std::uint32_t& unit) {
        if (damaged_ || at_ == end_) return false;
        if (!firstRead_) {
            firstRead_ = true;
        } else {
            std::uint32_t distance = 0;
            for (int shift = 0;; shift += 7) {
                if (at_ == end_ || shift > 14) return Damage();
                const unsigned char byte = *at_++;
                distance |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
                if ((byte & 0x80) == 0) break;
            }
            if (distance == 0 || distance > UnitTotal - unit_) return Damage();
            unit_ += distance;
        }
        if (at_ == end_) return Damage();
        records_ = at_;
        const unsigned char form = *at_++;
        const std::size_t length = form == EveryRecord ? 0
                                   : form == RecordBits ? SlotSetBytes
                                                        : static_cast<std::size_t>(form & ~RecordsWithout);
        if ((form != EveryRecord && form != RecordBits && (length == 0 || length > ListedMost)) ||
            end_ - at_ < static_cast<std::ptrdiff_t>(length))
            return Damage();
        at_ += length;
        unit = unit_;
        return true;
    }
    // The records of the unit Next moved to; every record when they are
    // not well formed (then Damaged).
    SlotSet Slots() {
        const unsigned char form = *records_;
        const unsigned char* listed = records_ + 1;
        if (form == EveryRecord) return SlotSet::All();
        if (form == RecordBits) return SlotSet::ReadFrom(listed);
        SlotSet slots;
        for (const unsigned char* slot = listed; slot < at_; ++slot) {
            if (*slot >= SlotsPerFile) {
                Damage();
                return SlotSet::All();
            }
            slots.Add(*slot);
        }
        if ((form & RecordsWithout) == 0) return slots;
        SlotSet without = SlotSet::All();
        without.Remove(slots);
        return without;
    }

private:
    bool Damage() {
        damaged_ = true;
        return false;
    }
    const unsigned char* at_;
    const unsigned char* end_;
    const unsigned char* records_ = nullptr;  // of the current unit
    std::uint32_t unit_;
    bool firstRead_ = false;
    bool damaged_ = false;
};

}  // namespace

std::optional<CandidateSection> CandidateSection::Parse(std::string_view bytes) {
    const std::optional<std::size_t> headLength = HeadLength(bytes, bytes.size());
    if (!headLength || bytes.size() < *headLength) return std::nullopt;
    const std::size_t sum = *headLength - ChecksumBytes;
    if (GetLittle(bytes.data() + sum, 8) != Checksum(bytes.substr(0, sum))) return std::nullopt;
    CandidateSection section;
    section.bytes_ = bytes;
    section.table_ = reinterpret_cast<const unsigned char*>(bytes.data() + TableAt);
    section.blocks_ = reinterpret_cast<const unsigned char*>(bytes.data() + *headLength);
    section.blockCount_ = static_cast<std::uint32_t>(GetLittle(bytes.data() + BlockCountAt, 4));
    section.blocksLength_ = static_cast<std::uint32_t>(GetLittle(bytes.data() + BlocksLengthAt, 4));
    // The blocks in order and inside the bytes: their units and ends
    // ascending, the last ending where the bytes do.
    std::uint64_t lastEnd = 0;
    for (std::uint32_t b = 0; b < section.blockCount_; ++b) {
        const unsigned char* entry = section.table_ + TableEntryBytes * b;
        const std::uint64_t first = GetLittle(reinterpret_cast<const char*>(entry), 4);
        const std::uint64_t end = GetLittle(reinterpret_cast<const char*>(entry) + 4, 4);
        if (end <= lastEnd || first < 256 || first >= UnitTotal) return std::nullopt;
        if (b > 0 && first <= GetLittle(reinterpret_cast<const char*>(entry) - TableEntryBytes, 4)) return std::nullopt;
        lastEnd = end;
    }
    if (lastEnd != section.blocksLength_) return std::nullopt;
    return section;
}

std::optional<CandidateSection> CandidateSection::Check(std::string_view bytes, const SourceStamp& now) {
    if (HeadFit(bytes, bytes.size(), now) != StampFit::Holds) return std::nullopt;
    return Parse(bytes);
}

std::optional<CandidateSection> CandidateSection::Whole(std::string_view bytes) {
    std::optional<CandidateSection> section = Parse(bytes);
    if (!section) return std::nullopt;
    // Every block read to its end, units ascending across blocks.
    std::uint32_t last = 0;
    const bool whole = section->VisitFrom(0, [&](std::uint32_t unit, BlockReader& reader) {
        if (unit <= last && last != 0) return false;
        last = unit;
        reader.Slots();
        return true;
    });
    if (!whole || section->damaged_) return std::nullopt;
    return section;
}

template <typename Visit>
bool CandidateSection::VisitFrom(std::uint32_t from, Visit visit) const {
    // The last block whose first unit is at or below `from`.
    std::uint32_t low = 0;
    std::uint32_t high = blockCount_;
    while (high - low > 1) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (GetLittle(reinterpret_cast<const char*>(table_ + TableEntryBytes * middle), 4) <= from)
            low = middle;
        else
            high = middle;
    }
    for (std::uint32_t b = low; b < blockCount_; ++b) {
        const auto* entry = reinterpret_cast<const char*>(table_ + TableEntryBytes * b);
        const std::uint64_t begin = b == 0 ? 0 : GetLittle(entry - TableEntryBytes + 4, 4);
        BlockReader reader(blocks_ + begin, blocks_ + GetLittle(entry + 4, 4),
                           static_cast<std::uint32_t>(GetLittle(entry, 4)),
                           static_cast<std::uint32_t>(GetLittle(entry + 8, 4)));
        std::uint32_t unit = 0;
        while (reader.Next(unit)) {
            if (unit < from) continue;
            const bool goesOn = visit(unit, reader);
            if (reader.Damaged()) break;
            if (!goesOn) return true;
        }
        if (reader.Damaged()) {
            damaged_ = true;
            return false;
        }
    }
    return true;
}

ByteCounts CandidateSection::Counts() const {
    ByteCounts counts{};
    for (int byte = 0; byte < 256; ++byte)
        counts[byte] = static_cast<std::uint32_t>(GetLittle(bytes_.data() + CountsAt + 2 * byte, 2));
    return counts;
}

SlotSet CandidateSection::SlotsOf(std::uint32_t unit) const {
    SlotSet found;
    const bool read = VisitFrom(unit, [&](std::uint32_t at, BlockReader& reader) {
        if (at == unit) found = reader.Slots();
        return false;
    });
    return read ? found : SlotSet::All();
}

SlotSet CandidateSection::SlotsOfAny(std::uint32_t first, std::uint32_t last) const {
    SlotSet found;
    const bool read = VisitFrom(first, [&](std::uint32_t at, BlockReader& reader) {
        if (at > last) return false;
        found |= reader.Slots();
        return true;
    });
    return read ? found : SlotSet::All();
}

SlotSet CandidateSection::Candidates(const std::vector<std::string_view>& terms) const {
    SlotSet candidates = SlotSet::All();
    for (std::string_view term : terms) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(term.data());
        // A record that holds the byte holds a pair that begins with it.
        if (term.size() == 1) candidates &= SlotsOfAny(PairUnit(bytes[0], 0), PairUnit(bytes[0], 255));
        for (std::size_t k = 0; k + 1 < term.size() && !candidates.Empty(); ++k)
            candidates &= SlotsOf(PairUnit(bytes[k], bytes[k + 1]));
        if (candidates.Empty()) break;
    }
    return candidates;
}

SlotSet CandidateSection::CandidatesOfClauses(const std::vector<std::vector<std::string_view>>& clauses) const {
    SlotSet candidates = SlotSet::All();
    for (const std::vector<std::string_view>& words : clauses) {
        SlotSet any;
        for (std::string_view word : words) any |= Candidates({word});
        candidates &= any;
        if (candidates.Empty()) break;
    }
    return candidates;
}

// ---- the category file ----

namespace {

// The head of a category file for the collection folder whose canonical
// path is `canonical`, its entries empty and its checksum not yet set.
std::string CategoryHead(const std::string& canonical) {
    std::string head(CategoryMagic, sizeof CategoryMagic);
    head.resize(EntriesBytes, '\0');
    PutLittle(head, canonical.size(), 4);
    head += canonical;
    head.resize(head.size() + ChecksumBytes, '\0');
    return head;
}

}  // namespace

CandidateCache CandidateCache::Open(const std::string& folder, int category, const std::string& dataDir) {
    CandidateCache cache;
    // Only a file of the user's own, in a folder of the user's own.
    auto file = std::make_shared<FileDescriptor>(OpenCacheFile(CandidateCachePath(folder, category)));
    struct stat info {};
    if (!file->IsOpen() || ::fstat(file->get(), &info) != 0 || !S_ISREG(info.st_mode)) return cache;
    const std::string canonical = CanonicalFolder(dataDir);
    std::string head = CategoryHead(canonical);
    if (ReadAllAt(file->get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) ||
        std::memcmp(head.data(), CategoryMagic, sizeof CategoryMagic) != 0 ||
        GetLittle(head.data() + EntriesBytes, 4) != canonical.size() ||
        head.compare(EntriesBytes + 4, canonical.size(), canonical) != 0)
        return cache;  // another format, or the cache of another folder
    const std::size_t sum = head.size() - ChecksumBytes;
    if (GetLittle(head.data() + sum, 8) != Checksum(std::string_view(head).substr(0, sum))) return cache;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    for (int f = 0; f < FilesPerCategory; ++f) {
        const char* entry = head.data() + sizeof CategoryMagic + EntryBytes * static_cast<std::size_t>(f);
        const std::uint64_t offset = GetLittle(entry, 8);
        const std::uint64_t length = GetLittle(entry + 8, 4);
        // A section outside the file is left out; the rest may serve.
        if (offset < head.size() || offset > size || length > size - offset) continue;
        cache.sections_[f] = {offset, static_cast<std::uint32_t>(length)};
    }
    cache.file_ = std::move(file);
    return cache;
}

std::optional<CandidateSection> CandidateCache::SectionFor(int fileNumber, const SourceStamp& now,
                                                           std::string& buffer, const RecordsDigestReader& digest,
                                                           bool* restamped) const {
    if (restamped != nullptr) *restamped = false;
    if (fileNumber < 0 || fileNumber >= FilesPerCategory || !Holds(fileNumber)) return std::nullopt;
    const Entry& entry = sections_[fileNumber];
    buffer.resize(entry.length);
    if (ReadAllAt(file_->get(), buffer.data(), buffer.size(), static_cast<std::int64_t>(entry.offset)) !=
        static_cast<ssize_t>(buffer.size()))
        return std::nullopt;
    switch (HeadFit(buffer, buffer.size(), now)) {
    case StampFit::Holds: return CandidateSection::Check(buffer, now);
    case StampFit::ContentUnsure:
        if (!RestampWhenContentHolds(buffer, now, digest)) return std::nullopt;
        if (restamped != nullptr) *restamped = true;
        return CandidateSection::Whole(buffer);
    case StampFit::Other: break;
    }
    return std::nullopt;
}

namespace {

// `target`, its killed writers' temporary files removed first when `lock`
// is held.
std::string WithLeftoversRemoved(const WriterLock& lock, std::string target) {
    // Without the lock another writer may be at work, and the temporary file found could be its
    // own.
    if (lock.IsHeld()) RemoveLeftovers(target);
    return target;
}

}  // namespace

CandidateCacheWriter::CandidateCacheWriter(const std::string& folder, int category, const std::string& dataDir)
    : lock_(CandidateCachePath(folder, category), std::chrono::milliseconds(0)),
      // Not synced: every byte read is checked against a checksum, so a
      // file the disk lost in a crash is passed over and made again.
      out_(WithLeftoversRemoved(lock_, CandidateCachePath(folder, category)), CacheFileMode,
           ReplacementSync::LeftToTheKernel),
      head_(CategoryHead(CanonicalFolder(dataDir))),
      end_(head_.size()) {
    // The head is written last, once the sections' places are known.
    written_ = out_.WriteAt(head_.data(), head_.size(), 0);
}

// Appends the section at end_ and notes its place in the head held in memory. Putting a number
// twice leaves the later section in force.
void CandidateCacheWriter::Put(int fileNumber, std::string_view section) {
    if (fileNumber < 0 || fileNumber >= FilesPerCategory || section.empty()) return;
    // Once a write has failed, written_ stays false and Commit refuses; the places noted after
    // that no longer matter.
    written_ = written_ && out_.WriteAt(section.data(), section.size(), static_cast<std::int64_t>(end_));
    std::string entry;
    PutLittle(entry, end_, 8);
    PutLittle(entry, section.size(), 4);
    entry.copy(head_.data() + sizeof CategoryMagic + EntryBytes * static_cast<std::size_t>(fileNumber), EntryBytes);
    end_ += section.size();
}

bool CandidateCacheWriter::Commit() {
    const std::size_t sum = head_.size() - ChecksumBytes;
    std::string checksum;
    PutLittle(checksum, Checksum(std::string_view(head_).substr(0, sum)), 8);
    checksum.copy(head_.data() + sum, ChecksumBytes);
    return written_ && out_.WriteAt(head_.data(), head_.size(), 0) && out_.Finish() && out_.CommitReplacing();
}

std::optional<std::string> CandidateCacheFolder(const std::string& dataDir) {
    const std::optional<std::string> home = KarunoCacheHome();
    if (!home) return std::nullopt;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Checksum(CanonicalFolder(dataDir))));
    std::string folder = *home + "candidates/" + name + "/";
    if (!CacheFolderIsSafe(folder)) return std::nullopt;
    return folder;
}

std::string CandidateCachePath(const std::string& folder, int category) {
    return folder + Categories[category].prefix + ".cand";
}

// Data files that are not listed or cannot be stamped add nothing to the total.
std::int64_t CategoryBytes(const Collection& collection, const CollectionListing& listing, int category) {
    std::int64_t total = 0;
    for (int f = 0; f < FilesPerCategory; ++f) {
        const std::optional<std::string> path = listing.Find(DataFilePath(collection.dataDir, category, f));
        if (!path) continue;
        if (const std::optional<SourceStamp> stamp = StampOfFile(*path)) total += stamp->size;
    }
    return total;
}

CandidateCacheUpdate::CandidateCacheUpdate(const Collection& collection, const CollectionListing& listing,
                                           int category, std::string folder, const CandidateCache& old)
    : collection_(collection), listing_(listing), category_(category), folder_(std::move(folder)), old_(old) {}

// Before the first Drop this only remembers the number, since the old file may yet stand
// unchanged; afterwards it copies the section at once.
void CandidateCacheUpdate::Keep(int fileNumber) {
    kept_[fileNumber] = true;
    if (writer_) CopyKept(fileNumber);
}

void CandidateCacheUpdate::CopyKept(int fileNumber) {
    const std::optional<std::string> path = listing_.Find(DataFilePath(collection_.dataDir, category_, fileNumber));
    const std::optional<SourceStamp> stamp = path ? StampOfFile(*path) : std::nullopt;
    if (stamp && old_.SectionFor(fileNumber, *stamp, buffer_)) writer_->Put(fileNumber, buffer_);
}

void CandidateCacheUpdate::Drop(int fileNumber) {
    if (writer_ || unsafeFolder_) return;
    if (!MakeCacheFolder(folder_)) {
        unsafeFolder_ = true;  // never written: the cache stays as it is
        return;
    }
    writer_.emplace(folder_, category_, collection_.dataDir);
    for (int k = 0; k < fileNumber; ++k)
        if (kept_[k]) CopyKept(k);
}

void CandidateCacheUpdate::Put(int fileNumber, std::string_view section) {
    if (writer_) writer_->Put(fileNumber, section);
}

bool CandidateCacheUpdate::Commit() { return !unsafeFolder_ && (!writer_ || writer_->Commit()); }

bool BuildCandidateIndex(const Collection& collection, const CollectionListing& listing, int category,
                         std::stop_token stop) {
    const std::optional<std::string> folder = CandidateCacheFolder(collection.dataDir);
    if (!folder) return false;
    const CandidateCache cache = CandidateCache::Open(*folder, category, collection.dataDir);
    CandidateCacheUpdate update(collection, listing, category, *folder, cache);
    std::string buffer;
    CandidateSectionBuilder builder;
    RecordWindow window;
    for (int f = 0; f < FilesPerCategory; ++f) {
        if (stop.stop_requested()) return false;  // the old cache stands
        const std::optional<std::string> path = listing.Find(DataFilePath(collection.dataDir, category, f));
        // The stamp is taken before the file is read: a change while it is
        // read shows as a stamp that no longer holds.
        const std::int64_t readNs = ClockNowNs();
        const std::optional<SourceStamp> stamp = path ? StampOfFile(*path) : std::nullopt;
        if (!stamp) {
            if (cache.Holds(f)) update.Drop(f);  // a data file gone
            continue;
        }
        bool restamped = false;
        const RecordsDigestReader digest = [&] { return ReadRecordsDigest(collection, category, f); };
        if (cache.SectionFor(f, *stamp, buffer, digest, &restamped)) {
            if (restamped) {
                update.Drop(f);
                update.Put(f, buffer);
            } else {
                update.Keep(f);
            }
            continue;
        }
        update.Drop(f);
        if (!BeginRecordWindow(window, collection, category, f, true)) {
            EndRecordWindow(window);
            continue;  // unreadable now: read again, and indexed, next time
        }
        for (int s = 0; s < SlotsPerFile; ++s) builder.AddRecord(s, RecordInWindow(window, s).data());
        EndRecordWindow(window);
        update.Put(f, builder.Finish(*stamp, readNs));
    }
    return update.Commit();
}

// Returns an empty thread when there is no cache folder or the category's data is not above
// CandidateIndexThreshold.
std::jthread MakeCandidateIndexAside(const Collection& collection, int category) {
    if (!CandidateCacheFolder(collection.dataDir) ||
        CategoryBytes(collection, collection.listing, category) <= CandidateIndexThreshold)
        return {};
    // The thread works on its own copy of the collection, so the caller's may change or go.
    // Destroying the returned jthread asks for a stop and waits; the build looks for that request
    // only between data files, so the wait can last as long as one file takes.
    return std::jthread([copy = collection, category](std::stop_token stop) {
        BuildCandidateIndex(copy, copy.listing, category, stop);
    });
}

}  // namespace karuno
