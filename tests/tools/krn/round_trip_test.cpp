// export --format pack | pack makes the same data files, and pack --append
// fills the newest file's empty records keeping every byte it held.
#include <filesystem>

#include "collection/data_file.h"
#include "collection/file_replacement.h"
#include "collection/index_files.h"
#include "tests/support/sjis.h"
#include "tests/tools/krn/krn_fixture.h"
#include "collection/data_file_bytes.h"

namespace karuno::testing {
namespace {

// Every data file of `category` in `dir`, by name.
std::vector<std::string> DataFiles(const std::string& dir, int category) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The prefix is four letters, so EIGA0000.KRN has 4 + 4 + 4 = 12 characters. The length is
        // tested before name[4] is read, which keeps that index in range for shorter names. The
        // match is case-sensitive, so a lower-case file name is not listed.
        if (name.starts_with(Categories[category].prefix) && name.size() == 12 && std::isdigit(name[4]))
            names.push_back(name);
    }
    // directory_iterator gives entries in no set order, and the caller compares two of these lists
    // element by element.
    std::sort(names.begin(), names.end());
    return names;
}

// Pipes the pack-format export of each category straight into pack and compares the resulting
// files with the generated ones, once through Shift_JIS and once through UTF-8.
TEST(KrnRoundTrip, ExportAsPackSourceThenPackMakesTheSameFilesByteForByte) {
    TempDir original;
    generator::GeneratorOptions options;
    options.seed = 11;
    // With a gap, such as files 0 and 2, the packed files would get other names than the originals
    // and the comparison of the name lists would fail.
    options.files.fill({0, 1, 2});  // numbered without gaps, as pack numbers them
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(original.path(), options, error)) << error;

    for (const bool sjis : {true, false}) {
        // Each encoding gets an empty directory of its own, so files packed in the first pass
        // cannot stand in for ones the second pass failed to write.
        TempDir copy;
        for (int category = 0; category < CategoryTotal; ++category) {
            const std::string prefix = Categories[category].prefix;
            SCOPED_TRACE(prefix + (sjis ? " --sjis" : " UTF-8"));
            std::vector<std::string> exportArgs = {"export", original.path(), prefix, "--format=pack"};
            if (sjis) exportArgs.push_back("--sjis");
            const KrnResult exported = Krn(exportArgs);
            ASSERT_EQ(exported.code, 0) << exported.err;

            // The "-" makes pack read its source from standard input, which Krn is given as its
            // second argument. The --sjis flag must match on both sides, or pack would read the
            // exported bytes in the wrong encoding.
            std::vector<std::string> packArgs = {"pack", prefix, "-", "-o", copy.path()};
            if (sjis) packArgs.push_back("--sjis");
            const KrnResult packed = Krn(packArgs, exported.out);
            ASSERT_EQ(packed.code, 0) << packed.err;
            EXPECT_EQ(packed.out, prefix + "0000.KRN: 100 records\n" + prefix + "0001.KRN: 100 records\n" + prefix +
                                      "0002.KRN: 100 records\n");

            const std::vector<std::string> files = DataFiles(original.path(), category);
            // This must hold before the loop below: a missing copy stops the test here instead of
            // being read, and an extra one is noticed too.
            ASSERT_EQ(DataFiles(copy.path(), category), files);
            for (const std::string& name : files) {
                SCOPED_TRACE(name);
                // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary
                // files; the trace gives the file's name.
                EXPECT_TRUE(ReadFileBytes(copy.File(name)) == ReadFileBytes(original.File(name)));
            }
        }
    }
}

