#pragma once
// The desktop's File > Undo Last Run...: the newest run taken back, after the
// user said yes to what it was, and a box with what became of its files.
#include "files/rewrite.h"
#include "window/prompts.h"

#include <string>

namespace sorvane {

inline constexpr char16_t kUndoCaption[] = u"Undo Last Run";

// Asks before anything changes; says so when there is no run to take back.
void UndoLastRun(Prompts& prompts, const std::u16string& journalFolder, const std::u16string& logFile,
                 const WriteSetup& setup);

}  // namespace sorvane
