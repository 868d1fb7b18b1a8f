#include "collection/collection_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "collection/file_replacement.h"
#include "collection/read_directory.h"
#include "collection/read_failures.h"

namespace karuno {

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return AsciiUpper(c); });
    return out;
}

// A data file on disk: a regular file or a link to one. Directories,
// devices, sockets, pipes and broken links are not.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    if (RetryInterrupted([&] { return ::stat(path.c_str(), &info); }) == 0) return S_ISREG(info.st_mode);
    // No such name (or a broken link) is an answer; any other failure is not.
    if (errno != ENOENT && errno != ENOTDIR) NoteReadFailure(path, errno);
    return false;
}

// Calls `visit` with every entry of `directory`. A failure is noted, and
// the entries read before it are visited; gives errno of the failure, 0
// when the folder was read whole or does not exist.
template <typename Visit>
int ListDirectory(const std::string& directory, Visit visit) {
    std::vector<DirectoryEntry> entries;
    const int error = ReadDirectory(directory, entries);
    for (const DirectoryEntry& entry : entries) visit(entry);
    if (error == ENOENT) return 0;
    if (error != 0) NoteReadFailure(directory, error);
    return error;
}

// Dot-files play the part of hidden files: never collection files.
bool IsHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// The names in a directory, "." and ".." and other dot-files left out.
// A directory that cannot be listed gives none.
template <typename Visit>
void ForEachVisibleName(const std::string& directory, Visit visit) {
    ListDirectory(directory, [&](const DirectoryEntry& entry) {
        if (!IsHiddenName(entry.name)) visit(std::string_view(entry.name));
    });
}

std::string Formatted(const char* format, const std::string& dataDir, const char* prefix, int number) {
    char name[64];
    std::snprintf(name, sizeof name, format, prefix, number);
    return dataDir + name;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiUpper(x) == AsciiUpper(y);
           });
}

std::optional<std::string> ChosenSpelling(std::string_view name, const std::vector<std::string>& spellings) {
    if (spellings.empty()) return std::nullopt;
    if (std::find(spellings.begin(), spellings.end(), name) != spellings.end()) return std::string(name);
    return *std::min_element(spellings.begin(), spellings.end());
}

std::string DataDirFromProgramPath(std::string_view programPath) {
    std::size_t slash = programPath.rfind('/');
    if (slash == std::string_view::npos) return "./";
    return std::string(programPath.substr(0, slash + 1));
}

std::string DataFilePath(const std::string& dataDir, int category, int fileNumber) {
    if (fileNumber < 0 || fileNumber > 9999)
        return Formatted("%s%04.4d.KRN", dataDir, Categories[category].prefix, fileNumber);
    // Put together by hand: a command asks for some hundreds of these
    // names, and snprintf costs about a thousand instructions a name.
    const char digits[] = {static_cast<char>('0' + fileNumber / 1000), static_cast<char>('0' + fileNumber / 100 % 10),
                           static_cast<char>('0' + fileNumber / 10 % 10), static_cast<char>('0' + fileNumber % 10)};
    std::string path;
    path.reserve(dataDir.size() + 12);
    path.append(dataDir).append(Categories[category].prefix).append(digits, sizeof digits).append(".KRN");
    return path;
}

std::string MemoFilePath(const std::string& dataDir, int category) {
    return dataDir + Categories[category].prefix + "MEMO.KRN";
}

std::string IndexFilePath(const std::string& dataDir, int category, int fieldNumber) {
    return Formatted("%sIDX%X.KRN", dataDir, Categories[category].prefix, fieldNumber);
}

std::optional<std::string> FindCollectionFile(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || IsHiddenName(name)) return std::nullopt;
    if (IsRegularFile(path)) return path;

    std::vector<std::string> spellings;
    ForEachVisibleName(directory, [&](std::string_view entry) {
        if (SameNameIgnoringCase(entry, name) && IsRegularFile(directory + std::string(entry)))
            spellings.emplace_back(entry);
    });
    const std::optional<std::string> chosen = ChosenSpelling(name, spellings);
    if (!chosen) return std::nullopt;
    return directory + *chosen;
}

CollectionListing::CollectionListing(const std::string& dataDir) : dataDir_(dataDir) {
    error_ = ListDirectory(dataDir, [&](const DirectoryEntry& entry) {
        const std::string_view name = entry.name;
        if (IsHiddenName(name)) {
            if (name != "." && name != "..") hidden_.emplace_back(name);
            return;
        }
        // The kind of most entries comes with the listing; a link, or a
        // file system that does not tell, needs the file itself asked.
        const bool regular = entry.type == DT_REG || ((entry.type == DT_LNK || entry.type == DT_UNKNOWN) &&
                                                      IsRegularFile(dataDir + std::string(name)));
        if (regular) regularFiles_[AsciiUpper(name)].emplace_back(name);
    });
}

std::optional<std::string> CollectionListing::Find(const std::string& path) const {
    const std::size_t slash = path.rfind('/');
    const std::string_view directory(path.data(), slash == std::string::npos ? 0 : slash + 1);
    const std::string_view name = std::string_view(path).substr(directory.size());
    if (directory != dataDir_) return FindCollectionFile(path);
    if (name.empty() || IsHiddenName(name)) return std::nullopt;
    const auto found = regularFiles_.find(AsciiUpper(name));
    if (found == regularFiles_.end()) {
        // Made since the directory was read, under the name asked for.
        if (IsRegularFile(path)) return path;
        return std::nullopt;
    }
    return dataDir_ + *ChosenSpelling(name, found->second);
}

void CollectionListing::Added(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<std::string>& spellings = regularFiles_[AsciiUpper(name)];
    if (std::find(spellings.begin(), spellings.end(), name) == spellings.end()) spellings.push_back(name);
}

void CollectionListing::Removed(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const auto found = regularFiles_.find(AsciiUpper(name));
    if (found == regularFiles_.end()) return;
    std::erase(found->second, name);
    if (found->second.empty()) regularFiles_.erase(found);
}

std::string SpellingInListing(const Collection& collection, const std::string& path) {
    return collection.listing.Find(path).value_or(path);
}

bool DataFileExists(const Collection& collection, int category, int fileNumber) {
    return collection.listing.Find(DataFilePath(collection.dataDir, category, fileNumber)).has_value();
}

void RereadListing(Collection& collection) { collection.listing = CollectionListing(collection.dataDir); }

void ScanCollection(Collection& collection) {
    collection.categoryCounts.fill(0);

    // Every *.KRN name once, whatever its case: eiga0003.krn and EIGA0003.KRN
    // side by side are one data file. One listing tells the kind of each
    // entry with its name, so that no file needs asking.
    RereadListing(collection);
    const CollectionListing& listing = collection.listing;
    // A count stops at the largest multiple of 100 that 16 bits hold rather
    // than wrap round to a small number.
    constexpr std::uint16_t CountLimit = 65500;
    listing.ForEachRegularFile([&](std::string_view name) {
        if (name.size() <= 4 || !name.ends_with(".KRN")) return;
        if (name[4] < '0' || name[4] > '9') return;
        for (int c = 0; c < CategoryTotal; ++c) {
            std::uint16_t& count = collection.categoryCounts[c];
            if (name.find(Categories[c].prefix) != std::string_view::npos && count < CountLimit) count += 100;
        }
    });

    collection.maxRecords = 100;
    for (std::uint16_t count : collection.categoryCounts)
        collection.maxRecords = std::max(collection.maxRecords, count);
}

}  // namespace karuno
