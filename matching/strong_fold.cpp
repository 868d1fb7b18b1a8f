// The strong fold: one pass over FoldText's result. At each character the
// rows whose key stands there are tried longest first; a row's rule may
// depend on the character before (a kana, a kanji) and, for the long vowel
// mark, on the character after the marks.

#include "matching/strong_fold.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "matching/fold_text.h"
#include "matching/strong_fold_table.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

// The rows a character may start, by its first two bytes.
struct Candidates {
    std::uint16_t first = 0;  // into StrongLookup::order
    std::uint16_t count = 0;
};

// A two-step index over StrongFoldTable: the first byte picks a table through tableOf, the second
// byte picks a slice of `order` there. The slice lists the rows still possible, so RowAt compares
// only these instead of the whole table.
struct StrongLookup {
    std::array<std::uint8_t, 256> tableOf{};  // 0: no row starts with the byte
    std::vector<std::array<Candidates, 256>> tables;
    std::vector<std::uint16_t> order;  // row numbers, longest key first
};

StrongLookup BuildLookup() {
    StrongLookup lookup;
    lookup.tables.emplace_back();  // table 0 stays empty
    // The rows by their first byte, longest key first (in table order
    // among keys of one length).
    std::array<std::vector<std::uint16_t>, 256> starting;
    for (std::size_t r = 0; r < StrongFoldTable.size(); ++r)
        starting[StrongFoldTable[r].key[0]].push_back(static_cast<std::uint16_t>(r));
    for (int first = 0; first < 256; ++first) {
        std::vector<std::uint16_t>& rows = starting[first];
        if (rows.empty()) continue;
        std::stable_sort(rows.begin(), rows.end(), [](std::uint16_t a, std::uint16_t b) {
            return StrongFoldTable[a].keyLength > StrongFoldTable[b].keyLength;
        });
        lookup.tableOf[first] = static_cast<std::uint8_t>(lookup.tables.size());
        std::array<Candidates, 256>& table = lookup.tables.emplace_back();
        for (int second = 0; second < 256; ++second) {
            const std::size_t begin = lookup.order.size();
            for (std::uint16_t r : rows) {
                const StrongFoldRow& row = StrongFoldTable[r];
                if (row.keyLength == 1 || row.key[1] == second) lookup.order.push_back(r);
            }
            table[second] = {static_cast<std::uint16_t>(begin), static_cast<std::uint16_t>(lookup.order.size() - begin)};
        }
    }
    return lookup;
}

// Built at the first call and only read from then on; the language makes the initialisation of a
// local static happen once even with several threads.
const StrongLookup& Lookup() {
    static const StrongLookup lookup = BuildLookup();
    return lookup;
}

// What the character written last was, as far as the rules ask.
enum class Before : std::uint8_t { Other, Hiragana, Katakana, Kanji };

constexpr bool IsKanaLetter(std::uint8_t byte) { return byte >= 0xA6 && byte <= 0xDD; }
constexpr bool IsSoundMark(std::uint8_t byte) { return byte == 0xDE || byte == 0xDF; }

// Two-byte codes from 0x889F up to lead byte 0xFC, less two islands of signs: 0xEEEF to 0xEEFC and
// 0xFA40 to 0xFA5B. So 0xFA5B is refused and 0xFA5C accepted.
constexpr bool IsKanji(std::uint8_t lead, std::uint8_t trail) {
    const unsigned code = (lead << 8) | trail;
    if (code < 0x889F || lead > 0xFC) return false;
    if (code >= 0xEEEF && code <= 0xEEFC) return false;  // small Roman numerals and signs
    return code < 0xFA40 || code > 0xFA5B;
}

// The half-width letters ｶ to ﾄ and ﾊ to ﾎ. ｳ (0xB3) is not among them, as Step handles it before
// asking here.
constexpr bool CanBeVoiced(std::uint8_t kana) {
    return (kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE);
}

class StrongFolder {
public:
    StrongFolder(std::string_view in, std::string& out, std::vector<ReadBytes>* read)
        : in_(in), out_(out), read_(read) {}