// Plants one malformed record at a time in an otherwise good file and expects export to stop with
// code 2, an empty output and a message naming the record and its fault.
TEST(KrnRoundTrip, RecordsPackCouldNotMakeAgainAreRefusedBeforeAnythingIsPrinted) {
    TempDir dir;
    const std::string good = datafile::RecordText({Sjis("名前"), Sjis("分類"), "ID"});
    struct Bad {
        const char* name;
        std::string record;
        const char* why;
    };
    const std::vector<Bad> bad = {
        {"a lone LF", "a\nb\r\nc\r\nd\r\n---\r\n", "line 1 holds a NUL, 0x1A, lone CR or lone LF byte"},
        {"too few field lines", "a\r\nb\r\n---\r\n", "has 2 field lines; pack wants 3"},
        {"no end line", "a\r\nb\r\nc\r\nd\r\n", "does not end with a line beginning with ---"},
        {"a field line that reads as an end line", "a\r\n--- b\r\nc\r\n---\r\n", "line 2 begins with --- before the end line"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        std::vector<std::string> records(100, good);
        // Slot 42 of file 0001 is serial 1 * 100 + 42 = 0142, the number the message must show.
        records[42] = b.record;
        ASSERT_TRUE(datafile::WriteDataFile(dir.File("COOK0001.KRN"), records));
        const KrnResult exported = Krn({"export", dir.path(), "COOK", "--format", "pack"});
        EXPECT_EQ(exported.code, 2);
        // Forty-two good records come before the bad one, so an export that printed as it went
        // would leave text here.
        EXPECT_EQ(exported.out, "");
        EXPECT_NE(exported.err.find(std::string("record 0142 ") + b.why), std::string::npos) << exported.err;
    }
    // A character UTF-8 would bring back as another one's bytes: only --sjis copies it.
    std::vector<std::string> records(100, good);
    records[7] = datafile::RecordText({"\xED\x40", "b", "c"});  // NEC-selected IBM 纊, also at 0xFA5C
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("COOK0001.KRN"), records));
    const KrnResult utf8 = Krn({"export", dir.path(), "COOK", "--format", "pack"});
    EXPECT_EQ(utf8.code, 2);
    EXPECT_NE(utf8.err.find("record 0107 line 1 holds bytes that UTF-8 cannot carry back unchanged"), std::string::npos)
        << utf8.err;
    // The same file passes once no conversion is asked for, which shows that the refusal above
    // comes from the encoding and not from the record's form.
    EXPECT_EQ(Krn({"export", dir.path(), "COOK", "--format", "pack", "--sjis"}).code, 0);
}

// The source file has a lower-case name, while pack writes its copy under the upper-case one, so
// only the contents are compared. The options also stand before the directory here, unlike in the
// other export calls.
TEST(KrnRoundTrip, ExportAsPackSourceFindsDataFilesWhateverTheCaseOfTheirNames) {
    TempDir dir;
    TempDir copy;
    std::vector<std::string> records(100, datafile::RecordText({"a", "b", "c"}));
    // One record that differs from the other 99 makes the comparison notice records that were
    // moved or swapped.
    records[5] = datafile::RecordText({"lower", "case", "name"});
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("cook0000.krn"), records));
    const KrnResult exported = Krn({"export", "--sjis", "--format", "pack", dir.path(), "COOK"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    ASSERT_EQ(Krn({"pack", "--sjis", "COOK", "-", "-o", copy.path()}, exported.out).code, 0);
    EXPECT_TRUE(ReadFileBytes(copy.File("COOK0000.KRN")) == ReadFileBytes(dir.File("cook0000.krn")));
}

// A 料理 source record.
std::string CookSource(int n) { return "料理" + std::to_string(n) + "\n肉\nC" + std::to_string(n) + "\n---\n"; }

// An empty slot as it is stored: three blank field lines and the end line, with CRLF. CookSource
// above gives pack's input instead, which is UTF-8 with plain LF.
std::string EmptyCookRecord() { return "\r\n\r\n\r\n---\r\n"; }

// Appends 75 records to a file with 70 empty slots, so that one run both fills the newest file and
// starts the next. It then checks the old bytes, the serials, the list order and the index files,
// and appends once more.
TEST(KrnPackAppend, FillsTheNewestFilesEmptyRecordsKeepingEveryByteItHeld) {
    TempDir dir;
    TempDir source;
    // A hand-made newest file: bytes between its table and its records, 30
    // records, 70 empty ones; an older file before it.
    std::vector<std::string> records;
    for (int n = 0; n < 30; ++n) records.push_back(datafile::RecordText({Sjis("古い" + std::to_string(n)), "x", "y"}));
    while (records.size() < 100) records.push_back(EmptyCookRecord());
    datafile::Layout layout;
    // The extra bytes push the records away from the end of the table, so an append that laid the
    // file out afresh would lose them and fail the byte comparison below.
    layout.gap = "made by hand\r\n";
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("COOK0003.KRN"), records, layout));
    // The older file consists of empty slots only. It tempts an append that looks for the first
    // free slot anywhere instead of in the newest file.
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("COOK0000.KRN"), std::vector<std::string>(100, EmptyCookRecord())));
    const std::string before = ReadFileBytes(dir.File("COOK0003.KRN"));
    const std::string older = ReadFileBytes(dir.File("COOK0000.KRN"));
    // Index files must exist before the append; otherwise there would be nothing to refresh and
    // the later checks of them would mean nothing.
    ASSERT_EQ(Krn({"index", dir.path(), "set", "COOK", "名称"}).code, 0);

    std::string text;
    // Slots 30 to 99 of COOK0003 take 料理0 to 料理69, and the remaining five become 0400 to 0404.
    for (int n = 0; n < 75; ++n) text += CookSource(n);
    WriteFileBytes(source.File("new.txt"), text);
    const KrnResult append = Krn({"pack", "COOK", source.File("new.txt"), "-o", dir.path(), "--append"});
    ASSERT_EQ(append.code, 0) << append.err;
    EXPECT_EQ(append.out, "COOK0003.KRN: 70 records added\nCOOK0004.KRN: 5 records and 95 empty ones\n");
    EXPECT_NE(append.err.find("refreshed"), std::string::npos) << append.err;

    // Every byte before the first empty record is as it was, but for the
    // table fields of the slots filled.
    const std::string after = ReadFileBytes(dir.File("COOK0003.KRN"));
    SlotOffsets old{};
    ReadSlotOffsets(before, old);
    // Slot 30 is the first empty one, so its old offset marks the end of the bytes that must
    // survive. It is read from the copy taken before the append.
    const auto cut = static_cast<std::size_t>(old[30]);
    ASSERT_GT(after.size(), cut);
    // A table entry takes 8 bytes, so the first 240 bytes belong to the 30 records already there.
    // Entries from slot 30 on may change, as the filled records have new lengths.
    EXPECT_EQ(after.substr(0, 30 * 8), before.substr(0, 30 * 8));
    // This stretch holds the hand-made gap and the 30 old records.
    EXPECT_TRUE(after.substr(OffsetTableSize, cut - OffsetTableSize) == before.substr(OffsetTableSize, cut - OffsetTableSize));
    EXPECT_EQ(ReadFileBytes(dir.File("COOK0000.KRN")), older);  // only the newest file is touched
    EXPECT_EQ(Krn({"show", dir.path(), "COOK", "0330"}).out, "名称：料理0\n分類：肉\nＩＤ：C0\n\nMemo:\n");
    EXPECT_EQ(Krn({"show", dir.path(), "COOK", "0329"}).out, "名称：古い29\n分類：x\nＩＤ：y\n\nMemo:\n");

    // Newest first, the last record packed heads the list (the empty slots
    // after it are no records); the index files know the new records.
    EXPECT_EQ(Lines(Krn({"list", dir.path(), "COOK"}).out)[0].substr(0, 14), "   1. 料理74");
    // The text matches anywhere in the name: 料理7 itself is at 330 + 7 = 0337, and 料理70 to 料理74 are
    // the five records in the new file.
    EXPECT_EQ(RowSerials(Krn({"search", dir.path(), "COOK", "名称=料理7"}).out),
              (std::vector<std::string>{"0337", "0400", "0401", "0402", "0403", "0404"}));
    Engine engine;
    StartEngine(engine, dir.path());
    EXPECT_FALSE(IndexIsStale(engine.collection, 4));

    // A newest file without empty records: straight on to a new file.
    WriteFileBytes(source.File("more.txt"), CookSource(100));
    const std::string full = ReadFileBytes(dir.File("COOK0003.KRN"));
    // COOK0004 is now the newest file and has 95 empty slots, so the single record goes into slot
    // 5 as serial 0405 and 94 stay empty. COOK0003, filled by the first append, must not change.
    EXPECT_EQ(Krn({"pack", "COOK", source.File("more.txt"), "-o", dir.path(), "--append"}).out,
              "COOK0004.KRN: 1 records added and 94 empty ones left\n");
    EXPECT_EQ(ReadFileBytes(dir.File("COOK0003.KRN")), full);
    const KrnResult found = Krn({"search", "-v", dir.path(), "COOK", "名称=料理100"});
    EXPECT_EQ(RowSerials(found.out), (std::vector<std::string>{"0405"}));
    EXPECT_NE(found.err.find("through index files"), std::string::npos);
}

