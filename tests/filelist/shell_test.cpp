/*
 * Tests the helpers that turn a path into desktop commands. FileUri percent-encodes a path,
 * joining a relative one to the current folder first, and FindProgram looks a name up on a search
 * path. The *Commands functions build a CommandChain of fallback command lines from the programs
 * they find through a DesktopEnvironment. StartDetached runs a chain in the background until one
 * command succeeds. Each environment points only into a TempDir, so only programs and lists the
 * test makes are seen, and the detached tests watch marker files and /proc to learn what ran.
 */
#include "filelist/shell.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace sorvane {
namespace {

using testing::TempDir;

// ---- File URIs ------------------------------------------------------------

struct UriRow {
    const char* name;
    std::string path;
    // Only used when path is relative, as the RelativeJoinsCurrentFolder row shows.
    std::string currentDirectory;
    std::string uri;
};

class FileUriTest : public ::testing::TestWithParam<UriRow> {};

// Per the rows, letters, digits, '-', '_', '.', '~' and '/' are kept and every other byte becomes
// '%' and two upper-case hex digits. A blank becomes %20, ',' becomes %2C, and each byte of a
// multi-byte character is encoded on its own.
TEST_P(FileUriTest, PercentEncodesAllButUnreservedAndSlash)
{
    EXPECT_EQ(FileUri(GetParam().path, GetParam().currentDirectory), GetParam().uri);
}

// The last row shows a current folder of "/" joined with "x" gives "/x", not "//x".
const UriRow kUriRows[] = {
    {"Plain", "/tmp/a.txt", "/x", "file:///tmp/a.txt"},
    {"BlanksAndQuotes", "/tmp/a b/it's \"q\".txt", "/", "file:///tmp/a%20b/it%27s%20%22q%22.txt"},
    {"CommaPercentHashQuestion", "/a,b%c#d?e", "/", "file:///a%2Cb%25c%23d%3Fe"},
    {"UnreservedKept", "/A-z_0.9~", "/", "file:///A-z_0.9~"},
    {"NonAsciiBytes", "/caf\xC3\xA9/\xE9", "/", "file:///caf%C3%A9/%E9"},
    {"Backslash", "/a\\b", "/", "file:///a%5Cb"},
    {"RelativeJoinsCurrentFolder", "x y.txt", "/home/u", "file:///home/u/x%20y.txt"},
    {"CurrentFolderWithSlash", "x", "/", "file:///x"},
};

INSTANTIATE_TEST_SUITE_P(Rows, FileUriTest, ::testing::ValuesIn(kUriRows),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Programs on a fake PATH --------------------------------------------

std::string MakeProgram(const TempDir& dir, const std::string& name, mode_t mode = 0755)
{
    // Writes a script that only exits 0; by default it is made executable so FindProgram accepts
    // it.
    const std::string path = dir.Write("bin/" + name, "#!/bin/sh\nexit 0\n");
    ::chmod(path.c_str(), mode);
    return path;
}

DesktopEnvironment EnvironmentIn(const TempDir& dir)
{
    DesktopEnvironment environment;
    // The first search entry is a folder never made, so every lookup must get past it to reach
    // bin.
    environment.searchPath = dir / "empty-bin" + ":" + dir / "bin";
    // The folder need not exist: it is only text that relative paths are joined to.
    environment.currentDirectory = "/work/here";
    // Home, data and config folders all sit inside the temp folder, so the user's own mime lists
    // and desktop entries cannot affect a result.
    environment.home = dir / "home";
    environment.xdgDataDirs = dir / "share";
    environment.xdgConfigDirs = dir / "etc";
    // Made up front so an environment with no programs yet still has a real, empty bin.
    dir.MakeFolder("bin");
    return environment;
}

TEST(FindProgramTest, FindsExecutableFilesOnly)
{
    TempDir dir;
    const std::string tool = MakeProgram(dir, "tool");
    MakeProgram(dir, "plain", 0644);
    dir.MakeFolder("bin/folder");
    // The leading ':' adds an empty entry and "nothing" is missing; both must be skipped without
    // error.
    const std::string path = ":" + dir / "nothing" + ":" + dir / "bin";
    EXPECT_EQ(FindProgram("tool", path), tool);
    EXPECT_EQ(FindProgram("plain", path), "");
    EXPECT_EQ(FindProgram("folder", path), "");
    EXPECT_EQ(FindProgram("missing", path), "");
    // With an empty search path a bare name is not found, but a name with a slash, like the
    // absolute tool path, comes back as given.
    EXPECT_EQ(FindProgram("tool", ""), "");
    EXPECT_EQ(FindProgram(tool, ""), tool);
    EXPECT_EQ(FindProgram("", path), "");
}

TEST(OpenDocumentCommandsTest, PathIsOneArgumentAsIs)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    const std::string xdgOpen = MakeProgram(dir, "xdg-open");
    MakeProgram(dir, "gio");
    // Quotes, '$', backquotes and ';' must reach the opener unchanged as one argument, so no shell
    // parses the path. The opener is chosen even though gio is present too.
    const std::string path = "/tmp/a b/it's \"quoted\" $HOME `x`;.txt";
    EXPECT_EQ(OpenDocumentCommands(u"/tmp/a b/it's \"quoted\" $HOME `x`;.txt", environment),
              (CommandChain{{xdgOpen, path}}));
}

TEST(OpenDocumentCommandsTest, LeadingDashIsNoOption)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    const std::string xdgOpen = MakeProgram(dir, "xdg-open");
    // A relative name starting with '-' gets "./" in front, so the program cannot read it as an
    // option.
    EXPECT_EQ(OpenDocumentCommands(u"-rf.txt", environment), (CommandChain{{xdgOpen, "./-rf.txt"}}));
}

