/*
 * Links the INDEX dialog's boxes to index files and to the builder's plan, and decides how a
 * category with stale files is opened. The box table is made once from the category fields, and
 * its order is the shared key: entry i of the ticks belongs to box i. Ticks are read from the
 * collection's listing or turned into plan bytes; no index file is built or deleted here.
 */
#include "indexing/index_selection.h"

#include <stdexcept>

#include "collection/category_fields.h"
#include "collection/index_files.h"

namespace karuno {

const char* const RefreshQuestionText =
    "\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4E\x83\x58\x82\xF0\x8D\x58\x90\x56\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // インデックスを更新しますか？

namespace {

// The id of each category's first box; the box of field line n has the
// first id plus n.
constexpr int FirstBoxIds[CategoryTotal] = {101, 115, 121, 132, 150, 160};

// A box for every field with an index caption, in the order of categories
// and fields.
std::array<IndexBox, IndexBoxTotal> MakeBoxes() {
    std::array<IndexBox, IndexBoxTotal> boxes{};
    std::size_t next = 0;
    for (int category = 0; category < CategoryTotal; ++category)
        for (const CategoryField& field : CategoryFields(category))
            if (field.indexCaption != nullptr)
                boxes.at(next++) = {FirstBoxIds[category] + field.slot, field.indexCaption, category, field.slot + 1};
    // Too many captioned fields already throw in at(); this catches too few, which would leave
    // zeroed boxes with a null caption at the end.
    if (next != boxes.size()) throw std::logic_error("IndexBoxTotal differs from the fields with a box");
    return boxes;
}

}  // namespace

std::span<const IndexBox> IndexBoxes() {
    // Made at the first call and kept until the program ends, so the returned span stays valid.
    static const std::array<IndexBox, IndexBoxTotal> boxes = MakeBoxes();
    return boxes;
}

IndexTicks TicksFromIndexFiles(const Collection& collection) {
    IndexTicks ticks{};
    // The collection's listing answers for every box.
    const CollectionListing& listing = collection.listing;
    for (int i = 0; i < IndexBoxTotal; ++i) {
        const IndexBox& box = IndexBoxes()[static_cast<std::size_t>(i)];
        ticks[i] = listing.Find(IndexFilePath(collection.dataDir, box.category, box.fieldNumber)).has_value();
    }
    return ticks;
}

IndexPlan IndexPlanFromTicks(const IndexTicks& ticks) {
    IndexPlan plan{};
    for (int i = 0; i < IndexBoxTotal; ++i) {
        if (!ticks[i]) continue;
        const IndexBox& box = IndexBoxes()[static_cast<std::size_t>(i)];
        // fieldNumber counts from 1 but plan places from 0: category 1, field 3 gives 14 * 1 + 3 -
        // 1 = 16.
        plan[IndexPlanFieldsPerCategory * box.category + box.fieldNumber - 1] = 1;
        const int yearField = Categories[box.category].yearField;
        // yearField is used as a 0-based place, so nothing is subtracted; further ticked boxes of
        // the category set the same byte again.
        if (yearField != NoYearField) plan[IndexPlanFieldsPerCategory * box.category + yearField] = 1;
    }
    return plan;
}

RefreshDecision DecideRefresh(const Collection& collection, int category, UserInterface& ui) {
    if (!IndexIsStale(collection, category)) return RefreshDecision::OpenCategory;
    const MessageAnswer answer = ui.ShowMessageBox(RefreshQuestionText, Categories[category].displayName,
                                                   MessageIcon::Question, MessageButtons::YesNo,
                                                   MessageOwner::MainWindow);
    return answer == MessageAnswer::Yes ? RefreshDecision::RefreshThenOpen : RefreshDecision::StayOnTitle;
}

}  // namespace karuno
