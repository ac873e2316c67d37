#pragma once
// The activity log: log.txt in the data folder, UTF-8, CR LF, append only.
#include "files/fileio.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

// The user's short date, a space and the user's long time, from one reading
// of the clock, formatted under the user's LC_TIME (strftime %x and %X).
std::u16string LogTimeStamp();

// Appends the line and CR LF in UTF-8, writing the mark EF BB BF first when
// the file is new or empty. The file is opened and closed for every line and
// locked exclusively while the line is written: a concurrent writer waits
// (a few seconds at most) instead of interleaving, and a failed write leaves
// no fragment. Throws Error on failure.
void LogWriteLine(const std::u16string& fileName, std::u16string_view logLine);

// A line the log was given, for taking it back when the change it records
// did not happen after all.
struct LoggedLine {
    std::u16string fileName;
    std::uint64_t begin = 0;  // the log's length before the line
    std::uint64_t end = 0;    // and after it
    FileIdentity file;        // the file the line went to
};
LoggedLine LogWriteLineUndoably(const std::u16string& fileName, std::u16string_view logLine);
// Cuts the log back to its length before the line, unless something was
// appended after it. Failures are passed over: the change was not made.
void TakeBack(const LoggedLine& line);

// Every CR and every LF replaced by a space, then codes 0 to 32 trimmed from both ends.
std::u16string FlattenLogLine(std::u16string_view text);

}  // namespace sorvane
