/*
 * Picks the cache folder from the environment alone, first match wins, and neither creates the
 * folder nor checks that it exists.
 */
#include "collection/cache_home.h"

#include <cstdlib>
#include <cstring>

namespace karuno {

std::optional<std::string> KarunoCacheHome() {
    const char* off = std::getenv("KARUNO_NO_CACHE");
    if (off != nullptr && *off != '\0' && std::strcmp(off, "0") != 0) return std::nullopt;
    // With XDG_CACHE_HOME=cache and HOME=/home/u the result is /home/u/.cache/karuno/.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/karuno/";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/karuno/";
    return std::nullopt;
}

}  // namespace karuno
