#include "filelist/open_commands.h"

#include "platform/shell.h"

#include <optional>

namespace sorvane {
namespace {

class Desktop final : public ShellActions {
public:
    void OpenDocument(const std::u16string& path) override { sorvane::OpenDocument(path); }
    void ShowInFileManager(const std::u16string& path) override { sorvane::ShowInFileManager(path); }
    void OpenInTextEditor(const std::u16string& path) override { sorvane::OpenInTextEditor(path); }
};

std::optional<std::u16string> CurrentPath(const AppWindow& window)
{
    const std::ptrdiff_t index = window.CurrentFile();
    if (index < 0 || static_cast<std::size_t>(index) >= window.FileCount())
        return std::nullopt;
    return window.FileEntry(static_cast<std::size_t>(index)).path;
}

}  // namespace

ShellActions& DesktopShell()
{
    static Desktop desktop;
    return desktop;
}

void OpenFile1Click(AppWindow& window, ShellActions& shell)
{
    if (const auto path = CurrentPath(window))
        shell.OpenDocument(*path);
}

void OpenFileLocation1Click(AppWindow& window, ShellActions& shell)
{
    if (const auto path = CurrentPath(window))
        shell.ShowInFileManager(*path);
}

void OpenwithNotepad1Click(AppWindow& window, ShellActions& shell)
{
    if (const auto path = CurrentPath(window))
        shell.OpenInTextEditor(*path);
}

}  // namespace sorvane
