#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <variant>
#include <thread>

#include "matching/folded_search.h"
#include "matching/match_pattern.h"
#include "tools/generator/collection_generator.h"
#include "search/candidate_index.h"
#include "search/query.h"
#include "search/record_matcher.h"
#include "search/search_conditions.h"
#include "search/whole_text_search.h"
#include "tests/search/collection_fixture.h"
#include "tests/support/sjis.h"
#include "tests/support/fold_levels.h"

namespace karuno {
namespace {

using testing::CollectingSink;
using testing::MakeRecord;
using testing::ReadFileBytes;
using testing::Sjis;
using testing::TempDir;
using testing::TestCollection;
using testing::WriteFileBytes;

using Found = std::vector<std::pair<int, int>>;

// Every test keeps its cache in a folder of its own, with caching on.
class CandidateIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", cacheHome.path().c_str(), 1);
        ::unsetenv("KARUNO_NO_CACHE");
    }

    // The hits of the search through the cache as it stands (made where it
    // is missing when `use` says so), and of reading every record.
    Found Search(const Collection& collection, int category, const WholeTextQuery& query,
                 CandidateIndexUse use = CandidateIndexUse::ReadIndex) {
        CollectingSink sink;
        EXPECT_TRUE(SearchWholeText(collection, collection.listing, category, query, sink, use));
        return sink.found;
    }
    Found Scan(const Collection& collection, int category, const WholeTextQuery& query) {
        ::setenv("KARUNO_NO_CACHE", "1", 1);
        Found found = Search(collection, category, query);
        ::unsetenv("KARUNO_NO_CACHE");
        return found;
    }
    std::string CacheFile(const Collection& collection, int category) {
        return CandidateCachePath(*CandidateCacheFolder(collection.dataDir), category);
    }

    TempDir cacheHome;
};

// The candidate cache of `category` as a search of `collection` opens it.
CandidateCache OpenCache(const Collection& collection, int category) {
    return CandidateCache::Open(*CandidateCacheFolder(collection.dataDir), category, collection.dataDir);
}

// The collection in `dir` as another spelling reaches it.
Collection CollectionAt(const std::string& dir) {
    Collection collection;
    collection.dataDir = dir;
    ScanCollection(collection);
    return collection;
}

// Data files must be older than the time granularity of their file system
// when the cache reads them, or it does not trust what it read.
void LetTimesSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

// Pieces of record texts: kanji, kana of both widths, Latin letters and
// digits of both widths, the bytes the plain search passes over (blanks,
// ideographic spaces, line ends) and the rows of folding that join or
// split characters (voiced half-width kana).
std::vector<std::string> Pieces() {
    std::vector<std::string> pieces;
    for (const char* utf8 : {"字幕", "映画", "ロック", "ﾛｯｸ", "ｶﾞｯｺｳ", "ﾊﾟﾝ", "ひらがな", "東京", "、", "。", "ー", "原作",
                             "Ｒｉｖｅｒ", "ＳＦ", "鰐", "行", "s", "River", "river", "sf", "1995", "　", " ", "\r\n",
                             "ﾞ", "ﾟ", "ｱ", "ア", "あ", "a", "A", "-", ",", "/",
                             // What the strong fold joins: kana of both kinds, marks
                             // that need the character before or after, forms of
                             // several characters and variant kanji.
                             "ろっく", "こ", "ゝ", "ゞ", "ヽ", "ヾ", "々", "佐", "゛", "う", "ウ゛ァ", "〜", "―",
                             "ね", "髙", "高", "㈱", "（株）", "㌔", "キロ", "①", "1", "こーロ", "佐々"})
        pieces.push_back(Sjis(utf8));
    return pieces;
}

// A generated collection of `files` data files of 料理 (category 4) whose
// comment lines are strung from the pieces.
std::vector<std::string> GeneratedRecords(std::mt19937& random, const std::vector<std::string>& pieces) {
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> pieceCount(0, 30);
    std::vector<std::string> records;
    for (int s = 0; s < SlotsPerFile; ++s) {
        std::string line;
        for (int k = pieceCount(random); k > 0; --k) line += pieces[pick(random)];
        records.push_back(MakeRecord(4, {"dish " + std::to_string(s)}, {testing::Utf8(line)}));
    }
    // The last record without its end line runs to the end of the file, so
    // that a text ends in bytes of its own rather than in "---".
    records.back() = records.back().substr(0, records.back().size() - 5);
    return records;
}

