#include "cli/console.h"

#include "text/text.h"

#include <cerrno>

namespace sorvane {

namespace {

// The reason the first write to standard output failed; 0 while none has.
// The stream's error flag outlives the write, the reason would not.
int g_outputError = 0;

void NoteFailure(std::FILE* stream, bool failed)
{
    if (failed && stream == stdout && g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
}

}  // namespace

void Print(std::FILE* stream, const std::string& bytes)
{
    errno = 0;
    NoteFailure(stream, std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() || std::ferror(stream));
}

void Flush(std::FILE* stream)
{
    errno = 0;
    NoteFailure(stream, std::fflush(stream) != 0);
}

int StandardOutputError()
{
    errno = 0;
    NoteFailure(stdout, std::fflush(stdout) != 0 || std::ferror(stdout));
    return g_outputError;
}

void PrintLine(std::FILE* stream, const std::u16string& text)
{
    Print(stream, ToUtf8(text) + "\n");
    Flush(stream);
}

void ConsoleMessages::ShowMessage(const std::u16string& text, const std::u16string&, MessageIcon)
{
    PrintLine(stderr, text);
}

}  // namespace sorvane
