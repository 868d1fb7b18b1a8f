#pragma once
// Many words looked for in one pass over a text (Aho–Corasick): a trie of
// the words, each state with the longest proper suffix of its path that is
// also a path (its fallback), so that every byte of the text is read once
// whatever the number of words. Made for the words one romaji term stands
// for (some thousands for a single key), prepared as the text is.
//
// Bytes are compared, not characters, as MatchPattern compares them: a
// word is found wherever its bytes stand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace karuno {

class WordSetSearch {
public:
    // The empty words are left out: they are never found.
    explicit WordSetSearch(const std::vector<std::string>& words);

    bool Empty() const { return words_.empty(); }
    // The words looked for, each once, in the order given.
    const std::vector<std::string>& Words() const { return words_; }

    // Whether a word stands in `text`.
    bool Contains(std::string_view text) const;
    // Whether a word stands in `text` as StripBlanks would leave it (CR,
    // LF, blanks and the pair 0x81 0x40 left out), without a stripped copy.
    bool ContainsStripped(std::string_view text) const;

    // Every place [begin, end) of `text` where a word stands, in the order
    // of their ends; words that overlap are each given.
    template <typename Found>
    void ForEachPlace(std::string_view text, Found&& found) const {
        ForEachWord(text, [&](std::size_t, std::size_t begin, std::size_t end) { found(begin, end); });
    }
    // The same places with the index in Words() of the word standing there:
    // found(word, begin, end).
    template <typename Found>
    void ForEachWord(std::string_view text, Found&& found) const {
        std::uint32_t state = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            state = Next(state, static_cast<std::uint8_t>(text[i]));
            for (std::uint32_t out = states_[state].output; out != NoWord; out = outputs_[out].next) {
                const std::uint32_t word = outputs_[out].word;
                found(std::size_t{word}, i + 1 - lengths_[word], i + 1);
            }
        }
    }

private:
    static constexpr std::uint32_t NoWord = 0xFFFFFFFF;
    struct Edge {
        std::uint8_t byte;
        std::uint32_t to;
    };
    struct State {
        std::uint32_t firstEdge = 0;  // into edges_, sorted by byte
        std::uint32_t edgeCount = 0;
        std::uint32_t fallback = 0;
        std::uint32_t output = NoWord;  // into outputs_: the words ending here
    };
    struct Output {
        std::uint32_t word;
        std::uint32_t next;  // the next word ending here (through the fallbacks)
    };

    // The state after `byte`: along an edge, or from a fallback; the root
    // answers every byte from a table of its own.
    std::uint32_t Next(std::uint32_t state, std::uint8_t byte) const {
        for (;;) {
            if (state == 0) return root_[byte];
            const State& here = states_[state];
            const Edge* edge = edges_.data() + here.firstEdge;
            for (std::uint32_t k = 0; k < here.edgeCount; ++k)
                if (edge[k].byte == byte) return edge[k].to;
            state = here.fallback;
        }
    }

    std::uint32_t root_[256] = {};
    std::vector<State> states_;
    std::vector<Edge> edges_;
    std::vector<Output> outputs_;
    std::vector<std::uint32_t> lengths_;  // of each word
    std::vector<std::string> words_;
};

}  // namespace karuno
