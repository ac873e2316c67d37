#include "filelist/list_transfer.h"

#include "filelist/file_list.h"
#include "filelist/split_lines.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/text.h"
#include "platform/textcodec.h"

namespace sorvane {
namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// These failures are the ones the program reports in an error box of its
// own; the reason is the system's text carried by the Error.
void ShowError(AppWindow& window, const std::u16string& text)
{
    window.ShowMessage(text, u"Error", MessageIcon::Error);
}

std::u16string Reason(const Error& error)
{
    return FromUtf8(error.what());
}

}  // namespace

std::string EncodeListFile(const std::vector<std::u16string>& paths)
{
    std::string bytes = kUtf8Mark;
    for (const auto& path : paths) {
        bytes += ToUtf8(path);
        bytes += "\r\n";
    }
    return bytes;
}

std::vector<std::u16string> ReadListFile(const std::u16string& path)
{
    return SplitLines(DecodeListFile(ReadFileBytes(path)));
}

void WriteListFile(const std::u16string& path, const std::vector<std::u16string>& paths)
{
    WriteNewFile(path, EncodeListFile(paths));
}

std::vector<std::u16string> ListedPaths(const AppWindow& window)
{
    std::vector<std::u16string> paths;
    const std::size_t count = window.FileCount();
    paths.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        paths.push_back(window.FileEntry(i).path);
    return paths;
}

void LoadListFile(AppWindow& window, const std::u16string& path)
{
    std::vector<std::u16string> lines;
    try {
        lines = ReadListFile(path);
    } catch (const Error& error) {
        ShowError(window, u"Cannot open file \"" + path + u"\". " + Reason(error));
        return;
    }
    for (const auto& line : lines)
        Ekle1(window, line);
}

void SaveListFile(AppWindow& window, const std::u16string& path)
{
    try {
        WriteListFile(path, ListedPaths(window));
    } catch (const Error& error) {
        ShowError(window, u"Cannot create file \"" + path + u"\". " + Reason(error));
    }
}

void SpeedButton1Click(AppWindow& window)
{
    if (const auto path = window.ChooseListToLoad(); path && !path->empty())
        LoadListFile(window, *path);
}

void SpeedButton2Click(AppWindow& window)
{
    if (const auto path = window.ChooseListToSave(); path && !path->empty())
        SaveListFile(window, *path);
}

std::u16string ClipboardListText(const AppWindow& window)
{
    std::u16string text;
    const std::size_t count = window.FileCount();
    for (std::size_t i = 0; i < count; ++i) {
        text += window.FileEntry(i).path;
        text += u"\r\n";
    }
    return text;
}

void Copy1Click(AppWindow& window)
{
    try {
        window.SetClipboardText(ClipboardListText(window));
    } catch (const Error& error) {
        ShowError(window, u"Cannot open clipboard: " + Reason(error));
    }
}

void Paste1Click(AppWindow& window)
{
    std::u16string text;
    try {
        text = window.ClipboardText();
    } catch (const Error& error) {
        ShowError(window, u"Cannot open clipboard: " + Reason(error));
        return;
    }
    for (const auto& line : SplitLines(text))
        Ekle1(window, line);
}

void HandleDroppedFiles(AppWindow& window, const std::vector<std::u16string>& paths)
{
    for (const auto& path : paths) {
        try {
            if (IsExistingFile(path))
                Ekle1(window, path);
            else if (IsExistingFolder(path))
                KlasorEkle(window, path);
            else
                ShowError(window, u"Not a valid file: " + path);
        } catch (...) {
            // Deliberately silent: one item of a drop that fails for any other
            // reason must not cost the user the rest of the drop.
        }
    }
}

}  // namespace sorvane
