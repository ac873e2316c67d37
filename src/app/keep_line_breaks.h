#pragma once
// The desktop's "Keep Line Breaks" (File menu): a run changes only the bytes
// that matched. The one choice besides the update check's that the settings
// file keeps between runs; off unless it holds KeepLineBreaks=1, as a run
// without it writes every changed file's lines with CR LF.
#include <string>

namespace sorvane {

// The per-user settings file of this program.
std::u16string ProgramSettingsFile();

// Off when the file does not say 1, and when it cannot be read.
bool ReadKeepLineBreaks(const std::u16string& settingsFile);
// Throws Error when the file cannot be written.
void WriteKeepLineBreaks(const std::u16string& settingsFile, bool keep);

}  // namespace sorvane
