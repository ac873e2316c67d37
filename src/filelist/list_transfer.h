#pragma once
// The other ways paths enter and leave the file list: source list files, the
// clipboard and dropped files. Every path that comes in goes through AddPath.
#include "text/ansi_codepage.h"
#include "window/file_list_view.h"
#include "window/prompts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// The source list file: the UTF-8 mark, then every path in UTF-8 followed by
// CR LF (the last one too). An empty list gives the mark alone. A path that
// is not valid UTF-16 (a lone surrogate) is written with U+FFFD in its place,
// so that the file as a whole stays UTF-8 and loads as UTF-8.
std::string EncodeListFile(const std::vector<std::u16string>& paths);

// The lines of a list file: strict UTF-8 (mark skipped), else by its mark,
// else the ANSI code page, then SplitLines. Throws Error with the system's
// reason when the file cannot be read.
std::vector<std::u16string> ReadListFile(const std::u16string& path, AnsiCodePage ansi = AnsiCodePage::Default());

// Writes the list's paths to a list file, creating it or replacing its
// content. Throws Error with the system's reason.
void WriteListFile(const std::u16string& path, const std::vector<std::u16string>& paths);

// Every path of the window's list, in order.
std::vector<std::u16string> ListedPaths(const FileListView& list);

// Loads a list file into the window's list: AddPath for every line, blank ones
// included, but for lines longer than a path can be (PATH_MAX), which are
// left out with one box. A file that cannot be read shows "Cannot open file
// "<path>". <reason>" and leaves the list as it was.
void LoadListFile(FileListView& list, Prompts& prompts, const std::u16string& path,
                  AnsiCodePage ansi = AnsiCodePage::Default());
// Saves the window's list; a failure shows "Cannot create file "<path>".
// <reason>".
void SaveListFile(const FileListView& list, Prompts& prompts, const std::u16string& path);

// "Load source list from file..." (button and File menu).
void LoadChosenListFile(FileListView& list, Prompts& prompts, FileDialogs& dialogs);
// "Save source list to file..." (button and File menu).
void SaveChosenListFile(const FileListView& list, Prompts& prompts, FileDialogs& dialogs);

// "Copy All": every path followed by CR LF, the last one too.
std::u16string ClipboardListText(const FileListView& list);
// Ctrl+C in the list: the selected paths, as "Copy All" gives them all.
std::u16string SelectedListText(const FileListView& list);
void CopyListToClipboard(const FileListView& list, Prompts& prompts, ClipboardAccess& clipboard);
// "Paste": AddPath for every line of the clipboard's text (lines longer than
// a path can be are left out, as a list file's are), or, when the
// clipboard holds a URL list, for the path of each local file's URL; the
// other URLs are named in one box and left out.
void PasteListFromClipboard(FileListView& list, Prompts& prompts, ClipboardAccess& clipboard);

// The path a file URL names on this machine ("file:///a%20b" is "/a b", its
// percent-encoded bytes taken as the file system's bytes); none for another
// scheme or another host.
std::optional<std::u16string> LocalPathOfUrl(std::u16string_view url);

// One drop on the file list, paths in the order the toolkit reports them:
// files are added, folders go through AddDroppedFolder (one question each), and
// anything else shows "Not a valid file: <path>" and the drop goes on.
void HandleDroppedFiles(FileListView& list, Prompts& prompts, BusyPointer& pointer,
                        const std::vector<std::u16string>& paths);

}  // namespace sorvane
