#pragma once
// The command line's terminal: lines of UTF-16 text, and start-up's warnings.
#include "window/prompts.h"

#include <cstdio>
#include <string>

namespace sorvane {

// Start-up's warnings without a window: each is a line on standard error.
class ConsoleMessages : public Messages {
public:
    void ShowMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon) override;
};

// Writes bytes to a stream of the terminal; a failure to write standard
// output is remembered for StandardOutputError.
void Print(std::FILE* stream, const std::string& bytes);
void Flush(std::FILE* stream);

// Writes a UTF-16 text and a line break to a stream of the terminal.
void PrintLine(std::FILE* stream, const std::u16string& text);

// Flushes standard output and gives the reason the first write to it
// failed (a full disk, say); 0 when everything was written.
int StandardOutputError();

}  // namespace sorvane
