#pragma once
// Which folder holds the collection.
//
// The program's own folder is the collection whenever the user may create
// files in it: a copy unpacked into a folder of one's own is carried round
// with its notes (the portable way). Installed where the user cannot write
// (/usr, /opt), the collection is $XDG_DATA_HOME/karuno instead, by
// default ~/.local/share/karuno, made on first use. The program and krn
// (when it is given no folder) take the collection by this one rule.

#include <functional>
#include <string>
#include <string_view>

namespace karuno {

// What the choice looks at. Read from the process by
// CollectionHomeFromEnvironment; tests fill it in themselves.
struct CollectionHomeSetting {
    std::string programDir;   // the program's folder, ending with '/'
    std::string xdgDataHome;  // $XDG_DATA_HOME; empty when unset
    std::string home;         // $HOME (or the password entry's home)
    // Whether the user may create files in a folder.
    std::function<bool(const std::string& dir)> canWrite;
};

// The running program's setting: `programPath` is its full path (as
// platform::ProgramPath gives it), the rest comes from the environment,
// and canWrite tries to create a file in the folder.
CollectionHomeSetting CollectionHomeFromEnvironment(std::string_view programPath);

// The collection folder, ending with '/': the program's folder when
// canWrite says so; else $XDG_DATA_HOME/karuno/ when XDG_DATA_HOME is an
// absolute path (a relative one is ignored, as the XDG base directory rules
// say); else <home>/.local/share/karuno/. With no home either, the
// program's folder after all.
std::string ChooseCollectionDir(const CollectionHomeSetting& setting);

// True when a file can be created in `dir` (a file is made and removed
// again). Unlike a look at the permission bits this also holds for root, a
// read-only mount and folders such as /proc.
bool FolderIsWritable(const std::string& dir);

// Makes `dir` and its missing parents (new folders with mode 0700, as the
// XDG rules ask). True when it exists as a folder afterwards; otherwise
// `error` says why.
bool CreateCollectionDir(const std::string& dir, std::string& error);

}  // namespace karuno
