#include "collection/cache_home.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>

namespace karuno {

std::optional<std::string> KarunoCacheHome() {
    const char* off = std::getenv("KARUNO_NO_CACHE");
    if (off != nullptr && *off != '\0' && std::strcmp(off, "0") != 0) return std::nullopt;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/karuno/";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/karuno/";
    return std::nullopt;
}

std::string CanonicalFolder(const std::string& dataDir) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(dataDir.empty() ? "." : dataDir, error);
    return error ? dataDir : real.string();
}

std::string CollectionKey(const std::string& dataDir) {
    std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
    for (const char c : CanonicalFolder(dataDir)) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

}  // namespace karuno
