/*
 * Hands the list's current entry to a ShellActions. DesktopShell returns one static Desktop, built
 * on first call, whose methods call the free functions of the same names, qualified because the
 * member names hide them. Each command asks CurrentPath first and does nothing when it gives no
 * path.
 */
#include "filelist/open_commands.h"

#include "filelist/shell.h"

namespace sorvane {
namespace {

class Desktop final : public ShellActions {
public:
    void OpenDocument(const std::u16string& path) override { sorvane::OpenDocument(path); }
    void ShowInFileManager(const std::u16string& path) override { sorvane::ShowInFileManager(path); }
    void OpenInTextEditor(const std::u16string& path) override { sorvane::OpenInTextEditor(path); }
};

}  // namespace

ShellActions& DesktopShell()
{
    static Desktop desktop;
    return desktop;
}

void OpenCurrentFile(const FileListView& list, ShellActions& shell)
{
    if (const auto path = CurrentPath(list))
        shell.OpenDocument(*path);
}

void ShowCurrentFileLocation(const FileListView& list, ShellActions& shell)
{
    if (const auto path = CurrentPath(list))
        shell.ShowInFileManager(*path);
}

void OpenCurrentFileInEditor(const FileListView& list, ShellActions& shell)
{
    if (const auto path = CurrentPath(list))
        shell.OpenInTextEditor(*path);
}

}  // namespace sorvane
