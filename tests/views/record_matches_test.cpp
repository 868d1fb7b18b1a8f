// Where a hit matched, in the record view's text: the whole-text word in the
// record's own lines (never in a label, across a line end in both lines) and
// each condition in its own field line.

#include "views/record_matches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matching/fold_text.h"
#include "tests/support/sjis.h"
#include "tests/support/temp_dir.h"
#include "tests/support/fold_levels.h"

namespace karuno {
namespace {

using testing::Sjis;

struct Composed {
    std::string text;
    std::vector<RecordPiece> pieces;
};

Composed Compose(int category, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += Sjis(line) + "\r\n";
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("DATA.KRN"), bytes);
    TextChannel channel;
    EXPECT_TRUE(channel.Open(dir.File("DATA.KRN")));
    Composed composed;
    composed.text = ComposeRecordText(category, channel, RecordBufferSize, &composed.pieces);
    return composed;
}

const std::vector<std::string> Eiga = {
    "ロック魂", "Rock", "ＳＦ・ホラー", "監督", "出演", "ST", "1954", "日本", "207", "東宝", "VHS", "備考", "E01",
    "題名の話。ハードロッ", "クの名盤とSFの話", "---"};

std::vector<std::string> Marked(const Composed& composed, const ListQuery& query) {
    std::vector<std::string> marked;
    for (const ByteStretch& stretch : RecordMatchStretches(0, composed.text, composed.pieces, query))
        marked.push_back(testing::Utf8(composed.text.substr(stretch.begin, stretch.end - stretch.begin)));
    return marked;
}

ListQuery WholeText(const std::string& utf8, bool fuzzy) {
    ListQuery query;
    query.kind = ListQuery::Kind::WholeText;
    query.wholeText = {WholeTextPattern(Sjis(utf8), testing::FuzzyIf(fuzzy)), testing::FuzzyIf(fuzzy)};
    return query;
}

TEST(RecordMatches, PiecesAreTheRecordsOwnLines) {
    const Composed composed = Compose(0, Eiga);
    std::vector<std::string> shown;
    for (const RecordPiece& piece : composed.pieces)
        shown.push_back(testing::Utf8(composed.text.substr(piece.at, piece.length)));
    std::vector<std::string> expected(Eiga.begin(), Eiga.end() - 1);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(composed.pieces[7].fieldLine, 7);
    EXPECT_EQ(composed.pieces.back().fieldLine, -1);
}

TEST(RecordMatches, WholeTextWordsStandInTheRecordsLinesOnly) {
    const Composed composed = Compose(0, Eiga);
    // Plain: the word in the title and across two comment lines; the label
    // 題名 is no part of the record.
    EXPECT_EQ(Marked(composed, WholeText("ロック", false)),
              (std::vector<std::string>{"ロック", "ロッ", "ク"}));
    EXPECT_EQ(Marked(composed, WholeText("題名", false)), (std::vector<std::string>{"題名"}));
    // The year and the country are neighbouring lines to the search, apart
    // from the joiner the view puts between them.
    EXPECT_EQ(Marked(composed, WholeText("1954日本", false)), (std::vector<std::string>{"1954", "日本"}));
    // Fuzzy: ＳＦ and SF alike; two terms each where they stand.
    EXPECT_EQ(Marked(composed, WholeText("sf,rock", true)),
              (std::vector<std::string>{"Rock", "ＳＦ", "SF"}));
    EXPECT_TRUE(Marked(composed, WholeText("ジャズ", true)).empty());
}

TEST(RecordMatches, ConditionWordsStandInTheirOwnFieldLines) {
    const Composed composed = Compose(0, Eiga);
    ListQuery query;
    query.kind = ListQuery::Kind::Condition;
    auto setFolded = [&](int slot, const std::string& utf8) {
        std::string folded = Sjis(utf8);
        FoldText(folded.data(), folded.c_str());
        query.conditions.SetSlot(slot, folded.c_str());
    };
    setFolded(2, "ＳＦ,ホラー");  // the genre line, not the SF of the comment
    setFolded(6, "1950-1959");   // the year line's number
    setFolded(13, "ロック");      // the memo slot: not in the record's text
    EXPECT_EQ(Marked(composed, query), (std::vector<std::string>{"ＳＦ", "ホラー", "1954"}));

    EXPECT_TRUE(Marked(composed, ListQuery{}).empty());
}

}  // namespace
}  // namespace karuno
