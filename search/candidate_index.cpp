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

constexpr char SectionMagic[8] = {'K', 'R', 'N', 'C', 'A', 'N', 'D', 3};
constexpr char CategoryMagic[8] = {'K', 'R', 'N', 'C', 'A', 'T', 'S', 2};
constexpr std::size_t EntryBytes = 12;
constexpr std::size_t CategoryHeadBytes = 8 + EntryBytes * FilesPerCategory;
constexpr std::size_t StampBytes = 40;
constexpr std::size_t HeadBytes = 8 + StampBytes + 8 + 8 + 4 + 256 * 4;  // up to the units
// Where the head's fields lie.
constexpr std::size_t ChangedAt = 40;
constexpr std::size_t ReadAt = 48;
constexpr std::size_t DigestAt = 56;
constexpr std::size_t UnitCountAt = 64;
constexpr std::size_t CountsAt = 68;
constexpr std::size_t SlotSetBytes = 13;
constexpr std::size_t ChecksumBytes = 8;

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
            std::memcpy(&word, bytes.data() + k + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * Prime;
            lanes[lane] ^= lanes[lane] >> 29;
        }
    }
    std::uint64_t hash = lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7);
    for (; k < bytes.size(); ++k) hash = (hash ^ static_cast<unsigned char>(bytes[k])) * Prime;
    return hash;
}

void PutLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>(value >> (8 * k) & 0xFF));
}

std::uint64_t GetLittle(const char* in, int bytes) {
    std::uint64_t value = 0;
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

CandidateSectionBuilder::CandidateSectionBuilder() : place_(65536), seen_(65536 / 64) {}

void CandidateSectionBuilder::NotePairsOf(const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::uint64_t* seen = seen_.data();
    // The zero byte after the text makes the last byte's pair.
    for (std::size_t k = 0; k < length; ++k) {
        const unsigned pair = bytes[k] * 256u + bytes[k + 1];
        seen[pair / 64] |= std::uint64_t{1} << (pair % 64);
    }
}

void CandidateSectionBuilder::AddRecord(int slot, const char* text) {
    const std::size_t length = std::strlen(text);
    digest_.Add(slot, std::string_view(text, length));
    // The counts only choose which byte a search looks for first: the
    // file's first bytes are sample enough, and counting every byte cost a
    // fifth of the build.
    const std::size_t counted = std::min(length, CountedBytes - std::min(CountedBytes, counted_));
    for (std::size_t k = 0; k < counted; ++k) ++counts_[static_cast<unsigned char>(text[k])];
    counted_ += counted;
    if (scratch_.size() < length + 1) scratch_.resize(length + 1);
    // What the plain search compares: the text without blanks and line ends.
    StripBlanks(scratch_.data(), text);
    NotePairsOf(scratch_.data(), std::strlen(scratch_.data()));
    // What the fuzzy search compares: the folded text.
    FoldText(scratch_.data(), text);
    NotePairsOf(scratch_.data(), std::strlen(scratch_.data()));
    // The record's units into their sets, the notes cleared on the way.
    for (std::size_t word = 0; word < seen_.size(); ++word) {
        for (std::uint64_t bits = seen_[word]; bits != 0; bits &= bits - 1) {
            const std::size_t pair = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            if (place_[pair] == 0) {
                touched_.push_back(static_cast<std::uint32_t>(256 + pair));
                sets_.emplace_back();
                place_[pair] = static_cast<std::uint16_t>(sets_.size());
            }
            sets_[place_[pair] - 1u].Add(slot);
        }
        seen_[word] = 0;
    }
}

std::string CandidateSectionBuilder::Finish(const SourceStamp& stamp, std::int64_t readNs) {
    std::sort(touched_.begin(), touched_.end());
    std::string out(SectionMagic, sizeof SectionMagic);
    out.reserve(HeadBytes + touched_.size() * (4 + SlotSetBytes) + ChecksumBytes);
    PutLittle(out, static_cast<std::uint64_t>(stamp.size), 8);
    PutLittle(out, static_cast<std::uint64_t>(stamp.modifiedNs), 8);
    PutLittle(out, stamp.inode, 8);
    PutLittle(out, stamp.device, 8);
    PutLittle(out, static_cast<std::uint64_t>(stamp.changedNs), 8);
    PutLittle(out, static_cast<std::uint64_t>(readNs), 8);
    PutLittle(out, digest_.Value(), 8);
    PutLittle(out, touched_.size(), 4);
    for (std::uint32_t count : counts_) PutLittle(out, count, 4);
    for (std::uint32_t unit : touched_) PutLittle(out, unit, 4);
    unsigned char set[SlotSetBytes];
    for (std::uint32_t unit : touched_) {
        std::uint16_t& place = place_[unit - 256];
        sets_[place - 1u].WriteTo(set);
        out.append(reinterpret_cast<const char*>(set), SlotSetBytes);
        place = 0;
    }
    PutLittle(out, Checksum(out), 8);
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
    Holds,        // the same file, surely unchanged since it was read
    ContentUnsure,  // the same file by its identity, but only its records can tell
    Other,        // another file, or one changed since
};

// Whether the head of a section of `length` bytes (at least its fields in
// `head`) is one of ours, of the right size, and how its stamp stands to
// `now`.
StampFit HeadFit(std::string_view head, std::size_t length, const SourceStamp& now) {
    // Every field is checked to lie inside the bytes before it is read.
    if (head.size() < HeadBytes || length < HeadBytes + ChecksumBytes ||
        std::memcmp(head.data(), SectionMagic, sizeof SectionMagic) != 0)
        return StampFit::Other;
    const char* in = head.data();
    SourceStamp recorded;
    recorded.size = static_cast<std::int64_t>(GetLittle(in + 8, 8));
    recorded.modifiedNs = static_cast<std::int64_t>(GetLittle(in + 16, 8));
    recorded.inode = GetLittle(in + 24, 8);
    recorded.device = GetLittle(in + 32, 8);
    recorded.changedNs = static_cast<std::int64_t>(GetLittle(in + ChangedAt, 8));
    const auto readNs = static_cast<std::int64_t>(GetLittle(in + ReadAt, 8));
    const std::uint64_t unitCount = GetLittle(in + UnitCountAt, 4);
    if (unitCount > UnitTotal) return StampFit::Other;
    if (length != HeadBytes + unitCount * (4 + SlotSetBytes) + ChecksumBytes) return StampFit::Other;
    if (StampStillHolds(recorded, now, readNs)) return StampFit::Holds;
    const bool sameFile = recorded.size == now.size && recorded.modifiedNs == now.modifiedNs &&
                          recorded.inode == now.inode && recorded.device == now.device;
    return sameFile ? StampFit::ContentUnsure : StampFit::Other;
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
    const std::size_t body = buffer.size() - ChecksumBytes;
    std::string sum;
    PutLittle(sum, Checksum(std::string_view(buffer).substr(0, body)), 8);
    sum.copy(buffer.data() + body, ChecksumBytes);
    return true;
}

}  // namespace

