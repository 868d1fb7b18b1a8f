#pragma once
// The name the record text is announced by to assistive technology: the
// category and the record's title, as "映画: 題名".

#include <string>
#include <vector>

#include "views/record_text.h"

namespace karuno::ui {

// `text` and `pieces` as ComposeRecordText gave them; code page 932.
std::string RecordTextName(int category, const std::string& text, const std::vector<RecordPiece>& pieces);

}  // namespace karuno::ui