// Terms taken from the records' own bytes (so that many are found): one
// byte, two bytes, and longer stretches, from the text as it stands
// (across blanks and line ends) and from pieces; each as the dialog would
// prepare it, plain, fuzzy and strong.
std::vector<WholeTextQuery> GeneratedQueries(std::mt19937& random, const std::vector<std::string>& records,
                                             const std::vector<std::string>& pieces) {
    std::vector<WholeTextQuery> queries;
    std::uniform_int_distribution<std::size_t> pickRecord(0, records.size() - 1);
    std::uniform_int_distribution<std::size_t> pickPiece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 7);
    for (int k = 0; k < 120; ++k) {
        std::string text;
        if (k % 10 == 5) {
            // The end of a file's last record: its last bytes.
            const std::string& last = records[SlotsPerFile * (1 + k % 3) - 1];
            text = last.substr(last.size() - std::min<std::size_t>(last.size(), 1 + k % 3));
        } else if (k % 4 == 0) {
            text = pieces[pickPiece(random)] + (k % 8 == 0 ? pieces[pickPiece(random)] : "");
        } else {
            const std::string& record = records[pickRecord(random)];
            std::uniform_int_distribution<std::size_t> start(0, record.size() - 1);
            text = record.substr(start(random), static_cast<std::size_t>(k % 3 == 0 ? 1 + k % 2 : length(random)));
        }
        for (FoldLevel level : {FoldLevel::Stripped, FoldLevel::Fuzzy, FoldLevel::Strong}) {
            const std::string pattern = WholeTextPattern(text, level);
            if (!pattern.empty()) queries.push_back({pattern, level});
        }
    }
    // Terms that stand for other words (as romaji do): a hit holds any one.
    for (int k = 0; k < 20; ++k) {
        const FoldLevel level = testing::FuzzyIf(k % 2 == 1);
        const std::string term = WholeTextPattern(pieces[pickPiece(random)], level);
        if (term.empty() || term.find(',') != std::string::npos || ReadRange(term.c_str())) continue;
        WholeTextQuery query{term, level};
        if (k % 4 < 2) {
            const std::string second = WholeTextPattern(pieces[pickPiece(random)], level);
            if (!second.empty() && second.find(',') == std::string::npos) query.pattern += "," + second;
        }
        query.alternatives[term] = {pieces[pickPiece(random)], pieces[pickPiece(random)]};
        queries.push_back(std::move(query));
    }
    queries.push_back({WholeTextPattern(Sjis("ロック,字幕"), FoldLevel::Stripped), FoldLevel::Stripped});
    queries.push_back({WholeTextPattern(Sjis("ﾛｯｸ,ｶﾞ"), FoldLevel::Fuzzy), FoldLevel::Fuzzy});
    // The strong fold, and queries of the query language: words ANDed, ORed
    // and negated, from the pieces (those that parse as words). The strong
    // forms of a few pieces, each written by a row, a mark, or over a mark
    // the fold drops.
    for (const char* typed : {"こロ", "佐佐", "バ", "（株）", "キロ", "こっく"})
        queries.push_back({WholeTextPattern(Sjis(typed), FoldLevel::Strong), FoldLevel::Strong});
    for (int k = 0; k < 30; ++k) {
        const std::string& piece = pieces[pickPiece(random)];
        const std::string pattern = WholeTextPattern(piece, FoldLevel::Strong);
        if (!pattern.empty()) queries.push_back({pattern, FoldLevel::Strong});
    }
    const auto word = [&] {
        for (;;) {
            const std::string piece = pieces[pickPiece(random)];
            const ParsedQuery parsed = ParseQuery(piece);
            if (parsed.query && parsed.query->clauses.size() == 1 && !parsed.query->clauses[0].negated &&
                piece.find_first_of("|-\"") == std::string::npos)
                return piece;
        }
    };
    const std::vector<std::string> forms = {"A B", "A|B", "A -B", "A|B C", "-A B|C", "A B -C|D"};
    for (int k = 0; k < 60; ++k) {
        std::string text;
        for (char c : forms[static_cast<std::size_t>(k) % forms.size()])
            text += c >= 'A' && c <= 'D' ? word() : std::string(1, c);
        for (FoldLevel level : {FoldLevel::Stripped, FoldLevel::Fuzzy, FoldLevel::Strong}) {
            WholeTextQuery query{"", level};
            query.query = ParseQuery(text).query;
            if (query.query && !CheckQuery(*query.query, 4, level)) queries.push_back(std::move(query));
        }
    }
    return queries;
}


// The terms of a pattern as the index is asked for them.
std::vector<std::string_view> TermsOf(const std::string& pattern) {
    std::vector<std::string_view> terms;
    EveryTerm(pattern.c_str(), [&](std::string_view term) {
        terms.push_back(term);
        return true;
    });
    return terms;
}

