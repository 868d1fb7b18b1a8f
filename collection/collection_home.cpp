/*
 * Settles which one folder holds the collection and, as a separate step, can make that folder. The
 * process's inputs are first gathered into a CollectionHomeSetting; ChooseCollection then walks
 * them in a fixed order of precedence and looks at the disk only through the setting's holdsData
 * callback. That callback is normally FolderHoldsDataFiles, which judges a folder by a scan of its
 * file names. Choosing creates nothing, so the folder returned may not exist until
 * CreateCollectionDir has run.
 */
#include "collection/collection_home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "collection/collection_files.h"

namespace karuno {
namespace {

constexpr const char* FolderName = "karuno/";
constexpr const char* DefaultDataHome = ".local/share/";

std::string WithSlash(std::string dir) {
    // An empty name stays empty: with a slash added it would mean the root folder.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// $HOME, or the home folder of the user's password entry when HOME is unset.
std::string HomeFolder() {
    // A relative HOME is no home, as the XDG rules say: the password
    // entry's is taken instead.
    std::string home = EnvironmentValue("HOME");
    if (!home.empty() && home.front() == '/') return home;
    // sysconf gives -1 when the system names no limit; 16384 bytes are taken then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and only a null `found` tells that.
    // pw_dir points into `buffer`, so it is copied into the returned string before the buffer
    // goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// A folder named relative to the working folder, made absolute: the
// program keys its single running copy and names the folder by it.
std::string Absolute(std::string dir) {
    // Empty means "not given" to ChooseCollection and has to stay so.
    if (dir.empty() || dir.front() == '/') return dir;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(dir, error);
    // The clean-up is textual: in /home/u, "../notes/./x" becomes /home/notes/x, with no link
    // resolved and no need for the folder to exist.
    return error ? dir : absolute.lexically_normal().string();
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

CollectionHomeSetting CollectionHomeFromEnvironment(std::string_view programPath, std::string commandLineDir) {
    CollectionHomeSetting setting;
    setting.commandLineDir = Absolute(std::move(commandLineDir));
    setting.environmentDir = Absolute(EnvironmentValue("KARUNO_DIR"));
    setting.programDir = DataDirFromProgramPath(programPath);
    // Kept as it stands, unlike the two folders above: a relative value must still look relative,
    // so that ChooseCollection passes over it.
    setting.xdgDataHome = EnvironmentValue("XDG_DATA_HOME");
    setting.home = HomeFolder();
    setting.holdsData = FolderHoldsDataFiles;
    return setting;
}

CollectionChoice ChooseCollection(const CollectionHomeSetting& setting) {
    // A folder named outright wins unseen, whether or not it holds data files.
    if (!setting.commandLineDir.empty()) return {WithSlash(setting.commandLineDir), CollectionReason::CommandLine};
    if (!setting.environmentDir.empty()) return {WithSlash(setting.environmentDir), CollectionReason::Environment};
    // A setting without a callback counts every folder as holding no data.
    const auto holds = [&](const std::string& dir) { return setting.holdsData && setting.holdsData(dir); };
    if (holds(setting.programDir)) return {setting.programDir, CollectionReason::ProgramFolderWithData};

    std::string dataHome;
    // /data gives /data/karuno/; with no absolute XDG folder, a home of /home/u gives
    // /home/u/.local/share/karuno/. Both being unusable leaves dataHome empty, which the tests
    // below rely on.
    if (IsAbsolute(setting.xdgDataHome)) dataHome = WithSlash(setting.xdgDataHome) + FolderName;
    else if (IsAbsolute(setting.home)) dataHome = WithSlash(setting.home) + DefaultDataHome + FolderName;
    if (!dataHome.empty() && holds(dataHome)) return {dataHome, CollectionReason::DataHomeWithData};

    if (dataHome.empty()) return {setting.programDir, CollectionReason::NoHome};
    return {dataHome, CollectionReason::DataHome};
}

std::string ChooseCollectionDir(const CollectionHomeSetting& setting) { return ChooseCollection(setting).dir; }

std::string_view ReasonText(CollectionReason reason) {
    switch (reason) {
        case CollectionReason::CommandLine: return "from --collection";
        case CollectionReason::Environment: return "from KARUNO_DIR";
        case CollectionReason::ProgramFolderWithData: return "the program's folder, which holds data files";
        case CollectionReason::DataHomeWithData: return "the XDG data folder, which holds data files";
        case CollectionReason::DataHome: return "the XDG data folder, for a new collection";
        case CollectionReason::NoHome: return "the program's folder, as there is no home folder";
    }
    return {};
}

bool FolderHoldsDataFiles(const std::string& dir) {
    Collection collection;
    collection.dataDir = WithSlash(dir);
    ScanCollection(collection);
    // The scan adds to a category's count for each data file found, so one count above zero is
    // enough.
    for (std::uint16_t count : collection.categoryCounts)
        if (count != 0) return true;
    return false;
}

bool CreateCollectionDir(const std::string& dir, std::string& error) {
    // Each missing folder from the top down, so that every new one gets 0700.
    for (std::size_t end = dir.find('/', 1); end != std::string::npos; end = dir.find('/', end + 1)) {
        // The search starts at index 1 to pass over the leading slash: "/a/b/" gives "/a", then
        // "/a/b". The mkdir after the loop is needed for a path without a trailing slash.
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
    // EEXIST is also what mkdir reports when a plain file has the name, hence this last look.
    if (!IsFolder(dir)) {
        error = dir + ": " + std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

}  // namespace karuno
