/*
 * Turns a count of seconds into a fixed-width local date and time, using localtime_r and no shared
 * buffer.
 */
#include "views/change_time.h"

#include <ctime>

namespace karuno {

std::string ChangeTimeText(std::int64_t secondsSince1970) {
    const std::time_t time = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace karuno
