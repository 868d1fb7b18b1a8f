/*
 * Turns what was entered for a condition field into the folded bytes its slot stores, and resolves
 * a typed field name to its row. Both ways end in FoldedText, and names on either side of a lookup
 * also go through BareFieldName first, so spelling variants meet in one form. Nothing here keeps
 * state between calls.
 */
#include "search/condition_fields.h"

#include "matching/fold_text.h"
#include "search/search_conditions.h"
#include "text/sjis_bytes.h"

namespace karuno {

namespace {

// Indexed directly by category number, so the order of the entries must follow that numbering.
constexpr const char* DialogCaptions[CategoryTotal] = {
    "\x8F\xF0\x8C\x8F\x90\xDD\x92\xE8\x81\x69\x89\x66\x89\xE6\x81\x6A",  // 条件設定（映画）
    "\x8F\xF0\x8C\x8F\x90\xDD\x92\xE8\x81\x69\x89\xB9\x8A\x79\x81\x6A",  // 条件設定（音楽）
    "\x8F\xF0\x8C\x8F\x90\xDD\x92\xE8\x81\x69\x8F\x91\x90\xD0\x81\x6A",  // 条件設定（書籍）
    "\x8F\xF0\x8C\x8F\x90\xDD\x92\xE8\x81\x69\x92\x54\x96\x4B\x81\x6A",  // 条件設定（探訪）
    "\x8F\xF0\x8C\x8F\x90\xDD\x92\xE8\x81\x69\x97\xBF\x97\x9D\x81\x6A",  // 条件設定（料理）
    "\x8F\xF0\x8C\x8F\x90\xDD\x92\xE8\x81\x69\x8E\x47\x8A\x77\x81\x6A",  // 条件設定（雑学）
};

constexpr std::string_view FullWidthColon = "\x81\x46";     // ：
constexpr std::string_view IdeographicSpace = "\x81\x40";  // 　

// The folded bare form of a name; empty for a row without that name.
std::string FoldedName(const char* name) { return name != nullptr ? FoldedText(BareFieldName(name)) : std::string(); }

}  // namespace

const char* ConditionDialogCaption(int category) { return DialogCaptions[category]; }

std::string JoinTickedWords(std::span<const GenreWord> words, const std::vector<bool>& ticked) {
    std::string joined;
    int taken = 0;
    // Only ticked boxes count towards the limit: with 0, 2, 3, 5, 6 and 8 ticked, box 8 is
    // dropped. Boxes past the end of a shorter `ticked` count as unticked.
    for (std::size_t i = 0; i < words.size() && i < ticked.size() && taken < MaxJoinedWords; ++i) {
        if (!ticked[i]) continue;
        if (!joined.empty()) joined += ',';
        joined += words[i].stored;
        ++taken;
    }
    if (joined.size() > static_cast<std::size_t>(PatternMax)) joined.resize(PatternMax);
    return FoldedText(joined);
}

std::string FieldSlotText(const CategoryField& field, std::string_view text, const std::vector<bool>& ticked) {
    return field.words.empty() ? FoldedText(text) : JoinTickedWords(field.words, ticked);
}

std::string BareFieldName(std::string_view label) {
    std::string bare;
    for (std::size_t i = 0; i < label.size();) {
        // Stepping by whole characters matters for bytes such as 83 81 46 (メF), where a plain byte
        // search would find the colon 81 46 across two characters.
        const std::string_view character = label.substr(i, Cp932CharacterSize(label, i));
        if (character != FullWidthColon && character != IdeographicSpace && character != ":" && character != " ")
            bare += character;
        i += character.size();
    }
    return bare;
}

const CategoryField* FindField(int category, std::string_view sjisName) {
    const std::string wanted = FoldedText(BareFieldName(sjisName));
    // FoldedName gives an empty text for a missing name, so an empty `wanted` would match the
    // first row that lacks one.
    if (wanted.empty()) return nullptr;
    // Rows are tried in table order, and the first with a matching name wins.
    for (const CategoryField& field : CategoryFields(category)) {
        const bool named = wanted == FoldedName(field.dialogLabel) ||
                           (!field.recordJoinsNext && wanted == FoldedName(field.recordLabel)) ||
                           wanted == FoldedName(field.indexCaption) || wanted == FoldedName(field.asciiKey);
        if (named) return &field;
    }
    return nullptr;
}

}  // namespace karuno
