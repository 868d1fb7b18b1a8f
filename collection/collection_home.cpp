#include "collection/collection_home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "collection/collection_files.h"

namespace karuno {
namespace {

constexpr const char* FolderName = "karuno/";
constexpr const char* DefaultDataHome = ".local/share/";

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// $HOME, or the home folder of the user's password entry when HOME is unset.
std::string HomeFolder() {
    std::string home = EnvironmentValue("HOME");
    if (!home.empty()) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

CollectionHomeSetting CollectionHomeFromEnvironment(std::string_view programPath) {
    CollectionHomeSetting setting;
    setting.programDir = DataDirFromProgramPath(programPath);
    setting.xdgDataHome = EnvironmentValue("XDG_DATA_HOME");
    setting.home = HomeFolder();
    setting.canWrite = FolderIsWritable;
    return setting;
}

std::string ChooseCollectionDir(const CollectionHomeSetting& setting) {
    if (setting.canWrite && setting.canWrite(setting.programDir)) return setting.programDir;
    if (!setting.xdgDataHome.empty() && setting.xdgDataHome.front() == '/') {
        return WithSlash(setting.xdgDataHome) + FolderName;
    }
    if (!setting.home.empty()) return WithSlash(setting.home) + DefaultDataHome + FolderName;
    return setting.programDir;
}

bool FolderIsWritable(const std::string& dir) {
    std::string probe = (dir.empty() ? std::string("./") : WithSlash(dir)) + ".karuno-write-test-XXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool CreateCollectionDir(const std::string& dir, std::string& error) {
    // Each missing folder from the top down, so that every new one gets 0700.
    for (std::size_t end = dir.find('/', 1); end != std::string::npos; end = dir.find('/', end + 1)) {
        std::string part = dir.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": " + std::strerror(errno);
            return false;
        }
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    if (!IsFolder(dir)) {
        error = dir + ": " + std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

}  // namespace karuno
