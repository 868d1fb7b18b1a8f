/*
 * Keeps, for one category, a text record of the stamps its index and data files had at a build,
 * and later tells whether they are still those files. A build passes the data file list it took
 * beforehand to WriteIndexRecord, which compares it with a fresh list and writes the record only
 * when both agree. CheckIndexRecord reads that text back and compares it with the files now
 * present. What cannot be read, matched or locked while writing ends in the record's removal, so
 * doubt costs the evidence and an old record does not outlive a failed write.
 */
#include "collection/index_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "collection/bounded_read.h"
#include "collection/data_file.h"
#include "collection/file_replacement.h"

namespace karuno {

namespace {

// Compared whole by ReadRecord, so a record that starts with any other line counts as none; a
// change to the line layout needs a new text here.
constexpr const char* FirstLine = "karuno index record 2";

// Passing the previous result as `hash` continues the sum, so a file hashed in pieces gives the
// same value as in one go. The cast keeps bytes from 0x80 up from being sign-extended into the
// high bits.
std::uint64_t Fnv1a(const char* data, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325u) {
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 0x100000001b3u;
    return hash;
}

// The checksum of a file's bytes; nothing when it cannot be read whole.
std::optional<std::uint64_t> FileChecksum(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that stands in the file's place.
    FileDescriptor file(RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
    struct stat info {};
    if (!file.IsOpen() || !RegularFileWithin(file.get(), DataFileBytesMax) || ::fstat(file.get(), &info) != 0)
        return std::nullopt;
    // No further than the size stat gave: a file that reads on is none.
    std::uint64_t hash = 0xcbf29ce484222325u;
    char piece[65536];
    // Only a short read ends the sum with success. A file of 131072 bytes gives two full pieces,
    // then 0 bytes at 131072, which is why the bound is <= and not <. Had it grown to fill a third
    // piece, `at` would be 196608, past the size, and there is no checksum.
    for (std::int64_t at = 0; at <= info.st_size;) {
        const ssize_t got = ReadAllAt(file.get(), piece, sizeof piece, at);
        if (got < 0) return std::nullopt;
        hash = Fnv1a(piece, static_cast<std::size_t>(got), hash);
        at += got;
        if (got < static_cast<ssize_t>(sizeof piece)) return hash;
    }
    return std::nullopt;
}

std::string StampText(const SourceStamp& s) {
    return std::to_string(s.size) + " " + std::to_string(s.modifiedNs) + " " + std::to_string(s.changedNs) + " " +
           std::to_string(s.inode) + " " + std::to_string(s.device);
}

// Takes the numbers in the order StampText writes them; a missing or malformed one fails the
// stream and with it the whole record.
bool ReadStamp(std::istream& in, SourceStamp& s) {
    return static_cast<bool>(in >> s.size >> s.modifiedNs >> s.changedNs >> s.inode >> s.device);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

struct RecordedFile {
    SourceStamp stamp;
    std::string checksum;  // "-" when the stamp decides alone
};
struct Record {
    IndexStamps indexFiles;
    std::map<std::string, RecordedFile> dataFiles;
};

// One bad line discards the whole record: a partial one would make files look unrecorded instead
// of leaving no evidence.
std::optional<Record> ReadRecord(const std::string& path) {
    std::string bytes;
    if (ReadBoundedFile(path, {.maxBytes = RecordBytesMax, .followLinks = false}, bytes) != BoundedRead::Read)
        return std::nullopt;
    std::istringstream in(bytes);
    std::string line;
    if (!std::getline(in, line) || line != FirstLine) return std::nullopt;
    Record record;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, name;
        SourceStamp stamp;
        if (!(fields >> kind >> name) || !ReadStamp(fields, stamp)) return std::nullopt;
        if (kind == "I") {
            record.indexFiles[name] = stamp;
        } else if (kind == "D") {
            std::string checksum;
            if (!(fields >> checksum)) return std::nullopt;
            record.dataFiles[name] = {stamp, checksum};
        } else {
            return std::nullopt;
        }
    }
    return record;
}

// Paths in field order as the listing found them; a field without an index file is left out.
std::vector<std::string> IndexFilesOf(const Collection& collection, int category) {
    std::vector<std::string> paths;
    for (int f = 1; f <= Categories[category].slotCount; ++f)
        if (auto path = collection.listing.Find(IndexFilePath(collection.dataDir, category, f))) paths.push_back(*path);
    return paths;
}

// Sixteen digits with leading zeros and the NUL fill `text`; 255 becomes 00000000000000ff. The
// fixed form lets checksums be compared as strings.
std::string ChecksumText(std::uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The folder is synced only after a removal, so that a crash does not bring the record back.
void RemoveRecordFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) SyncDirectoryOf(path);
}

// The text of the record, or nothing when the pass leaves no evidence.
std::optional<std::string> RecordText(const Collection& collection, int category,
                                      const std::vector<DataFileSeen>& before, std::int64_t startNs,
                                      const IndexStamps& vouched) {
    std::string text = std::string(FirstLine) + "\n";
    for (const std::string& index : IndexFilesOf(collection, category)) {
        const auto stamp = StampOfFile(index);
        const auto found = vouched.find(NameOf(index));
        // The file on disk must carry the very stamp the caller vouched for; one put in its place
        // since then gets no record.
        if (!stamp || found == vouched.end() || !(found->second == *stamp)) return std::nullopt;
        text += "I " + NameOf(index) + " " + StampText(*stamp) + "\n";
    }
    const std::vector<DataFileSeen> after = SeeDataFiles(collection, category);
    // Both lists run in file number order, so equal sizes and equal names position by position
    // mean the same set of files.
    if (after.size() != before.size()) return std::nullopt;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const DataFileSeen& file = after[i];
        if (file.name != before[i].name || !(file.stamp == before[i].stamp)) return std::nullopt;  // changed while read
        std::string checksum = "-";
        // Where the stamp alone does not settle it for a pass begun at `startNs`, the contents are
        // summed too, and CheckIndexRecord then reads the file again on each check.
        if (!StampStillHolds(file.stamp, file.stamp, startNs)) {
            const auto hash = FileChecksum(collection.dataDir + file.name);
            if (!hash) return std::nullopt;
            checksum = ChecksumText(*hash);
        }
        text += "D " + file.name + " " + StampText(file.stamp) + " " + checksum + "\n";
    }
    return text;
}

}  // namespace

