#include "tools/generator/data_file_output.h"

#include <cstdio>
#include <fstream>

namespace karuno::generator {

bool WriteDataFile(const std::string& path, const std::vector<std::string>& records) {
    // Field s of the 800-byte table: the 1-based position of record s,
    // left-aligned in 8 bytes and padded with blanks.
    std::string table(800, ' ');
    long position = 801;
    for (std::size_t s = 0; s < records.size() && s < 100; ++s) {
        char field[16];
        const int length = std::snprintf(field, sizeof field, "%ld", position);
        table.replace(8 * s, static_cast<std::size_t>(length), field, static_cast<std::size_t>(length));
        position += static_cast<long>(records[s].size());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
    for (const std::string& record : records) out.write(record.data(), static_cast<std::streamsize>(record.size()));
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace karuno::generator
