#pragma once
// The words of romaji terms kept between runs, so that a romaji asked for
// before costs no reading of the dictionary (some 70 ms and 26 MB in every
// process that reads it). One file a romaji under
// $XDG_CACHE_HOME/karuno/romaji/, in a folder named for the dictionary's
// path and the stamps of its files: a dictionary made again (an update of
// cmigemo-common, another KARUNO_MIGEMO_DICT) is another folder.
//
// A file is trusted only when it is no link, a regular file of the user's
// own that no one else may read or write, in a folder of the same kind, at
// most RomajiCacheFileMax bytes, whole, and for the romaji asked; anything
// else is passed over and the words are read from the dictionary (and the
// file written anew). KARUNO_NO_CACHE turns it off.
//
// File: "KRNROMAJI 1\n", the romaji and "\n", each word and "\n", "END\n".

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matching/romaji_words.h"

namespace karuno {

inline constexpr std::size_t RomajiCacheFileMax = 8u << 20;

class RomajiReadings {
public:
    // The dictionary at `dictionaryPath` (RomajiDictionaryPath()), read only
    // when a romaji is not in the cache.
    explicit RomajiReadings(std::string dictionaryPath);
    ~RomajiReadings();

    // The words of `romaji`, as RomajiWords::Words gives them; nothing when
    // the dictionary is needed and cannot be read, with why in `problem`.
    std::optional<std::vector<std::string>> Words(std::string_view romaji, std::string& problem);

    // The cache file of `romaji`; nothing when there is no cache.
    std::optional<std::string> CacheFile(std::string_view romaji) const;

private:
    std::string dictionaryPath_;
    std::optional<std::string> folder_;  // the dictionary's folder of the cache
    std::unique_ptr<RomajiWords> dictionary_;
};

}  // namespace karuno
