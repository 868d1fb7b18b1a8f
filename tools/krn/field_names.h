#pragma once
// Fields of a category's records by the names a user knows them by: any of
// the names of collection/category_fields.h (題名, 年, 制作, 製作, ｽﾀｯﾌ, ID,
// title), or the 0-based field line.

#include <string>
#include <string_view>
#include <vector>

namespace karuno::krn {

// The condition slot a name stands for: a field line 0..fieldCount - 1, or
// fieldCount for the memo. `sjisName` is Shift-JIS; `shownName` is what the
// user typed, for the message of a UsageError.
int ResolveField(int category, std::string_view sjisName, std::string_view shownName);

// The name of field line `line` in exported records: the condition
// dialog's label without its colon (題名, 年, 国), or "line4" for the 探訪
// line that no dialog names. Shift-JIS.
std::string FieldKey(int category, int line);

// The names the shell completions offer for the field lines of `category`,
// in UTF-8: each line's label (題名, as the condition dialog or, for an
// index file, the INDEX dialog names it) and its ASCII key (title). With
// `indexed`, only the lines that have an index file.
std::vector<std::string> CompletedFieldNames(int category, bool indexed);

// The ASCII key of field line `line` (title, original_title, genre, ...),
// for exports and rows keyed in ASCII (--keys ascii).
std::string_view AsciiFieldKey(int category, int line);

}  // namespace karuno::krn