TEST_F(CandidateIndexTest, CandidatesHoldEveryHitOfReadingEveryRecord) {
    const std::vector<std::string> pieces = Pieces();
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        TestCollection c;
        std::vector<std::string> all;
        for (int f = 0; f < 3; ++f) {
            std::vector<std::string> records = GeneratedRecords(random, pieces);
            all.insert(all.end(), records.begin(), records.end());
            c.WriteDataFile(4, f, records);
        }
        c.Start(4);
        const Collection& collection = c.engine.collection;
        LetTimesSettle();
        ASSERT_TRUE(BuildCandidateIndex(collection, collection.listing, 4));

        const CandidateCache cache = OpenCache(collection, 4);
        std::string buffer;
        int narrowed = 0;
        int queriesNarrowed = 0;
        int strongNarrowed = 0;
        for (const WholeTextQuery& query : GeneratedQueries(random, all, pieces)) {
            const char* levels[] = {" plain", " fuzzy", " strong"};
            SCOPED_TRACE(::testing::PrintToString(query.pattern) + (query.query ? " query" : "") +
                         levels[static_cast<int>(query.level)]);
            const Found scanned = Scan(collection, 4, query);
            ASSERT_EQ(Search(collection, 4, query), scanned);
            auto made = RecordMatcher::Make(query, 4);
            ASSERT_TRUE(std::holds_alternative<RecordMatcher>(made));
            const std::optional<RecordMatcher::IndexedClauses> clauses = std::get<RecordMatcher>(made).IndexedTerms();
            if (!clauses) continue;  // every record is read
            queriesNarrowed += query.query ? 1 : 0;
            strongNarrowed += query.level == FoldLevel::Strong ? 1 : 0;
            for (int f = 0; f < 3; ++f) {
                const std::string path = *collection.listing.Find(DataFilePath(collection.dataDir, 4, f));
                const std::optional<CandidateSection> section = cache.SectionFor(f, *StampOfFile(path), buffer);
                ASSERT_TRUE(section.has_value());
                const SlotSet candidates = section->CandidatesOfClauses(*clauses);
                for (const auto& [file, slot] : scanned) {
                    if (file != f) continue;
                    ASSERT_TRUE(candidates.Has(slot)) << "file " << f << " slot " << slot;
                }
                narrowed += candidates.Count() < SlotsPerFile ? 1 : 0;
            }
        }
        EXPECT_GT(narrowed, 100);  // the index does pass over records
        EXPECT_GT(queriesNarrowed, 20);  // and narrows queries too
        EXPECT_GT(strongNarrowed, 20);   // and the strong fold
    }
}

// Data file 0 of 料理 with record 7 holding `word`, the rest filler.
void WriteWithWord(TestCollection& c, const std::string& word) {
    std::vector<std::string> records;
    for (int s = 0; s < SlotsPerFile; ++s) records.push_back(MakeRecord(4, {"dish"}, {s == 7 ? word : "plain"}));
    c.WriteDataFile(4, 0, records);
}

// A data file rewritten with bytes of the same length and its modification
// time put back: only the change time and the bytes tell. Trusting the old
// section would miss the new hit.
TEST_F(CandidateIndexTest, AFileChangedWithItsSizeAndModificationTimeKeptIsReadAgain) {
    TestCollection c;
    WriteWithWord(c, "apple");
    const Collection& collection = c.Start(4).collection;
    LetTimesSettle();
    const WholeTextQuery query{"melon", FoldLevel::Stripped};
    EXPECT_EQ(Search(collection, 4, query, CandidateIndexUse::MakeIndex), Found{});

    const std::string path = c.dir.File("COOK0000.KRN");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    WriteWithWord(c, "melon");
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    std::optional<SourceStamp> now = StampOfFile(path);
    ASSERT_EQ(now->size, before.st_size);
    ASSERT_EQ(now->modifiedNs, ModifiedNs(before));

    // The old section, were its stamp not checked, names no record.
    const CandidateCache cache = OpenCache(collection, 4);
    ASSERT_TRUE(cache.Holds(0));
    std::string buffer;
    SourceStamp asRecorded = *now;
    asRecorded.changedNs = before.st_ctim.tv_sec * 1'000'000'000LL + before.st_ctim.tv_nsec;
    const std::optional<CandidateSection> stale = cache.SectionFor(0, asRecorded, buffer);
    ASSERT_TRUE(stale.has_value());
    EXPECT_TRUE(stale->Candidates(TermsOf(query.pattern)).Empty());
    EXPECT_FALSE(cache.SectionFor(0, *now, buffer).has_value());

    EXPECT_EQ(Search(collection, 4, query), (Found{{0, 7}}));
}

// A cache file of the previous format: a section for data file 0 with the
// file's own stamp and no unit at all, which would hide every hit were it
// read.
std::string PreviousFormatCache(const SourceStamp& stamp) {
    std::string section = std::string("KRNCAND") + '\x03';
    const std::int64_t fields[] = {stamp.size, stamp.modifiedNs, static_cast<std::int64_t>(stamp.inode),
                                   static_cast<std::int64_t>(stamp.device), stamp.changedNs, 0, 0};
    for (const std::int64_t field : fields) section.append(reinterpret_cast<const char*>(&field), 8);
    section.append(4 + 1024 + 8, '\0');  // no unit, no counts, a checksum
    std::string file = std::string("KRNCATS") + '\x02';
    const std::uint64_t offset = 8 + 1200;
    const std::uint32_t length = static_cast<std::uint32_t>(section.size());
    file.append(reinterpret_cast<const char*>(&offset), 8);
    file.append(reinterpret_cast<const char*>(&length), 4);
    file.append(1200 - 12, '\0');
    return file + section;
}

