#pragma once
// What the title screen says when the collection holds no record at all:
// which folder the program reads, and how records get there.

#include <string>
#include <vector>

#include "collection/collection_files.h"

namespace karuno::ui {

// True when every category counts 0 records.
bool CollectionIsEmpty(const Collection& collection);
// The lines of the note, in code page 932; `folder` as the file system
// spells it (UTF-8).
std::vector<std::string> EmptyCollectionNote(const std::string& folder);

}  // namespace karuno::ui
