#include "indexing/index_selection.h"

#include "collection/index_files.h"

namespace karuno {

const char* const RefreshQuestionText =
    "\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4E\x83\x58\x82\xF0\x8D\x58\x90\x56\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // インデックスを更新しますか？

namespace {

// Within a category the box id is the category's first id plus the field
// number minus 1; 探訪 has no box for its unlabelled field number 5.
constexpr IndexBox Boxes[IndexBoxTotal] = {
    {101, "\x91\xE8\x96\xBC", 0, 1},  // 題名
    {102, "\x8C\xB4\x91\xE8", 0, 2},  // 原題
    {103, "\x95\xAA\x97\xDE", 0, 3},  // 分類
    {104, "\x8A\xC4\x93\xC2", 0, 4},  // 監督
    {105, "\x8F\x6F\x89\x89", 0, 5},  // 出演
    {106, "\xBD\xC0\xAF\xCC", 0, 6},  // ｽﾀｯﾌ
    {107, "\x94\x4E", 0, 7},  // 年
    {108, "\x8D\x91", 0, 8},  // 国
    {109, "\x8E\x9E\x8A\xD4", 0, 9},  // 時間
    {110, "\x90\xA7\x8D\xEC", 0, 10},  // 制作
    {111, "\x94\x7D\x91\xCC", 0, 11},  // 媒体
    {112, "\x94\xF5\x8D\x6C", 0, 12},  // 備考
    {113, "ID", 0, 13},  // ID
    {115, "\x8E\xE5\x91\xE8", 1, 1},  // 主題
    {116, "\x96\xBC\x91\x4F", 1, 2},  // 名前
    {117, "\x95\xAA\x97\xDE", 1, 3},  // 分類
    {118, "\x94\x4E\x8C\x8E", 1, 4},  // 年月
    {119, "ID", 1, 5},  // ID
    {121, "\x8F\x91\x96\xBC", 2, 1},  // 書名
    {122, "\x95\x9B\x91\xE8", 2, 2},  // 副題
    {123, "\x95\xAA\x97\xDE", 2, 3},  // 分類
    {124, "\x92\x98\x8E\xD2", 2, 4},  // 著者
    {125, "\x8F\x6F\x94\xC5", 2, 5},  // 出版
    {126, "\x89\xBF\x8A\x69", 2, 6},  // 価格
    {127, "\x94\xAD\x8D\x73", 2, 7},  // 発行
    {128, "\x94\xF5\x8D\x6C", 2, 8},  // 備考
    {129, "ID", 2, 9},  // ID
    {132, "\x96\xBC\x8F\xCC", 3, 1},  // 名称
    {133, "\x95\xAA\x97\xDE", 3, 2},  // 分類
    {134, "\x8F\xEA\x8F\x8A", 3, 3},  // 場所
    {135, "\x93\x64\x98\x62", 3, 4},  // 電話
    {137, "\x8C\xF0\x92\xCA", 3, 6},  // 交通
    {138, "\x89\x63\x8B\xC6", 3, 7},  // 営業
    {139, "\x94\xF5\x8D\x6C", 3, 8},  // 備考
    {140, "ID", 3, 9},  // ID
    {150, "\x96\xBC\x8F\xCC", 4, 1},  // 名称
    {151, "\x95\xAA\x97\xDE", 4, 2},  // 分類
    {152, "ID", 4, 3},  // ID
    {160, "\x91\xE8\x96\xBC", 5, 1},  // 題名
    {161, "\x95\xAA\x97\xDE", 5, 2},  // 分類
    {162, "ID", 5, 3},  // ID
};

}  // namespace

std::span<const IndexBox> IndexBoxes() { return Boxes; }

IndexTicks TicksFromIndexFiles(const Collection& collection) {
    IndexTicks ticks{};
    // One listing of the directory answers for every box.
    const CollectionListing listing(collection.dataDir);
    for (int i = 0; i < IndexBoxTotal; ++i) {
        const IndexBox& box = Boxes[i];
        ticks[i] = listing.Find(IndexFilePath(collection.dataDir, box.category, box.fieldNumber)).has_value();
    }
    return ticks;
}

IndexPlan IndexPlanFromTicks(const IndexTicks& ticks) {
    IndexPlan plan{};
    for (int i = 0; i < IndexBoxTotal; ++i) {
        if (!ticks[i]) continue;
        const IndexBox& box = Boxes[i];
        plan[IndexPlanFieldsPerCategory * box.category + box.fieldNumber - 1] = 1;
        const int yearField = Categories[box.category].yearField;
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
