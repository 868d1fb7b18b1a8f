#pragma once
// Where the caches of the program and krn live: $XDG_CACHE_HOME/karuno/,
// or ~/.cache/karuno/ when XDG_CACHE_HOME is unset or not absolute (a
// relative one is ignored, as the XDG rules say). Never in the collection
// folder. Each cache keeps its own folder under it (candidates/,
// index-records/). KARUNO_NO_CACHE (anything but "" or "0") turns every
// cache off.

#include <optional>
#include <string>

namespace karuno {

// The folder, ending in '/'; nothing when caches are off or no absolute
// XDG_CACHE_HOME or HOME is set.
std::optional<std::string> KarunoCacheHome();

// The collection folder's own name for what is kept of it elsewhere: its
// absolute path with the links resolved (as given when it cannot be
// resolved), so that two spellings of one folder share one name.
std::string CanonicalFolder(const std::string& dataDir);
// That name as 16 hex digits, for a file or folder name.
std::string CollectionKey(const std::string& dataDir);

}  // namespace karuno