TEST_F(CandidateIndexTest, ADamagedOrForeignCacheIsPassedOverAndMadeAgain) {
    TestCollection c;
    WriteWithWord(c, "melon");
    c.WriteDataFile(4, 1);
    const Collection& collection = c.Start(4).collection;
    LetTimesSettle();
    const WholeTextQuery query{"melon", FoldLevel::Stripped};
    ASSERT_EQ(Search(collection, 4, query, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
    const std::string file = CacheFile(collection, 4);
    const std::string whole = ReadFileBytes(file);
    const std::string path0 = c.dir.File("COOK0000.KRN");
    const std::string path1 = c.dir.File("COOK0001.KRN");

    // Each damage on its own: the search reads the files, finds the hit,
    // and with MakeIndex writes a cache that serves again.
    const struct {
        const char* name;
        std::string bytes;
    } damages[] = {
        {"truncated in the head", whole.substr(0, 100)},
        {"truncated in a section", whole.substr(0, whole.size() - 30)},
        {"the previous format", PreviousFormatCache(*StampOfFile(path0))},
        {"empty", ""},
    };
    std::string buffer;
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        WriteFileBytes(file, damage.bytes);
        // File 1's section, the last, is damaged or missing in every case.
        EXPECT_FALSE(OpenCache(collection, 4).SectionFor(1, *StampOfFile(path1), buffer).has_value());
        EXPECT_EQ(Search(collection, 4, query), (Found{{0, 7}}));
        EXPECT_EQ(Search(collection, 4, query, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
        const CandidateCache cache = OpenCache(collection, 4);
        EXPECT_TRUE(cache.SectionFor(0, *StampOfFile(path0), buffer).has_value());
        EXPECT_TRUE(cache.SectionFor(1, *StampOfFile(path1), buffer).has_value());
    }

    // A warm search checks a section's head, and each block as it reads
    // it: whatever bit of the cache is flipped, the hit is found.
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string flipped = whole;
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
        WriteFileBytes(file, flipped);
        ASSERT_EQ(Search(collection, 4, query), (Found{{0, 7}})) << "byte " << at;
    }
}

// A cache is read only for the folder it was made for: one copied from
// another folder that holds the same data file (a hard link, so that its
// sections match the file's stamp) is not read.
TEST_F(CandidateIndexTest, TheCacheOfAnotherFolderIsNotRead) {
    TestCollection c;
    WriteWithWord(c, "melon");
    const Collection& collection = c.Start(4).collection;
    TempDir other;
    ASSERT_EQ(::link(c.dir.File("COOK0000.KRN").c_str(), other.File("COOK0000.KRN").c_str()), 0);
    const Collection elsewhere = CollectionAt(other.path());
    LetTimesSettle();
    ASSERT_TRUE(BuildCandidateIndex(elsewhere, elsewhere.listing, 4));
    ASSERT_TRUE(OpenCache(elsewhere, 4).Holds(0));
    std::filesystem::create_directories(*CandidateCacheFolder(collection.dataDir));
    WriteFileBytes(CacheFile(collection, 4), ReadFileBytes(CacheFile(elsewhere, 4)));
    EXPECT_FALSE(OpenCache(collection, 4).Holds(0));
}

// The cache is the user's own: folders 0700 from karuno/ down, files 0600.
// A cache that someone else may have written (a file or folder others may
// write, a file of another user, a folder that is a link) is never read,
// so that a section forged with the data file's own stamp and no record in
// it cannot hide a hit; and nothing is written through such a folder.
TEST_F(CandidateIndexTest, OnlyTheUsersOwnCacheIsReadOrWritten) {
    TestCollection c;
    WriteWithWord(c, "melon");
    const Collection& collection = c.Start(4).collection;
    LetTimesSettle();
    const WholeTextQuery query{"melon", FoldLevel::Stripped};
    const auto modeOf = [](const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    ASSERT_EQ(Search(collection, 4, query, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
    const std::string folder = *CandidateCacheFolder(collection.dataDir);
    const std::string file = CacheFile(collection, 4);
    const std::string home = cacheHome.path() + "karuno";
    for (const std::string& made : {home, home + "/candidates", folder.substr(0, folder.size() - 1)})
        EXPECT_EQ(modeOf(made), 0700u) << made;
    EXPECT_EQ(modeOf(file), 0600u);

    // What someone who may write the cache could put there.
    const auto forge = [&] {
        CandidateSectionBuilder empty;
        CandidateCacheWriter writer(folder, 4, collection.dataDir);
        writer.Put(0, empty.Finish(*StampOfFile(c.dir.File("COOK0000.KRN")), ClockNowNs()));
        ASSERT_TRUE(writer.Commit());
    };
    forge();
    ASSERT_EQ(Search(collection, 4, query), Found{}) << "a forged section of the user's own is believed";

    const std::string real = cacheHome.File("real");
    const struct {
        const char* name;
        std::function<void()> expose;
        bool rootOnly;
        bool folderUnsafe;  // else the file alone: a new one replaces it
    } cases[] = {
        {"the file writable by others", [&] { ::chmod(file.c_str(), 0666); }, false, false},
        {"the folder writable by the group", [&] { ::chmod(folder.c_str(), 0770); }, false, true},
        {"the file of another user", [&] { ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); }, true, false},
        {"the candidates folder a link",
         [&] {
             std::filesystem::rename(home + "/candidates", real);
             std::filesystem::create_directory_symlink(real, home + "/candidates");
         },
         false, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.rootOnly && ::geteuid() != 0) continue;
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(real);
        ASSERT_EQ(Search(collection, 4, query, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
        forge();
        testCase.expose();
        const std::string forged = ReadFileBytes(file);
        EXPECT_EQ(Search(collection, 4, query), (Found{{0, 7}}));
        EXPECT_EQ(Search(collection, 4, query, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
        if (testCase.folderUnsafe) {
            EXPECT_TRUE(ReadFileBytes(file) == forged) << "nothing written there";
        }
    }
}

TEST_F(CandidateIndexTest, AFileChangedJustBeforeItWasReadIsNotTrusted) {
    const SourceStamp recorded{4096, 5'000'000'000, 5'000'000'000, 12, 1};
    const std::int64_t tick = 20'000'000;
    const struct {
        const char* name;
        SourceStamp now;
        std::int64_t readNs;
        bool holds;
    } cases[] = {
        {"unchanged, read long after", recorded, 9'000'000'000, true},
        {"read within a tick of the change", recorded, 5'000'000'000 + tick / 2, false},
        {"read in the same nanosecond", recorded, 5'000'000'000, false},
        {"size changed", {4097, 5'000'000'000, 5'000'000'000, 12, 1}, 9'000'000'000, false},
        {"modification time changed", {4096, 5'000'000'001, 5'000'000'000, 12, 1}, 9'000'000'000, false},
        {"change time changed", {4096, 5'000'000'000, 6'000'000'000, 12, 1}, 9'000'000'000, false},
        {"another inode", {4096, 5'000'000'000, 5'000'000'000, 13, 1}, 9'000'000'000, false},
        {"another device", {4096, 5'000'000'000, 5'000'000'000, 12, 2}, 9'000'000'000, false},
    };
    for (const auto& c : cases) EXPECT_EQ(StampStillHolds(recorded, c.now, c.readNs), c.holds) << c.name;
    // Whole seconds: the file system may keep 2-second steps.
    const SourceStamp coarse{4096, 5'000'000'000, 4'000'000'000, 12, 1};
    EXPECT_FALSE(StampStillHolds(coarse, coarse, 6'500'000'000));
    EXPECT_TRUE(StampStillHolds(coarse, coarse, 7'500'000'000));
}

// A collection whose first cookery file was written and indexed at once,
// so that the index was made within a tick of the file's times. A loaded
// machine may take longer than a tick between the write and the build;
// such a try shows nothing and is made again.
std::unique_ptr<TestCollection> IndexedRightAfterWriting() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto c = std::make_unique<TestCollection>();
        WriteWithWord(*c, "melon");
        const Collection& collection = c->Start(4).collection;
        EXPECT_TRUE(BuildCandidateIndex(collection, collection.listing, 4));
        const SourceStamp stamp = *StampOfFile(c->dir.File("COOK0000.KRN"));
        if (ClockNowNs() - stamp.modifiedNs < TimeGranularityNs(stamp)) return c;
    }
    return nullptr;
}

TEST_F(CandidateIndexTest, AFileWrittenJustBeforeTheCacheIsMadeIsReadAgain) {
    const auto c = IndexedRightAfterWriting();
    if (!c) GTEST_SKIP() << "the machine never built the index within a tick of the write";
    const Collection& collection = c->engine.collection;
    std::string buffer;
    const CandidateCache cache = OpenCache(collection, 4);
    EXPECT_FALSE(cache.SectionFor(0, *StampOfFile(c->dir.File("COOK0000.KRN")), buffer).has_value());
    EXPECT_EQ(Search(collection, 4, {"melon", FoldLevel::Stripped}), (Found{{0, 7}}));
}

TEST_F(CandidateIndexTest, NoCacheIsWrittenWhenCachingIsOffOrNotAskedFor) {
    TestCollection c;
    WriteWithWord(c, "melon");
    const Collection& collection = c.Start(4).collection;
    LetTimesSettle();
    const std::string file = CacheFile(collection, 4);
    EXPECT_EQ(Search(collection, 4, {"melon", FoldLevel::Stripped}), (Found{{0, 7}}));
    EXPECT_FALSE(std::filesystem::exists(file));
    ::setenv("KARUNO_NO_CACHE", "1", 1);
    EXPECT_EQ(Search(collection, 4, {"melon", FoldLevel::Stripped}, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
    EXPECT_FALSE(BuildCandidateIndex(collection, collection.listing, 4));
    EXPECT_FALSE(std::filesystem::exists(file));
    ::unsetenv("KARUNO_NO_CACHE");
    // Never in the collection folder.
    EXPECT_EQ(Search(collection, 4, {"melon", FoldLevel::Stripped}, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(file.rfind(cacheHome.path(), 0), 0u);
    for (const auto& entry : std::filesystem::directory_iterator(c.dir.path()))
        EXPECT_EQ(entry.path().extension(), ".KRN") << entry.path();
}

// A writer killed while it wrote leaves its temporary file in the cache
// folder; the next writer removes it.
TEST_F(CandidateIndexTest, AKilledWritersTemporaryFileIsRemoved) {
    TestCollection c;
    WriteWithWord(c, "melon");
    const Collection& collection = c.Start(4).collection;
    const std::string folder = *CandidateCacheFolder(collection.dataDir);
    std::filesystem::create_directories(folder);
    const std::string leftover = folder + ".COOK.cand.0badf00d";
    WriteFileBytes(leftover, "half");
    LetTimesSettle();
    ASSERT_TRUE(BuildCandidateIndex(collection, collection.listing, 4));
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(CacheFile(collection, 4)));
}

// A data file that changes costs only its own section: the others are
// kept as they were, and a file gone loses its section.
TEST_F(CandidateIndexTest, AChangedFileCostsOnlyItsOwnSection) {
    TestCollection c;
    WriteWithWord(c, "melon");
    c.WriteDataFile(4, 1);
    c.WriteDataFile(4, 2);
    Collection& collection = c.Start(4).collection;
    LetTimesSettle();
    ASSERT_TRUE(BuildCandidateIndex(collection, collection.listing, 4));
    const CandidateCache before = OpenCache(collection, 4);
    std::string kept;
    const std::string path1 = c.dir.File("COOK0001.KRN");
    ASSERT_TRUE(before.SectionFor(1, *StampOfFile(path1), kept).has_value());

    WriteWithWord(c, "lemon");
    std::filesystem::remove(c.dir.File("COOK0002.KRN"));
    RereadListing(collection);
    LetTimesSettle();
    EXPECT_EQ(Search(collection, 4, {"lemon", FoldLevel::Stripped}, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
    const CandidateCache after = OpenCache(collection, 4);
    std::string buffer;
    ASSERT_TRUE(after.SectionFor(1, *StampOfFile(path1), buffer).has_value());
    EXPECT_EQ(buffer, kept);
    const std::string path0 = c.dir.File("COOK0000.KRN");
    EXPECT_TRUE(after.SectionFor(0, *StampOfFile(path0), buffer).has_value());
    EXPECT_FALSE(after.Holds(2));
}

// The inode of a file, 0 when there is none: a cache file written anew is
// a new file.
std::uint64_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_ino) : 0;
}

// A term in nearly every record is searched as if there were no cache:
// its sections are neither read nor made again, even one whose data file
// changed, which the next search that narrows makes again.
TEST_F(CandidateIndexTest, ATermInNearlyEveryRecordLeavesTheCacheAsItIs) {
    TestCollection c;
    WriteWithWord(c, "melon");
    c.WriteDataFile(4, 1);
    Collection& collection = c.Start(4).collection;
    LetTimesSettle();
    ASSERT_TRUE(BuildCandidateIndex(collection, collection.listing, 4));
    const std::string file = CacheFile(collection, 4);
    const std::uint64_t made = InodeOf(file);
    c.WriteDataFile(4, 1, {MakeRecord(4, {"dish"}, {"lemon"})});
    RereadListing(collection);
    LetTimesSettle();

    const WholeTextQuery everywhere{"plain", FoldLevel::Stripped};
    EXPECT_EQ(Search(collection, 4, everywhere, CandidateIndexUse::MakeIndex), Scan(collection, 4, everywhere));
    EXPECT_EQ(InodeOf(file), made) << "the cache was written";
    EXPECT_EQ(Search(collection, 4, {"lemon", FoldLevel::Stripped}, CandidateIndexUse::MakeIndex), (Found{{1, 0}}));
    EXPECT_NE(InodeOf(file), made);
}

// Every spelling of one folder shares its cache: a search through another
// spelling keeps every section and writes nothing.
TEST_F(CandidateIndexTest, EverySpellingOfTheFolderSharesItsSections) {
    TestCollection c;
    WriteWithWord(c, "melon");
    c.WriteDataFile(4, 1);
    const Collection& collection = c.Start(4).collection;
    LetTimesSettle();
    ASSERT_EQ(Search(collection, 4, {"melon", FoldLevel::Stripped}, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
    const std::string file = CacheFile(collection, 4);
    const std::uint64_t made = InodeOf(file);
    ASSERT_NE(made, 0u);

    const std::string dir = c.dir.path();  // absolute, ending in '/'
    TempDir links;
    const std::string link = links.File("link");
    std::filesystem::create_directory_symlink(dir, link);
    const std::string cwd = std::filesystem::current_path().string();
    const std::string relative = std::filesystem::relative(dir, cwd).string() + "/";
    const struct {
        const char* name;
        std::string dir;
    } spellings[] = {
        {"relative", relative},
        {"relative from ./", "./" + relative},
        {"doubled slashes", "/" + dir.substr(0, dir.size() - 1) + "//"},
        {"without the trailing slash", dir.substr(0, dir.size() - 1) + "/./"},
        {"through a link", link + "/"},
    };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling.name);
        const Collection other = CollectionAt(spelling.dir);
        ASSERT_EQ(other.categoryCounts[4], 200);
        EXPECT_EQ(CacheFile(other, 4), file);
        EXPECT_EQ(Search(other, 4, {"melon", FoldLevel::Stripped}, CandidateIndexUse::MakeIndex), (Found{{0, 7}}));
        EXPECT_EQ(InodeOf(file), made) << "the cache was made again";
    }
}

// A data file whose change time alone moved (a chmod, a new hard link), or
// that was written just before its section was made, keeps its section
// when its records still read as they did: the section is stamped anew,
// so the next search trusts it by the stamp alone. Records that changed
// with the size and the times kept are read again.
TEST_F(CandidateIndexTest, ASectionInDoubtIsCheckedByItsRecordsNotThrownAway) {
    const struct {
        const char* name;
        bool settle;                            // the times settle before the cache is made
        std::function<void(TestCollection&)> change;
        bool holds;
    } cases[] = {
        {"permissions changed", true,
         [](TestCollection& c) { ASSERT_EQ(::chmod(c.dir.File("COOK0000.KRN").c_str(), 0444), 0); }, true},
        {"a hard link made", true,
         [](TestCollection& c) {
             ASSERT_EQ(::link(c.dir.File("COOK0000.KRN").c_str(), c.dir.File("other.bin").c_str()), 0);
         },
         true},
        {"written just before the cache was made", false, [](TestCollection&) {}, true},
        {"rewritten with its size and modification time kept", true,
         [](TestCollection& c) {
             const std::string path = c.dir.File("COOK0000.KRN");
             struct stat before {};
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             WriteWithWord(c, "lemon");
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         false},
    };
    for (const auto& change : cases) {
        SCOPED_TRACE(change.name);
        std::unique_ptr<TestCollection> made;
        if (change.settle) {
            made = std::make_unique<TestCollection>();
            WriteWithWord(*made, "melon");
            const Collection& collection = made->Start(4).collection;
            LetTimesSettle();
            ASSERT_TRUE(BuildCandidateIndex(collection, collection.listing, 4));
        } else {
            made = IndexedRightAfterWriting();
            if (!made) continue;  // never within a tick on this machine
        }
        TestCollection& c = *made;
        const Collection& collection = c.engine.collection;
        change.change(c);
        LetTimesSettle();
        const std::string path = c.dir.File("COOK0000.KRN");
        const SourceStamp now = *StampOfFile(path);

        const CandidateCache cache = OpenCache(collection, 4);
        std::string buffer;
        EXPECT_FALSE(cache.SectionFor(0, now, buffer).has_value()) << "trusted by a stamp that does not hold";
        int digests = 0;
        const RecordsDigestReader digest = [&] {
            ++digests;
            return ReadRecordsDigest(collection, 4, 0);
        };
        bool restamped = false;
        EXPECT_EQ(cache.SectionFor(0, now, buffer, digest, &restamped).has_value(), change.holds);
        EXPECT_EQ(restamped, change.holds);
        EXPECT_EQ(digests, 1);

        // The search finds what the file holds now, and leaves a cache
        // that the stamp alone lets serve.
        const Found melon = change.holds ? Found{{0, 7}} : Found{};
        EXPECT_EQ(Search(collection, 4, {"melon", FoldLevel::Stripped}, CandidateIndexUse::MakeIndex), melon);
        const CandidateCache after = OpenCache(collection, 4);
        digests = 0;
        EXPECT_TRUE(after.SectionFor(0, now, buffer, digest).has_value());
        EXPECT_EQ(digests, 0);
        const Found lemon = change.holds ? Found{} : Found{{0, 7}};
        EXPECT_EQ(Search(collection, 4, {"lemon", FoldLevel::Stripped}), lemon);
    }
}

// A query of the query language at `level`.
WholeTextQuery QueryOf(const std::string& text, FoldLevel level) {
    WholeTextQuery query{"", level};
    query.query = ParseQuery(text).query;
    EXPECT_TRUE(query.query.has_value()) << text;
    return query;
}

// Searches the index cannot narrow (a range, a query without a clause of
// words over the whole record) neither read nor make it; a query with such
// a clause does, and so does the strong fold.
TEST_F(CandidateIndexTest, SearchesThatCannotUseTheIndexDoNotMakeIt) {
    const struct {
        const char* name;
        WholeTextQuery query;
        bool makes;
    } cases[] = {
        {"strong", {WholeTextPattern("melon", FoldLevel::Strong), FoldLevel::Strong}, true},
        {"range", {"1-9", FoldLevel::Stripped}, false},
        {"a query of negated words", QueryOf("-apple -pear", FoldLevel::Stripped), false},
        {"a query on the memo alone", QueryOf(Sjis("メモ:melon"), FoldLevel::Stripped), false},
        {"a query of words", QueryOf("melon -apple", FoldLevel::Stripped), true},
        {"a plain word", {"melon", FoldLevel::Stripped}, true},
    };
    for (const auto& search : cases) {
        SCOPED_TRACE(search.name);
        TestCollection c;
        WriteWithWord(c, "melon");
        const Collection& collection = c.Start(4).collection;
        LetTimesSettle();
        const Found scanned = Scan(collection, 4, search.query);
        EXPECT_EQ(Search(collection, 4, search.query, CandidateIndexUse::MakeIndex), scanned);
        EXPECT_EQ(std::filesystem::exists(CacheFile(collection, 4)), search.makes);
        EXPECT_EQ(Search(collection, 4, search.query), scanned);
    }
}

// Stops after `limit` hits, as a full list or a newer search does.
class StoppingSink final : public HitSink {
public:
    explicit StoppingSink(std::size_t limit) : limit_(limit) {}
    bool Add(const FoundRecord& hit) override {
        found.emplace_back(hit.fileNumber, hit.slot);
        return found.size() < limit_;
    }
    bool FileDone(int fileNumber) override {
        done.push_back(fileNumber);
        return true;
    }
    Found found;
    std::vector<int> done;

private:
    std::size_t limit_;
};

// A category over 32 MB is searched on several threads: the hits come in
// file and slot order as one thread finds them, and a sink that stops the
// search gets nothing after.
TEST_F(CandidateIndexTest, ALargeCategorySearchedOnAllCoresGivesTheHitsInOrder) {
    TempDir dir;
    generator::GeneratorOptions options;
    options.files[0] = *generator::ParseFileList("0-99");
    options.recordBytes = 3400;
    std::string error;
    ASSERT_TRUE(generator::GenerateCollection(dir.path(), options, error)) << error;
    Collection collection;
    collection.dataDir = dir.path();
    ScanCollection(collection);
    ASSERT_GT(CategoryBytes(collection, collection.listing, 0), 32 << 20);

    std::vector<std::pair<WholeTextQuery, Found>> cases;
    for (const char* word : {"字幕", "River", "ロック"}) {
        for (bool fuzzy : {false, true}) {
            SCOPED_TRACE(std::string(word) + (fuzzy ? " fuzzy" : " plain"));
            const WholeTextQuery query{WholeTextPattern(Sjis(word), testing::FuzzyIf(fuzzy)), testing::FuzzyIf(fuzzy)};
            // What reading every record in order on this thread finds.
            Found expected;
            RecordWindow window;
            FoldedPatternSearch folded(query.pattern.c_str());
            for (int f = 0; f < FilesPerCategory; ++f) {
                BeginRecordWindow(window, collection, 0, f, true);
                for (int s = 0; s < SlotsPerFile; ++s) {
                    char* text = RecordInWindow(window, s).data();
                    if (fuzzy ? folded.Matches(text, std::strlen(text)) : MatchStrippedText(text, query.pattern.c_str()))
                        expected.emplace_back(f, s);
                }
                EndRecordWindow(window);
            }
            ASSERT_GT(expected.size(), 20u);
            EXPECT_EQ(Scan(collection, 0, query), expected);

            StoppingSink stopping(expected.size() / 2);
            EXPECT_FALSE(SearchWholeText(collection, collection.listing, 0, query, stopping));
            EXPECT_EQ(stopping.found, Found(expected.begin(), expected.begin() + expected.size() / 2));
            // Every file before the last hit's was told done, in order, and none after.
            ASSERT_FALSE(stopping.done.empty());
            EXPECT_LT(stopping.done.back(), stopping.found.back().first);
            for (std::size_t k = 0; k < stopping.done.size(); ++k) EXPECT_EQ(stopping.done[k], static_cast<int>(k));
            cases.emplace_back(query, expected);
        }
        if (std::string_view(word) == "ロック") {
            // The program makes the index on a thread of its own; the
            // threads then read only the records it names.
            LetTimesSettle();
            std::jthread maker = MakeCandidateIndexAside(collection, 0);
            ASSERT_TRUE(maker.joinable());
            maker.join();
            std::string buffer;
            const CandidateCache cache = OpenCache(collection, 0);
            const std::string path = *collection.listing.Find(DataFilePath(collection.dataDir, 0, 99));
            EXPECT_TRUE(cache.SectionFor(99, *StampOfFile(path), buffer).has_value());
        }
    }
    for (const auto& [query, expected] : cases) EXPECT_EQ(Search(collection, 0, query), expected);
    // A small category gets no thread.
    TestCollection small;
    small.WriteDataFile(4, 0);
    EXPECT_FALSE(MakeCandidateIndexAside(small.Start(4).collection, 4).joinable());
}

}  // namespace
}  // namespace karuno