// `dataDir` must end in '/', as the name is appended directly.
std::string IndexRecordPath(const std::string& dataDir, int category) {
    return dataDir + "." + Categories[category].prefix + ".index-record";
}

// A file whose stamp cannot be taken is left out like an absent one; if the record names it,
// CheckIndexRecord reports it as changed.
std::vector<DataFileSeen> SeeDataFiles(const Collection& collection, int category) {
    std::vector<DataFileSeen> seen;
    for (int n = 0; n < FilesPerCategory; ++n) {
        const auto path = collection.listing.Find(DataFilePath(collection.dataDir, category, n));
        if (!path) continue;
        if (const auto stamp = StampOfFile(*path)) seen.push_back({NameOf(*path), *stamp});
    }
    return seen;
}

void RemoveIndexRecord(const Collection& collection, int category) {
    const std::string path = IndexRecordPath(collection.dataDir, category);
    struct stat info {};
    // lstat rather than stat, so that a dangling link in the record's place is removed too. With
    // nothing there, no lock is taken.
    if (::lstat(path.c_str(), &info) != 0) return;
    const WriterLock lock(path);
    // Without the lock the record goes all the same: removing evidence
    // only ever makes the searches read the data files.
    RemoveRecordFile(path);
}

void WriteIndexRecord(const Collection& collection, int category, const std::vector<DataFileSeen>& before,
                      std::int64_t startNs, const IndexStamps& vouched) {
    const std::string path = IndexRecordPath(collection.dataDir, category);
    const WriterLock lock(path);
    const std::optional<std::string> text =
        lock.IsHeld() ? RecordText(collection, category, before, startNs, vouched) : std::nullopt;
    if (!text) return RemoveRecordFile(path);
    // The lock is surely held here, as RemoveLeftovers requires: without it `text` is empty and
    // the function has returned.
    RemoveLeftovers(path, collection.listing.HiddenNames());
    FileReplacement out(path);
    // A failed commit leaves the previous record in place, which describes an earlier build, so it
    // is removed.
    if (!(out.Write(text->data(), text->size()) && out.Finish() && out.CommitReplacing())) RemoveRecordFile(path);
}

RecordCheck CheckIndexRecord(const Collection& collection, int category) {
    const std::optional<Record> record = ReadRecord(IndexRecordPath(collection.dataDir, category));
    if (!record) return {};
    const std::vector<std::string> indexFiles = IndexFilesOf(collection, category);
    for (const std::string& index : indexFiles) {
        const auto found = record->indexFiles.find(NameOf(index));
        const auto stamp = StampOfFile(index);
        if (found == record->indexFiles.end() || !stamp || !(*stamp == found->second))
            return {RecordVerdict::OtherFiles, index, {}};
    }
    // Each present file was found in the record, so unequal counts mean a recorded one is gone. No
    // file is named, and CheckIndexTrust then reports NoRecord instead of NotRecorded.
    if (indexFiles.size() != record->indexFiles.size()) return {RecordVerdict::OtherFiles, {}, {}};
    const std::vector<DataFileSeen> now = SeeDataFiles(collection, category);
    for (const DataFileSeen& file : now) {
        const auto found = record->dataFiles.find(file.name);
        if (found == record->dataFiles.end() || !(found->second.stamp == file.stamp))
            return {RecordVerdict::DataChanged, collection.dataDir + file.name, {}};
        // Reached only with an equal stamp; the sum catches contents that changed without the
        // stamp showing it.
        if (found->second.checksum != "-") {
            const auto hash = FileChecksum(collection.dataDir + file.name);
            if (!hash || ChecksumText(*hash) != found->second.checksum)
                return {RecordVerdict::DataChanged, collection.dataDir + file.name, {}};
        }
    }
    // The loop above finds new and changed files; this one finds recorded files that have since
    // disappeared.
    for (const auto& [name, recorded] : record->dataFiles) {
        bool present = false;
        for (const DataFileSeen& file : now) present = present || file.name == name;
        if (!present) return {RecordVerdict::DataChanged, collection.dataDir + name, {}};
    }
    return {RecordVerdict::Holds, {}, record->indexFiles};
}

}  // namespace karuno
