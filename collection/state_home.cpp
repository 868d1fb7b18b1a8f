/*
 * Picks the per-user state folder from the environment and creates it, accepting it only when it
 * is a real directory that the effective user owns and nobody else can use.
 */
#include "collection/state_home.h"

#include <unistd.h>

#include <cstdlib>

#include "collection/collection_home.h"

namespace karuno {

std::optional<std::string> KarunoStateHome() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/karuno/";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/state/karuno/";
    return std::nullopt;
}

// Modes 0700 and 0600 pass, 0750 does not.
bool IsPrivate(const struct stat& info) { return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0; }

bool PrivateFolder(const std::string& folder, std::string& problem) {
    std::string dir = folder;
    // With a trailing slash lstat would follow a symbolic link; without it the link itself is seen
    // and refused.
    if (dir.ends_with('/')) dir.pop_back();
    if (!CreateCollectionDir(dir, problem)) return false;
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !IsPrivate(info)) {
        problem = dir + ": not a private folder of this user; nothing is kept there";
        return false;
    }
    return true;
}

}  // namespace karuno
