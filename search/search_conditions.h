#pragma once
// The 16 condition slots of 80 bytes. Slot k constrains record line k and
// slot slotCount - 1 the memo; the whole-text search uses slot 0 for its
// pattern and the first byte of slot 1 as fuzzyFlag.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "matching/fold_level.h"
#include "text/sjis_bytes.h"

namespace karuno {

inline constexpr int ConditionSlots = 16;
inline constexpr int ConditionSlotSize = 80;
inline constexpr int PatternMax = 79;

struct SearchConditions {
    std::array<char, ConditionSlots * ConditionSlotSize> bytes{};

    char* Slot(int k) { return bytes.data() + ConditionSlotSize * k; }
    const char* Slot(int k) const { return bytes.data() + ConditionSlotSize * k; }
    bool HasPattern(int k) const { return Slot(k)[0] != '\0'; }
    // Stores a pattern, cut to at most 79 bytes on a character boundary (a
    // lead byte is never kept without its second byte), NUL-terminated.
    void SetSlot(int k, const char* pattern) {
        std::size_t length = 0;
        while (pattern[length] != '\0') {
            const bool pair = IsFoldLeadByte(static_cast<std::uint8_t>(pattern[length])) && pattern[length + 1] != '\0';
            const std::size_t step = pair ? 2 : 1;
            if (length + step > static_cast<std::size_t>(PatternMax)) break;
            length += step;
        }
        char* slot = Slot(k);
        std::memset(slot, 0, ConditionSlotSize);
        std::memcpy(slot, pattern, length);
    }
    void Clear() { bytes.fill('\0'); }

    // fuzzyFlag, the first byte of slot 1: the whole-text search folds when
    // it is 1, and only strips blanks for any other value.
    bool FuzzyFlag() const { return Slot(1)[0] == 1; }
    void SetFuzzyFlag(bool fuzzy) { Slot(1)[0] = fuzzy ? 1 : 0; }
    // The fold level fuzzyFlag asks the whole-text search for.
    FoldLevel WholeTextLevel() const { return FuzzyFlag() ? FoldLevel::Fuzzy : FoldLevel::Stripped; }
};

// The whole-text search's pattern for `text`, prepared as that search
// compares it with the records at `level`: stripped of blanks, ideographic
// spaces and line breaks, folded, or strong-folded. Only the strong fold
// may make it longer than `text`.
std::string WholeTextPattern(std::string_view text, FoldLevel level);
// The same into `out`, which is replaced: for preparing record after
// record in one buffer.
void PrepareAtLevel(std::string_view text, FoldLevel level, std::string& out);

// The slots as the whole-text dialog leaves them: all cleared, fuzzyFlag
// set, and slot 0 holding WholeTextPattern(text) at its level, cut to PatternMax
// bytes.
void SetWholeTextPattern(SearchConditions& conditions, std::string_view text, bool fuzzy);

}  // namespace karuno
