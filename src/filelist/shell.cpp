#include "filelist/shell.h"

#include "files/fd.h"
#include "text/text.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace sorvane {
namespace {

// GUI editors for plain text, tried when the desktop names no default.
// $VISUAL and $EDITOR are left alone: they name terminal editors, which
// would start with no terminal to show them.
constexpr std::array<std::string_view, 10> kKnownTextEditors = {
    "gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "xed", "pluma", "featherpad", "leafpad", "geany",
};

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> SplitList(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!part.empty())
            parts.emplace_back(part);
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A native path as one argument. A leading "-" would be read as an option by
// every program here, so such a (relative) path gets "./" in front.
std::string PathArgument(const std::string& native)
{
    return !native.empty() && native[0] == '-' ? "./" + native : native;
}

// The native bytes of a path, or nothing when it cannot be handed to a
// program at all: an argument cannot hold a zero byte, and the empty text
// names no file.
bool NativeArgument(const std::u16string& path, std::string& native)
{
    native = ToNativePath(path);
    return !native.empty() && native.find('\0') == std::string::npos;
}

std::string FolderOf(const std::string& native)
{
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// The command that opens a document or address with the desktop's
// associated program, or an empty one when the desktop has none.
Argv OpenerCommand(const std::string& target, const DesktopEnvironment& environment)
{
    if (auto program = FindProgram("xdg-open", environment.searchPath); !program.empty())
        return {program, target};
    if (auto program = FindProgram("gio", environment.searchPath); !program.empty())
        return {program, "open", target};
    return {};
}

void AddIfSet(CommandChain& chain, Argv command)
{
    if (!command.empty())
        chain.push_back(std::move(command));
}

// The default application for a MIME type in one mimeapps.list (or the older
// defaults.list): the first listed desktop id that is installed.
std::string DefaultIn(const std::string& listFile, std::string_view mimeType,
                      const std::vector<std::string>& applicationFolders)
{
    std::ifstream in(listFile);
    std::string line;
    bool inDefaults = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inDefaults = line == "[Default Applications]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inDefaults || equals == std::string::npos || std::string_view(line).substr(0, equals) != mimeType)
            continue;
        for (const auto& id : SplitList(std::string_view(line).substr(equals + 1), ';')) {
            for (const auto& folder : applicationFolders) {
                if (IsRegularFile(folder + "/" + id))
                    return folder + "/" + id;
            }
        }
    }
    return {};
}

}  // namespace

DesktopEnvironment DesktopEnvironment::OfThisProcess()
{
    DesktopEnvironment environment;
    environment.searchPath = Env("PATH");
    if (char* cwd = ::getcwd(nullptr, 0)) {
        environment.currentDirectory = cwd;
        std::free(cwd);
    }
    environment.home = Env("HOME");
    environment.xdgConfigHome = Env("XDG_CONFIG_HOME");
    environment.xdgConfigDirs = Env("XDG_CONFIG_DIRS");
    environment.xdgDataHome = Env("XDG_DATA_HOME");
    environment.xdgDataDirs = Env("XDG_DATA_DIRS");
    environment.currentDesktop = Env("XDG_CURRENT_DESKTOP");
    return environment;
}

std::string FindProgram(std::string_view name, std::string_view searchPath)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string_view::npos)
        return IsExecutableFile(std::string(name)) ? std::string(name) : std::string();
    // An empty element of $PATH would mean the current folder; a desktop
    // program has no business starting whatever lies there.
    for (const auto& folder : SplitList(searchPath, ':')) {
        std::string candidate = folder + "/" + std::string(name);
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::string FileUri(std::string_view nativePath, std::string_view currentDirectory)
{
    std::string absolute;
    if (nativePath.empty() || nativePath[0] != '/') {
        absolute = currentDirectory;
        if (absolute.empty() || absolute.back() != '/')
            absolute.push_back('/');
    }
    absolute += nativePath;

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolute) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~' || byte == '/';
        if (unreserved) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(kHex[byte >> 4]);
            uri.push_back(kHex[byte & 0xF]);
        }
    }
    return uri;
}

std::string DefaultTextEditorEntry(const DesktopEnvironment& environment)
{
    // The lookup order of the freedesktop.org MIME applications rules: user
    // before system, configuration before data, desktop-specific lists before
    // the general one in each folder.
    const std::string configHome =
        !environment.xdgConfigHome.empty() ? environment.xdgConfigHome : environment.home + "/.config";
    const std::string dataHome =
        !environment.xdgDataHome.empty() ? environment.xdgDataHome : environment.home + "/.local/share";
    std::vector<std::string> configDirs = SplitList(environment.xdgConfigDirs, ':');
    if (configDirs.empty())
        configDirs = {"/etc/xdg"};
    std::vector<std::string> dataDirs = SplitList(environment.xdgDataDirs, ':');
    if (dataDirs.empty())
        dataDirs = {"/usr/local/share", "/usr/share"};

    std::vector<std::string> applicationFolders{dataHome + "/applications"};
    for (const auto& dir : dataDirs)
        applicationFolders.push_back(dir + "/applications");

    std::vector<std::string> desktops;
    for (auto& desktop : SplitList(environment.currentDesktop, ':')) {
        for (auto& c : desktop)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        desktops.push_back(desktop);
    }

    std::vector<std::string> listFiles;
    const auto addFolder = [&](const std::string& folder, bool legacy) {
        for (const auto& desktop : desktops)
            listFiles.push_back(folder + "/" + desktop + "-mimeapps.list");
        listFiles.push_back(folder + "/mimeapps.list");
        if (legacy)
            listFiles.push_back(folder + "/defaults.list");
    };
    addFolder(configHome, false);
    for (const auto& dir : configDirs)
        addFolder(dir, false);
    addFolder(dataHome + "/applications", true);
    for (const auto& dir : dataDirs)
        addFolder(dir + "/applications", true);

    for (const auto& listFile : listFiles) {
        if (auto entry = DefaultIn(listFile, "text/plain", applicationFolders); !entry.empty())
            return entry;
    }
    return {};
}