TEST(OpenDocumentCommandsTest, GioWhenNoXdgOpenNothingWhenNeither)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    // Neither opener exists yet, so the chain is empty. Once gio is made, it is used with an
    // "open" argument.
    EXPECT_TRUE(OpenDocumentCommands(u"/a", environment).empty());
    const std::string gio = MakeProgram(dir, "gio");
    EXPECT_EQ(OpenDocumentCommands(u"/a", environment), (CommandChain{{gio, "open", "/a"}}));
}

TEST(OpenDocumentCommandsTest, TextsNamingNoFileStartNothing)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    MakeProgram(dir, "xdg-open");
    // An empty text and one holding a NUL, which no argument vector can carry, both give an empty
    // chain.
    EXPECT_TRUE(OpenDocumentCommands(u"", environment).empty());
    EXPECT_TRUE(OpenDocumentCommands(std::u16string(u"/a\0b", 4), environment).empty());
}

TEST(OpenDocumentCommandsTest, NonUtf8NameKeepsItsBytes)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    const std::string xdgOpen = MakeProgram(dir, "xdg-open");
    // A code unit in the DC00 range stands for one raw byte, its low eight bits: DCE9 becomes the
    // single byte E9, not a UTF-8 encoding.
    EXPECT_EQ(OpenDocumentCommands(u"/caf\xDCE9", environment), (CommandChain{{xdgOpen, "/caf\xE9"}}));
}

TEST(ShowInFileManagerCommandsTest, AsksTheFileManagerThenOpensTheFolder)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    const std::string gdbus = MakeProgram(dir, "gdbus");
    MakeProgram(dir, "dbus-send");
    const std::string xdgOpen = MakeProgram(dir, "xdg-open");
    // The D-Bus call comes first, with the file's URI in a one-element array, an empty second
    // argument and a 10 second timeout. Opening the folder part follows as the fallback. The gdbus
    // form wins over dbus-send when both exist.
    const CommandChain expected{
        {gdbus, "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1", "--object-path",
         "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
         "['file:///tmp/a%20b/it%27s%20%22q%22.txt']", "''"},
        {xdgOpen, "/tmp/a b"},
    };
    EXPECT_EQ(ShowInFileManagerCommands(u"/tmp/a b/it's \"q\".txt", environment), expected);
}

TEST(ShowInFileManagerCommandsTest, DbusSendWhenNoGdbus)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    const std::string dbusSend = MakeProgram(dir, "dbus-send");
    const CommandChain expected{
        {dbusSend, "--session", "--print-reply", "--reply-timeout=10000", "--dest=org.freedesktop.FileManager1",
         "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
         "array:string:file:///work/here/a%2Cb.txt", "string:"},
    };
    // With only dbus-send, the relative path is joined to /work/here and its ',' encoded as %2C.
    // No opener exists, so no fallback follows.
    EXPECT_EQ(ShowInFileManagerCommands(u"a,b.txt", environment), expected);
}

struct FolderRow {
    const char* name;
    std::u16string path;
    std::string folder;
};

class FallbackFolderTest : public ::testing::TestWithParam<FolderRow> {};

