#pragma once
// When a change in the history was made, as both programs show it:
// "2027-01-03 01:23:45" in local time. Qt-free.

#include <cstdint>
#include <string>

namespace karuno {

std::string ChangeTimeText(std::int64_t secondsSince1970);

}  // namespace karuno
