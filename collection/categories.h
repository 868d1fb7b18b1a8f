#pragma once
// The six fixed categories of the collection and the numbers that every
// reader of the collection needs about them. All texts are Shift-JIS bytes.

#include <array>
#include <cstdint>

namespace karuno {

inline constexpr int CategoryTotal = 6;
inline constexpr int NoYearField = -1;

struct CategoryInfo {
    const char* prefix;       // four ASCII characters; also the condition dialog's name
    const char* displayName;  // two full-width characters with an ideographic space between
    int buttonId;             // command id of the title-screen button (31..36)
    int fieldCount;           // field lines at the head of every record
    int slotCount;            // fieldCount + 1: condition slots, the last one for the memo
    int yearField;            // field line holding the year key, or NoYearField
};

inline constexpr std::array<CategoryInfo, CategoryTotal> Categories = {{
    {"EIGA", "\x89\x66\x81\x40\x89\xE6", 31, 13, 14, 6},        // 映　画
    {"MUS_", "\x89\xB9\x81\x40\x8A\x79", 32, 5, 6, 3},          // 音　楽
    {"BOOK", "\x8F\x91\x81\x40\x90\xD0", 33, 9, 10, 6},         // 書　籍
    {"TAMB", "\x92\x54\x81\x40\x96\x4B", 34, 9, 10, NoYearField},  // 探　訪
    {"COOK", "\x97\xBF\x81\x40\x97\x9D", 35, 3, 4, NoYearField},   // 料　理
    {"ZATU", "\x8E\x47\x81\x40\x8A\x77", 36, 3, 4, NoYearField},   // 雑　学
}};

// A record named by its data file number and its slot in that file.
// The value NoRecord in either byte marks an entry that holds no record.
inline constexpr std::uint8_t NoRecord = 100;
inline constexpr int FilesPerCategory = 100;  // data file numbers 0..99
inline constexpr int SlotsPerFile = 100;

struct RecordRef {
    std::uint8_t fileNumber = NoRecord;
    std::uint8_t slot = NoRecord;
};

}  // namespace karuno
