/*
 * Builds a byte automaton from a list of words and runs it over texts to tell whether a word
 * stands in them. The constructor grows a trie with the edges kept by state, flattens them into
 * one array with a span for each state, then sets fallbacks and output chains breadth first. Both
 * scans start at the root, take bytes through Next and stop at the first state with an output.
 * They change no member, so nothing carries over from one text to the next.
 */
#include "matching/word_set_search.h"

#include <algorithm>
#include <deque>
#include <set>

namespace karuno {

WordSetSearch::WordSetSearch(const std::vector<std::string>& words) {
    // The trie, its edges kept by state while it grows.
    std::vector<std::vector<Edge>> edgesOf(1);
    std::vector<std::vector<std::uint32_t>> endingAt(1);
    std::set<std::string_view> seen;
    for (const std::string& word : words) {
        // The views in `seen` point into the caller's strings, which stay put during the loop.
        if (word.empty() || !seen.insert(word).second) continue;
        std::uint32_t state = 0;
        for (unsigned char byte : word) {
            std::vector<Edge>& edges = edgesOf[state];
            const auto edge = std::find_if(edges.begin(), edges.end(), [&](const Edge& e) { return e.byte == byte; });
            if (edge != edges.end()) {
                state = edge->to;
                continue;
            }
            const auto made = static_cast<std::uint32_t>(edgesOf.size());
            // The edge goes in before edgesOf grows: growing may move the inner vectors, and
            // `edges` would then dangle.
            edges.push_back({byte, made});
            edgesOf.emplace_back();
            endingAt.emplace_back();
            state = made;
        }
        endingAt[state].push_back(static_cast<std::uint32_t>(lengths_.size()));
        lengths_.push_back(static_cast<std::uint32_t>(word.size()));
        words_.push_back(word);
    }

    states_.resize(edgesOf.size());
    for (std::uint32_t s = 0; s < edgesOf.size(); ++s) {
        std::sort(edgesOf[s].begin(), edgesOf[s].end(), [](const Edge& a, const Edge& b) { return a.byte < b.byte; });
        states_[s].firstEdge = static_cast<std::uint32_t>(edges_.size());
        states_[s].edgeCount = static_cast<std::uint32_t>(edgesOf[s].size());
        edges_.insert(edges_.end(), edgesOf[s].begin(), edgesOf[s].end());
    }
    for (const Edge& edge : edgesOf[0]) root_[edge.byte] = edge.to;

    // Fallbacks and the words ending at each state, shallow states first:
    // a state's fallback is shallower, so it is done before the state.
    std::deque<std::uint32_t> pending;
    // States one byte deep keep fallback 0. Next from the root would give back the state itself,
    // and a failed lookup there would never end.
    for (const Edge& edge : edgesOf[0]) pending.push_back(edge.to);
    const auto outputsFor = [&](std::uint32_t state) {
        // The chain begins as the fallback's, with the state's own word put in front: for "ab" and
        // "b", the state of "ab" gives "ab", then "b".
        std::uint32_t head = states_[states_[state].fallback].output;
        for (std::uint32_t word : endingAt[state]) {
            outputs_.push_back({word, head});
            head = static_cast<std::uint32_t>(outputs_.size() - 1);
        }
        states_[state].output = head;
    };
    while (!pending.empty()) {
        const std::uint32_t state = pending.front();
        pending.pop_front();
        outputsFor(state);
        for (const Edge& edge : edgesOf[state]) {
            states_[edge.to].fallback = Next(states_[state].fallback, edge.byte);
            pending.push_back(edge.to);
        }
    }
}

bool WordSetSearch::ContainsStripped(std::string_view text) const {
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte == 0x0D || byte == 0x0A || byte == 0x20) continue;
        // The state is kept over a skipped blank, so "a b" holds "ab". A 0x81 at the very end has
        // no partner and is matched as a plain byte.
        if (byte == 0x81 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) == 0x40) {
            ++i;
            continue;
        }
        state = Next(state, byte);
        if (states_[state].output != NoWord) return true;
    }
    return false;
}

bool WordSetSearch::Contains(std::string_view text) const {
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        state = Next(state, static_cast<std::uint8_t>(text[i]));
        if (states_[state].output != NoWord) return true;
    }
    return false;
}

}  // namespace karuno