// Sixty empty slots leave plenty of room for the one new record, so the held lock is the only
// thing that can stop this append.
TEST(KrnPackAppend, WaitsForTheWriterLockAndLeavesTheFileAloneWithoutIt) {
    TempDir dir;
    TempDir source;
    std::vector<std::string> records(40, datafile::RecordText({"a", "b", "c"}));
    while (records.size() < 100) records.push_back(EmptyCookRecord());
    ASSERT_TRUE(datafile::WriteDataFile(dir.File("COOK0000.KRN"), records));
    const std::string before = ReadFileBytes(dir.File("COOK0000.KRN"));
    WriteFileBytes(source.File("new.txt"), CookSource(1));

    // Another writer holds the collection's lock for longer than pack waits.
    const WriterLock other(dir.File("COOK0000.KRN"));
    // The lock object lives until the end of the test, so it is still held while pack runs and
    // when the file is read again.
    ASSERT_TRUE(other.IsHeld());
    const KrnResult append = Krn({"pack", "COOK", source.File("new.txt"), "-o", dir.path(), "--append"});
    EXPECT_EQ(append.code, 2);
    EXPECT_NE(append.err.find("another program is writing the collection"), std::string::npos) << append.err;
    EXPECT_EQ(ReadFileBytes(dir.File("COOK0000.KRN")), before);
}

}  // namespace
}  // namespace karuno::testing
