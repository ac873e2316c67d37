#include "cli/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace sorvane {
namespace {

constexpr std::chrono::milliseconds kRedrawInterval{100};

std::size_t TerminalWidth(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// A UTF-8 continuation byte takes no column of its own.
bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t Columns(const std::string& text)
{
    std::size_t columns = 0;
    for (const char c : text)
        columns += IsContinuation(c) ? 0 : 1;
    return columns;
}

}  // namespace

std::string ProgressText(std::uint64_t done, std::uint64_t total, std::uint64_t changed, const std::string& path,
                         std::size_t width)
{
    std::string text = std::to_string(done) + "/" + std::to_string(total) + " files, " + std::to_string(changed) +
                       " changed";
    // The last column stays free: a terminal that wraps on it would move the line down.
    const std::size_t room = width > 1 ? width - 1 : 0;
    if (Columns(text) + 2 >= room || path.empty())
        return Columns(text) <= room ? text : text.substr(0, room);
    std::string shown;
    for (const char c : path)
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    const std::size_t pathRoom = room - Columns(text) - 2;
    if (Columns(shown) > pathRoom) {
        const std::string ellipsis = "...";
        std::size_t keep = pathRoom > ellipsis.size() ? pathRoom - ellipsis.size() : 0;
        // Cut from the front, never inside a character.
        std::size_t cut = shown.size();
        while (cut > 0 && keep > 0) {
            --cut;
            if (!IsContinuation(shown[cut]))
                --keep;
        }
        shown = ellipsis.substr(0, pathRoom) + shown.substr(cut);
    }
    return text + "  " + shown;
}

void ProgressLine::Update(std::uint64_t done, std::uint64_t total, std::uint64_t changed, const std::string& path)
{
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (lastDraw_ != std::chrono::steady_clock::time_point{} && now - lastDraw_ < kRedrawInterval)
        return;
    lastDraw_ = now;
    const std::string line = "\r" + ProgressText(done, total, changed, path, TerminalWidth(stream_)) + "\x1b[K";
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