    void Run() {
        out_.reserve(out_.size() + in_.size() + in_.size() / 2);
        std::size_t i = 0;
        while (i < in_.size()) {
            // Without the bytes read to note, the steps that depend on
            // nothing around them are taken in one loop.
            if (read_ == nullptr) i = TakeSimpleSteps(i);
            if (i < in_.size()) i = Step(i);
        }
    }

private:
    // Past the end this gives 0x00, so the rules can look ahead without checking bounds
    // themselves.
    std::uint8_t At(std::size_t i) const { return i < in_.size() ? static_cast<std::uint8_t>(in_[i]) : 0x00; }

    // A lead byte that is the last byte of the text counts as a character of one byte, which keeps
    // Copy from reading beyond the end.
    std::size_t CharacterSize(std::size_t i) const {
        return IsFoldLeadByte(At(i)) && i + 1 < in_.size() ? 2 : 1;
    }

    // Adds one entry to `read_` for each byte written, all with the same range, so that entries
    // and bytes stay in step. A two-byte key at 10 replaced by four bytes adds {10, 12} four
    // times.
    void Write(const std::uint8_t* bytes, std::size_t length, std::size_t from, std::size_t to) {
        out_.append(reinterpret_cast<const char*>(bytes), length);
        if (read_ != nullptr) read_->insert(read_->end(), length, ReadBytes{from, to});
    }
    void WriteByte(std::uint8_t byte, std::size_t from, std::size_t to) { Write(&byte, 1, from, to); }

    bool KeyAt(const StrongFoldRow& row, std::size_t i) const {
        if (i + row.keyLength > in_.size()) return false;
        return std::memcmp(in_.data() + i, row.key, row.keyLength) == 0;
    }

    // The lookup has compared two bytes at most, so KeyAt still has to check the whole key and
    // that it fits in what is left of the text.
    const StrongFoldRow* RowAt(std::size_t i) const {
        const StrongLookup& lookup = Lookup();
        const std::uint8_t table = lookup.tableOf[At(i)];
        if (table == 0) return nullptr;
        const Candidates candidates = lookup.tables[table][At(i + 1)];
        for (std::size_t c = 0; c < candidates.count; ++c) {
            const StrongFoldRow& row = StrongFoldTable[lookup.order[candidates.first + c]];
            if (KeyAt(row, i)) return &row;
        }
        return nullptr;
    }

    bool AfterKana() const { return before_ == Before::Hiragana || before_ == Before::Katakana; }

    // Remembers the character `bytes` ends with; `hiragana` when it was
    // written for a hiragana. The bytes are walked by characters from the
    // first, since the second byte of a kanji (佐 0x8DB2, 奈 0x93DE) may
    // have the value of a half-width kana or sound mark.
    void Remember(const std::uint8_t* bytes, std::size_t length, bool hiragana) {
        std::size_t last = length;  // where the last character but sound marks starts
        std::size_t lastSize = 0;
        for (std::size_t k = 0; k < length;) {
            const std::size_t size = IsFoldLeadByte(bytes[k]) && k + 1 < length ? 2 : 1;
            if (size == 2 || !IsSoundMark(bytes[k])) last = k, lastSize = size;
            k += size;
        }
        if (last == length) {
            // Sound marks alone after a kana belong to it.
            if (length == 0 || !AfterKana()) before_ = Before::Other;
        } else if (lastSize == 1 && IsKanaLetter(bytes[last])) {
            before_ = hiragana ? Before::Hiragana : Before::Katakana;
            kana_ = bytes[last];
        } else if (lastSize == 2 && last + 2 == length && IsKanji(bytes[last], bytes[last + 1])) {
            before_ = Before::Kanji;
            kanji_[0] = bytes[last];
            kanji_[1] = bytes[last + 1];
        } else {
            before_ = Before::Other;
        }
    }

    std::size_t Copy(std::size_t i) {
        const std::size_t size = CharacterSize(i);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(in_.data() + i);
        Write(bytes, size, i, i + size);
        Remember(bytes, size, false);
        return i + size;
    }

