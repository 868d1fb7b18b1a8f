/*
 * Formats a category's display name and count, padded to four columns, as Shift-JIS.
 */
#include "views/category_caption.h"

#include <cstdio>

#include "collection/categories.h"

namespace karuno {

std::string CategoryButtonCaption(int category, int count) {
    constexpr const char* Format = "%s (%4d\x8C\x8F)";  // %s (%4d件)
    char caption[64];
    // `category` indexes the table unchecked: it must be 0 to CategoryTotal - 1.
    std::snprintf(caption, sizeof caption, Format, Categories[static_cast<std::size_t>(category)].displayName, count);
    return caption;
}

}  // namespace karuno
