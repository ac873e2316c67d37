#pragma once
// The texts a search shows: file sizes and the elapsed time in the status bar.
#include <chrono>
#include <cstdint>
#include <string>

namespace sorvane {

// The size the file system records for `path` (links followed, the file not
// opened), or -1 when the path cannot be found.
std::int64_t GetFileSizeByFind(const std::u16string& path);

// GetFileSizeByFind as the "Size" column shows it.
std::u16string GetFileSizeText(const std::u16string& path);

// A size as the "Size" column shows it: whole units by integer division,
// "b", "Kb", "Mb", "Gb", "Tb" below 2^50 and the bare number from there up;
// -1 reads "-1 b".
std::u16string FileSizeText(std::int64_t size);

// Seconds with exactly six decimals and at least one digit before `separator`,
// no grouping.
std::u16string ElapsedTimeText(std::chrono::nanoseconds elapsed, const std::u16string& separator);

// The decimal separator of the user's numeric locale (LC_ALL, LC_NUMERIC or
// LANG), whatever locale the process itself runs in; "." when it cannot be had.
std::u16string UserDecimalSeparator();

std::u16string FinishedText(const std::u16string& elapsedText);
std::u16string InterruptedText(const std::u16string& elapsedText);
// Not a text of the window's own: shown when the worker failed, in place of
// "Finished", so the end is still reported.
std::u16string FailedText(const std::u16string& reason, const std::u16string& elapsedText);

inline constexpr char16_t kSearchingText[] = u"Searching...";
inline constexpr char16_t kFileTypeText[] = u"File";
inline constexpr char16_t kNoSizeText[] = u"-";

}  // namespace sorvane
