#pragma once
// The 16 condition slots of 80 bytes. Slot k constrains record line k and
// slot slotCount - 1 the memo; the whole-text search uses slot 0 for its
// pattern and the first byte of slot 1 as fuzzyFlag.

#include <array>
#include <cstring>

namespace karuno {

inline constexpr int ConditionSlots = 16;
inline constexpr int ConditionSlotSize = 80;
inline constexpr int PatternMax = 79;

struct SearchConditions {
    std::array<char, ConditionSlots * ConditionSlotSize> bytes{};

    char* Slot(int k) { return bytes.data() + ConditionSlotSize * k; }
    const char* Slot(int k) const { return bytes.data() + ConditionSlotSize * k; }
    bool HasPattern(int k) const { return Slot(k)[0] != '\0'; }
    // Stores a pattern, cut to 79 bytes, always NUL-terminated.
    void SetSlot(int k, const char* pattern) {
        std::strncpy(Slot(k), pattern, PatternMax);
        Slot(k)[PatternMax] = '\0';
    }
    void Clear() { bytes.fill('\0'); }
};

}  // namespace karuno
