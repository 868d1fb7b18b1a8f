#include "indexing/index_selection.h"

#include "collection/index_files.h"

namespace karuno {

const char* const IndexDialogCaption = "\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4E\x83\x58\x90\xDD\x92\xE8";  // インデックス設定
const char* const IndexCancelCaption = "\xB7\xAC\xDD\xBE\xD9";  // ｷｬﾝｾﾙ
const char* const RefreshQuestionText =
    "\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4E\x83\x58\x82\xF0\x8D\x58\x90\x56\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // インデックスを更新しますか？

namespace {

// Within a category the box id is the category's first id plus the field
// number minus 1; 探訪 has no box for its unlabelled field number 5.
constexpr IndexBox Boxes[IndexBoxTotal] = {
    {101, "\x91\xE8\x96\xBC", 0, 1, 12, 10},  // 題名
    {102, "\x8C\xB4\x91\xE8", 0, 2, 42, 10},  // 原題
    {103, "\x95\xAA\x97\xDE", 0, 3, 72, 10},  // 分類
    {104, "\x8A\xC4\x93\xC2", 0, 4, 102, 10},  // 監督
    {105, "\x8F\x6F\x89\x89", 0, 5, 132, 10},  // 出演
    {106, "\xBD\xC0\xAF\xCC", 0, 6, 12, 22},  // ｽﾀｯﾌ
    {107, "\x94\x4E", 0, 7, 42, 22},  // 年
    {108, "\x8D\x91", 0, 8, 72, 22},  // 国
    {109, "\x8E\x9E\x8A\xD4", 0, 9, 102, 22},  // 時間
    {110, "\x90\xA7\x8D\xEC", 0, 10, 132, 22},  // 制作
    {111, "\x94\x7D\x91\xCC", 0, 11, 12, 34},  // 媒体
    {112, "\x94\xF5\x8D\x6C", 0, 12, 42, 34},  // 備考
    {113, "ID", 0, 13, 72, 34},  // ID
    {115, "\x8E\xE5\x91\xE8", 1, 1, 12, 60},  // 主題
    {116, "\x96\xBC\x91\x4F", 1, 2, 42, 60},  // 名前
    {117, "\x95\xAA\x97\xDE", 1, 3, 72, 60},  // 分類
    {118, "\x94\x4E\x8C\x8E", 1, 4, 102, 60},  // 年月
    {119, "ID", 1, 5, 132, 60},  // ID
    {121, "\x8F\x91\x96\xBC", 2, 1, 12, 86},  // 書名
    {122, "\x95\x9B\x91\xE8", 2, 2, 42, 86},  // 副題
    {123, "\x95\xAA\x97\xDE", 2, 3, 72, 86},  // 分類
    {124, "\x92\x98\x8E\xD2", 2, 4, 102, 86},  // 著者
    {125, "\x8F\x6F\x94\xC5", 2, 5, 132, 86},  // 出版
    {126, "\x89\xBF\x8A\x69", 2, 6, 12, 98},  // 価格
    {127, "\x94\xAD\x8D\x73", 2, 7, 42, 98},  // 発行
    {128, "\x94\xF5\x8D\x6C", 2, 8, 72, 98},  // 備考
    {129, "ID", 2, 9, 102, 98},  // ID
    {132, "\x96\xBC\x8F\xCC", 3, 1, 180, 10},  // 名称
    {133, "\x95\xAA\x97\xDE", 3, 2, 210, 10},  // 分類
    {134, "\x8F\xEA\x8F\x8A", 3, 3, 240, 10},  // 場所
    {135, "\x93\x64\x98\x62", 3, 4, 270, 10},  // 電話
    {137, "\x8C\xF0\x92\xCA", 3, 6, 300, 10},  // 交通
    {138, "\x89\x63\x8B\xC6", 3, 7, 180, 22},  // 営業
    {139, "\x94\xF5\x8D\x6C", 3, 8, 210, 22},  // 備考
    {140, "ID", 3, 9, 240, 22},  // ID
    {150, "\x96\xBC\x8F\xCC", 4, 1, 180, 48},  // 名称
    {151, "\x95\xAA\x97\xDE", 4, 2, 210, 48},  // 分類
    {152, "ID", 4, 3, 240, 48},  // ID
    {160, "\x91\xE8\x96\xBC", 5, 1, 180, 74},  // 題名
    {161, "\x95\xAA\x97\xDE", 5, 2, 210, 74},  // 分類
    {162, "ID", 5, 3, 240, 74},  // ID
};

constexpr IndexGroup Groups[CategoryTotal] = {
    {"\x89\x66\x89\xE6", 6, 2, 162, 48},     // 映画
    {"\x89\xB9\x8A\x79", 6, 52, 162, 24},    // 音楽
    {"\x8F\x91\x90\xD0", 6, 78, 162, 36},    // 書籍
    {"\x92\x54\x96\x4B", 173, 2, 162, 36},   // 探訪
    {"\x97\xBF\x97\x9D", 174, 40, 162, 24},  // 料理
    {"\x8E\x47\x8A\x77", 174, 66, 162, 24},  // 雑学
};

}  // namespace

std::span<const IndexBox> IndexBoxes() { return Boxes; }
std::span<const IndexGroup, CategoryTotal> IndexGroups() { return std::span<const IndexGroup, CategoryTotal>(Groups); }

IndexTicks TicksFromIndexFiles(const Collection& collection) {
    IndexTicks ticks{};
    for (int i = 0; i < IndexBoxTotal; ++i) {
        const IndexBox& box = Boxes[i];
        ticks[i] = FindCollectionFile(IndexFilePath(collection.dataDir, box.category, box.fieldNumber)).has_value();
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
