#pragma once
// The file list's own rules: how a path enters it (AddPath), how a folder's
// files are added, the "Add Files..." and remove commands, and the colour an
// entry is drawn in. They reach the list only through the window's roles, so
// the Qt window, the headless front end and the tests share one implementation.
#include "window/file_list_view.h"
#include "window/prompts.h"

#include <string>

namespace sorvane {

// Appends one path unless the very same UTF-16 text is listed already; black
// when it names an existing file at this moment, red otherwise. The colour is
// never looked at again.
void AddPath(FileListView& list, std::u16string path);

// Asks "Include Subdirectories?" for a dropped folder, then adds its files.
void AddDroppedFolder(FileListView& list, Prompts& prompts, BusyPointer& pointer, const std::u16string& folder);

// Walks the folder first and only then adds what it found, one AddPath each, so
// the list changes in one go after the walk. A text that is blank after
// trimming codes 0 to 32 adds nothing.
void AddFolderFiles(FileListView& list, BusyPointer& pointer, const std::u16string& folder,
                             bool withSubfolders);

// "Add Files...": every chosen file, in the dialog's order.
void AddChosenFiles(FileListView& list, FileDialogs& dialogs);

// "Remove Selected" (button menu and context menu share it).
void RemoveSelectedPaths(FileListView& list);

// "Remove All" (button menu and context menu share it).
void RemoveAllPaths(FileListView& list);

}  // namespace sorvane
