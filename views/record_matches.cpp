#include "views/record_matches.h"

#include <algorithm>
#include <string>

#include "collection/categories.h"

namespace karuno {
namespace {

// The record's lines one after the other, each ended by a line feed (which
// both folding and stripping leave out, as they do the record's own line
// ends), and the stretches found there mapped back onto the pieces.
std::vector<ByteStretch> WholeTextStretches(std::string_view text, std::span<const RecordPiece> pieces,
                                            const WholeTextQuery& query) {
    std::string joined;
    std::vector<std::size_t> starts;  // of each piece in `joined`
    for (const RecordPiece& piece : pieces) {
        starts.push_back(joined.size());
        joined.append(text.substr(piece.at, piece.length));
        joined.push_back('\n');
    }
    // A query's words are marked wherever they stand: each positive term,
    // prepared as the record is.
    std::vector<std::string> patterns;
    if (query.query) {
        for (const QueryTerm* term : query.query->PositiveTerms())
            patterns.push_back(WholeTextPattern(term->text, query.Level()));
    } else {
        patterns.push_back(query.pattern);
    }
    std::vector<ByteStretch> stretches;
    for (const std::string& pattern : patterns)
        for (const ByteStretch& stretch : MatchStretches(joined, pattern.c_str(), query.Level()))
            stretches.push_back(stretch);
    std::sort(stretches.begin(), stretches.end(),
              [](const ByteStretch& a, const ByteStretch& b) { return a.begin < b.begin; });
    std::vector<ByteStretch> shown;
    for (const ByteStretch& found : stretches) {
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const std::size_t begin = std::max(found.begin, starts[k]);
            const std::size_t end = std::min(found.end, starts[k] + pieces[k].length);
            if (begin < end) shown.push_back({pieces[k].at + begin - starts[k], pieces[k].at + end - starts[k]});
        }
    }
    return shown;
}

std::vector<ByteStretch> ConditionStretches(int category, std::string_view text, std::span<const RecordPiece> pieces,
                                            const SearchConditions& conditions) {
    std::vector<ByteStretch> shown;
    const int memoSlot = Categories[static_cast<std::size_t>(category)].slotCount - 1;
    for (const RecordPiece& piece : pieces) {
        const int slot = piece.fieldLine;
        if (slot < 0 || slot >= memoSlot || !conditions.HasPattern(slot)) continue;
        for (const ByteStretch& found : MatchStretches(text.substr(piece.at, piece.length), conditions.Slot(slot), true))
            shown.push_back({piece.at + found.begin, piece.at + found.end});
    }
    std::sort(shown.begin(), shown.end(), [](const ByteStretch& a, const ByteStretch& b) { return a.begin < b.begin; });
    return shown;
}

}  // namespace

std::vector<ByteStretch> RecordMatchStretches(int category, std::string_view text,
                                              std::span<const RecordPiece> pieces, const ListQuery& query) {
    if (category < 0 || category >= CategoryTotal) return {};
    switch (query.kind) {
    case ListQuery::Kind::WholeText:
        return WholeTextStretches(text, pieces, query.wholeText);
    case ListQuery::Kind::Condition:
        return ConditionStretches(category, text, pieces, query.conditions);
    case ListQuery::Kind::None:
        break;
    }
    return {};
}

}  // namespace karuno