std::optional<CandidateSection> CandidateSection::Check(std::string_view bytes, const SourceStamp& now) {
    if (HeadFit(bytes, bytes.size(), now) != StampFit::Holds) return std::nullopt;
    return Whole(bytes);
}

std::optional<CandidateSection> CandidateSection::Whole(std::string_view bytes) {
    if (bytes.size() < HeadBytes + ChecksumBytes || std::memcmp(bytes.data(), SectionMagic, sizeof SectionMagic) != 0)
        return std::nullopt;
    const char* in = bytes.data();
    const std::uint64_t unitCount = GetLittle(in + UnitCountAt, 4);
    if (unitCount > UnitTotal || bytes.size() != HeadBytes + unitCount * (4 + SlotSetBytes) + ChecksumBytes)
        return std::nullopt;
    const std::size_t body = bytes.size() - ChecksumBytes;
    if (GetLittle(in + body, 8) != Checksum(bytes.substr(0, body))) return std::nullopt;
    CandidateSection section;
    section.bytes_ = bytes;
    section.units_ = in + HeadBytes;
    section.unitCount_ = static_cast<std::uint32_t>(unitCount);
    section.sets_ = reinterpret_cast<const unsigned char*>(section.units_ + 4 * unitCount);
    // Units out of order: a section not made by the builder.
    for (std::uint32_t k = 1; k < section.unitCount_; ++k)
        if (section.UnitAt(k) <= section.UnitAt(k - 1)) return std::nullopt;
    return section;
}

ByteCounts CandidateSection::Counts() const {
    ByteCounts counts{};
    for (int byte = 0; byte < 256; ++byte)
        counts[byte] = static_cast<std::uint32_t>(GetLittle(bytes_.data() + CountsAt + 4 * byte, 4));
    return counts;
}

