#include "filelist/list_transfer.h"

#include "filelist/file_list.h"
#include "text/error.h"
#include "files/fileio.h"
#include "text/split_lines.h"
#include "text/text.h"
#include "text/textcodec.h"

#include <climits>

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

// Whether a line can name a file at all: its name in the file system's bytes
// is shorter than the longest path the system takes. A longer one (a whole
// document pasted by mistake) is no entry: it would only be drawn.
bool CanBeAPath(const std::u16string& line)
{
    // Every unit is at least one byte: most lines are told by their length.
    if (line.size() >= PATH_MAX)
        return false;
    return line.size() < PATH_MAX / 4 || ToNativePath(line).size() < PATH_MAX;
}

// AddPath for every line that can be a path; the others are left out with
// one box that says how many.
void AddLines(FileListView& list, Prompts& prompts, std::vector<std::u16string> lines)
{
    std::size_t tooLong = 0;
    for (auto& line : lines) {
        if (CanBeAPath(line))
            AddPath(list, std::move(line));
        else
            ++tooLong;
    }
    if (tooLong != 0)
        ShowError(prompts, u"Left out " + Ascii16(std::to_string(tooLong)) + (tooLong == 1 ? u" line" : u" lines") +
                               u" longer than a path can be (" + Ascii16(std::to_string(PATH_MAX - 1)) +
                               u" bytes).");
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
    AddLines(list, prompts, std::move(lines));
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

std::optional<std::u16string> LocalPathOfUrl(std::u16string_view url)
{
    std::u16string_view path;
    if (StartsWithAsciiNoCase(url, u"file:///"))
        path = url.substr(7);
    else if (StartsWithAsciiNoCase(url, u"file://localhost/"))
        path = url.substr(16);
    else
        return std::nullopt;
    // A query or fragment names no part of a file.
    path = path.substr(0, path.find_first_of(u"?#"));
    const auto hex = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t at = 0; at < path.size();) {
        if (path[at] == u'%' && at + 2 < path.size() && hex(path[at + 1]) >= 0 && hex(path[at + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex(path[at + 1]) * 16 + hex(path[at + 2])));
            at += 3;
            continue;
        }
        // Characters a URL holds as they are: their UTF-8, as a path's bytes.
        std::size_t end = at + 1;
        while (end < path.size() && path[end] != u'%')
            ++end;
        bytes += ToNativePath(std::u16string(path.substr(at, end - at)));
        at = end;
    }
    if (bytes.empty() || bytes.find('\0') != std::string::npos)
        return std::nullopt;
    return FromNativePath(bytes);
}

void PasteListFromClipboard(FileListView& list, Prompts& prompts, ClipboardAccess& clipboard)
{
    std::u16string text;
    std::vector<std::u16string> urls;
    try {
        urls = clipboard.ClipboardUrls();
        if (urls.empty())
            text = clipboard.ClipboardText();
    } catch (const Error& error) {
        ShowError(prompts, u"Cannot open clipboard: " + Reason(error));
        return;
    }
    if (urls.empty()) {
        AddLines(list, prompts, SplitLines(text));
        return;
    }
    std::u16string refused;
    for (const std::u16string& url : urls) {
        if (std::optional<std::u16string> path = LocalPathOfUrl(url))
            AddPath(list, std::move(*path));
        else
            refused += u"\r\n" + url;
    }
    if (!refused.empty())
        ShowError(prompts, u"Not a local file:" + refused);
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
