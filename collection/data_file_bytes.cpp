#include "collection/data_file_bytes.h"

#include <fstream>
#include <span>
#include <stdexcept>

namespace karuno::datafile {

namespace {

// The widest number a field takes with a blank after it.
constexpr std::size_t NumberWidthMax = OffsetFieldWidth - 1;

void PutField(std::string& file, int slot, const std::string& text) {
    std::string field = text.substr(0, OffsetFieldWidth);
    field.resize(OffsetFieldWidth, ' ');
    file.replace(OffsetFieldStart(slot), OffsetFieldWidth, field);
}

// A record position as a field holds it: left-aligned, blank after.
void PutPosition(std::string& file, int slot, std::size_t position) {
    const std::string number = std::to_string(position);
    if (number.size() > NumberWidthMax) throw std::invalid_argument("the data file is too large for its offset table");
    PutField(file, slot, number);
}

// The number of field `slot` as our reader takes it, within the field's
// own 8 bytes, and as a reader of the whole table takes it: from the
// field's first byte on, up to the first byte that is not a digit, which
// may lie in the next field or, for slot 99, in record 0.
std::int32_t WithinField(const std::string& file, int slot) {
    return ReadDecimal(std::span<const char>(file).subspan(OffsetFieldStart(slot), OffsetFieldWidth));
}
std::int32_t ReadingOn(const std::string& file, int slot) {
    return ReadDecimal(std::span<const char>(file).subspan(OffsetFieldStart(slot)));
}

bool IsBlankField(const std::string& file, int slot) {
    return file.compare(OffsetFieldStart(slot), OffsetFieldWidth, std::string(OffsetFieldWidth, ' ')) == 0;
}

}  // namespace

std::string EmptyRecordText(int category) {
    return RecordText(std::vector<std::string>(static_cast<std::size_t>(Categories[category].fieldCount)));
}

bool IsEmptyRecord(std::string_view record) {
    const std::size_t end = record.find_first_not_of("\r\n");
    return end == std::string_view::npos || record.substr(end) == "---\r\n" || record.substr(end) == "---";
}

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
        const int slot = firstSlot + static_cast<int>(s);
        if (records[s].empty()) {
            PutField(file, slot, {});  // no record: a blank field
            continue;
        }
        PutPosition(file, slot, file.size() + 1);
        file += records[s];
    }
    // A kept field whose digits reach its last byte (right-aligned, as other
    // writers make them) would run on into the left-aligned field after it:
    // it is written again, left-aligned, with the number it holds, and so
    // on down the table while the field before runs on in turn. A field
    // without a number ends this (it is left as it is).
    int checkFrom = firstSlot;
    for (int s = firstSlot - 1; s >= 0 && !records.empty(); --s) {
        const std::int32_t kept = WithinField(file, s);
        if (kept <= 0 || ReadingOn(file, s) == kept) break;
        PutPosition(file, s, static_cast<std::size_t>(kept));
        checkFrom = s;
    }
    for (int s = checkFrom; s < firstSlot + static_cast<int>(records.size()); ++s)
        if (!IsBlankField(file, s) && ReadingOn(file, s) != WithinField(file, s))
            throw std::invalid_argument("offset table field " + std::to_string(s) + " runs on past its 8 bytes");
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
    out.close();
    return static_cast<bool>(out);
}

}  // namespace karuno::datafile
