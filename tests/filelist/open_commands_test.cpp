/*
 * Checks the three open commands against a recording shell, using a parameter table that binds
 * each command function to the verb its recording shows. A command given a file list with no
 * current entry must make no call. With a current entry it must make exactly one call, carrying
 * that entry's whole path.
 */
#include "filelist/open_commands.h"

#include "filelist/file_list.h"
#include "support/fake_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::FakeWindow;

// Stands in for the desktop shell by writing each request as its verb, a blank and the path, so a
// test can compare the whole sequence of calls at once.
class RecordingShell : public ShellActions {
public:
    std::vector<std::u16string> calls;
    void OpenDocument(const std::u16string& path) override { calls.push_back(u"open " + path); }
    void ShowInFileManager(const std::u16string& path) override { calls.push_back(u"show " + path); }
    void OpenInTextEditor(const std::u16string& path) override { calls.push_back(u"edit " + path); }
};

using Command = void (*)(const FileListView&, ShellActions&);

struct OpenRow {
    const char* name;
    Command command;
    std::u16string verb;
};

class OpenCommandTest : public ::testing::TestWithParam<OpenRow> {};

TEST_P(OpenCommandTest, NoCurrentEntryDoesNothing)
{
    FakeWindow window;
    // Adding a path does not make it current, so each command finds no current entry and must call
    // nothing.
    AddPath(window, u"/x/a b.txt");
    RecordingShell shell;
    GetParam().command(window, shell);
    EXPECT_TRUE(shell.calls.empty());
}

TEST_P(OpenCommandTest, ActsOnTheCurrentEntryRedOnesIncluded)
{
    FakeWindow window;
    AddPath(window, u"/nowhere/first.txt");
    AddPath(window, u"/nowhere/with blank \"and quotes\".txt");
    // Index 1 picks the second entry, so a command that took the first one would fail. That path's
    // blanks and quotes must arrive as one untouched path, and it names no file the test creates.
    window.SetCurrentFile(1);
    RecordingShell shell;
    GetParam().command(window, shell);
    EXPECT_EQ(shell.calls, std::vector<std::u16string>{GetParam().verb + u" /nowhere/with blank \"and quotes\".txt"});
}

// Each row ties a command to the verb its call is recorded under, e.g. ShowCurrentFileLocation to
// "show".
const OpenRow kOpenRows[] = {
    {"OpenFile", &OpenCurrentFile, u"open"},
    {"OpenFileLocation", &ShowCurrentFileLocation, u"show"},
    {"OpenWithNotepad", &OpenCurrentFileInEditor, u"edit"},
};

// Names each instance after its row, so a failure shows which command broke.
INSTANTIATE_TEST_SUITE_P(Rows, OpenCommandTest, ::testing::ValuesIn(kOpenRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane
