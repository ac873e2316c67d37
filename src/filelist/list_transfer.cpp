#include "filelist/list_transfer.h"

#include "filelist/file_list.h"
#include "text/error.h"
#include "files/fileio.h"
#include "text/split_lines.h"
#include "text/text.h"
#include "text/textcodec.h"

namespace sorvane {
namespace {

// These failures are the ones the program reports in an error box of its
// own; the reason is the system's text carried by the Error.
void ShowError(Prompts& prompts, const std::u16string& text)
{
    prompts.ShowMessage(text, u"Error", MessageIcon::Error);
}

std::u16string Reason(const Error& error)
{
    return FromUtf8(error.what());
}

}  // namespace

std::string EncodeListFile(const std::vector<std::u16string>& paths)
{
    return std::string(kUtf8Bom) + ToUtf8(JoinLines(paths));
}

std::vector<std::u16string> ReadListFile(const std::u16string& path, AnsiCodePage ansi)
{
    return SplitLines(DecodeListFile(ReadFileBytes(path), ansi));
}

void WriteListFile(const std::u16string& path, const std::vector<std::u16string>& paths)
{
    WriteNewFile(path, EncodeListFile(paths));
}

std::vector<std::u16string> ListedPaths(const FileListView& list)
{
    std::vector<std::u16string> paths;
    const std::size_t count = list.FileCount();
    paths.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        paths.push_back(list.FileEntry(i).path);
    return paths;
}

void LoadListFile(FileListView& list, Prompts& prompts, const std::u16string& path, AnsiCodePage ansi)
{
    std::vector<std::u16string> lines;
    try {
        lines = ReadListFile(path, ansi);
    } catch (const Error& error) {
        ShowError(prompts, u"Cannot open file \"" + path + u"\". " + Reason(error));
        return;
    }
    for (auto& line : lines)
        AddPath(list, std::move(line));
}

void SaveListFile(const FileListView& list, Prompts& prompts, const std::u16string& path)
{
    try {
        WriteListFile(path, ListedPaths(list));
    } catch (const Error& error) {
        ShowError(prompts, u"Cannot create file \"" + path + u"\". " + Reason(error));
    }
}

void LoadChosenListFile(FileListView& list, Prompts& prompts, FileDialogs& dialogs)
{
    if (const auto path = dialogs.ChooseListToLoad(); path && !path->empty())
        LoadListFile(list, prompts, *path);
}

void SaveChosenListFile(const FileListView& list, Prompts& prompts, FileDialogs& dialogs)
{
    if (const auto path = dialogs.ChooseListToSave(); path && !path->empty())
        SaveListFile(list, prompts, *path);
}

std::u16string ClipboardListText(const FileListView& list)
{
    return JoinLines(ListedPaths(list));
}

std::u16string SelectedListText(const FileListView& list)
{
    std::vector<std::u16string> paths;
    for (const std::size_t row : list.SelectedFiles())
        paths.push_back(list.FileEntry(row).path);
    return JoinLines(paths);
}

void CopyListToClipboard(const FileListView& list, Prompts& prompts, ClipboardAccess& clipboard)
{
    try {
        clipboard.SetClipboardText(ClipboardListText(list));
    } catch (const Error& error) {
        ShowError(prompts, u"Cannot open clipboard: " + Reason(error));
    }
}

void PasteListFromClipboard(FileListView& list, Prompts& prompts, ClipboardAccess& clipboard)
{
    std::u16string text;
    try {
        text = clipboard.ClipboardText();
    } catch (const Error& error) {
        ShowError(prompts, u"Cannot open clipboard: " + Reason(error));
        return;
    }
    for (auto& line : SplitLines(text))
        AddPath(list, std::move(line));
}

void HandleDroppedFiles(FileListView& list, Prompts& prompts, BusyPointer& pointer,
                        const std::vector<std::u16string>& paths)
{
    for (const auto& path : paths) {
        try {
            if (IsExistingFile(path))
                AddPath(list, path);
            else if (IsExistingFolder(path))
                AddDroppedFolder(list, prompts, pointer, path);
            else
                ShowError(prompts, u"Not a valid file: " + path);
        } catch (...) {
            // Deliberately silent: one item of a drop that fails for any other
            // reason must not cost the user the rest of the drop.
        }
    }
}

}  // namespace sorvane
