/*
 * Finds conflict copies by their names, compares them with the collection and merges those of memo
 * files. FindConflictCopies passes each name in the folder to ParseConflictCopyName, whose kind,
 * category and file number tell which collection file to compare with. CompareMemoCopy and
 * CompareDataFileCopy append to the caller's lists without clearing them. The two memo lists then
 * go to MergeMemoCopy, which stores through SaveMemo and deletes the copy as its last step.
 */
#include "collection/sync_conflicts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "collection/collection_files.h"
#include "collection/data_file_writer.h"
#include "collection/file_replacement.h"
#include "collection/memo_store.h"

namespace karuno {

namespace {

constexpr std::string_view SyncthingMark = ".sync-conflict-";
constexpr std::string_view ConflictedCopy = "conflicted copy ";
// The most of a memo file's copy that is read: the map and 100 blocks,
// one for each data file (a block past them names no data file's memos).
constexpr std::size_t MemoCopyMax = MemoMapSize + static_cast<std::size_t>(MemoBlockSize) * 4096;

// Changes ASCII letters only, whatever the locale.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

// The length must be exactly `count`: Digits("003", 4) is false.
bool Digits(std::string_view text, std::size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Alphanumeric(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// "YYYY-MM-DD"
bool IsDate(std::string_view text) {
    return text.size() == 10 && Digits(text.substr(0, 4), 4) && text[4] == '-' && Digits(text.substr(5, 2), 2) &&
           text[7] == '-' && Digits(text.substr(8, 2), 2);
}

// The kind of collection file NAME (without .KRN) is, filling `copy`.
bool ClassifyOriginal(std::string_view base, ConflictCopy& copy) {
    const std::string name = Upper(base);
    // A name needs a four-character prefix and at least one character after it.
    if (name.size() < 5) return false;
    for (int c = 0; c < CategoryTotal; ++c) {
        if (name.compare(0, 4, Categories[c].prefix) != 0) continue;
        const std::string_view rest = std::string_view(name).substr(4);
        // Set before the rest of the name is judged, so `copy` may be partly filled when the
        // result is false; the caller then drops it. For EIGA0003 the rest is "0003" and the file
        // number 3. Digits is tested before std::stoi, which would throw on a rest without digits.
        copy.category = c;
        if (rest == "MEMO") {
            copy.kind = CollectionFileKind::MemoFile;
        } else if (Digits(rest, 4) && std::stoi(std::string(rest)) < FilesPerCategory) {
            copy.kind = CollectionFileKind::DataFile;
            copy.fileNumber = std::stoi(std::string(rest));
        } else if (rest.starts_with("IDX") && rest.size() == 4) {
            copy.kind = CollectionFileKind::IndexFile;
        } else {
            return false;
        }
        copy.original = name + ".KRN";
        return true;
    }
    return false;
}

// The memos of a memo file's bytes, by data file and slot.
std::string MemoOf(const std::string& bytes, int fileNumber, int slot) {
    // The map at the start holds two bytes for each data file. Those of file 3 are bytes 6 and 7,
    // so at least 8 bytes are needed.
    if (bytes.size() < static_cast<std::size_t>(2 * fileNumber + 2)) return {};
    // Low byte first: 0x02 0x01 gives block 258. Without the unsigned casts a byte of 0x80 or more
    // would be sign-extended and spoil the other half. 0xFF 0xFF gives -1, and a negative number
    // means the data file has no block.
    const auto block = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * fileNumber]) |
                                                 (static_cast<unsigned char>(bytes[2 * fileNumber + 1]) << 8));
    if (block < 0) return {};
    const std::size_t at = MemoMapSize + static_cast<std::size_t>(MemoBlockSize) * static_cast<std::size_t>(block) +
                           static_cast<std::size_t>(MemoEntrySize * slot);
    // An entry cut off by the end of the bytes counts as an empty memo.
    if (at + MemoEntrySize > bytes.size()) return {};
    const char* entry = bytes.data() + at;
    // The memo ends at its first NUL, or at MemoTextMax bytes when it has none.
    return {entry, static_cast<std::size_t>(std::find(entry, entry + MemoTextMax, '\0') - entry)};
}

bool ReadBounded(const std::string& path, std::size_t max, std::string& bytes, std::string& problem) {
    FileDescriptor file(RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (file.IsOpen() && ReadFileStart(file.get(), max, bytes)) return true;
    problem = path + ": " + std::strerror(errno);
    return false;
}

}  // namespace

std::optional<ConflictCopy> ParseConflictCopyName(std::string_view name) {
    // The last dot is the one that counts, as Syncthing's mark brings a dot of its own before the
    // extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || Upper(name.substr(dot + 1)) != "KRN") return std::nullopt;
    const std::string_view stem = name.substr(0, dot);
    ConflictCopy copy;
    std::string_view base;
    if (const std::size_t mark = stem.find(SyncthingMark); mark != std::string_view::npos) {
        // YYYYMMDD-HHMMSS-DEVICE
        const std::string_view stamp = stem.substr(mark + SyncthingMark.size());
        // Eight digits, a hyphen, six digits and a hyphen make 16 characters, so 17 is the least
        // with a device name. Testing the size first keeps the indexing and substr calls within
        // the view.
        if (stamp.size() < 17 || !Digits(stamp.substr(0, 8), 8) || stamp[8] != '-' || !Digits(stamp.substr(9, 6), 6) ||
            stamp[15] != '-' || !Alphanumeric(stamp.substr(16)))
            return std::nullopt;
        base = stem.substr(0, mark);
        copy.tool = "Syncthing";
    } else {
        // The last " (" is taken, so a name with earlier parentheses is still split at the tool's
        // own note.
        const std::size_t open = stem.rfind(" (");
        if (open == std::string_view::npos || !stem.ends_with(')')) return std::nullopt;
        // The 3 leaves out the blank and both parentheses: for "A (xyz)", size 7 and open 1 give
        // the 3 characters "xyz".
        const std::string_view inner = stem.substr(open + 2, stem.size() - open - 3);
        const std::size_t words = inner.find(ConflictedCopy);
        // "conflicted copy" first, or after a user's name and a blank.
        if (words == std::string_view::npos || (words != 0 && inner[words - 1] != ' ')) return std::nullopt;
        // Only the length and form of what follows tell the two tools apart: 10 characters for a
        // date alone, 17 for a date, a blank and six digits.
        const std::string_view when = inner.substr(words + ConflictedCopy.size());
        if (IsDate(when)) {
            copy.tool = "Dropbox";
        } else if (when.size() == 17 && IsDate(when.substr(0, 10)) && when[10] == ' ' && Digits(when.substr(11), 6)) {
            copy.tool = "Nextcloud";
        } else {
            return std::nullopt;
        }
        base = stem.substr(0, open);
    }
    if (!ClassifyOriginal(base, copy)) return std::nullopt;
    // Only the bare name so far; FindConflictCopies puts the folder in front.
    copy.path = std::string(name);
    return copy;
}

std::vector<ConflictCopy> FindConflictCopies(const std::string& dataDir) {
    std::vector<ConflictCopy> copies;
    DIR* dir = ::opendir(dataDir.c_str());
    if (dir == nullptr) return copies;
    while (const dirent* entry = ::readdir(dir)) {
        if (auto copy = ParseConflictCopyName(entry->d_name)) {
            // Plain joining, so `dataDir` has to end in '/'.
            copy->path = dataDir + copy->path;
            struct stat info {};
            // lstat does not follow links, so a symbolic link with a matching name is left out, as
            // is a directory.
            if (::lstat(copy->path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) copies.push_back(std::move(*copy));
        }
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the result the same from run to run.
    std::sort(copies.begin(), copies.end(), [](const ConflictCopy& a, const ConflictCopy& b) { return a.path < b.path; });
    return copies;
}

bool CompareMemoCopy(const std::string& dataDir, const ConflictCopy& copy, std::vector<RecordDifference>& onlyInCopy,
                     std::vector<RecordDifference>& different, std::string& problem) {
    std::string theirs;
    if (!ReadBounded(copy.path, MemoCopyMax, theirs, problem)) return false;
    Collection collection;
    collection.dataDir = dataDir;
    collection.listing = CollectionListing(dataDir);
    MemoStore ours;
    LoadMemoMap(ours, collection, copy.category);
    for (int n = 0; n < FilesPerCategory; ++n) {
        // MemoEntry is given a slot but no file number, so the block of file `n` has to be loaded
        // before its slots are read.
        LoadMemoBlock(ours, n);
        for (int s = 0; s < SlotsPerFile; ++s) {
            const std::string copied = MemoOf(theirs, n, s);
            const std::string kept(MemoEntry(ours, s));
            // A memo the copy lacks is no difference, so a merge never blanks one of the
            // collection's.
            if (copied.empty() || copied == kept) continue;
            // With nothing kept and "A" in the copy the record goes to `onlyInCopy`; with "B" kept
            // it goes to `different`.
            RecordDifference difference{{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(s)}, kept, copied};
            (kept.empty() ? onlyInCopy : different).push_back(std::move(difference));
        }
    }
    return true;
}

bool CompareDataFileCopy(const std::string& dataDir, const ConflictCopy& copy, std::vector<RecordDifference>& different,
                         std::string& problem) {
    const auto theirs = ReadRecordTexts(copy.path, problem);
    if (!theirs) return false;
    // Stays all empty when the collection has no such data file; every record the copy holds is
    // then listed with an empty `ours`.
    std::array<std::string, SlotsPerFile> ours{};
    if (const auto path = FindCollectionFile(DataFilePath(dataDir, copy.category, copy.fileNumber))) {
        auto read = ReadRecordTexts(*path, problem);
        if (!read) return false;
        ours = std::move(*read);
    }
    // Unlike the memo comparison, this also lists a record that the collection has and the copy
    // lacks.
    for (int s = 0; s < SlotsPerFile; ++s)
        if (ours[s] != (*theirs)[s])
            different.push_back({{static_cast<std::uint8_t>(copy.fileNumber), static_cast<std::uint8_t>(s)}, ours[s],
                                 (*theirs)[s]});
    return true;
}

namespace {

// Counts the failures the memo writer reports, passing them on.
class CountedMessages final : public UserInterface {
public:
    explicit CountedMessages(UserInterface& ui) : ui_(ui) {}
    MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                 MessageButtons buttons, MessageOwner owner) override {
        // Only message boxes are counted; the other calls are passed on uncounted.
        ++shown;
        return ui_.ShowMessageBox(text, caption, icon, buttons, owner);
    }
    void RepaintStatusLine() override { ui_.RepaintStatusLine(); }
    void RepaintMainWindow(bool erase) override { ui_.RepaintMainWindow(erase); }
    void ShowWaitCursor() override { ui_.ShowWaitCursor(); }
    void NoteProblem(std::string_view problem) override { ui_.NoteProblem(problem); }
    int shown = 0;

private:
    // Held by reference, so the wrapped interface must outlive this object.
    UserInterface& ui_;
};

}  // namespace

bool MergeMemoCopy(const std::string& dataDir, const ConflictCopy& copy, const std::vector<RecordDifference>& onlyInCopy,
                   const std::vector<RecordDifference>& different, UserInterface& ui,
                   const std::function<MemoChoice(const RecordDifference&)>& choose,
                   const std::function<void(const RecordDifference&)>& stored, std::string& problem) {
    Collection collection;
    collection.dataDir = dataDir;
    collection.listing = CollectionListing(dataDir);
    MemoStore store;
    LoadMemoMap(store, collection, copy.category);
    CountedMessages counted(ui);
    // Becomes true once any memo is undecided or could not be stored, and is never reset, so one
    // such memo is enough to keep the copy.
    bool left = false;
    const auto store_ = [&](const RecordDifference& d) {
        // Consecutive differences may belong to different data files, so the block is loaded for
        // each memo before it is saved.
        LoadMemoBlock(store, d.ref.fileNumber);
        // A failed save is recognised by the message box it shows. If the count goes from 0 to 1,
        // the memo counts as left and `stored` is not called; the remaining memos are still tried.
        const int before = counted.shown;
        SaveMemo(store, counted, d.ref, d.theirs, true);
        if (counted.shown != before) {
            left = true;
            return;
        }
        stored(d);
    };
    for (const RecordDifference& d : onlyInCopy) store_(d);
    for (const RecordDifference& d : different) {
        switch (choose(d)) {
        case MemoChoice::Collection:
            // Nothing is written, yet the memo counts as settled and does not keep the copy from
            // being removed.
            break;
        case MemoChoice::Copy:
            store_(d);
            break;
        case MemoChoice::Later:
            left = true;
            break;
        }
    }
    // `problem` is untouched here, which lets the caller tell a copy kept for later from one that
    // could not be removed. Memos already stored stay in the collection, and a new comparison
    // skips them as equal.
    if (left) return false;
    // Must come after all the stores, since until then the copy may be the only place holding a
    // memo. With both lists empty it is reached at once.
    if (::unlink(copy.path.c_str()) != 0) {
        problem = copy.path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace karuno
