/*
 * Holds FakeWindow's recording and scripted members. SetCurrentFile passes to ListBacked and then
 * records the index, while messages and questions are appended in order. AskYesNo takes scripted
 * answers from the front of the queue. A nullopt clipboard makes both clipboard calls throw, and
 * Paths and Colors read the list entries in order.
 */
#include "support/fake_window.h"

#include "text/error.h"

namespace sorvane::testing {

void FakeWindow::SetCurrentFile(std::ptrdiff_t index)
{
    // The base call runs first, so the list is updated before the index is recorded.
    ListBacked::SetCurrentFile(index);
    currentHistory.push_back(index);
}

void FakeWindow::ShowMessage(const std::u16string& text, const std::u16string& captionText, MessageIcon icon)
{
    messages.push_back({text, captionText, icon});
}

bool FakeWindow::AskYesNo(const std::u16string& captionText, const std::u16string& text)
{
    questions.push_back(captionText + u"|" + text);
    // Once the scripted answers run out, every question is answered No.
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::u16string FakeWindow::ClipboardText()
{
    // A nullopt clipboard stands for one that cannot be opened; reading and writing it both throw
    // Error.
    if (!clipboard)
        throw Error("Clipboard is busy");
    return *clipboard;
}

void FakeWindow::SetClipboardText(const std::u16string& text)
{
    if (!clipboard)
        throw Error("Clipboard is busy");
    clipboard = text;
}

void FakeWindow::PressReplaceButton()
{
    // With no callback set, pressing the button does nothing.
    if (onPressReplace)
        onPressReplace();
}

std::vector<std::u16string> FakeWindow::Paths() const
{
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < list.Count(); ++i)
        out.push_back(list.Entry(i).path);
    return out;
}

std::vector<EntryColor> FakeWindow::Colors() const
{
    std::vector<EntryColor> out;
    for (std::size_t i = 0; i < list.Count(); ++i)
        out.push_back(list.Entry(i).textColor);
    return out;
}

std::vector<std::u16string> FakeWindow::MessageTexts() const
{
    std::vector<std::u16string> out;
    for (const auto& m : messages)
        out.push_back(m.text);
    return out;
}

}  // namespace sorvane::testing
