/*
 * Answers a romaji from its own small cache file where it can, and otherwise from the dictionary,
 * whose words are then written to that file for later runs. The constructor settles the cache
 * folder once, from a hash of the dictionary's path and file stamps; without a cache home or a
 * stamp of the dictionary, folder_ stays empty and lookups go straight to the dictionary. Trouble
 * with the cache is silent: the words are read from the dictionary instead, and just a dictionary
 * that cannot be opened reaches the caller through `problem`.
 */
#include "search/romaji_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "collection/cache_home.h"
#include "collection/collection_home.h"
#include "collection/file_replacement.h"
#include "collection/source_stamp.h"

namespace karuno {

namespace {

constexpr std::string_view Magic = "KRNROMAJI 1\n";
constexpr std::string_view End = "END\n";

// The files of a Migemo dictionary: the one named and the tables beside it.
constexpr const char* Tables[] = {"roma2hira.dat", "hira2kata.dat", "han2zen.dat", "zen2han.dat"};

// FNV-1a: a folder name for what the words were read from.
void Mix(std::uint64_t& hash, std::string_view bytes) {
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
}
void Mix(std::uint64_t& hash, std::int64_t value) {
    // The eight bytes go in as they lie in memory, so the folder name also depends on the
    // machine's byte order.
    Mix(hash, std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

// The mask 077 picks the group and other bits: 0600 and 0700 pass, while 0640 leaves 040 and is
// refused.
bool IsPrivate(const struct stat& info) { return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0; }

std::string Hex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        // High digit first, so "ka" becomes "6b61"; no slash or dot of a romaji can reach the
        // path, and different romaji get different names.
        hex.push_back(Digits[byte >> 4]);
        hex.push_back(Digits[byte & 15]);
    }
    return hex;
}

// The file's bytes when it may be trusted as a cache file.
std::optional<std::string> ReadPrivateFile(const std::string& path) {
    struct stat folder {};
    if (::lstat(DirectoryOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || !IsPrivate(folder))
        return std::nullopt;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // The checks ask the open descriptor, not the path again, so they speak of the very file that
    // is read below.
    if (!file.IsOpen() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || !IsPrivate(info) ||
        info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > RomajiCacheFileMax)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    if (ReadAllAt(file.get(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return std::nullopt;
    return bytes;
}

// The words a cache file holds for `romaji`; nothing when it is not whole
// or is another romaji's.
std::optional<std::vector<std::string>> ReadWords(std::string_view bytes, std::string_view romaji) {
    const std::string head = std::string(Magic) + std::string(romaji) + "\n";
    // Head and end mark may overlap: for the romaji "END" the 16 bytes of the head alone also end
    // with End. The size test (16 < 16 + 4) refuses that before the subtraction below could wrap.
    if (!bytes.starts_with(head) || !bytes.ends_with(End) || bytes.size() < head.size() + End.size())
        return std::nullopt;
    std::vector<std::string> words;
    std::string_view rest = bytes.substr(head.size(), bytes.size() - head.size() - End.size());
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // One empty or unended line refuses the whole file, not just that word.
        if (end == std::string_view::npos || end == 0) return std::nullopt;
        words.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    if (words.empty() || words.front() != romaji) return std::nullopt;
    return words;
}

void WriteWords(const std::string& path, std::string_view romaji, const std::vector<std::string>& words) {
    std::string error;
    if (!CreateCollectionDir(DirectoryOf(path), error)) return;
    std::string bytes = std::string(Magic) + std::string(romaji) + "\n";
    for (const std::string& word : words) {
        // ReadWords splits at line feeds, so such a word would come back as two.
        if (word.find('\n') != std::string::npos) return;  // no word of the dictionary holds one
        bytes += word + "\n";
    }
    bytes += End;
    FileReplacement file(path);
    // Without mode 0600 ReadPrivateFile could refuse the file on the next lookup.
    if (!file.IsOpen() || ::fchmod(file.fd(), 0600) != 0) return;
    if (file.Write(bytes.data(), bytes.size()) && file.Finish()) file.CommitReplacing();
}

}  // namespace

RomajiReadings::RomajiReadings(std::string dictionaryPath) : dictionaryPath_(std::move(dictionaryPath)) {
    const std::optional<std::string> home = KarunoCacheHome();
    const std::optional<SourceStamp> stamp = StampOfFile(dictionaryPath_);
    if (!home || !stamp) return;
    std::uint64_t hash = 0xcbf29ce484222325u;
    Mix(hash, dictionaryPath_);
    const auto mixStamp = [&](const SourceStamp& s) {
        Mix(hash, s.size);
        Mix(hash, s.modifiedNs);
        Mix(hash, static_cast<std::int64_t>(s.inode));
        Mix(hash, static_cast<std::int64_t>(s.device));
    };
    mixStamp(*stamp);
    // A table with no stamp adds nothing to the hash; once it appears, the folder name changes
    // with it.
    for (const char* table : Tables)
        if (const std::optional<SourceStamp> beside = StampOfFile(DirectoryOf(dictionaryPath_) + table))
            mixStamp(*beside);
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    folder_ = *home + "romaji/" + name + "/";
}

RomajiReadings::~RomajiReadings() = default;

std::optional<std::string> RomajiReadings::CacheFile(std::string_view romaji) const {
    if (!folder_) return std::nullopt;
    return *folder_ + Hex(romaji);
}

std::optional<std::vector<std::string>> RomajiReadings::Words(std::string_view romaji, std::string& problem) {
    const std::optional<std::string> file = CacheFile(romaji);
    if (file) {
        if (const std::optional<std::string> bytes = ReadPrivateFile(*file))
            if (std::optional<std::vector<std::string>> words = ReadWords(*bytes, romaji)) return words;
    }
    if (!dictionary_) {
        // Kept for later calls; after a failed open it stays null, so the next uncached romaji
        // tries again.
        dictionary_ = RomajiWords::Open(dictionaryPath_, &problem);
        if (!dictionary_) return std::nullopt;
    }
    std::vector<std::string> words = dictionary_->Words(romaji);
    // An empty answer is not stored, since ReadWords refuses a file without words.
    if (file && !words.empty()) WriteWords(*file, romaji, words);
    return words;
}

}  // namespace karuno
