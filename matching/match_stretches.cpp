#include "matching/match_stretches.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "matching/fold_by_rows.h"
#include "matching/match_pattern.h"
#include "matching/strong_fold.h"
#include "text/sjis_bytes.h"

namespace karuno {
namespace {

// A prepared text with, for each of its bytes, the stretch of the original
// text that the step writing it read.
struct PreparedText {
    std::string bytes;
    std::vector<ByteStretch> sources;
};

// The fold of FoldText, one step at a time, remembering what each step read.
PreparedText FoldWithSources(std::string_view text) {
    // The steps read up to four bytes ahead and stop at a NUL.
    const std::string source(text);
    const auto* in = reinterpret_cast<const std::uint8_t*>(source.c_str());
    PreparedText folded;
    std::uint8_t out[4];
    std::size_t i = 0;
    while (i < source.size()) {
        if (IsBlankByte(in[i])) {
            ++i;
            continue;
        }
        if (in[i] == 0x00) break;
        const FoldStep step = FoldOneByRows(in + i, out);
        for (std::size_t k = 0; k < step.written; ++k) {
            folded.bytes.push_back(static_cast<char>(out[k]));
            folded.sources.push_back({i, i + step.consumed});
        }
        i += step.consumed;
    }
    return folded;
}

// The strong fold on top of FoldText's, each byte traced through both.
PreparedText StrongFoldWithSources(std::string_view text) {
    const PreparedText folded = FoldWithSources(text);
    std::vector<ReadBytes> read;
    PreparedText strong;
    StrongFoldFolded(folded.bytes, strong.bytes, &read);
    strong.sources.reserve(read.size());
    for (const ReadBytes& step : read)
        strong.sources.push_back({folded.sources[step.begin].begin, folded.sources[step.end - 1].end});
    return strong;
}

// StripBlanks, remembering where each byte kept stood: CR, LF, blanks and
// the pair 0x81 0x40 (wherever the two bytes stand side by side) go.
PreparedText StripWithSources(std::string_view text) {
    PreparedText stripped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte == 0x00) break;
        if (byte == 0x0D || byte == 0x0A || byte == 0x20) continue;
        if (byte == 0x81 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) == 0x40) {
            ++i;
            continue;
        }
        stripped.bytes.push_back(text[i]);
        stripped.sources.push_back({i, i + 1});
    }
    return stripped;
}

// The original bytes behind prepared bytes [from, to).
ByteStretch SourceOf(const PreparedText& prepared, std::size_t from, std::size_t to) {
    return {prepared.sources[from].begin, prepared.sources[to - 1].end};
}

// The length of the leading number that MatchPattern's range test reads.
std::size_t LeadingNumberLength(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    return n;
}

PreparedText PreparedAt(std::string_view text, FoldLevel level) {
    return level == FoldLevel::Strong  ? StrongFoldWithSources(text)
           : level == FoldLevel::Fuzzy ? FoldWithSources(text)
                                       : StripWithSources(text);
}

// Each place of `term` (at least one byte) in the prepared text.
void AddPlaces(const PreparedText& prepared, std::string_view term, std::vector<ByteStretch>& found) {
    if (term.empty()) return;
    const std::string_view bytes = prepared.bytes;
    for (std::size_t at = bytes.find(term); at != std::string_view::npos; at = bytes.find(term, at + 1))
        found.push_back(SourceOf(prepared, at, at + term.size()));
}

}  // namespace

std::vector<ByteStretch> JoinedStretches(std::vector<ByteStretch> stretches) {
    std::sort(stretches.begin(), stretches.end(),
              [](const ByteStretch& a, const ByteStretch& b) { return a.begin < b.begin; });
    std::vector<ByteStretch> joined;
    for (const ByteStretch& stretch : stretches) {
        if (!joined.empty() && stretch.begin <= joined.back().end)
            joined.back().end = std::max(joined.back().end, stretch.end);
        else
            joined.push_back(stretch);
    }
    return joined;
}

std::vector<ByteStretch> MatchStretches(std::string_view text, const char* pattern, FoldLevel level) {
    const PreparedText prepared = PreparedAt(text, level);
    const std::string_view bytes = prepared.bytes;
    std::vector<ByteStretch> found;
    EveryTerm(pattern, [&](std::string_view term) {
        AddPlaces(prepared, term, found);
        return true;
    });
    if (found.empty() && !bytes.empty() && MatchPattern(prepared.bytes.c_str(), pattern)) {
        const std::size_t digits = LeadingNumberLength(bytes);
        if (digits > 0) found.push_back(SourceOf(prepared, 0, digits));
    }
    return JoinedStretches(std::move(found));
}

std::vector<ByteStretch> WordStretches(std::string_view text, std::string_view word, FoldLevel level) {
    std::vector<ByteStretch> found;
    AddPlaces(PreparedAt(text, level), word, found);
    return JoinedStretches(std::move(found));
}

std::vector<ByteStretch> WordSetStretches(std::string_view text, const WordSetSearch& words, FoldLevel level) {
    const PreparedText prepared = PreparedAt(text, level);
    std::vector<ByteStretch> found;
    words.ForEachPlace(prepared.bytes,
                       [&](std::size_t begin, std::size_t end) { found.push_back(SourceOf(prepared, begin, end)); });
    return JoinedStretches(std::move(found));
}

}  // namespace karuno
