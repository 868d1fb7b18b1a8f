#include "collection/index_files.h"

#include <cstring>

namespace karuno {

namespace {

constexpr int CountLineMax = 79;

// Reads the rest of a line that did not fit, so that the next read begins
// with the next line.
void SkipRestOfLine(TextChannel& channel) {
    char rest[256];
    int got;
    while ((got = channel.ReadLine(rest, sizeof rest - 1)) > 0 && rest[got - 1] != '\n') {
    }
}

}  // namespace

bool IndexIsStale(const Collection& collection, int category) {
    const CategoryInfo& info = Categories[category];
    for (int f = 1; f <= info.slotCount; ++f) {
        auto path = FindCollectionFile(IndexFilePath(collection.dataDir, category, f));
        if (!path) continue;
        TextChannel channel(ControlZ::IsAByte);
        if (!channel.Open(*path)) continue;
        char line[CountLineMax + 1];
        int got = channel.ReadLine(line, CountLineMax);
        std::int32_t count = ReadDecimal(std::span<const char>(line, static_cast<std::size_t>(got)));
        if (count != collection.categoryCounts[category]) return true;
    }
    return false;
}

bool IndexFileReader::Open(const std::string& path) {
    auto found = FindCollectionFile(path);
    if (!found || !channel_.Open(*found)) {
        channel_.Close();
        return false;
    }
    SkipRestOfLine(channel_);
    return true;
}

void IndexFileReader::ReadRecordLine(char* dest, int maxBytes) {
    if (maxBytes < 0) return;
    dest[0] = '\0';
    if (!channel_.IsOpen()) return;
    int got = channel_.ReadLine(dest, maxBytes);
    // One call, one line: a line longer than asked for is cut, not split.
    if (got == maxBytes && got > 0 && dest[got - 1] != '\n') SkipRestOfLine(channel_);
}

}  // namespace karuno
