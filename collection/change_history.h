#pragma once
// The history of a collection's changes: before a record or a memo is
// replaced, its earlier version is kept here, so that any change can be
// undone (and the undoing is a change like any other, kept as well).
//
// One journal per collection, private to its user:
//
//   $XDG_STATE_HOME/karuno/history/KEY.journal   (~/.local/state when
//   XDG_STATE_HOME is unset or relative; KEY from the collection folder's
//   real path, as the caches name theirs)
//
// The folder is made 0700 and the journal 0600; a folder or journal that
// is a link, is another user's or is open to others is never read or
// written. The journal is text lines with the earlier versions as bytes:
//
//   karuno history 1                      first line
//   folder /the/collection/folder         the collection it belongs to
//   entry ID TIME KIND PREFIX FFSS SIZE   one per earlier version: its
//   <SIZE bytes>                          number (ascending), the time of
//                                         the change (seconds since 1970),
//                                         record or memo, the category's
//                                         prefix and the record; then the
//                                         earlier text, then a LF
//
// New entries are appended (not synced: a journal a crash cut reads up to
// the cut), under the journal's own lock (an flock on it, so that writers
// of different collections never wait for each other). Bounds: the journal keeps the entries of the last
// HistoryMaxAge (180 days) and at most HistoryMaxBytes (4 MiB); a change
// that would pass either writes the journal again (a temporary file
// beside it, synced, renamed) without its oldest entries, down to three
// quarters of the size bound; the newest entry always stays. A damaged
// journal is read up to its first damaged entry; the next change cuts the
// rest off before it appends.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collection/categories.h"

namespace karuno {

inline constexpr std::int64_t HistoryMaxBytes = 4 << 20;
inline constexpr std::chrono::seconds HistoryMaxAge{180LL * 24 * 3600};

enum class HistoryKind { Record, Memo };

struct HistoryEntry {
    std::uint64_t id = 0;     // given by the journal
    std::int64_t time = 0;    // seconds since 1970; given by the journal when 0
    HistoryKind kind = HistoryKind::Record;
    int category = 0;
    RecordRef ref;
    std::string text;  // the earlier version: a record's data-file text ("" for none), or a memo
};

// The journal of the collection in `dataDir`; nothing when there is no
// absolute XDG_STATE_HOME or HOME.
std::optional<std::string> HistoryJournalPath(const std::string& dataDir);

// Keeps `entries` (their ids and times are given here); the ids given, or
// nothing with `problem` set when the history cannot be written. A change
// whose history cannot be written is still made: the callers say so.
std::optional<std::vector<std::uint64_t>> KeepEarlierVersions(const std::string& dataDir,
                                                              std::vector<HistoryEntry> entries,
                                                              std::string& problem);

// Every entry of the collection's history, oldest first; an empty list
// when it has none, and `problem` set when it cannot be read (foreign,
// not private, unreadable).
std::vector<HistoryEntry> ReadHistory(const std::string& dataDir, std::string& problem);

}  // namespace karuno