    // Takes the steps from `i` on that depend on nothing around them:
    // characters that no row starts with, copied as they stand, and rows
    // of one character that always write a replacement holding more than
    // sound marks (the hiragana). Stops at the first other one (a row of
    // several characters may start there, or the mark's effect depends on
    // what was written before), then remembers the last step's bytes as
    // Step would have. Returns where it stopped.
    std::size_t TakeSimpleSteps(std::size_t i) {
        const StrongLookup& lookup = Lookup();
        std::size_t at = i;
        const std::uint8_t* last = nullptr;  // the bytes the last step wrote
        std::size_t lastLength = 0;
        bool lastHiragana = false;
        bool lastAscii = false;
        std::size_t copyFrom = at;  // characters copied but not yet written
        while (at < in_.size()) {
            const std::uint8_t first = At(at);
            const std::uint8_t table = lookup.tableOf[first];
            const Candidates candidates = table == 0 ? Candidates{} : lookup.tables[table][At(at + 1)];
            if (candidates.count == 0) {
                if (IsSoundMark(first)) break;
                const std::size_t size = first < 0x80 ? 1 : CharacterSize(at);
                last = reinterpret_cast<const std::uint8_t*>(in_.data() + at);
                lastLength = size;
                lastHiragana = false;
                lastAscii = first < 0x80;
                at += size;
                continue;
            }
            if (candidates.count != 1) break;
            const StrongFoldRow& row = StrongFoldTable[lookup.order[candidates.first]];
            // The lookup by the first two bytes has matched a key of two.
            if (row.rule != StrongRule::Replace || row.keyLength != 2 || row.replacementLength == 0 ||
                IsSoundMark(row.replacement[0]) || at + 2 > in_.size())
                break;
            last = row.replacement;
            lastLength = row.replacementLength;
            lastHiragana = row.key[0] == 0x82;
            lastAscii = false;
            out_.append(in_.data() + copyFrom, at - copyFrom);
            out_.append(reinterpret_cast<const char*>(row.replacement), row.replacementLength);
            at += 2;
            copyFrom = at;
        }
        out_.append(in_.data() + copyFrom, at - copyFrom);
        if (last == nullptr) return i;
        if (lastAscii)
            before_ = Before::Other;
        else
            Remember(last, lastLength, lastHiragana);
        return at;
    }

    // Whether a kana of the script written before starts at `at`.
    bool KanaOfSameScriptAt(std::size_t at) const {
        // This looks at the input, not at what was written, because there hiragana still have
        // their two-byte codes (0x829F to 0x82F1) and can be told from katakana. The iteration
        // marks ヽヾ (0x8152, 0x8153) and ゝゞ (0x8154, 0x8155) count as kana of their script.
        const std::uint8_t first = At(at);
        const std::uint8_t second = At(at + 1);
        if (before_ == Before::Katakana) {
            return IsKanaLetter(first) || (first == 0x81 && (second == 0x52 || second == 0x53));
        }
        if (first != 0x82 && first != 0x81) return false;
        if (first == 0x81) return second == 0x54 || second == 0x55;
        return second >= 0x9F && second <= 0xF1;
    }

    // A run of long vowel marks after a kana: kept as '-' where a kana of
    // the same script follows, dropped at the end of the word.
    std::size_t ProlongedMarks(std::size_t i) {
        std::size_t end = i;
        std::vector<std::size_t> marks;
        for (const StrongFoldRow* row = RowAt(end); row != nullptr && row->rule == StrongRule::ProlongedMark;
             row = RowAt(end)) {
            marks.push_back(end);
            end += row->keyLength;
        }
        if (KanaOfSameScriptAt(end)) {
            for (std::size_t m = 0; m < marks.size(); ++m) {
                const std::size_t to = m + 1 < marks.size() ? marks[m + 1] : end;
                WriteByte('-', marks[m], to);
            }
        } else if (read_ != nullptr && !read_->empty()) {
            // Dropped at the word's end, the marks go with the kana before
            // them: a match that ends with that kana covers them too.
            read_->back().end = end;
        }
        return end;
    }

