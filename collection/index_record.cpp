#include "collection/index_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "collection/cache_home.h"
#include "collection/file_replacement.h"

namespace karuno {

namespace {

constexpr const char* FirstLine = "karuno index record 1";

std::uint64_t Fnv1a(const char* data, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325u) {
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(data[i])) * 0x100000001b3u;
    return hash;
}

// The record's path, or nothing when there is no cache to keep it in (no
// absolute XDG_CACHE_HOME or HOME, or caches turned off).
std::optional<std::string> RecordPath(const std::string& folder, int category) {
    const std::optional<std::string> home = KarunoCacheHome();
    if (!home) return std::nullopt;
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(Fnv1a(folder.data(), folder.size())));
    return *home + "index-records/" + key + "/" + Categories[category].prefix + ".rec";
}

// The checksum of a file's bytes; nothing when it cannot be read whole.
std::optional<std::uint64_t> FileChecksum(const std::string& path) {
    FileDescriptor file(RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (!file.IsOpen()) return std::nullopt;
    std::uint64_t hash = 0xcbf29ce484222325u;
    char piece[65536];
    for (std::int64_t at = 0;;) {
        const ssize_t got = ReadAllAt(file.get(), piece, sizeof piece, at);
        if (got < 0) return std::nullopt;
        hash = Fnv1a(piece, static_cast<std::size_t>(got), hash);
        at += got;
        if (got < static_cast<ssize_t>(sizeof piece)) return hash;
    }
}

std::string StampText(const SourceStamp& s) {
    return std::to_string(s.size) + " " + std::to_string(s.modifiedNs) + " " + std::to_string(s.changedNs) + " " +
           std::to_string(s.inode) + " " + std::to_string(s.device);
}

bool ReadStamp(std::istream& in, SourceStamp& s) {
    return static_cast<bool>(in >> s.size >> s.modifiedNs >> s.changedNs >> s.inode >> s.device);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

struct RecordedFile {
    SourceStamp stamp;
    std::string checksum;  // "-" when the stamp decides alone
};
struct Record {
    std::map<std::string, SourceStamp> indexFiles;
    std::map<std::string, RecordedFile> dataFiles;
};

std::optional<Record> ReadRecord(const std::string& path, const std::string& folder) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != FirstLine || !std::getline(in, line) || line != folder) return std::nullopt;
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

std::vector<std::string> IndexFilesOf(const Collection& collection, int category) {
    std::vector<std::string> paths;
    for (int f = 1; f <= Categories[category].slotCount; ++f)
        if (auto path = collection.listing.Find(IndexFilePath(collection.dataDir, category, f))) paths.push_back(*path);
    return paths;
}

std::string ChecksumText(std::uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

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
    if (const auto path = RecordPath(CanonicalFolder(collection.dataDir), category)) ::unlink(path->c_str());
}

void WriteIndexRecord(const Collection& collection, int category, const std::vector<DataFileSeen>& before,
                      std::int64_t startNs) {
    const std::string folder = CanonicalFolder(collection.dataDir);
    const auto path = RecordPath(folder, category);
    if (!path) return;
    std::string text = std::string(FirstLine) + "\n" + folder + "\n";
    for (const std::string& index : IndexFilesOf(collection, category)) {
        const auto stamp = StampOfFile(index);
        if (!stamp) return RemoveIndexRecord(collection, category);
        text += "I " + NameOf(index) + " " + StampText(*stamp) + "\n";
    }
    const std::vector<DataFileSeen> after = SeeDataFiles(collection, category);
    if (after.size() != before.size()) return RemoveIndexRecord(collection, category);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const DataFileSeen& file = after[i];
        if (file.name != before[i].name || !(file.stamp == before[i].stamp))
            return RemoveIndexRecord(collection, category);  // changed while it was read
        std::string checksum = "-";
        if (!StampStillHolds(file.stamp, file.stamp, startNs)) {
            const auto hash = FileChecksum(collection.dataDir + file.name);
            if (!hash) return RemoveIndexRecord(collection, category);
            checksum = ChecksumText(*hash);
        }
        text += "D " + file.name + " " + StampText(file.stamp) + " " + checksum + "\n";
    }
    std::error_code error;
    std::filesystem::create_directories(DirectoryOf(*path), error);
    FileReplacement out(*path);
    if (!(out.Write(text.data(), text.size()) && out.Finish() && out.CommitReplacing()))
        RemoveIndexRecord(collection, category);
}

RecordCheck CheckIndexRecord(const Collection& collection, int category) {
    const std::string folder = CanonicalFolder(collection.dataDir);
    const auto path = RecordPath(folder, category);
    if (!path) return {};
    const std::optional<Record> record = ReadRecord(*path, folder);
    if (!record) return {};
    const std::vector<std::string> indexFiles = IndexFilesOf(collection, category);
    if (indexFiles.size() != record->indexFiles.size()) return {};
    for (const std::string& index : indexFiles) {
        const auto found = record->indexFiles.find(NameOf(index));
        const auto stamp = StampOfFile(index);
        if (found == record->indexFiles.end() || !stamp || !(*stamp == found->second)) return {};
    }
    const std::vector<DataFileSeen> now = SeeDataFiles(collection, category);
    for (const DataFileSeen& file : now) {
        const auto found = record->dataFiles.find(file.name);
        if (found == record->dataFiles.end() || !(found->second.stamp == file.stamp))
            return {RecordVerdict::DataChanged, collection.dataDir + file.name};
        if (found->second.checksum != "-") {
            const auto hash = FileChecksum(collection.dataDir + file.name);
            if (!hash || ChecksumText(*hash) != found->second.checksum)
                return {RecordVerdict::DataChanged, collection.dataDir + file.name};
        }
    }
    for (const auto& [name, recorded] : record->dataFiles) {
        bool present = false;
        for (const DataFileSeen& file : now) present = present || file.name == name;
        if (!present) return {RecordVerdict::DataChanged, collection.dataDir + name};
    }
    return {RecordVerdict::Holds, {}};
}

}  // namespace karuno
