#pragma once
// The replace run: "Replace All Files" over the whole file list.
#include "engine/app_window.h"

#include <cstdint>
#include <string>

namespace sorvane {

// What a run did, for front ends that report it themselves (the headless one).
struct RunSummary {
    bool validationFailed = false;  // a warning stopped the run before any file
    bool wentThroughList = false;   // every entry was processed
    std::uint64_t searched = 0;     // entries in the list
    std::uint64_t changed = 0;      // ChangedFileCount
    std::uint64_t failed = 0;       // entries reported with "Cannot open file: "
};

// The click handler of "Replace All Files". Under executeFromCommandLine the
// run ends by closing the window instead of showing the results dialog.
RunSummary BitBtn1Click(AppWindow& window, const std::u16string& logFile, bool executeFromCommandLine);

// `path` itself when no file of that name exists, otherwise the first of
// "<folder><name> (2)<ext>", "(3)", ... under which no file exists.
std::u16string UniqueFileName(const std::u16string& path);

}  // namespace sorvane
