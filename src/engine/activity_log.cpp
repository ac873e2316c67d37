/*
 * Appends log lines and can take the last one back: both writers go through AppendExclusive, and
 * the undoable one keeps the log's lengths before and after the line so that TakeBack can cut it
 * off.
 */
#include "engine/activity_log.h"

#include "files/fileio.h"
#include "text/text.h"
#include "text/user_time.h"

namespace sorvane {

std::u16string LogTimeStamp()
{
    // One reading of the clock for both halves, so a line never mixes two seconds.
    const std::time_t now = std::time(nullptr);
    return UserShortDate(now) + u" " + UserLongTime(now);
}

void LogWriteLine(const std::u16string& fileName, std::u16string_view logLine)
{
    // The returned record is dropped, so a line written here cannot be taken back.
    LogWriteLineUndoably(fileName, logLine);
}

LoggedLine LogWriteLineUndoably(const std::u16string& fileName, std::u16string_view logLine)
{
    // kUtf8Bom is written only when the file is new or empty, and each line ends in CR LF.
    const Appended appended = AppendExclusive(fileName, kUtf8Bom, ToUtf8(logLine) + "\r\n");
    return LoggedLine{fileName, appended.before, appended.after, appended.file};
}

void TakeBack(const LoggedLine& line)
{
    CutBackIfLength(line.fileName, line.end, line.begin);
}

std::u16string FlattenLogLine(std::u16string_view text)
{
    std::u16string flat(text);
    for (char16_t& c : flat) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return TrimControlAndBlank(flat);
}

}  // namespace sorvane
