/*
 * Draws a single progress line on a terminal stream and keeps it in place. ProgressText builds the
 * line's text from the counts and a path; ShownCharacters splits that path into what the terminal
 * shows, with the columns each character takes, so the path can be cut without going over the
 * width. Update throttles redraws to one per interval and writes the text over the old line; Erase
 * clears it, so that other output can be written first.
 */
#include "cli/progress_line.h"

#include "text/text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

namespace sorvane {
namespace {

constexpr std::chrono::milliseconds kRedrawInterval{100};

// Asks the terminal for its size; when the stream is not a terminal or reports zero columns, 80 is
// used.
std::size_t TerminalWidth(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// One character of the path as the terminal shows it: its UTF-8 bytes (a
// control character as '?', so no name can steer the terminal) and the
// columns it takes.
struct Shown {
    std::string bytes;
    int columns;
};

std::vector<Shown> ShownCharacters(const std::string& utf8)
{
    const std::u16string text = FromUtf8(utf8);
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        // A control character becomes a one-column '?'.
        if (u_iscntrl(c)) {  // C0 and C1 controls alike
            shown.push_back({"?", 1});
            continue;
        }
        const int category = u_charType(c);
        const int eastAsianWidth = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        int columns = 1;
        // Combining marks and format characters take no column, wide and fullwidth ones two, and
        // all others, ambiguous width included, one.
        if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR)
            columns = 0;
        else if (eastAsianWidth == U_EA_WIDE || eastAsianWidth == U_EA_FULLWIDTH)
            columns = 2;
        shown.push_back({ToUtf8(std::u16string_view(text).substr(start, i - start)), columns});
    }
    return shown;
}

}  // namespace

std::string ProgressText(std::uint64_t done, std::uint64_t total, std::uint64_t changed, const std::string& path,
                         std::size_t width)
{
    std::string text = std::to_string(done) + "/" + std::to_string(total) + " files, " + std::to_string(changed) +
                       " changed";
    // The last column stays free: a terminal that wraps on it would move the line down.
    const std::size_t room = width > 1 ? width - 1 : 0;
    // When the counts and the two-space gap leave no room for a path, or there is none, only the
    // counts are shown, cut to fit: at width 20 the room is 19, so "3/10 files, 1 changed" (21
    // bytes) loses its last two.
    if (text.size() + 2 >= room || path.empty())
        return text.substr(0, room);
    const std::vector<Shown> shown = ShownCharacters(path);
    const std::size_t pathRoom = room - text.size() - 2;
    std::size_t columns = 0;
    for (const Shown& c : shown)
        columns += static_cast<std::size_t>(c.columns);
    // Too long: its start gives way to "...", never half a character.
    const std::string ellipsis = "...";
    std::size_t first = 0;
    if (columns > pathRoom) {
        // Characters are dropped from the start until the rest fits beside "...": with pathRoom 10
        // and a 14-column path of single-width characters, keep is 7, seven characters go, and
        // "..." plus seven make 10.
        const std::size_t keep = pathRoom > ellipsis.size() ? pathRoom - ellipsis.size() : 0;
        while (first < shown.size() && columns > keep)
            columns -= static_cast<std::size_t>(shown[first++].columns);
    }
    text += "  ";
    if (first != 0)
        text += ellipsis.substr(0, pathRoom);
    for (std::size_t i = first; i < shown.size(); ++i)
        text += shown[i].bytes;
    return text;
}

void ProgressLine::Update(std::uint64_t done, std::uint64_t total, std::uint64_t changed, const std::u16string& path)
{
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A default time point means nothing has been drawn yet, so the first Update draws at once.
    if (lastDraw_ != std::chrono::steady_clock::time_point{} && now - lastDraw_ < kRedrawInterval)
        return;
    lastDraw_ = now;
    // "\r" goes back to the line's start and "\x1b[K" clears whatever a longer earlier line left
    // after the new text.
    const std::string line =
        "\r" + ProgressText(done, total, changed, ToUtf8(path), TerminalWidth(stream_)) + "\x1b[K";
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
    shown_ = true;
}

void ProgressLine::Erase()
{
    if (!shown_)
        return;
    std::fputs("\r\x1b[K", stream_);
    std::fflush(stream_);
    shown_ = false;
}

}  // namespace sorvane
