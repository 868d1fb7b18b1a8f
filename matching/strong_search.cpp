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
    // The characters a fold may change: the first of every key of
    // FoldText's rows and of the strong rows. Any other one is left as it
    // stands by both, and so writes only its own bytes.
    std::vector<std::string> characters;
    for (std::span<const FoldRow> section : FoldTable)
        for (const FoldRow& row : section) characters.push_back(FirstCharacter(row.key, row.keyLength));
    for (const StrongFoldRow& row : StrongFoldTable) characters.push_back(FirstCharacter(row.key, row.keyLength));
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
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

// The steps of the strong fold that a row may take, by what they write:
// the keys whose step may write a byte first or last, or two bytes one
// after the other, and the keys whose step may write nothing. A key that
// is copied writes itself and needs no entry.
struct StepKeys {
    std::array<std::vector<std::string>, 256> writingFirst;
    std::array<std::vector<std::string>, 256> writingLast;
    std::map<std::uint16_t, std::vector<std::string>> writingPair;
    std::vector<std::string> writingNothing;         // anywhere
    std::vector<std::string> writingNothingAfterKana;  // long vowel marks dropped after a kana
    std::vector<std::string> writingAnyCharacter;      // 々: the kanji written before it

    static void AddTo(std::vector<std::string>& keys, const std::string& key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    void Add(const std::string& key, std::string_view written) {
        if (written.empty()) return AddTo(writingNothing, key);
        AddTo(writingFirst[static_cast<unsigned char>(written.front())], key);
        AddTo(writingLast[static_cast<unsigned char>(written.back())], key);
        for (std::size_t k = 0; k + 1 < written.size(); ++k)
            AddTo(writingPair[static_cast<std::uint16_t>(static_cast<unsigned char>(written[k]) << 8 |
                                                         static_cast<unsigned char>(written[k + 1]))],
                  key);
    }
};

constexpr std::uint8_t FirstKanaLetter = 0xA6;  // ｦ
constexpr std::uint8_t LastKanaLetter = 0xDD;   // ﾝ
constexpr char VoicedSoundMark = '\xDE';        // ﾞ

StepKeys BuildStepKeys() {
    StepKeys keys;
    for (const StrongFoldRow& row : StrongFoldTable) {
        const std::string key(reinterpret_cast<const char*>(row.key), row.keyLength);
        const std::string replacement(reinterpret_cast<const char*>(row.replacement), row.replacementLength);
        switch (row.rule) {
        case StrongRule::Replace:
        case StrongRule::VoicedMark:
            keys.Add(key, replacement);
            break;
        case StrongRule::ProlongedMark:
            keys.Add(key, replacement);
            StepKeys::AddTo(keys.writingNothingAfterKana, key);
            break;
        case StrongRule::RepeatKana:
        case StrongRule::RepeatVoiced:
            // The kana before, voiced or not; ヴ as ﾌﾞ.
            for (int kana = FirstKanaLetter; kana <= LastKanaLetter; ++kana) {
                const std::string letter(1, static_cast<char>(kana));
                keys.Add(key, letter);
                if (row.rule == StrongRule::RepeatVoiced) keys.Add(key, letter + VoicedSoundMark);
            }
            break;
        case StrongRule::RepeatKanji:
            StepKeys::AddTo(keys.writingAnyCharacter, key);
            break;
        }
    }
    return keys;
}

const StepKeys& KeysOfSteps() {
    static const StepKeys keys = BuildStepKeys();
    return keys;
}

// The characters (by their bytes, one or two) that some key of a strong
// row holds: where one stands, a row may write other bytes than its own.
struct ReadCharacters {
    std::array<bool, 256> single{};
    std::vector<bool> pair = std::vector<bool>(65536);

