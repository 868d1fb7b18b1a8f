#include "views/record_matches.h"

#include <algorithm>
#include <string>

#include "collection/categories.h"

namespace karuno {
namespace {

// The record's lines one after the other, each ended by a line feed (which
// every fold level leaves out, as it does the record's own line ends), a
// field line as the record's line of that number, and the stretches found
// there mapped back onto the pieces.
std::vector<ByteStretch> StretchesInPieces(std::string_view text, std::span<const RecordPiece> pieces,
                                           const RecordMatcher& matcher) {
    std::string joined;
    std::vector<std::size_t> starts;  // of each piece in `joined`
    int lines = 0;
    for (const RecordPiece& piece : pieces) {
        for (; lines < piece.fieldLine; ++lines) joined.push_back('\n');  // empty field lines have no piece
        starts.push_back(joined.size());
        joined.append(text.substr(piece.at, piece.length));
        joined.push_back('\n');
        ++lines;
    }
    std::vector<ByteStretch> shown;
    for (const ByteStretch& found : matcher.Stretches(joined)) {
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const std::size_t begin = std::max(found.begin, starts[k]);
            const std::size_t end = std::min(found.end, starts[k] + pieces[k].length);
            if (begin < end) shown.push_back({pieces[k].at + begin - starts[k], pieces[k].at + end - starts[k]});
        }
    }
    return shown;
}

}  // namespace

std::vector<ByteStretch> RecordMatchStretches(int category, std::string_view text,
                                              std::span<const RecordPiece> pieces, const ListQuery& query) {
    if (category < 0 || category >= CategoryTotal) return {};
    switch (query.kind) {
    case ListQuery::Kind::WholeText: {
        auto made = RecordMatcher::Make(query.wholeText, category, true);
        if (auto* matcher = std::get_if<RecordMatcher>(&made)) return StretchesInPieces(text, pieces, *matcher);
        return {};
    }
    case ListQuery::Kind::Condition:
        return StretchesInPieces(text, pieces, RecordMatcher::ForConditions(category, query.conditions));
    case ListQuery::Kind::None:
        break;
    }
    return {};
}

}  // namespace karuno
