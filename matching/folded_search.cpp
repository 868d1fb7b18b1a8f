#include "matching/folded_search.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "matching/byte_frequencies.h"
#include "matching/fold_table.h"
#include "matching/fold_text.h"

namespace karuno {

namespace {

// Bytes after which a step of the fold must begin: a byte that is no lead
// byte and no byte but the last of a key of several bytes ends every step
// it stands in (a copied character of one byte or two, a row's key, a
// blank passed over).
constexpr std::array<bool, 256> StepBeginsAfterBytes() {
    std::array<bool, 256> after{};
    for (int byte = 0; byte < 256; ++byte) after[byte] = !IsFoldLeadByte(static_cast<std::uint8_t>(byte));
    for (std::span<const FoldRow> section : FoldTable)
        for (const FoldRow& row : section)
            for (std::size_t k = 0; k + 1 < row.keyLength; ++k) after[row.key[k]] = false;
    return after;
}

constexpr std::array<bool, 256> StepBeginsAfter = StepBeginsAfterBytes();

// Bytes that may belong to a step that writes nothing: the blank and every
// byte of the key of a row that removes its key.
constexpr std::array<bool, 256> InStepsWritingNothingBytes() {
    std::array<bool, 256> in{};
    in[0x20] = true;
    for (std::span<const FoldRow> section : FoldTable)
        for (const FoldRow& row : section)
            if (row.replacementLength == 0)
                for (std::size_t k = 0; k < row.keyLength; ++k) in[row.key[k]] = true;
    return in;
}

constexpr std::array<bool, 256> InStepsWritingNothing = InStepsWritingNothingBytes();

bool StepBeginsAt(const char* text, std::size_t at) {
    return at == 0 || StepBeginsAfter[static_cast<std::uint8_t>(text[at - 1])];
}

// The nearest place at or before `at` where a step must begin.
std::size_t StepStartAtOrBefore(const char* text, std::size_t at) {
    while (!StepBeginsAt(text, at)) --at;
    return at;
}

// The nearest place at or after `at` (at most `length`) where a step must
// begin; the end of the text is one.
std::size_t StepStartAtOrAfter(const char* text, std::size_t length, std::size_t at) {
    while (at < length && !StepBeginsAt(text, at)) ++at;
    return std::min(at, length);
}

// How many places of a text a source may stop at, roughly: the byte looked
// for first, by its count.
double SourceCost(std::uint8_t rarerByte, const ByteCounts& counts) { return 1.0 + counts[rarerByte]; }

}  // namespace

FoldedPatternSearch::FoldedPatternSearch(const char* foldedPattern)
    : FoldedPatternSearch(foldedPattern, CountsFromRanks()) {}

FoldedPatternSearch::FoldedPatternSearch(const char* foldedPattern, const ByteCounts& counts)
    : pattern_(foldedPattern) {
    if (ReadRange(foldedPattern)) {
        foldWhole_ = true;  // the range reads the folded text's first bytes
        return;
    }
    EveryTerm(foldedPattern, [this, &counts](std::string_view term) {
        if (term.empty()) {
            foldWhole_ = true;  // never found; folding whole gives MatchPattern's answer
            return false;
        }
        // The term's byte whose sources stop the search at the fewest places.
        SearchedTerm best{PreparedPattern::Prepare(term), 0, {}, {}, {}, {}, {}, {}};
        double bestCost = 0;
        for (std::size_t place = 0; place < term.size(); ++place) {
            const auto byte = static_cast<std::uint8_t>(term[place]);
            std::vector<Source> sources{{{byte, 0, 0, 0}, 1, true, true}};
            std::vector<std::uint8_t> lookedFor{0};
            double cost = SourceCost(byte, counts);
            for (std::span<const FoldRow> section : FoldTable) {
                for (const FoldRow& row : section) {
                    const std::uint8_t* end = row.replacement + row.replacementLength;
                    if (std::find(row.replacement, end, byte) == end) continue;
                    const Source source{{row.key[0], row.key[1], row.key[2], row.key[3]},
                                        row.keyLength,
                                        row.replacement[0] == byte,
                                        row.replacement[row.replacementLength - 1] == byte};
                    // A key is looked for by the rarer of its first two bytes.
                    const bool secondRarer =
                        source.length >= 2 && RarerByte(source.bytes[1], source.bytes[0], counts);
                    cost += SourceCost(source.bytes[secondRarer ? 1 : 0], counts);
                    sources.push_back(source);
                    lookedFor.push_back(secondRarer ? 1 : 0);
                }
            }
            if (best.sources.empty() || cost < bestCost) {
                best.chosen = place;
                best.sources = std::move(sources);
                best.lookedFor = std::move(lookedFor);
                bestCost = cost;
            }
        }
        const auto keyOf = [](const FoldRow& row) {
            return Source{{row.key[0], row.key[1], row.key[2], row.key[3]}, row.keyLength, false, false};
        };
        for (std::span<const FoldRow> section : FoldTable) {
            for (const FoldRow& row : section) {
                if (row.replacementLength == 0) continue;
                if (best.chosen > 0 &&
                    row.replacement[row.replacementLength - 1] == static_cast<std::uint8_t>(term[best.chosen - 1])) {
                    best.keysBefore.push_back(keyOf(row));
                    best.endsAKeyBefore[row.key[row.keyLength - 1]] = true;
                }
                if (best.chosen + 1 < term.size() &&
                    row.replacement[0] == static_cast<std::uint8_t>(term[best.chosen + 1])) {
                    best.keysAfter.push_back(keyOf(row));
                    best.beginsAKeyAfter[row.key[0]] = true;
                }
            }
        }
        terms_.push_back(std::move(best));
        return true;
    });
}

bool FoldedPatternSearch::Matches(char* text, std::size_t length) {
    if (const std::optional<bool> found = FindInStretches(text, length)) return *found;
    FoldText(text, text);
    return MatchPattern(text, pattern_);
}

std::optional<bool> FoldedPatternSearch::FindInStretches(char* text, std::size_t length) {
    if (foldWhole_) return std::nullopt;
    std::size_t budget = length;  // bytes the stretches may fold before folding whole is cheaper
    std::optional<bool> all = true;
    for (auto term = terms_.begin(); term != terms_.end() && all == true; ++term)
        all = FindTerm(*term, text, length, budget);
    return all;
}

std::optional<bool> FoldedPatternSearch::FindCounted(char* text, std::size_t length, OccurrenceTest counts) {
    counts_ = counts;
    const std::optional<bool> found = FindInStretches(text, length);
    counts_ = nullptr;
    return found;
}

std::optional<bool> FoldedPatternSearch::FindTerm(const SearchedTerm& term, char* text, std::size_t length,
                                                  std::size_t& budget) {
    for (std::size_t k = 0; k < term.sources.size(); ++k) {
        const Source& source = term.sources[k];
        const std::size_t lookedFor = term.lookedFor[k];
        const auto byte = static_cast<char>(source.bytes[lookedFor]);
        for (std::size_t p = lookedFor; p < length; ++p) {
            const void* found = std::memchr(text + p, byte, length - p);
            if (found == nullptr) break;
            p = static_cast<std::size_t>(static_cast<const char*>(found) - text);
            const std::size_t at = p - lookedFor;  // where the source begins
            if (source.length > length - at || std::memcmp(text + at, source.bytes, source.length) != 0)
                continue;  // not the whole key
            if (!ByteBeforeMayStand(term, source, text, at) || !ByteAfterMayStand(term, source, text, length, at))
                continue;
            const std::optional<bool> there = FoundAround(term, text, length, at, budget);
            if (!there || *there) return there;
        }
    }
    return false;
}

bool FoldedPatternSearch::ByteBeforeMayStand(const SearchedTerm& term, const Source& source, const char* text,
                                             std::size_t at) {
    // Nothing to test when the chosen byte opens the term, or when the
    // source's own row writes the byte before it.
    if (term.chosen == 0 || !source.writesItFirst) return true;
    const char before = term.bytes.bytes[term.chosen - 1];
    const auto keyEndsAt = [&](std::size_t end) {
        return std::any_of(term.keysBefore.begin(), term.keysBefore.end(), [&](const Source& key) {
            return key.length <= end && std::memcmp(text + end - key.length, key.bytes, key.length) == 0;
        });
    };
    // The step that wrote the chosen byte begins at `at` (or at the lead
    // byte before it, which the first test below then meets: the character
    // writes that lead byte just before).
    for (std::size_t q = at; q > 0; --q) {
        const auto byte = static_cast<std::uint8_t>(text[q - 1]);
        if (text[q - 1] == before) return true;
        if (term.endsAKeyBefore[byte] && keyEndsAt(q)) return true;
        if (!InStepsWritingNothing[byte]) return false;
    }
    return false;  // the term's first bytes would stand before the text
}

bool FoldedPatternSearch::ByteAfterMayStand(const SearchedTerm& term, const Source& source, const char* text,
                                            std::size_t length, std::size_t at) {
    if (term.chosen + 1 == term.bytes.bytes.size() || !source.writesItLast) return true;
    const char after = term.bytes.bytes[term.chosen + 1];
    const auto keyBeginsAt = [&](std::size_t start) {
        return std::any_of(term.keysAfter.begin(), term.keysAfter.end(), [&](const Source& key) {
            return key.length <= length - start && std::memcmp(text + start, key.bytes, key.length) == 0;
        });
    };
    // The next step begins behind the key, or behind the chosen byte when
    // it is copied: as a character's lead byte its trail is written next,
    // which the first test below then meets.
    for (std::size_t q = at + source.length; q < length; ++q) {
        const auto byte = static_cast<std::uint8_t>(text[q]);
        if (text[q] == after) return true;
        if (term.beginsAKeyAfter[byte] && keyBeginsAt(q)) return true;
        if (!InStepsWritingNothing[byte]) return false;
    }
    return false;  // the term's last bytes would stand behind the text
}

std::size_t FoldedPatternSearch::FoldPart(char* text, std::size_t from, std::size_t to, std::size_t into) {
    // Folding stops at a zero byte: one stands at `to` while the part is
    // folded. No step crosses `to`, so the part folds as within the text.
    const char kept = text[to];
    text[to] = '\0';
    FoldText(stretch_.data() + into, text + from);
    text[to] = kept;
    return std::strlen(stretch_.data() + into);
}

std::optional<bool> FoldedPatternSearch::FoundAround(const SearchedTerm& term, char* text, std::size_t length,
                                                     std::size_t at, std::size_t& budget) {
    if (stretch_.size() < length + 1) stretch_.resize(length + 1);
    // The step that wrote the chosen byte began in [low, high): at the
    // source, or one before for the second byte of a character; a key is
    // at most four bytes long.
    const std::size_t low = at > 0 ? at - 1 : 0;
    const std::size_t high = std::min(at + 4, length);
    const std::size_t needed = term.bytes.bytes.size() - 1;  // folded bytes the term may reach out on either side
    for (std::size_t margin = 2 * needed + 8;; margin *= 2) {
        const std::size_t start = StepStartAtOrBefore(text, low > margin ? low - margin : 0);
        const std::size_t middle = StepStartAtOrBefore(text, low);
        const std::size_t after = StepStartAtOrAfter(text, length, high);
        const std::size_t end = StepStartAtOrAfter(text, length, std::min(high + margin, length));
        if (end - start > budget) return std::nullopt;
        budget -= end - start;
        const std::size_t before = FoldPart(text, start, middle, 0);
        const std::size_t inside = FoldPart(text, middle, after, before);
        const std::size_t behind = FoldPart(text, after, end, before + inside);
        if ((before >= needed || start == 0) && (behind >= needed || end == length)) {
            const std::string_view folded(stretch_.data(), before + inside + behind);
            if (counts_ == nullptr) return PreparedPattern::Contains(folded, term.bytes);
            // A stretch begins where a step does, and so at a character of
            // the folded text.
            const std::string_view word = term.bytes.bytes;
            for (std::size_t at = folded.find(word); at != std::string_view::npos; at = folded.find(word, at + 1))
                if (counts_(folded, at, word)) return true;
            return false;
        }
    }
}

}  // namespace karuno