    bool Holds(std::string_view character) const {
        const auto first = static_cast<unsigned char>(character[0]);
        return character.size() == 1 ? single[first]
                                     : pair[first << 8 | static_cast<unsigned char>(character[1])];
    }
};

ReadCharacters BuildReadCharacters() {
    ReadCharacters read;
    for (const StrongFoldRow& row : StrongFoldTable) {
        for (std::size_t k = 0; k < row.keyLength;) {
            if (IsFoldLeadByte(row.key[k]) && k + 1 < row.keyLength) {
                read.pair[row.key[k] << 8 | row.key[k + 1]] = true;
                k += 2;
            } else {
                read.single[row.key[k]] = true;
                ++k;
            }
        }
    }
    return read;
}

constexpr bool IsKanaLetterByte(unsigned char byte) { return byte >= FirstKanaLetter && byte <= LastKanaLetter; }

// Whether the strong fold leaves every occurrence of `term` in FoldText's
// result that begins at a character as it stands: no character of it is
// read by a row, but for long vowel marks '-' that stand after a character
// that is no kana (copied, as they are there) or between two kana (kept,
// since a kana of the script before follows them).
const ReadCharacters& CharactersRead() {
    static const ReadCharacters read = BuildReadCharacters();
    return read;
}

bool LeftAsItStands(std::string_view term) {
    const ReadCharacters& read = CharactersRead();
    // What the last character but sound marks was: none yet, a kana
    // letter, or another.
    enum class Last { None, Kana, Other } last = Last::None;
    for (std::size_t k = 0; k < term.size();) {
        const auto byte = static_cast<unsigned char>(term[k]);
        const std::size_t size = IsFoldLeadByte(byte) && k + 1 < term.size() ? 2 : 1;
        if (size == 1 && byte == '-') {
            // After a kana the marks are kept only where a kana follows
            // them; after another character they are copied.
            std::size_t end = k;
            while (end < term.size() && term[end] == '-') ++end;
            if (last == Last::None) return false;
            if (last == Last::Kana && (end == term.size() || !IsKanaLetterByte(static_cast<unsigned char>(term[end]))))
                return false;
            k = end;
            continue;
        }
        // A lead byte at the end joins the byte after the term, which a
        // row may read.
        if (IsFoldLeadByte(byte) && size == 1) return false;
        if (read.Holds(term.substr(k, size))) return false;
        const bool soundMark = size == 1 && (byte == 0xDE || byte == 0xDF);
        if (!soundMark) last = size == 1 && IsKanaLetterByte(byte) ? Last::Kana : Last::Other;
        k += size;
    }
    return true;
}

// Whether the bytes before `at` leave it at a character's first byte: a
// byte that is no lead byte ends a character, and the lead bytes after it
// pair up.
bool BeginsACharacter(std::string_view text, std::size_t at) {
    std::size_t leads = 0;
    while (leads < at && IsFoldLeadByte(static_cast<std::uint8_t>(text[at - leads - 1]))) ++leads;
    return leads % 2 == 0;
}

// An occurrence of a term in FoldText's result that the strong fold writes
// as it stands: from a character's start, or from the second byte of a
// character that no row reads, the rest as from a character's start.
bool StandsInStrongFold(std::string_view folded, std::size_t at, std::string_view term) {
    if (BeginsACharacter(folded, at)) return LeftAsItStands(term);
    return !CharactersRead().Holds(folded.substr(at - 1, 2)) && (term.size() == 1 || LeftAsItStands(term.substr(1)));
}

// The words of a clause less those that hold every pair of another one:
// a text holding them holds the other, which narrows no less.
std::vector<std::string> WithoutWordsHoldingOthers(std::vector<std::string> words) {
    const auto pairs = [](const std::string& word) {
        std::vector<std::uint16_t> held;
        for (std::size_t k = 0; k + 1 < word.size(); ++k)
            held.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(word[k]) << 8 |
                                                      static_cast<unsigned char>(word[k + 1])));
        std::sort(held.begin(), held.end());
        held.erase(std::unique(held.begin(), held.end()), held.end());
        return held;
    };
    std::vector<std::vector<std::uint16_t>> held;
    for (const std::string& word : words) held.push_back(pairs(word));
    std::vector<std::string> kept;
    for (std::size_t w = 0; w < words.size(); ++w) {
        bool holdsAnother = false;
        for (std::size_t v = 0; v < words.size() && !holdsAnother; ++v) {
            if (v == w || words[v].size() < 2 || words[w].size() < 2) continue;
            // Of two words with the same pairs the first is kept.
            if (held[v] == held[w] && v > w) continue;
            holdsAnother = std::includes(held[w].begin(), held[w].end(), held[v].begin(), held[v].end());
        }
        if (!holdsAnother) kept.push_back(std::move(words[w]));
    }
    return kept;
}

// More words than this for one pair of the term cost more to look up than
// the pair narrows.
constexpr std::size_t MostSourceWords = 256;

// Whether the character `what` stands in `text` as a character, not in
// the bytes of others.
bool HoldsCharacter(std::string_view text, std::string_view what) {
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        if (BeginsACharacter(text, at)) return true;
    return false;
}

}  // namespace

