/*
 * Checks how a collection's files are named, found and counted. Make puts files, folders, links,
 * pipes or sockets into a temporary folder, and the tests put the same name to several lookups,
 * which must agree: those that ask the file system, and a CollectionListing, which holds the names
 * from when the folder was read. Because such a listing ages, two tests pin down what it learns
 * through Added and Removed, what it finds by itself, and what needs RereadListing. The last tests
 * check the counts that ScanCollection derives from file names.
 */
#include "collection/collection_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

#include "collection/replaced_file.h"
#include "tests/collection/collection_fixtures.h"
#include "tests/support/temp_dir.h"

namespace karuno {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

// What stands in the directory under a name.
enum class Kind { File, Directory, LinkToFile, BrokenLink, Fifo, Socket };

// A failed ASSERT in here leaves only Make; the calling test goes on and its own checks then run
// without the entry.
void Make(const TempDir& dir, const std::string& name, Kind kind) {
    const std::string path = dir.File(name);
    switch (kind) {
        case Kind::File:
            WriteFileBytes(path, "x");
            break;
        case Kind::Directory:
            std::filesystem::create_directory(path);
            break;
        case Kind::LinkToFile:
            // The target lies in the same folder, under a name that belongs to no category, so it
            // cannot be found or counted in place of the link.
            WriteFileBytes(dir.File("target.bin"), "x");
            std::filesystem::create_symlink(dir.File("target.bin"), path);
            break;
        case Kind::BrokenLink:
            std::filesystem::create_symlink(dir.File("nowhere"), path);
            break;
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Kind::Socket: {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path is a short fixed array. The size must be strictly less, as copy writes no
            // terminating zero and the one left by the zeroed address needs a byte.
            ASSERT_LT(path.size(), sizeof address.sun_path);
            path.copy(address.sun_path, path.size());
            // bind is what makes the name in the folder. The name outlives the descriptor, so
            // closing it below still leaves a socket there to be looked up.
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
            break;
        }
    }
}

// The folder is put in front unchanged, backslashes included, so it must already end in its
// separator. A data file's number takes four digits, while an index number takes one character,
// going on with letters after 9: 10 gives A and 14 gives E.
TEST(CollectionFiles, NamesOfEveryFile) {
    const std::string dir = "/coll/";
    struct Case {
        std::string built, expected;
    } cases[] = {
        {DataFilePath(dir, 0, 0), "/coll/EIGA0000.KRN"},
        {DataFilePath(dir, 0, 99), "/coll/EIGA0099.KRN"},
        {DataFilePath(dir, 1, 7), "/coll/MUS_0007.KRN"},
        {MemoFilePath(dir, 5), "/coll/ZATUMEMO.KRN"},
        {IndexFilePath(dir, 0, 1), "/coll/EIGAIDX1.KRN"},
        {IndexFilePath(dir, 2, 10), "/coll/BOOKIDXA.KRN"},
        {IndexFilePath(dir, 0, 14), "/coll/EIGAIDXE.KRN"},
        {DataFilePath("C:\\COLL\\", 0, 3), "C:\\COLL\\EIGA0003.KRN"},
        {MemoFilePath("C:\\COLL\\", 5), "C:\\COLL\\ZATUMEMO.KRN"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// The result keeps its closing slash, so a file name can be appended directly. A program path
// without any slash gives the working folder, "./".
TEST(CollectionFiles, DataDirFromProgramPaths) {
    struct Case {
        std::string path, expected;
    } programPaths[] = {
        {"/opt/karuno/karuno", "/opt/karuno/"},
        // 'ā' is C4 81 in UTF-8: the path is cut at its last '/' byte, even
        // after a byte that Shift-JIS would take as a lead byte.
        {"/srv/k\xC4\x81/karuno", "/srv/k\xC4\x81/"},
        {"/karuno", "/"},
        {"karuno", "./"},
    };
    for (const Case& c : programPaths) EXPECT_EQ(DataDirFromProgramPath(c.path), c.expected) << c.path;
}

TEST(CollectionFiles, FindsFilesWhateverTheirCase) {
    TempDir dir;
    Make(dir, "EIGA0003.KRN", Kind::File);
    Make(dir, "eiga0004.krn", Kind::File);
    // The pairs here and below need a file system that tells upper from lower case; otherwise the
    // second file would overwrite the first.
    Make(dir, "EIGA0005.KRN", Kind::File);
    Make(dir, "eiga0005.krn", Kind::File);
    // Neither spelling of number 6 is the one asked for. They differ in the first byte, and 'E'
    // (45 hex) sorts before 'e' (65 hex), so "Eiga0006.Krn" is the answer.
    Make(dir, "Eiga0006.Krn", Kind::File);
    Make(dir, "eIGA0006.KRN", Kind::File);

    struct Case {
        std::string asked;
        std::optional<std::string> found;
    } cases[] = {
        {"EIGA0003.KRN", "EIGA0003.KRN"},
        {"EIGA0004.KRN", "eiga0004.krn"},
        {"EIGA0005.KRN", "EIGA0005.KRN"},  // the exact spelling wins
        {"EIGA0006.KRN", "Eiga0006.Krn"},  // else the byte-wise smallest spelling
        {"EIGA0009.KRN", std::nullopt},
    };
    // The listing read once, the readers and the writers' lookup under the
    // lock answer as the file system does.
    Collection collection = testing::CollectionIn(dir.path());
    // The listing must be read after the files are made, or the two lookups through it below would
    // not know the other spellings.
    RereadListing(collection);
    for (const Case& c : cases) {
        auto found = FindCollectionFile(dir.File(c.asked));
        EXPECT_EQ(found, c.found ? std::optional(dir.File(*c.found)) : std::nullopt) << c.asked;
        // Unlike Find, this one has an answer when no file exists: the path as it was asked for.
        EXPECT_EQ(SpellingInListing(collection, dir.File(c.asked)), dir.File(c.found.value_or(c.asked)));
        EXPECT_EQ(collection.listing.Find(dir.File(c.asked)), found) << c.asked;
        // A missing file is no failure here: EIGA0009.KRN gives a result with exists false and the
        // asked path, the place where a new file would go.
        const std::optional<ReplacedFile> replaced = FindReplacedFile(dir.File(c.asked));
        ASSERT_TRUE(replaced) << c.asked;
        EXPECT_EQ(replaced->exists, c.found.has_value()) << c.asked;
        EXPECT_EQ(replaced->path, dir.File(c.found.value_or(c.asked))) << c.asked;
    }
}

TEST(CollectionFiles, AListingLearnsOfTheFilesAPassMakesAndDeletes) {
    TempDir dir;
    Make(dir, "eiga0005.krn", Kind::File);
    Make(dir, ".EIGAIDX1.KRN.0123abcd", Kind::File);
    CollectionListing listing(testing::CollectionIn(dir.path()).dataDir);
    EXPECT_EQ(listing.HiddenNames(), std::vector<std::string>{".EIGAIDX1.KRN.0123abcd"});
    EXPECT_EQ(listing.Find(dir.File(".EIGAIDX1.KRN.0123abcd")), std::nullopt);  // never a collection file

    // From here on nothing changes on disk; the listing answers from what it is told. Index file 1
    // is found though it was never made, and at the end eiga0005.krn is gone for the listing while
    // it still lies in the folder.
    listing.Added(dir.File("EIGAIDX1.KRN"));
    EXPECT_EQ(listing.Find(dir.File("EIGAIDX1.KRN")), dir.File("EIGAIDX1.KRN"));
    listing.Added(dir.File("EIGA0005.KRN"));
    EXPECT_EQ(listing.Find(dir.File("EIGA0005.KRN")), dir.File("EIGA0005.KRN"));  // the exact spelling wins
    listing.Removed(dir.File("EIGA0005.KRN"));
    // Both spellings must be held side by side, so that taking away the exact one brings the other
    // back.
    EXPECT_EQ(listing.Find(dir.File("EIGA0005.KRN")), dir.File("eiga0005.krn"));
    listing.Removed(dir.File("eiga0005.krn"));
    EXPECT_EQ(listing.Find(dir.File("EIGA0005.KRN")), std::nullopt);
}

// The program keeps one listing per command while krn, or another copy of
// the program, may make files: a memo file made under its own name must be
// read, not overwritten as if there were none.
TEST(CollectionFiles, AListingFindsAFileMadeSinceUnderTheNameAskedFor) {
    TempDir dir;
    Collection collection = testing::CollectionIn(dir.path());
    // The folder is scanned while still empty, so both files below are newer than anything the
    // listing can hold.
    ScanCollection(collection);
    Make(dir, "EIGAMEMO.KRN", Kind::File);
    Make(dir, "mus_memo.krn", Kind::File);
    EXPECT_EQ(collection.listing.Find(dir.File("EIGAMEMO.KRN")), dir.File("EIGAMEMO.KRN"));
    EXPECT_EQ(collection.listing.Find(dir.File("MUS_MEMO.KRN")), std::nullopt);  // another spelling: the next listing
    RereadListing(collection);
    EXPECT_EQ(collection.listing.Find(dir.File("MUS_MEMO.KRN")), dir.File("mus_memo.krn"));
}

TEST(CollectionFiles, OnlyRegularFilesAndLinksToThemAreCollectionFiles) {
    struct Case {
        Kind kind;
        bool isFile;
    } cases[] = {
        {Kind::File, true},        {Kind::LinkToFile, true}, {Kind::Directory, false},
        {Kind::BrokenLink, false}, {Kind::Fifo, false},      {Kind::Socket, false},
    };
    for (const Case& c : cases) {
        // The first name is the very one asked for, the second is found only by comparing without
        // case. An entry of the wrong kind must be turned down on both ways.
        for (const std::string name : {"EIGA0003.KRN", "eiga0003.krn"}) {
            // A new folder for each round, so neither an earlier entry nor its target.bin is left
            // over.
            TempDir dir;
            Make(dir, name, c.kind);
            Collection collection = testing::CollectionIn(dir.path());
            EXPECT_EQ(DataFileExists(collection, 0, 3), c.isFile) << name << " kind " << int(c.kind);
            EXPECT_EQ(CollectionListing(collection.dataDir).Find(DataFilePath(collection.dataDir, 0, 3)).has_value(),
                      c.isFile)
                << name << " kind " << int(c.kind);
            ScanCollection(collection);
            // The one file has number 3 but counts 100: files are counted, not the numbers up to
            // the highest.
            EXPECT_EQ(collection.categoryCounts[0], c.isFile ? 100 : 0) << name << " kind " << int(c.kind);
        }
    }
}

// Each file counts 100, whatever it holds; Make writes a single byte. EIGA0000, EIGA0001 and
// EIGA0005 thus give 300, not 600. The number itself is not checked closely, as EIGA0100 and
// EIGA7XYZ both count, while memo and index files do not.
TEST(CollectionFiles, ScanCountsDataFilesByNameAlone) {
    using Counts = std::array<std::uint16_t, CategoryTotal>;
    struct Case {
        std::vector<std::string> names;
        Counts counts;
        // The largest of the category counts, but 100 at the least, even when the folder is empty.
        std::uint16_t maxRecords;
    } cases[] = {
        {{}, {0, 0, 0, 0, 0, 0}, 100},
        {{"EIGA0000.KRN", "EIGA0001.KRN", "EIGA0005.KRN", "MUS_0003.KRN"}, {300, 100, 0, 0, 0, 0}, 300},
        {{"EIGAMEMO.KRN", "EIGAIDX1.KRN", "EIGAIDXA.KRN", "COOK0000.KRN"}, {0, 0, 0, 0, 100, 0}, 100},
        {{"EIGA0100.KRN", "EIGA7XYZ.KRN"}, {200, 0, 0, 0, 0, 0}, 200},
        {{"EIGA0001.TXT", "EIGA0001.KRN.BAK", "EIGA0001", ".EIGA0002.KRN", "XEIGA0001.KRN"}, {0, 0, 0, 0, 0, 0}, 100},
        {{"eiga0003.krn", "Mus_0001.Krn", "zatu0099.KRN"}, {100, 100, 0, 0, 0, 100}, 100},
        {{"EIGA0003.KRN", "eiga0003.krn"}, {100, 0, 0, 0, 0, 0}, 100},  // one file in two spellings
        {{"BOOK0000.KRN", "BOOK0001.KRN", "TAMB0042.KRN"}, {0, 0, 200, 100, 0, 0}, 200},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const std::string& name : c.names) Make(dir, name, Kind::File);
        Collection collection = testing::CollectionIn(dir.path());
        ScanCollection(collection);
        EXPECT_EQ(collection.categoryCounts, c.counts) << ::testing::PrintToString(c.names);
        EXPECT_EQ(collection.maxRecords, c.maxRecords) << ::testing::PrintToString(c.names);
    }
}

TEST(CollectionFiles, ScanOfADirectoryThatCannotBeListedFindsNothing) {
    Collection collection = testing::CollectionIn("/nonexistent-karuno-dir/");
    // Filled with 7 beforehand, so the zeros expected below can only come from the scan, which
    // must clear old counts even when it cannot read the folder.
    collection.categoryCounts.fill(7);
    ScanCollection(collection);
    EXPECT_EQ(collection.categoryCounts, (std::array<std::uint16_t, CategoryTotal>{}));
    EXPECT_EQ(collection.maxRecords, 100);
}

}  // namespace
}  // namespace karuno
