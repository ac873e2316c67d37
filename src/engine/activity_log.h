#pragma once
// The activity log: log.txt in the data folder, UTF-8, CR LF, append only.
#include <string>
#include <string_view>

namespace sorvane {

// The user's short date, a space and the user's long time, from one reading
// of the clock, formatted under the user's LC_TIME (strftime %x and %X).
std::u16string LogTimeStamp();

// Appends the line and CR LF in UTF-8, writing the mark EF BB BF first when
// the file is new or empty. The file is opened and closed for every line and
// locked exclusively while the line is written: a concurrent writer fails
// instead of interleaving. Throws Error on failure.
void LogWriteLine(const std::u16string& fileName, std::u16string_view logLine);

// Every CR and every LF replaced by a space, then codes 0 to 32 trimmed from both ends.
std::u16string FlattenLogLine(std::u16string_view text);

}  // namespace sorvane
