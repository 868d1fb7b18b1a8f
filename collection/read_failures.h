#pragma once
// Reads of collection files that failed: not the end of a file but an
// error the system reported (EIO, a mount gone, a file the user may not
// read), after reads that a signal interrupted were made again. The
// readers of data, index and memo files and of the collection folder note
// each failure here; krn and the windows take it to report, so that what
// the reads gave (no records, blank titles) is never shown as the
// collection's contents. Noted and taken from any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace karuno {

struct ReadFailure {
    std::string path;    // the file or folder
    int error = 0;       // errno
    bool shown = false;  // a message box has told the user
};

// Keeps the first failure until it is taken.
void NoteReadFailure(const std::string& path, int error);
// The failure kept, if any, which is then forgotten.
std::optional<ReadFailure> TakeReadFailure();
// Whether one is kept, leaving it kept.
bool ReadFailed();
// How many failures were noted in this process, kept or not: a pass that
// must fail on any read of its own that failed compares it before and after.
std::uint64_t ReadFailuresNoted();

class UserInterface;
// Tells the user of the failure kept, once: the message "ファイルが読めません"
// (krn adds the file and the reason). It stays kept, for the exit status of
// krn. False when none is kept.
bool ShowReadFailure(UserInterface& ui);

}  // namespace karuno
