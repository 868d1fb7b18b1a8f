#pragma once
// The condition dialogs' side of the field rows (collection/category_fields.h):
// their captions, the text a group of ticked boxes stores, and the field a
// name stands for. All texts are Shift-JIS bytes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collection/category_fields.h"

namespace karuno {

inline constexpr int MaxJoinedWords = 5;

// The caption of category 0..5's condition dialog ("条件設定（映画）").
const char* ConditionDialogCaption(int category);

// The words of the ticked boxes (ticked[i] for box i of `words`) joined with
// "," in box order, at most five, then folded: the text of the group's slot.
std::string JoinTickedWords(std::span<const GenreWord> words, const std::vector<bool>& ticked);

// What the slot of `field` holds for what was entered: the text of a text
// box folded, or for a group of boxes the words of the ticked ones
// (ticked[i] for box i) joined as JoinTickedWords joins them. Both the
// condition dialogs and krn fill the slots with it.
std::string FieldSlotText(const CategoryField& field, std::string_view text, const std::vector<bool>& ticked);

// A label without its colon and blanks ("年　：" gives "年"), character by
// character so that a second byte is never taken for one.
std::string BareFieldName(std::string_view label);

// The row of `category` that `sjisName` names: its condition-dialog label,
// its record-view label, its INDEX caption or its ASCII key, with or
// without the colon. Names are compared folded, so that ID, ＩＤ and ｉｄ
// are one name. The record view's joined "年国" names no one row. nullptr
// when no row goes by the name.
const CategoryField* FindField(int category, std::string_view sjisName);

}  // namespace karuno
