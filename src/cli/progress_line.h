#pragma once
// One line on a terminal, redrawn in place while a run goes: files done of
// the total, files changed, and the path in hand shortened to the width.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sorvane {

class ProgressLine {
public:
    // Draws on `stream` (a terminal) only when `enabled`.
    ProgressLine(std::FILE* stream, bool enabled) : stream_(stream), enabled_(enabled) {}

    // Draws the line, unless it was drawn less than a tenth of a second ago.
    void Update(std::uint64_t done, std::uint64_t total, std::uint64_t changed, const std::u16string& path);
    // Takes the line off the terminal (before other output, and at the end);
    // the next Update draws it again.
    void Erase();

private:
    std::FILE* stream_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// The line's text for a terminal `width` columns wide: the counts, then as
// much of the end of `path` as fits (its start replaced by "..."). Control
// characters in the path are shown as '?'.
std::string ProgressText(std::uint64_t done, std::uint64_t total, std::uint64_t changed, const std::string& path,
                         std::size_t width);

}  // namespace sorvane
