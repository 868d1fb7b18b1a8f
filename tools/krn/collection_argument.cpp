/*
 * Turns the command line's idea of a collection into a folder and opens an engine on it.
 * TakeCollectionDir settles the folder, from the first argument or through DefaultCollectionDir,
 * and records in the context how the arguments were read. From there a command for one category
 * goes through OpenCategory, while a command for several calls ScanEveryCategory once and then
 * OpenScannedCategory for each category. RecordArgument comes last, since it reads the category
 * that the engine has open.
 */
#include "tools/krn/collection_argument.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <ostream>

#include "browse/searches.h"
#include "collection/collection_files.h"
#include "collection/collection_home.h"
#include "collection/empty_slots.h"
#include "tools/krn/argument_parsing.h"
#include "tools/krn/command_table.h"

namespace karuno::krn {

std::string CollectionDir(const std::string& dir) {
    struct stat status {};
    // stat follows symbolic links, so a link to a folder passes both tests.
    if (::stat(dir.c_str(), &status) != 0)
        throw UsageError{"no collection folder " + SystemError(dir, errno)};
    if (!S_ISDIR(status.st_mode))
        throw UsageError{"\"" + dir + "\" is not a directory: give the folder that holds the .KRN files"};
    // "films" becomes "films/" and "films/" stays as it is. An empty `dir` would make back()
    // undefined, but stat has already failed on it above.
    return dir.back() == '/' ? dir : dir + "/";
}

std::string DefaultCollectionDir(const Context& context) {
    // The folder beside krn counts as the program's: they are installed
    // (and built) into one folder.
    std::error_code error;
    // The link names the running executable whatever the current directory is. With the error_code
    // a failed read does not throw, and "./krn" is used instead.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const CollectionChoice choice = ChooseCollection(
            CollectionHomeFromEnvironment(error ? std::string("./krn") : self,
                                          context.args.Value(Flag::Collection).value_or("")));
    // Written before the folder is made, so that -v names the choice even when making it fails.
    if (context.verbose) context.io.err << "krn: collection " << choice.dir << " (" << ReasonText(choice.reason) << ")\n";
    // A new user's collection folder is made by the first command that
    // looks for it, as the program makes it at its first start: an empty
    // collection, not a missing one.
    if (std::string problem; choice.reason == CollectionReason::DataHome && !CreateCollectionDir(choice.dir, problem))
        throw UsageError{"cannot make the collection folder " + problem};
    return choice.dir;
}

