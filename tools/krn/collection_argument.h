#pragma once
// The collection a subcommand works on: DIR, -C DIR or the folder krn
// finds, opened as the program opens it.

#include <string>

#include "browse/engine.h"
#include "tools/krn/context.h"

namespace karuno::krn {

// The directory as collection.dataDir has it (with its trailing '/'); fails
// when it is no directory.
std::string CollectionDir(const std::string& dir);
// The collection folder of a command that was given no DIR, by the rule the
// program follows (collection_home.h): -C DIR, $KARUNO_DIR, then the
// folders beside krn and under $XDG_DATA_HOME. -v names it and the reason.
std::string DefaultCollectionDir(const Context& context);
// The collection folder of the command: its first positional argument,
// taken out of the arguments, when the count of arguments says it is DIR
// (`given`); else DefaultCollectionDir. A DIR so taken must be an existing
// folder, and none may be taken beside -C: the message then says what was
// taken for what.
std::string TakeCollectionDir(Context& context, bool given);

// "krn: note: ..." when the collection holds no data file at all, or
// `category` (when not -1) has none.
void NoteEmptyCollection(const Context& context, const Collection& collection, int category);
// Starts the engine on `dir` with `category` opened as the program opens
// it: the list empty, the category's memo map loaded. With a context, an
// empty collection or category is noted.
void OpenCategory(Engine& engine, const std::string& dir, int category, const Context* context = nullptr);
// For a command over every category: the collection of `dir` listed and
// every category's records counted once, into engine.collection, and each
// category opened over that reading (OpenScannedCategory). Without
// `countRecords` the empty slots are not read: for the whole-text search,
// which tells them from the offset tables it reads itself.
void ScanEveryCategory(Engine& engine, const std::string& dir, bool countRecords = true);
// Without `listed` the category's whole list is not made: for a search,
// which replaces it.
void OpenScannedCategory(Engine& engine, int category, bool listed = true);
// The record named by the FFSS argument `position` of the open category;
// fails unless its data file exists.
RecordRef RecordArgument(const Context& context, const Engine& engine, std::size_t position);

// The name of a collection file without its directory.
std::string FileName(const std::string& path);

}  // namespace karuno::krn
