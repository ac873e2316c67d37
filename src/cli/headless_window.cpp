#include "cli/headless_window.h"

#include "platform/error.h"
#include "platform/text.h"

namespace sorvane {

void PrintLine(std::FILE* stream, const std::u16string& text)
{
    const std::string bytes = ToUtf8(text) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

void HeadlessWindow::ShowMessage(const std::u16string& text, const std::u16string&, MessageIcon)
{
    PrintLine(stderr, text);
}

std::u16string HeadlessWindow::ClipboardText()
{
    throw Error("There is no clipboard without a window");
}

void HeadlessWindow::SetClipboardText(const std::u16string&)
{
    throw Error("There is no clipboard without a window");
}

void HeadlessWindow::ShowResults(std::uint64_t searched, std::uint64_t changed, RunOutcome)
{
    PrintLine(stdout, u"Files searched: " + Ascii16(std::to_string(searched)));
    PrintLine(stdout, u"Files found & replaced: " + Ascii16(std::to_string(changed)));
}

void HeadlessWindow::PressReplaceButton()
{
    if (onPressReplace)
        onPressReplace();
}

}  // namespace sorvane
