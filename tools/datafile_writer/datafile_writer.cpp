/*
 * Builds a data file in memory, a table of fixed-width offset fields followed by the records, and
 * writes it to disk. Building starts from a blank table, appends the records while filling in
 * their fields, and applies the layout's overrides last, so that they win over the computed
 * offsets. An offset too wide for its field throws; a failed write returns false.
 */
#include "tools/datafile_writer/datafile_writer.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace karuno::datafile {

namespace {

// The text is cut or padded to exactly the field width, so the replacement does not shift the
// bytes behind it.
void PutField(std::string& file, int slot, const std::string& text) {
    std::string field = text.substr(0, OffsetFieldWidth);
    field.resize(OffsetFieldWidth, ' ');
    file.replace(OffsetFieldStart(slot), OffsetFieldWidth, field);
}

}  // namespace

std::string RecordText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "---\r\n";
}

std::string ExtendDataFile(std::string file, int firstSlot, const std::vector<std::string>& records) {
    if (firstSlot < 0 || records.size() > static_cast<std::size_t>(SlotsPerFile - firstSlot))
        throw std::invalid_argument("a data file holds at most 100 records");
    if (file.size() < static_cast<std::size_t>(OffsetTableSize)) file.resize(OffsetTableSize, ' ');
    for (std::size_t s = 0; s < records.size(); ++s) {
        char number[32];
        // Offsets count from 1, and the size is taken before the record is appended, so it gives
        // the record's first byte.
        int width = std::snprintf(number, sizeof number, "%*zu", OffsetFieldWidth, file.size() + 1);
        if (width > OffsetFieldWidth) throw std::invalid_argument("the data file is too large for its offset table");
        PutField(file, firstSlot + static_cast<int>(s), number);
        file += records[s];
    }
    return file;
}

std::string BuildDataFile(const std::vector<std::string>& records, const Layout& layout) {
    std::string file = ExtendDataFile(std::string(OffsetTableSize, ' ') + layout.gap, 0, records);
    for (const auto& [slot, text] : layout.fieldOverrides) {
        if (slot < 0 || slot >= SlotsPerFile) throw std::invalid_argument("no such table field");
        PutField(file, slot, text);
    }
    return file;
}

bool WriteDataFile(const std::string& path, const std::vector<std::string>& records, const Layout& layout) {
    std::string bytes = BuildDataFile(records, layout);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write error that shows only then still reaches the returned
    // state.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace karuno::datafile
