/*
 * Tests whether every category count is zero and builds the note shown in that case, converting
 * its text from UTF-8 to code page 932.
 */
#include "ui/empty_collection.h"

#include <algorithm>

#include "text/cp932.h"

namespace karuno::ui {

namespace {

// Text that cannot be converted is kept as its UTF-8 bytes. The folder is converted apart from the
// words before it, so that an unusual folder name does not spoil those.
std::string Shown(const std::string& utf8) { return Utf8ToCp932(utf8).value_or(utf8); }

}  // namespace

bool CollectionIsEmpty(const Collection& collection) {
    return std::all_of(collection.categoryCounts.begin(), collection.categoryCounts.end(),
                       [](std::uint16_t count) { return count == 0; });
}

std::vector<std::string> EmptyCollectionNote(const std::string& folder) {
    return {
        Shown("記録がありません。読んでいるフォルダ: ") + Shown(folder),
        Shown("このフォルダに .KRN ファイル (EIGA0000.KRN など) を入れて、起動し直してください。"),
        Shown("テキストの記録からは krn pack で作れます (例: krn pack EIGA 映画.txt -o フォルダ)。"),
    };
}

}  // namespace karuno::ui