std::uint32_t CandidateSection::LowerBound(std::uint32_t unit) const {
    std::uint32_t low = 0;
    std::uint32_t high = unitCount_;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (UnitAt(middle) < unit)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

SlotSet CandidateSection::SlotsAt(std::uint32_t index) const { return SlotSet::ReadFrom(sets_ + SlotSetBytes * index); }

std::uint32_t CandidateSection::UnitAt(std::uint32_t index) const {
    return static_cast<std::uint32_t>(GetLittle(units_ + 4 * index, 4));
}

SlotSet CandidateSection::Candidates(const std::vector<std::string_view>& terms) const {
    SlotSet candidates = SlotSet::All();
    for (std::string_view term : terms) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(term.data());
        if (term.size() == 1) {
            // A record that holds the byte holds a pair that begins with it.
            SlotSet holding;
            const std::uint32_t end = LowerBound(PairUnit(bytes[0], 255) + 1);
            for (std::uint32_t k = LowerBound(PairUnit(bytes[0], 0)); k < end; ++k) holding |= SlotsAt(k);
            candidates &= holding;
        }
        for (std::size_t k = 0; k + 1 < term.size() && !candidates.Empty(); ++k) {
            const std::uint32_t unit = PairUnit(bytes[k], bytes[k + 1]);
            const std::uint32_t at = LowerBound(unit);
            if (at == unitCount_ || UnitAt(at) != unit) return SlotSet{};
            candidates &= SlotsAt(at);
        }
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

CandidateCache CandidateCache::Open(const std::string& folder, int category) {
    CandidateCache cache;
    // Only a file of the user's own, in a folder of the user's own.
    auto file = std::make_shared<FileDescriptor>(OpenCacheFile(CandidateCachePath(folder, category)));
    struct stat info {};
    if (!file->IsOpen() || ::fstat(file->get(), &info) != 0 || !S_ISREG(info.st_mode)) return cache;
    char head[CategoryHeadBytes];
    if (ReadAllAt(file->get(), head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
        std::memcmp(head, CategoryMagic, sizeof CategoryMagic) != 0)
        return cache;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    for (int f = 0; f < FilesPerCategory; ++f) {
        const char* entry = head + sizeof CategoryMagic + EntryBytes * static_cast<std::size_t>(f);
        const std::uint64_t offset = GetLittle(entry, 8);
        const std::uint64_t length = GetLittle(entry + 8, 4);
        // A section outside the file is left out; the rest may serve.
        if (offset > size || length > size - offset) continue;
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
    case StampFit::Holds: return CandidateSection::Whole(buffer);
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
    if (lock.IsHeld()) RemoveLeftovers(target);
    return target;
}

}  // namespace

bool CandidateCache::HeadHoldsFor(int fileNumber, const SourceStamp& now, std::string& buffer,
                                  const RecordsDigestReader& digest, bool* restamped) const {
    if (restamped != nullptr) *restamped = false;
    if (fileNumber < 0 || fileNumber >= FilesPerCategory || !Holds(fileNumber)) return false;
    const Entry& entry = sections_[fileNumber];
    buffer.resize(std::min<std::size_t>(entry.length, HeadBytes));
    if (ReadAllAt(file_->get(), buffer.data(), buffer.size(), static_cast<std::int64_t>(entry.offset)) !=
        static_cast<ssize_t>(buffer.size()))
        return false;
    switch (HeadFit(buffer, entry.length, now)) {
    case StampFit::Holds: return true;
    case StampFit::ContentUnsure: return digest && SectionFor(fileNumber, now, buffer, digest, restamped);
    case StampFit::Other: break;
    }
    return false;
}

CandidateCacheWriter::CandidateCacheWriter(const std::string& folder, int category)
    : lock_(CandidateCachePath(folder, category), std::chrono::milliseconds(0)),
      out_(WithLeftoversRemoved(lock_, CandidateCachePath(folder, category)), CacheFileMode),
      head_(CategoryHeadBytes, '\0'),
      end_(CategoryHeadBytes) {
    std::memcpy(head_.data(), CategoryMagic, sizeof CategoryMagic);
    // The head is written last, once the sections' places are known.
    written_ = out_.WriteAt(head_.data(), head_.size(), 0);
}

void CandidateCacheWriter::Put(int fileNumber, std::string_view section) {
    if (fileNumber < 0 || fileNumber >= FilesPerCategory || section.empty()) return;
    written_ = written_ && out_.WriteAt(section.data(), section.size(), static_cast<std::int64_t>(end_));
    std::string entry;
    PutLittle(entry, end_, 8);
    PutLittle(entry, section.size(), 4);
    entry.copy(head_.data() + sizeof CategoryMagic + EntryBytes * static_cast<std::size_t>(fileNumber), EntryBytes);
    end_ += section.size();
}

bool CandidateCacheWriter::Commit() {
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
    writer_.emplace(folder_, category_);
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
    const CandidateCache cache = CandidateCache::Open(*folder, category);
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

std::jthread MakeCandidateIndexAside(const Collection& collection, int category) {
    if (!CandidateCacheFolder(collection.dataDir) ||
        CategoryBytes(collection, collection.listing, category) <= CandidateIndexThreshold)
        return {};
    return std::jthread([copy = collection, category](std::stop_token stop) {
        BuildCandidateIndex(copy, copy.listing, category, stop);
    });
}

}  // namespace karuno