TEST_P(FallbackFolderTest, OpensTheFolderPart)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    const std::string xdgOpen = MakeProgram(dir, "xdg-open");
    // Without any D-Bus tool, the chain is only the opener showing the folder that holds the file.
    EXPECT_EQ(ShowInFileManagerCommands(GetParam().path, environment), (CommandChain{{xdgOpen, GetParam().folder}}));
}

// A file at the root gives "/", one with no folder part gives ".", and a folder starting with '-'
// gets "./" like the document case.
const FolderRow kFolderRows[] = {
    {"Nested", u"/a/b/c.txt", "/a/b"},
    {"AtRoot", u"/c.txt", "/"},
    {"Relative", u"c.txt", "."},
    {"RelativeNested", u"x y/c.txt", "x y"},
    {"DashFolder", u"-x/c.txt", "./-x"},
};

INSTANTIATE_TEST_SUITE_P(Rows, FallbackFolderTest, ::testing::ValuesIn(kFolderRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(OpenInTextEditorCommandsTest, KnownEditorInPreferenceOrder)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    MakeProgram(dir, "xdg-open");
    MakeProgram(dir, "kate");
    const std::string gedit = MakeProgram(dir, "gedit");
    // One known editor is picked over the other, and either is picked over the general opener.
    EXPECT_EQ(OpenInTextEditorCommands(u"/a b.html", environment), (CommandChain{{gedit, "/a b.html"}}));
}

TEST(OpenInTextEditorCommandsTest, XdgOpenWhenNoEditorIsKnown)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    const std::string xdgOpen = MakeProgram(dir, "xdg-open");
    EXPECT_EQ(OpenInTextEditorCommands(u"/a.txt", environment), (CommandChain{{xdgOpen, "/a.txt"}}));
}

TEST(OpenInTextEditorCommandsTest, DesktopDefaultForPlainTextComesFirst)
{
    TempDir dir;
    auto environment = EnvironmentIn(dir);
    // With this desktop set, the lower-cased second part names gnome-mimeapps.list, which is read
    // ahead of plain mimeapps.list. That is why general.desktop loses even though it is installed.
    environment.currentDesktop = "ubuntu:GNOME";
    const std::string gio = MakeProgram(dir, "gio");
    const std::string xdgOpen = MakeProgram(dir, "xdg-open");
    dir.Write("home/.config/mimeapps.list", "[Default Applications]\ntext/plain=general.desktop\n");
    // Here [Added Associations] is ignored and CRLF line ends are accepted. not-installed.desktop
    // has no file, so the next entry in the ';'-separated list is used.
    dir.Write("home/.config/gnome-mimeapps.list",
              "[Added Associations]\ntext/plain=added.desktop\n"
              "[Default Applications]\r\ntext/html=web.desktop\r\ntext/plain=not-installed.desktop;chosen.desktop;\r\n");
    const std::string chosen = dir.Write("share/applications/chosen.desktop", "[Desktop Entry]\n");
    dir.Write("home/.local/share/applications/general.desktop", "[Desktop Entry]\n");
    dir.Write("share/applications/added.desktop", "[Desktop Entry]\n");
    EXPECT_EQ(DefaultTextEditorEntry(environment), chosen);
    // The desktop default is launched first, with the general opener kept as a fallback.
    EXPECT_EQ(OpenInTextEditorCommands(u"/a.txt", environment),
              (CommandChain{{gio, "launch", chosen, "/a.txt"}, {xdgOpen, "/a.txt"}}));
}

TEST(OpenInTextEditorCommandsTest, SystemListWhenUserHasNone)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    // The user has no list, so the config-folder list is read, and the entry it names is still
    // looked up in the user's applications folder first.
    dir.Write("etc/mimeapps.list", "[Default Applications]\ntext/plain=sys.desktop\n");
    const std::string entry = dir.Write("home/.local/share/applications/sys.desktop", "[Desktop Entry]\n");
    EXPECT_EQ(DefaultTextEditorEntry(environment), entry);
    // A data-folder defaults.list naming the same entry leaves the result unchanged.
    dir.Write("share/applications/defaults.list", "[Default Applications]\ntext/plain=sys.desktop\n");
    EXPECT_EQ(DefaultTextEditorEntry(environment), entry);
}

TEST(OpenInTextEditorCommandsTest, NoDefaultNoList)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    EXPECT_EQ(DefaultTextEditorEntry(environment), "");
    // No list, no editor and no opener give an empty name and an empty chain.
    EXPECT_TRUE(OpenInTextEditorCommands(u"/a.txt", environment).empty());
}

