/*
 * Maps what a user types to a field of a category, and fields back to names for exports and shell
 * completion. The lookups go through the category's field table; its labels are Shift-JIS, so they
 * are converted where a message or a completion needs UTF-8.
 */
#include "tools/krn/field_names.h"

#include "collection/category_fields.h"
#include "search/condition_fields.h"
#include "text/cp932.h"
#include "tools/krn/argument_parsing.h"

namespace karuno::krn {

int ResolveField(int category, std::string_view sjisName, std::string_view shownName) {
    const int fieldCount = Categories[category].fieldCount;
    // An empty name is not a number and goes on to the lookup by name. "4" is taken as a line,
    // "4a" as a name.
    bool number = !sjisName.empty();
    for (char c : sjisName) number = number && c >= '0' && c <= '9';
    if (number) return ParseNumber(sjisName, 0, fieldCount - 1, "a field line");

    if (const CategoryField* field = FindField(category, sjisName)) return field->slot;
    std::string known;
    for (const CategoryField& field : CategoryFields(category))
        if (field.dialogLabel != nullptr) known.append(known.empty() ? "" : " ").append(BareFieldName(field.dialogLabel));
    throw UsageError{std::string("\"").append(shownName) + "\" is no field of " + Categories[category].prefix +
                     "; use a field line 0.." + std::to_string(fieldCount - 1) + " or one of: " + Cp932ToUtf8(known)};
}

std::vector<std::string> CompletedFieldNames(int category, bool indexed) {
    std::vector<std::string> names;
    for (const CategoryField& field : CategoryFields(category)) {
        if (field.slot >= Categories[category].fieldCount) continue;  // the memo has --memo
        const char* label = indexed ? field.indexCaption : field.dialogLabel;
        // Skips the ASCII key too: a field without a caption has no index to offer.
        if (indexed && label == nullptr) continue;
        if (label != nullptr) names.push_back(Cp932ToUtf8(BareFieldName(label)));
        if (field.asciiKey != nullptr) names.emplace_back(field.asciiKey);
    }
    return names;
}

// `line` must be a line the table knows and that has an ASCII key, since neither pointer is
// tested.
std::string_view AsciiFieldKey(int category, int line) { return FieldOfSlot(category, line)->asciiKey; }

std::string FieldKey(int category, int line) {
    const CategoryField* field = FieldOfSlot(category, line);
    return field->dialogLabel != nullptr ? BareFieldName(field->dialogLabel) : "line" + std::to_string(line);
}

}  // namespace karuno::krn
