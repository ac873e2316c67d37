#pragma once
// The list's context-menu commands that hand the current entry to another
// program: "Open File", "Open File Location" and "Open with Notepad".
#include "window/file_list_view.h"

#include <string>

namespace sorvane {

// What the open commands need from the desktop. Tests put a recorder in its
// place; the program uses DesktopShell().
class ShellActions {
public:
    virtual ~ShellActions() = default;
    virtual void OpenDocument(const std::u16string& path) = 0;       // with its associated program
    virtual void ShowInFileManager(const std::u16string& path) = 0;  // its folder, the file selected
    virtual void OpenInTextEditor(const std::u16string& path) = 0;   // the desktop's plain text editor
};

// The desktop's own programs, started detached; failures go unreported.
ShellActions& DesktopShell();

// Each acts on the current entry, red ones included, and does nothing when
// there is none.
void OpenCurrentFile(const FileListView& list, ShellActions& shell = DesktopShell());
void ShowCurrentFileLocation(const FileListView& list, ShellActions& shell = DesktopShell());
void OpenCurrentFileInEditor(const FileListView& list, ShellActions& shell = DesktopShell());

}  // namespace sorvane
