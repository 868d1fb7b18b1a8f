#include "ui/record_name.h"

#include "collection/categories.h"

namespace karuno::ui {

namespace {

constexpr const char* IdeographicSpace = "\x81\x40";

// The category's name without the space that spreads it on the buttons.
std::string CategoryName(int category) {
    std::string name = Categories[category].displayName;
    for (std::size_t at; (at = name.find(IdeographicSpace)) != std::string::npos;) name.erase(at, 2);
    return name;
}

}  // namespace

std::string RecordTextName(int category, const std::string& text, const std::vector<RecordPiece>& pieces) {
    std::string name = CategoryName(category);
    for (const RecordPiece& piece : pieces) {
        if (piece.fieldLine != 0) continue;
        name += ": " + text.substr(piece.at, piece.length);
        break;
    }
    return name;
}

}  // namespace karuno::ui
