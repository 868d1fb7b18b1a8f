#pragma once
// Where the caches of the program and krn live: $XDG_CACHE_HOME/karuno/,
// or ~/.cache/karuno/ when XDG_CACHE_HOME is unset or not absolute (a
// relative one is ignored, as the XDG rules say). Never in the collection
// folder. Each cache keeps its own folder under it (candidates/).
// KARUNO_NO_CACHE (anything but "" or "0") turns every cache off.
//
// A cache is trusted only from its owner, as ssh trusts its keys: the
// folders from karuno/ down are made 0700 and the files 0600; a folder or
// file there that is not owned by the user, that others may write, or
// that is a symbolic link is never read or written. The folders above
// karuno/ must belong to the user or to root and be writable by nobody
// else (a sticky folder such as /tmp excepted), so that nobody else can
// put another karuno/ in its place.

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
// Whether `folder` (under KarunoCacheHome, ending in '/') may hold a cache
// of the user: every part of it that exists is safe as above. A folder not
// made yet is safe when the parts above it are.
bool CacheFolderIsSafe(const std::string& folder);

// Makes `folder` and the missing folders above it, each 0700; an existing
// one of the user's own that others may read or enter is made 0700. False
// when a part is not safe or cannot be made.
bool MakeCacheFolder(const std::string& folder);

// Opens a cache file for reading: not through a link, a regular file of
// the user's own that nobody else may write, in a safe folder; -1 otherwise.
int OpenCacheFile(const std::string& path);

// The permissions of a new cache file.
inline constexpr unsigned CacheFileMode = 0600;

}  // namespace karuno