    // Handles what stands at `i` and returns where the next step starts. A rule whose required
    // neighbour is absent falls back to Copy, which also updates what is remembered.
    std::size_t Step(std::size_t i) {
        const std::uint8_t first = At(i);
        if (first < 0x80 && Lookup().tableOf[first] == 0) {
            // ASCII that no row starts with: copied, and it ends any word.
            out_.push_back(static_cast<char>(first));
            if (read_ != nullptr) read_->push_back({i, i + 1});
            before_ = Before::Other;
            return i + 1;
        }
        const StrongFoldRow* row = RowAt(i);
        if (row == nullptr) return Copy(i);
        const std::size_t next = i + row->keyLength;
        switch (row->rule) {
        case StrongRule::Replace:
            Write(row->replacement, row->replacementLength, i, next);
            // The replacement no longer shows the script it came from, so the key's lead byte 0x82
            // has to tell hiragana. Remember uses the flag only when the replacement ends in a
            // kana.
            Remember(row->replacement, row->replacementLength, row->key[0] == 0x82);
            return next;
        case StrongRule::VoicedMark:
            if (!AfterKana()) return Copy(i);
            Write(row->replacement, row->replacementLength, i, next);
            return next;
        case StrongRule::ProlongedMark:
            if (!AfterKana()) return Copy(i);
            return ProlongedMarks(i);
        case StrongRule::RepeatKana:
            if (!AfterKana()) return Copy(i);
            // The bare letter is written, so after ｶﾞ this gives ｶ. Neither before_ nor kana_
            // changes, and a further mark repeats the same letter.
            WriteByte(kana_, i, next);
            return next;
        case StrongRule::RepeatVoiced: {
            if (!AfterKana()) return Copy(i);
            if (kana_ == 0xB3) {  // う ウ voiced are ヴ, which FoldText writes ﾌﾞ
                const std::uint8_t vu[] = {0xCC, 0xDE};
                Write(vu, 2, i, next);
                // The letter now standing last is ﾌ, so another voiced repeat takes the branch
                // below and writes ﾌﾞ again.
                kana_ = 0xCC;
            } else if (CanBeVoiced(kana_)) {
                // With ｶ remembered this writes 0xB6 0xDE; a letter that takes no voicing, such as
                // ﾅ, is repeated plain below.
                const std::uint8_t voiced[] = {kana_, 0xDE};
                Write(voiced, 2, i, next);
            } else {
                WriteByte(kana_, i, next);
            }
            return next;
        }
        case StrongRule::RepeatKanji:
            if (before_ != Before::Kanji) return Copy(i);
            Write(kanji_, 2, i, next);
            return next;
        }
        return Copy(i);
    }

    std::string_view in_;
    std::string& out_;
    std::vector<ReadBytes>* read_;
    Before before_ = Before::Other;
    // The last kana as its half-width byte without sound marks; meaningful only while AfterKana
    // holds.
    std::uint8_t kana_ = 0;
    std::uint8_t kanji_[2] = {0, 0};
};

}  // namespace

// Each call starts with nothing remembered, even when `out` already holds text. `folded` must not
// point into `out`, whose buffer may move as it grows.
void StrongFoldFolded(std::string_view folded, std::string& out, std::vector<ReadBytes>* read) {
    StrongFolder(folded, out, read).Run();
}

void StrongFoldText(std::string_view text, std::string& out) {
    // Without a NUL, find gives npos, the largest value, and the minimum is the text's own size.
    const std::size_t length = std::min(text.size(), text.find('\0'));
    std::string folded(text.substr(0, length));
    // Folds within the copy. The string keeps its old size afterwards, so the result is read below
    // only up to its NUL.
    FoldText(folded.data(), folded.c_str());
    out.clear();
    StrongFoldFolded(std::string_view(folded.c_str()), out);
}

std::string StrongFolded(std::string_view text) {
    std::string out;
    StrongFoldText(text, out);
    return out;
}

}  // namespace karuno
