#pragma once
// Dates and times in the user's own formats (LC_TIME), for every text that a
// user reads or that is compared with such a text later: the activity log's
// stamps and the update check's "today".
#include <ctime>
#include <string>

namespace sorvane {

// The user's short date of the moment (strftime %x, local time).
std::u16string UserShortDate(std::time_t when);

// The user's long time of the moment (strftime %X, local time).
std::u16string UserLongTime(std::time_t when);

}  // namespace sorvane
