#include "matching/strong_search.h"

#include <algorithm>
#include <array>
#include <map>
#include <cstring>

#include "matching/byte_frequencies.h"
#include "matching/fold_table.h"
#include "matching/fold_text.h"
#include "matching/strong_fold.h"
#include "matching/strong_fold_table.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

// For every byte, the characters whose strong fold writes it though they
// do not hold it. A multi-character key writes its replacement from its
// first character on, so that character writes the replacement's bytes;
// the marks that need a neighbour write what they write there.
struct Writers {
    std::array<std::vector<std::string>, 256> of;

    void Add(const std::string& character, std::string_view written) {
        for (unsigned char byte : written) {
            if (character.find(static_cast<char>(byte)) != std::string::npos) continue;
            std::vector<std::string>& list = of[byte];
            if (std::find(list.begin(), list.end(), character) == list.end()) list.push_back(character);
        }
    }
};

std::string FirstCharacter(const std::uint8_t* key, std::size_t length) {
    const std::size_t size = IsFoldLeadByte(key[0]) && length >= 2 ? 2 : 1;
    return std::string(reinterpret_cast<const char*>(key), size);
}

Writers BuildWriters() {
    Writers writers;
    std::vector<std::string> characters;
    for (int first = 1; first < 256; ++first) {
        if (!IsFoldLeadByte(static_cast<std::uint8_t>(first))) {
            characters.emplace_back(1, static_cast<char>(first));
            continue;
        }
        for (int second = 1; second < 256; ++second)
            characters.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
    // What FoldText makes of each character, and which characters make it.
    std::map<std::string, std::vector<std::string>> foldedFrom;
    for (const std::string& character : characters) {
        writers.Add(character, StrongFolded(character));
        std::string folded = character;
        FoldText(folded.data(), folded.c_str());
        foldedFrom[folded.c_str()].push_back(character);
    }
    // Keys of several characters, of FoldText and of the strong rows; a
    // strong key's first character stands in FoldText's result, written by
    // any character that FoldText turns into it.
    for (std::span<const FoldRow> section : FoldTable) {
        for (const FoldRow& row : section) {
            const std::string key(reinterpret_cast<const char*>(row.key), row.keyLength);
            writers.Add(FirstCharacter(row.key, row.keyLength), StrongFolded(key));
        }
    }
    for (const StrongFoldRow& row : StrongFoldTable) {
        const std::string first = FirstCharacter(row.key, row.keyLength);
        std::string written(reinterpret_cast<const char*>(row.replacement), row.replacementLength);
        if (row.rule == StrongRule::RepeatVoiced) written = "\xCC\xDE";  // ﾌ of う's ヴ and the mark
        writers.Add(first, written);
        if (auto found = foldedFrom.find(first); found != foldedFrom.end())
            for (const std::string& character : found->second) writers.Add(character, written);
    }
    return writers;
}

const Writers& WritersOfBytes() {
    static const Writers writers = BuildWriters();
    return writers;
}

bool Holds(std::string_view text, std::string_view what) {
    return what.size() == 1 ? std::memchr(text.data(), what[0], text.size()) != nullptr
                            : text.find(what) != std::string_view::npos;
}

}  // namespace

StrongPatternSearch::StrongPatternSearch(const char* strongPattern) : pattern_(strongPattern) {
    if (ReadRange(strongPattern)) return;
    const Writers& writers = WritersOfBytes();
    const ByteCounts counts = CountsFromRanks();
    checkAnchors_ = EveryTerm(strongPattern, [&](std::string_view term) {
        if (term.empty()) return false;
        // The byte with the fewest and rarest places to look for.
        std::size_t best = 0;
        double bestCost = 0;
        for (std::size_t k = 0; k < term.size(); ++k) {
            const auto byte = static_cast<unsigned char>(term[k]);
            double cost = counts[byte];
            for (const std::string& writer : writers.of[byte]) cost += 1 + counts[static_cast<unsigned char>(writer[0])] / 64.0;
            if (k == 0 || cost < bestCost) best = k, bestCost = cost;
        }
        const auto byte = static_cast<unsigned char>(term[best]);
        anchors_.push_back({byte, writers.of[byte]});
        return true;
    });
}

bool StrongPatternSearch::MayMatch(std::string_view text) const {
    if (!checkAnchors_) return true;
    for (const Anchor& anchor : anchors_) {
        bool may = std::memchr(text.data(), anchor.byte, text.size()) != nullptr;
        for (std::size_t w = 0; !may && w < anchor.writers.size(); ++w) may = Holds(text, anchor.writers[w]);
        if (!may) return false;
    }
    return true;
}

bool StrongPatternSearch::Matches(std::string_view text) {
    if (!MayMatch(text)) return false;
    StrongFoldText(text, folded_);
    return pattern_.Matches(folded_);
}

}  // namespace karuno
