#pragma once
// Which folder holds the collection: one rule for the program and krn.
//
//  1. A folder named on the command line (karuno --collection DIR,
//     krn -C DIR) or in $KARUNO_DIR.
//  2. The program's own folder when it holds data files: a copy unpacked
//     into a folder of one's own is carried round with its notes.
//  3. $XDG_DATA_HOME/karuno (by default ~/.local/share/karuno) when it holds
//     data files.
//  4. Else, for a new collection, the XDG folder (made on first use); the
//     program's folder only when there is no home folder at all.
//
// A new collection thus lies in the user's data folder wherever the program
// is installed (/usr, /opt, ~/.local) or built; a collection kept beside
// the program is still found there by its data files.

#include <functional>
#include <string>
#include <string_view>

namespace karuno {

// What the choice looks at. Read from the process by
// CollectionHomeFromEnvironment; tests fill it in themselves.
struct CollectionHomeSetting {
    std::string commandLineDir;  // --collection / -C; empty when not given
    std::string environmentDir;  // $KARUNO_DIR; empty when unset
    std::string programDir;      // the program's folder, ending with '/'
    std::string xdgDataHome;     // $XDG_DATA_HOME; empty when unset
    std::string home;            // $HOME (or the password entry's home)
    // Whether a folder holds at least one data file (EIGA0000.KRN, ...).
    std::function<bool(const std::string& dir)> holdsData;
};

// Why a folder was chosen, as `krn -v` and the About box tell it.
enum class CollectionReason {
    CommandLine,
    Environment,
    ProgramFolderWithData,
    DataHomeWithData,
    DataHome,
    NoHome,  // neither an XDG folder nor a home folder: the program's folder after all
};

struct CollectionChoice {
    std::string dir;  // ends with '/'
    CollectionReason reason;
};

// The running program's setting: `programPath` is its full path (as
// platform::ProgramPath gives it), `commandLineDir` the folder its command
// line names (empty for none), the rest comes from the environment.
CollectionHomeSetting CollectionHomeFromEnvironment(std::string_view programPath,
                                                    std::string commandLineDir = {});

// The collection by the rule above. $XDG_DATA_HOME counts only as an
// absolute path, and so does $HOME (the XDG base directory rules ignore
// relative ones); with neither, the XDG folder is <home>/.local/share, and
// with no home at all the program's folder is taken after all.
CollectionChoice ChooseCollection(const CollectionHomeSetting& setting);
// ChooseCollection's folder alone.
std::string ChooseCollectionDir(const CollectionHomeSetting& setting);

// "from --collection", "the program's folder, which holds data files", ...
std::string_view ReasonText(CollectionReason reason);

// True when `dir` holds a data file of any category, by name alone.
bool FolderHoldsDataFiles(const std::string& dir);

// Makes `dir` and its missing parents (new folders with mode 0700, as the
// XDG rules ask). True when it exists as a folder afterwards; otherwise
// `error` says why.
bool CreateCollectionDir(const std::string& dir, std::string& error);

}  // namespace karuno
