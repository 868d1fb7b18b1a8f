/*
 * Runs a table of file names through ParseConflictCopyName and checks which ones count as a sync
 * tool's copy of a collection file, and which tool, original name and file kind come back. The
 * test creates no files, so the name alone has to decide.
 */
#include "collection/sync_conflicts.h"

#include <gtest/gtest.h>

namespace karuno {
namespace {

TEST(SyncConflicts, TheNamesEachToolGivesItsCopies) {
    const struct {
        const char* name;
        const char* tool;  // nullptr: no conflict copy
        // Expected in capitals even where the copy's name is not:
        // eiga0003.sync-conflict-20261231-235959-Z7Q2M3K.krn gives EIGA0003.KRN.
        const char* original;
        // Rows without a tool leave this as {}, which is never compared.
        CollectionFileKind kind;
    } cases[] = {
        {"COOKMEMO.sync-conflict-20260101-120000-ABCDEFG.KRN", "Syncthing", "COOKMEMO.KRN", CollectionFileKind::MemoFile},
        {"eiga0003.sync-conflict-20261231-235959-Z7Q2M3K.krn", "Syncthing", "EIGA0003.KRN", CollectionFileKind::DataFile},
        {"COOKMEMO (conflicted copy 2026-01-01).KRN", "Dropbox", "COOKMEMO.KRN", CollectionFileKind::MemoFile},
        {"COOKMEMO (Anna's conflicted copy 2026-01-01).KRN", "Dropbox", "COOKMEMO.KRN", CollectionFileKind::MemoFile},
        {"MUS_0099 (conflicted copy 2026-01-01 120000).KRN", "Nextcloud", "MUS_0099.KRN", CollectionFileKind::DataFile},
        {"EIGAIDX7 (conflicted copy 2026-01-01).KRN", "Dropbox", "EIGAIDX7.KRN", CollectionFileKind::IndexFile},
        {"COOKMEMO.KRN", nullptr, "", {}},                                          // the file itself
        {"COOKMEMO.sync-conflict-2026-01-01-ABC.KRN", nullptr, "", {}},             // not Syncthing's stamp
        {"COOKMEMO (conflicted copy 2026-1-1).KRN", nullptr, "", {}},               // not a date
        {"COOKMEMO (Annaconflicted copy 2026-01-01).KRN", nullptr, "", {}},         // no blank before it
        {"COOKMEMO (conflicted copy 2026-01-01).txt", nullptr, "", {}},             // no collection file
        {"NOTES (conflicted copy 2026-01-01).KRN", nullptr, "", {}},                // no category
        {"EIGA0100 (conflicted copy 2026-01-01).KRN", nullptr, "", {}},             // no data file number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ConflictCopy> copy = ParseConflictCopyName(c.name);
        // A mismatch ends the whole test, leaving later rows untried; past this line, a parsed
        // copy always has a non-null c.tool to compare with.
        ASSERT_EQ(copy.has_value(), c.tool != nullptr);
        // A rightly refused name has no copy to dereference below.
        if (!copy) continue;
        EXPECT_EQ(copy->tool, c.tool);
        EXPECT_EQ(copy->original, c.original);
        EXPECT_EQ(copy->kind, c.kind);
    }
}

}  // namespace
}  // namespace karuno
