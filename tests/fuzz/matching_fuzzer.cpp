// Folding, matching and stripping of arbitrary bytes, with the invariants
// the searches rely on: no text grows, folding or stripping in place gives
// what a new buffer gets, the fast fold equals the row-by-row fold, and
// every fast way of matching gives MatchPattern's answer.
//
// Input: a length byte pair, that many bytes of text, then the pattern
// (each cut at its first NUL; the pattern at the 79 bytes a slot holds).
#include <cstring>
#include <string>

#include "matching/fold_by_rows.h"
#include "matching/fold_text.h"
#include "matching/folded_search.h"
#include "matching/match_pattern.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::string UpToNul(std::string bytes) { return bytes.substr(0, std::strlen(bytes.c_str())); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace karuno;
    fuzzing::FuzzInput input(data, size);
    const std::size_t textLength = static_cast<std::size_t>(input.Byte()) << 8 | input.Byte();
    const std::string text = UpToNul(input.Bytes(textLength));
    const std::string pattern = UpToNul(input.Rest()).substr(0, 79);

    std::string folded(text.size() + 1, '\0');
    FoldText(folded.data(), text.c_str());
    FUZZ_REQUIRE(std::strlen(folded.c_str()) <= text.size());
    std::string inPlace = text;
    FoldText(inPlace.data(), inPlace.c_str());
    FUZZ_REQUIRE(std::strcmp(inPlace.c_str(), folded.c_str()) == 0);
    std::string byRows(text.size() + 1, '\0');
    FoldTextByRows(byRows.data(), text.c_str());
    FUZZ_REQUIRE(std::strcmp(byRows.c_str(), folded.c_str()) == 0);

    std::string stripped(text.size() + 1, '\0');
    StripBlanks(stripped.data(), text.c_str());
    FUZZ_REQUIRE(std::strlen(stripped.c_str()) <= text.size());
    std::string strippedInPlace = text;
    StripBlanks(strippedInPlace.data(), strippedInPlace.c_str());
    FUZZ_REQUIRE(std::strcmp(strippedInPlace.c_str(), stripped.c_str()) == 0);

    const bool plain = MatchPattern(text.c_str(), pattern.c_str());
    FUZZ_REQUIRE(PreparedPattern(pattern.c_str()).Matches(text.c_str()) == plain);
    std::string unstripped = text;
    FUZZ_REQUIRE(MatchStrippedText(unstripped.data(), pattern.c_str()) == MatchPattern(stripped.c_str(), pattern.c_str()));

    // The fuzzy search takes a folded pattern, as the dialogs make it.
    std::string foldedPattern = pattern;
    FoldText(foldedPattern.data(), foldedPattern.c_str());
    std::string unfolded = text;
    FUZZ_REQUIRE(FoldedPatternSearch(foldedPattern.c_str()).Matches(unfolded.data(), text.size()) ==
            MatchPattern(folded.c_str(), foldedPattern.c_str()));
    return 0;
}
