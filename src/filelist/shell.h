#pragma once
// Handing a file or a web address to the desktop's own programs: open a
// document with its associated program, show a file in the file manager,
// open a file in the plain text editor, open a web page.
//
// Each operation is built as a chain of commands first (pure, so tests can
// look at every argument) and then started in a detached process. Paths go
// to the programs as one argument each and never through a shell, so blanks,
// quotes and any other byte arrive unchanged. Nothing is reported when a
// program is missing or fails: the commands that use these have no message
// for that.
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

using Argv = std::vector<std::string>;

// Commands that one detached process tries in order. Every command but the
// last runs to its end, and the chain stops at the first that exits with 0;
// the last one replaces the process. Programs are full paths already.
using CommandChain = std::vector<Argv>;

// What the commands are built from, read from the process's environment by
// OfThisProcess() and set by hand in tests.
struct DesktopEnvironment {
    std::string searchPath;        // $PATH
    std::string currentDirectory;  // makes relative paths absolute for file URIs
    std::string home;
    std::string xdgConfigHome, xdgConfigDirs, xdgDataHome, xdgDataDirs;
    std::string currentDesktop;    // $XDG_CURRENT_DESKTOP, e.g. "GNOME" or "ubuntu:GNOME"

    static DesktopEnvironment OfThisProcess();
};

// The full path of an executable found on `searchPath`, or "" when none is.
// A name holding a "/" is taken as a path itself.
std::string FindProgram(std::string_view name, std::string_view searchPath);

// "file://" + the absolute path, every byte but unreserved characters and
// "/" percent-encoded (so the URI holds no quote, comma or blank either).
std::string FileUri(std::string_view nativePath, std::string_view currentDirectory);

// The desktop file of the default application for plain text, as the
// desktop's mimeapps.list files name it, or "" when none is set or installed.
std::string DefaultTextEditorEntry(const DesktopEnvironment& environment);

CommandChain OpenDocumentCommands(const std::u16string& path, const DesktopEnvironment& environment);
CommandChain ShowInFileManagerCommands(const std::u16string& path, const DesktopEnvironment& environment);
CommandChain OpenInTextEditorCommands(const std::u16string& path, const DesktopEnvironment& environment);
CommandChain OpenUrlCommands(const std::u16string& url, const DesktopEnvironment& environment);

// Starts the chain in a process of its own session, with the standard
// streams on /dev/null, and returns at once: the intermediate process is
// reaped here, so no zombie is left, and the program never waits for what it
// started. Returns whether the process could be started.
bool StartDetached(const CommandChain& chain);

void OpenDocument(const std::u16string& path);
void ShowInFileManager(const std::u16string& path);
void OpenInTextEditor(const std::u16string& path);
void OpenUrl(const std::u16string& url);

}  // namespace sorvane