StrongSourceClauses StrongTermSources(std::string_view strongTerm) {
    const StepKeys& steps = KeysOfSteps();
    StrongSourceClauses clauses;
    if (strongTerm.size() == 1) {
        // The byte copied (the index holds a pair that begins with each
        // byte of a text), or written by a row. What an iteration mark
        // repeats was written before it by one of those.
        const auto x = static_cast<unsigned char>(strongTerm[0]);
        std::vector<std::string> words{std::string(strongTerm)};
        for (const std::string& key : steps.writingFirst[x]) StepKeys::AddTo(words, key);
        for (const std::string& key : steps.writingLast[x]) StepKeys::AddTo(words, key);
        for (const auto& [pair, keys] : steps.writingPair)
            if (pair >> 8 == x || (pair & 0xFF) == x)
                for (const std::string& key : keys) StepKeys::AddTo(words, key);
        if (words.size() <= MostSourceWords) clauses.push_back(std::move(words));
        return clauses;
    }
    for (std::size_t k = 0; k + 1 < strongTerm.size(); ++k) {
        const auto x = static_cast<unsigned char>(strongTerm[k]);
        const auto y = static_cast<unsigned char>(strongTerm[k + 1]);
        // The steps that may write x last, and y first; copies write them
        // as they stand.
        std::vector<std::string> before{std::string(1, static_cast<char>(x))};
        std::vector<std::string> after{std::string(1, static_cast<char>(y))};
        before.insert(before.end(), steps.writingLast[x].begin(), steps.writingLast[x].end());
        after.insert(after.end(), steps.writingFirst[y].begin(), steps.writingFirst[y].end());
        // Steps that write nothing may stand between the two; long vowel
        // marks are dropped only after a kana or its sound mark.
        after.insert(after.end(), steps.writingNothing.begin(), steps.writingNothing.end());
        if (x >= FirstKanaLetter && x <= 0xDF)
            after.insert(after.end(), steps.writingNothingAfterKana.begin(), steps.writingNothingAfterKana.end());
        // One step writing both: a copy of them (x y itself, among the
        // pairs of steps below) or a row.
        std::vector<std::string> words;
        if (const auto found = steps.writingPair.find(static_cast<std::uint16_t>(x << 8 | y));
            found != steps.writingPair.end())
            for (const std::string& key : found->second) StepKeys::AddTo(words, key);
        // 々 writes the kanji that the step before its run wrote last: when
        // it writes x or y, that step's key stands before it.
        for (const std::string& repeat : steps.writingAnyCharacter) {
            for (const std::string& first : before) StepKeys::AddTo(words, first + repeat);
            if (IsFoldLeadByte(x)) {
                StepKeys::AddTo(words, std::string(strongTerm.substr(k, 2)) + repeat);
                for (const std::string& first : steps.writingLast[y]) StepKeys::AddTo(words, first + repeat);
            }
        }
        // Two steps one after the other: the first one's key and the first
        // byte of the second one's (enough to narrow by, and far fewer
        // words than the keys of both), or its first character where a
        // lead byte ends the first key: that pair alone is some other
        // character, which stands in many texts.
        for (const std::string& first : before) {
            const bool leadLast = IsFoldLeadByte(static_cast<std::uint8_t>(first.back()));
            for (const std::string& second : after) {
                const auto* key = reinterpret_cast<const std::uint8_t*>(second.data());
                StepKeys::AddTo(words, first + (leadLast ? FirstCharacter(key, second.size()) : second.substr(0, 1)));
            }
        }
        words = WithoutWordsHoldingOthers(std::move(words));
        if (words.size() <= MostSourceWords) clauses.push_back(std::move(words));
    }
    // The clauses of fewest words first: the index is asked for them first,
    // and stops at the first that leaves no record.
    std::stable_sort(clauses.begin(), clauses.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    return clauses;
}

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
    bool direct = checkAnchors_;
    EveryTerm(strongPattern, [&](std::string_view term) {
        return direct = direct && (LeftAsItStands(term) || LeftAsItStands(term.substr(1)));
    });
    if (direct) direct_.emplace(strongPattern);
}

bool StrongPatternSearch::MayMatch(std::string_view text) const {
    if (!checkAnchors_) return true;
    for (const Anchor& anchor : anchors_) {
        bool may = std::memchr(text.data(), anchor.byte, text.size()) != nullptr;
        for (std::size_t w = 0; !may && w < anchor.writers.size(); ++w) may = HoldsCharacter(text, anchor.writers[w]);
        if (!may) return false;
    }
    return true;
}

bool StrongPatternSearch::Matches(std::string_view text) {
    // As StrongFoldText, the text ends at a NUL.
    copy_.assign(text.substr(0, text.find('\0')));
    return MatchesTerminated(copy_.data(), copy_.size());
}

std::optional<bool> StrongPatternSearch::FoundWithoutFolding(char* text, std::size_t length) {
    if (!MayMatch(std::string_view(text, length))) return false;
    // The search leaves the text as it was: it folds stretches into a
    // buffer of its own.
    if (direct_ && direct_->FindCounted(text, length, StandsInStrongFold) == true) return true;
    return std::nullopt;
}

bool StrongPatternSearch::MatchesTerminated(char* text, std::size_t length) {
    if (const std::optional<bool> found = FoundWithoutFolding(text, length)) return *found;
    // FoldText from the text into one buffer, the strong rows from there
    // into another: the text is read once and never copied as it stands.
    if (fuzzy_.size() < length + 1) fuzzy_.resize(length + 1);
    FoldText(fuzzy_.data(), text);
    folded_.clear();
    StrongFoldFolded(std::string_view(fuzzy_.data(), std::strlen(fuzzy_.data())), folded_);
    return pattern_.Matches(folded_);
}

}  // namespace karuno
