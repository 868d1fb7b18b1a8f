/*
 * Keeps the small file that lets a commit of several files be completed after a kill.
 * WriteCommitJournal lists the files, and FinishInterruptedCommit reads that list back, moves the
 * temporary files still present to their names, syncs the folder and then drops the list. Entries
 * whose temporary file is gone are skipped, so a replay that is itself cut short can be run again.
 */
#include "collection/commit_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "collection/categories.h"
#include "collection/file_replacement.h"

namespace karuno {

namespace {

// A journal names a handful of files: anything larger is none of ours.
constexpr off_t JournalMax = 64 * 1024;

// Both names of an entry are appended to the collection folder; without this test a slash or ".."
// could lead a rename or unlink out of it.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

std::string CommitJournalPath(const std::string& dataDir, int category) {
    return dataDir + "." + Categories[category].prefix + ".commit";
}

bool WriteCommitJournal(const std::string& dataDir, int category, const std::vector<JournalEntry>& entries) {
    std::string text;
    for (const JournalEntry& entry : entries)
        text += std::string(entry.creates ? "C" : "R") + "\t" + entry.temporary + "\t" + entry.target + "\n";
    FileReplacement out(CommitJournalPath(dataDir, category));
    // Each step runs only if the one before it succeeded, so a journal written in part is not
    // committed.
    return out.IsOpen() && out.Write(text.data(), text.size()) && out.Finish() && out.CommitReplacing();
}

void RemoveCommitJournal(const std::string& dataDir, int category) {
    if (::unlink(CommitJournalPath(dataDir, category).c_str()) == 0) SyncDirectoryOf(dataDir);
}

int FinishInterruptedCommit(const std::string& dataDir, int category) {
    const std::string path = CommitJournalPath(dataDir, category);
    // O_NONBLOCK keeps the open from waiting on a FIFO, which S_ISREG then turns away; O_NOFOLLOW
    // refuses a symbolic link.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > JournalMax)
        return 0;
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 0;  // unreadable: left for a later writer
        done += static_cast<std::size_t>(got);
    }
    int finished = 0;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without LF ends at the text's size, and `start` then lies past it, which
        // ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // In "R", tab, ".t1", tab, "EIGA0007.KRN" the tabs are at 1 and 5, so the temporary name
        // is the 3 bytes from 2 and the target starts at 6.
        const std::size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
        if (line.size() < 2 || (line[0] != 'C' && line[0] != 'R') || tab != 1 || second == std::string::npos) continue;
        const std::string temporary = line.substr(2, second - 2), target = line.substr(second + 1);
        if (!IsPlainName(temporary) || !IsPlainName(target) || temporary[0] != '.') continue;
        struct stat temp {};
        if (::lstat((dataDir + temporary).c_str(), &temp) != 0 || !S_ISREG(temp.st_mode)) continue;  // put in place before
        const std::string from = dataDir + temporary, to = dataDir + target;
        // rename replaces the old file in one step, whereas link fails when the target name
        // already exists.
        if (line[0] == 'R') {
            if (::rename(from.c_str(), to.c_str()) == 0) ++finished;
        } else {
            if (::link(from.c_str(), to.c_str()) == 0) ++finished;
            ::unlink(from.c_str());  // linked now, or its name was taken since: never over another file
        }
    }
    // The new names must reach the disk before the journal goes, or a power cut could lose both.
    SyncDirectoryOf(dataDir);
    RemoveCommitJournal(dataDir, category);
    return finished;
}

}  // namespace karuno
