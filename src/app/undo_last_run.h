#pragma once
// The desktop's File > Undo Last Run...: the newest run taken back, after the
// user said yes to what it was, and a box with what became of its files.
#include "engine/undo.h"
#include "files/rewrite.h"
#include "window/prompts.h"

#include <optional>
#include <string>

namespace sorvane {

inline constexpr char16_t kUndoCaption[] = u"Undo Last Run";

// The run to take back, once the user said yes to what it was; none when
// there is none (which is said) or the user said no. Nothing changes here.
std::optional<std::string> AskToUndoLastRun(Prompts& prompts, const std::u16string& journalFolder);

// The closing box: how many files went back, and which were left and why.
void ShowUndoResult(Messages& messages, const UndoResult& result);

// The three in a row, on one thread: asks, takes the run back, says how it went.
void UndoLastRun(Prompts& prompts, const std::u16string& journalFolder, const std::u16string& logFile,
                 const WriteSetup& setup);

}  // namespace sorvane