CommandChain OpenDocumentCommands(const std::u16string& path, const DesktopEnvironment& environment)
{
    std::string native;
    if (!NativeArgument(path, native))
        return {};
    CommandChain chain;
    AddIfSet(chain, OpenerCommand(PathArgument(native), environment));
    return chain;
}

CommandChain ShowInFileManagerCommands(const std::u16string& path, const DesktopEnvironment& environment)
{
    std::string native;
    if (!NativeArgument(path, native))
        return {};
    CommandChain chain;
    // The file manager's D-Bus interface is the one way to have the file
    // itself selected. The URI is percent-encoded throughout, so it can sit
    // inside GVariant quotes and dbus-send's comma-separated array as is.
    const std::string uri = FileUri(native, environment.currentDirectory);
    if (auto gdbus = FindProgram("gdbus", environment.searchPath); !gdbus.empty()) {
        chain.push_back({gdbus, "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
                         "--object-path", "/org/freedesktop/FileManager1", "--method",
                         "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", "''"});
    } else if (auto dbusSend = FindProgram("dbus-send", environment.searchPath); !dbusSend.empty()) {
        chain.push_back({dbusSend, "--session", "--print-reply", "--reply-timeout=10000",
                         "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:"});
    }
    // Without a file manager on the bus, the folder alone is the next best.
    AddIfSet(chain, OpenerCommand(PathArgument(FolderOf(native)), environment));
    return chain;
}

CommandChain OpenInTextEditorCommands(const std::u16string& path, const DesktopEnvironment& environment)
{
    std::string native;
    if (!NativeArgument(path, native))
        return {};
    const std::string argument = PathArgument(native);
    CommandChain chain;
    // Not simply the file's associated program: a .html or .xml file must
    // open as text too, so the handler of text/plain is launched by name.
    if (const auto entry = DefaultTextEditorEntry(environment); !entry.empty()) {
        if (auto gio = FindProgram("gio", environment.searchPath); !gio.empty())
            chain.push_back({gio, "launch", entry, argument});
    }
    for (const auto name : kKnownTextEditors) {
        if (auto editor = FindProgram(name, environment.searchPath); !editor.empty()) {
            // An editor runs until its window closes, so it ends the chain.
            chain.push_back({editor, argument});
            return chain;
        }
    }
    AddIfSet(chain, OpenerCommand(argument, environment));
    return chain;
}

CommandChain OpenUrlCommands(const std::u16string& url, const DesktopEnvironment& environment)
{
    const std::string text = ToUtf8(url);
    if (text.empty() || text.find('\0') != std::string::npos)
        return {};
    CommandChain chain;
    AddIfSet(chain, OpenerCommand(text, environment));
    return chain;
}

namespace {

// Runs in the detached process, which is a copy of a possibly multi-threaded
// program: from here on only async-signal-safe calls, no allocation.
[[noreturn]] void RunChain(const std::vector<std::vector<char*>>& commands, int devNull)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals would stay ignored in the programs started; SIGCHLD
    // ignored would also make waiting for them impossible.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number)
        sigaction(number, &fallback, nullptr);

    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    ::close_range(3, ~0U, 0);

    for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execv(commands[i][0], commands[i].data());
            ::_exit(127);
        }
        if (pid < 0)
            continue;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ::_exit(0);
    }
    ::execv(commands.back()[0], commands.back().data());
    ::_exit(127);
}

}  // namespace

bool StartDetached(const CommandChain& chain)
{
    if (chain.empty())
        return false;
    std::vector<std::vector<char*>> commands;
    for (const auto& argv : chain) {
        if (argv.empty())
            return false;
        auto& pointers = commands.emplace_back();
        for (const auto& argument : argv)
            pointers.push_back(const_cast<char*>(argument.c_str()));
        pointers.push_back(nullptr);
    }
    const Fd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (devNull.get() < 0)
        return false;

    // Two forks: the middle process starts a new session, forks the one that
    // runs the chain and ends at once, so that process belongs to init (or the
    // session's subreaper) and never becomes our zombie.
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        const pid_t runner = ::fork();
        if (runner == 0)
            RunChain(commands, devNull.get());
        ::_exit(runner < 0 ? 1 : 0);
    }
    if (middle < 0)
        return false;
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void OpenDocument(const std::u16string& path)
{
    StartDetached(OpenDocumentCommands(path, DesktopEnvironment::OfThisProcess()));
}

void ShowInFileManager(const std::u16string& path)
{
    StartDetached(ShowInFileManagerCommands(path, DesktopEnvironment::OfThisProcess()));
}

void OpenInTextEditor(const std::u16string& path)
{
    StartDetached(OpenInTextEditorCommands(path, DesktopEnvironment::OfThisProcess()));
}

void OpenUrl(const std::u16string& url)
{
    StartDetached(OpenUrlCommands(url, DesktopEnvironment::OfThisProcess()));
}

}  // namespace sorvane