TEST(OpenUrlCommandsTest, AddressAsOneArgument)
{
    TempDir dir;
    const auto environment = EnvironmentIn(dir);
    const std::string xdgOpen = MakeProgram(dir, "xdg-open");
    // '?', '&' and '=' pass through unchanged as one argument.
    EXPECT_EQ(OpenUrlCommands(u"https://example.org/a?b=c&d=e", environment),
              (CommandChain{{xdgOpen, "https://example.org/a?b=c&d=e"}}));
}

// ---- Starting detached ----------------------------------------------------

bool HoldsWithin(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    // Polls every 20 ms until the limit passes, then checks once more so a condition met right at
    // the deadline still counts.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

bool AppearsWithin(const std::string& path, std::chrono::milliseconds limit)
{
    return HoldsWithin([&] { return testing::Exists(path); }, limit);
}

// The first line of a file once it has been written out whole; "" before.
std::string CompleteLine(const std::string& path)
{
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A writer may be mid-write; waiting for the newline keeps a partial pid from being read.
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

// Whether a process has ended: gone, or a zombie its new parent has yet to reap.
bool HasEnded(const std::string& pid)
{
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    // A stat that cannot be read means the process is already gone.
    if (!std::getline(in, stat))
        return true;
    // The name field in parentheses may itself hold ')' and blanks, so the last ')' is searched.
    // The state letter comes two characters after it.
    const std::size_t name = stat.rfind(')');
    return name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] == 'Z' || stat[name + 2] == 'X';
}

std::string Touch()
{
    // Falls back to /usr/bin:/bin when PATH is unset.
    const std::string touch = FindProgram("touch", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    return touch;
}

void ExpectNoChildLeft()
{
    int status = 0;
    errno = 0;
    // waitpid(-1, WNOHANG) failing with ECHILD means this process has no child at all, neither
    // running nor a zombie. So StartDetached must not leave one directly under the caller.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(StartDetachedTest, OddArgumentArrivesAsOneAndNoZombieStays)
{
    TempDir dir;
    ASSERT_FALSE(Touch().empty());
    // The name holds quotes, '$', ';', a newline and '*'; the file appears under exactly this name
    // only if the name arrived as one argument.
    const std::string marker = dir / "a b \"c\" 'd' $HOME;\n*";
    ASSERT_TRUE(StartDetached({{Touch(), marker}}));
    ExpectNoChildLeft();
    EXPECT_TRUE(AppearsWithin(marker, std::chrono::seconds(10)));
}

TEST(StartDetachedTest, FailingOrMissingCommandsFallThrough)
{
    TempDir dir;
    const std::string marker = dir / "marker";
    const std::string falseProgram = FindProgram("false", std::getenv("PATH"));
    ASSERT_FALSE(falseProgram.empty());
    // The first command exits non-zero and the second cannot start; both must fall through to the
    // third, and the call still reports true.
    ASSERT_TRUE(StartDetached({{falseProgram}, {dir / "no-such-program"}, {Touch(), marker}}));
    ExpectNoChildLeft();
    EXPECT_TRUE(AppearsWithin(marker, std::chrono::seconds(10)));
}

TEST(StartDetachedTest, ChainStopsAtFirstSuccess)
{
    TempDir dir;
    const std::string first = dir / "first";
    const std::string second = dir / "second";
    const std::string shell = FindProgram("sh", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ASSERT_FALSE(shell.empty());
    // The first command writes down the process that runs the chain; once that
    // process has ended, every command it was going to start has run.
    ASSERT_TRUE(StartDetached({{shell, "-c", "echo $PPID > \"$0\"", first}, {Touch(), second}}));
    // Waits for a whole line, so the pid is not read before the shell finishes writing it.
    ASSERT_TRUE(HoldsWithin([&] { return !CompleteLine(first).empty(); }, std::chrono::seconds(10)));
    const std::string runner = CompleteLine(first);
    // Once the runner has ended, the second command would already have created its file had it
    // run.
    ASSERT_TRUE(HoldsWithin([&] { return HasEnded(runner); }, std::chrono::seconds(10)));
    // The first command succeeded, so the chain must stop before the second.
    EXPECT_FALSE(testing::Exists(second));
}

TEST(StartDetachedTest, EmptyChainStartsNothing)
{
    // An empty chain and a chain of one empty command both return false and leave no child behind.
    EXPECT_FALSE(StartDetached({}));
    EXPECT_FALSE(StartDetached({{}}));
    ExpectNoChildLeft();
}

}  // namespace
}  // namespace sorvane
