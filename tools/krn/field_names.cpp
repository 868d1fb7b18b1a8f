#include "tools/krn/field_names.h"

#include <array>
#include <vector>

#include "indexing/index_selection.h"
#include "matching/fold_text.h"
#include "text/cp932.h"
#include "text/sjis_bytes.h"
#include "tools/krn/cli.h"
#include "views/record_text.h"

namespace karuno::krn {

namespace {

constexpr std::string_view FullWidthColon = "\x81\x46";     // ：
constexpr std::string_view IdeographicSpace = "\x81\x40";  // 　
constexpr int EigaYearLine = 6;

// A label without its colon and blanks ("年　：" gives "年"), character by
// character so that a second byte is never taken for one.
std::string BareLabel(std::string_view label) {
    std::string bare;
    for (std::size_t i = 0; i < label.size();) {
        const std::string_view character = label.substr(i, Cp932CharacterSize(label, i));
        if (character != FullWidthColon && character != IdeographicSpace && character != ":" && character != " ")
            bare += character;
        i += character.size();
    }
    return bare;
}

// The ASCII keys of each category's field lines, in field order.
const std::array<std::vector<std::string_view>, CategoryTotal> AsciiKeys = {{
        {"title", "original_title", "genre", "director", "cast", "staff", "year", "country", "running_time",
         "production", "media", "notes", "id"},
        {"title", "artist", "genre", "year_month", "id"},
        {"title", "subtitle", "genre", "author", "publisher", "price", "published", "notes", "id"},
        {"name", "genre", "place", "phone", "line4", "access", "hours", "notes", "id"},
        {"name", "genre", "id"},
        {"title", "genre", "id"},
}};

struct FieldName {
    std::string folded;
    int slot;
};

std::vector<FieldName> NamesOf(int category) {
    std::vector<FieldName> names;
    for (const ConditionField& field : ConditionDialogFor(category).fields)
        names.push_back({Folded(BareLabel(field.label)), field.slot});
    for (const RecordLabel& label : RecordLabels(category))
        if (!(category == 0 && label.line == EigaYearLine))  // 年国 shows two lines
            names.push_back({Folded(BareLabel(label.label)), label.line});
    for (const IndexBox& box : IndexBoxes())
        if (box.category == category) names.push_back({Folded(box.caption), box.fieldNumber - 1});
    return names;
}

}  // namespace

int ResolveField(int category, std::string_view sjisName, std::string_view shownName) {
    const int fieldCount = Categories[category].fieldCount;
    bool number = !sjisName.empty();
    for (char c : sjisName) number = number && c >= '0' && c <= '9';
    if (number) return ParseNumber(sjisName, 0, fieldCount - 1, "a field line");

    // Names are compared folded, so that ID, ＩＤ and ｉｄ are one name.
    const std::string wanted = Folded(BareLabel(sjisName));
    for (const FieldName& name : NamesOf(category))
        if (!wanted.empty() && name.folded == wanted) return name.slot;
    std::string known;
    for (const ConditionField& field : ConditionDialogFor(category).fields)
        known.append(known.empty() ? "" : " ").append(BareLabel(field.label));
    throw UsageError{std::string("\"").append(shownName) + "\" is no field of " + Categories[category].prefix +
                     "; use a field line 0.." + std::to_string(fieldCount - 1) + " or one of: " + Cp932ToUtf8(known)};
}

const ConditionField* ConditionFieldFor(int category, int slot) {
    for (const ConditionField& field : ConditionDialogFor(category).fields)
        if (field.slot == slot) return &field;
    return nullptr;
}

std::string_view AsciiFieldKey(int category, int line) {
    return AsciiKeys[static_cast<std::size_t>(category)][static_cast<std::size_t>(line)];
}

std::string FieldKey(int category, int line) {
    const ConditionField* field = ConditionFieldFor(category, line);
    return field != nullptr ? BareLabel(field->label) : std::string("line") + std::to_string(line);
}

}  // namespace karuno::krn
