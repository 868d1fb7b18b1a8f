#pragma once
// Writes a data file: the offset table, then the records back to back.

#include <string>
#include <vector>

namespace karuno::generator {

bool WriteDataFile(const std::string& path, const std::vector<std::string>& records);

}  // namespace karuno::generator
