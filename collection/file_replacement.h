#pragma once
// The two halves of replacing a collection file safely: a new temporary file
// beside it, written and synced by the caller and then renamed (or linked)
// over its name, and the sync of the directory that makes the new name
// last. The memo store, the index builder and the packing tool all replace
// files this way.

#include <string>

namespace karuno {

struct TemporaryFile {
    int fd = -1;       // open for reading and writing; -1 when none could be made
    std::string path;
};

// A new, empty file in the directory of `target`, named as a dot-file
// (".EIGAMEMO.KRN.1f3a9c02") so that neither the collection scan nor any
// lookup of a collection file takes it for one.
TemporaryFile CreateTemporaryBeside(const std::string& target);

// Syncs the directory that holds `path` (a file, or a directory ending in
// '/'). Some file systems cannot sync a directory; the rename or link has
// been made either way, so that is no failure.
void SyncDirectoryOf(const std::string& path);

}  // namespace karuno