namespace {

// "DIR CATEGORY TEXT": what the subcommand's synopsis calls its `count`
// positional arguments, with or without DIR among them; empty when no
// form of the synopsis has that many.
std::string ArgumentForm(const Subcommand* command, std::size_t count, bool withDir) {
    if (command == nullptr) return {};
    // The first form with enough words wins, so the order of the forms in the table matters.
    for (std::string_view form : command->synopsis) {
        std::vector<std::string> words;
        std::size_t at = form.find(' ');
        while (at != std::string_view::npos) {
            const std::size_t next = form.find(' ', at + 1);
            std::string word(form.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
            // Advanced before the `break` and `continue` below: a `continue` that left `at`
            // unchanged would read the same word for ever.
            at = next;
            // Positional words stand before the options in a form. Reading on would count an
            // option's value, such as the FORMAT of "[--format FORMAT]", as an argument.
            if (word.starts_with("-") || word.starts_with("[-") || word.starts_with("<")) break;
            if (word == "[DIR]") {
                if (withDir) words.push_back("DIR");
                continue;
            }
            if (word.starts_with('[')) word = word.substr(1, word.size() - 2);
            words.push_back(word);
        }
        // A last word with "..." stands for as many as there are.
        if (!words.empty() && words.back().ends_with("...")) {
            // With DIR and a count of 4, "search [DIR] CATEGORY FIELD=TEXT..." gives "DIR CATEGORY
            // FIELD=TEXT FIELD=TEXT".
            words.back().resize(words.back().size() - 3);
            while (words.size() < count) words.push_back(words.back());
        }
        if (words.size() < count) continue;
        // Optional words at the end that were not given are dropped: three arguments of memo with
        // DIR are "DIR CATEGORY FFSS", without TEXT.
        words.resize(count);
        std::string joined;
        for (const std::string& word : words) joined.append(joined.empty() ? "" : " ").append(word);
        return joined;
    }
    return {};
}

}  // namespace

std::string TakeCollectionDir(Context& context, bool given) {
    const auto& positional = context.args.Positional();
    // Must come before TakeFirst, while the count still includes DIR.
    context.argumentForm = ArgumentForm(context.command, positional.size(), given);
    if (!given) return DefaultCollectionDir(context);
    // Reads positional[0], so `given` may be true only when there is an argument. For "krn show
    // films EIGA 0105" the text says that "films" was taken for DIR, as the 3 arguments are DIR
    // CATEGORY FFSS.
    const std::string why = "\"" + positional[0] + "\" was taken for DIR, the collection folder, as the " +
                            std::to_string(positional.size()) + " arguments are " + context.argumentForm;
    if (context.args.Value(Flag::Collection))
        throw UsageError{"too many arguments: " + why + ", but -C names the folder"};
    struct stat status {};
    if (::stat(positional[0].c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw UsageError{why + ", and there is no such folder (name the folder with -C DIR)"};
    // Taken out only after both checks; from here on the positions count from the argument after
    // DIR.
    return context.args.TakeFirst();
}

void NoteEmptyCollection(const Context& context, const Collection& collection, int category) {
    // A listing that failed is reported as the failure it is, never as
    // an empty folder.
    if (collection.listing.Error() != 0) return;
    bool any = false;
    for (std::uint16_t count : collection.categoryCounts) any = any || count != 0;
    // An empty collection gets this one note, not a second one for the category. Testing `category
    // >= 0` first keeps -1 from being used as an index.
    if (!any)
        context.Note(collection.dataDir + " holds no collection files (no data file such as EIGA0000.KRN)");
    else if (category >= 0 && collection.categoryCounts[category] == 0)
        context.Note(std::string(Categories[category].prefix) + " has no data files in " + collection.dataDir);
}

void OpenCategory(Engine& engine, const std::string& dir, int category, const Context* context) {
    // The command works in this category: no other's records are counted.
    StartEngine(engine, CollectionDir(dir), category);
    // Reads the counts that StartEngine has just put into the engine's collection, so it cannot
    // come earlier.
    if (context != nullptr) NoteEmptyCollection(*context, engine.collection, category);
    OpenCategoryList(engine, category);
}

void ScanEveryCategory(Engine& engine, const std::string& dir, bool countRecords) {
    engine.collection.dataDir = CollectionDir(dir);
    ScanCollection(engine.collection);
    if (countRecords) CountRecords(engine.collection);
}

void OpenScannedCategory(Engine& engine, int category, bool listed) {
    // Starts from the collection that ScanEveryCategory left in the engine, which must therefore
    // have run before.
    StartEngine(engine, engine.collection);
    if (listed) {
        OpenCategoryList(engine, category);
        return;
    }
    // Without OpenCategoryList the current category and its memo map are set here; RecordArgument
    // depends on the first.
    engine.curCategory = category;
    LoadMemoMap(engine.memo, engine.collection, category);
}

RecordRef RecordArgument(const Context& context, const Engine& engine, std::size_t position) {
    const RecordRef ref = ParseSerial(context.args.At(position, "FFSS"));
    const int category = engine.curCategory;
    // Only the data file is checked, so the slot may still be an empty one. The message writes two
    // digits each: file 1, slot 5 is 0105.
    if (!DataFileExists(engine.collection, category, ref.fileNumber))
        throw UsageError{FileName(DataFilePath(engine.collection.dataDir, category, ref.fileNumber)) +
                         " is not in " + engine.collection.dataDir + ": no record " +
                         std::to_string(ref.fileNumber / 10) + std::to_string(ref.fileNumber % 10) +
                         std::to_string(ref.slot / 10) + std::to_string(ref.slot % 10)};
    return ref;
}

std::string FileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace karuno::krn
