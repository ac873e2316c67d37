#include "cli/console.h"

#include "platform/text.h"

namespace sorvane {

void PrintLine(std::FILE* stream, const std::u16string& text)
{
    const std::string line = ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

void ConsoleWindow::ShowMessage(const std::u16string& text, const std::u16string&, MessageIcon)
{
    PrintLine(stderr, text);
}

}  // namespace sorvane
