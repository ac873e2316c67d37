// A list file without a mark is read in the locale's character set alike by
// the command line and by File > Load.
#include "app/application.h"
#include "filelist/file_list.h"
#include "filelist/list_transfer.h"
#include "text/ansi_codepage.h"
#include "text/text.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using testing::FakeWindow;
using testing::TempDir;

// One parameter row: the suffix of the test's name, and the locale and code-set names that
// AnsiCodePageForLocale turns into the character set both readings use.
struct ListRow {
    const char* name;
    const char* locale;
    const char* codeset;
};

class ListFileReadings : public ::testing::TestWithParam<ListRow> {};

TEST_P(ListFileReadings, CommandLineAndLoadGiveTheSameEntries)
{
    // Both readings get the same code page, so any difference between their lists comes from the
    // two paths and not from the locale.
    const AnsiCodePage ansi(AnsiCodePageForLocale(GetParam().locale, GetParam().codeset));
    TempDir dir;
    const std::string cafe = dir.Write("caf\xC3\xA9.txt", "x");
    const std::string latin1 = dir.Write("\xE9t\xE9.txt", "x");
    // The list mixes a CR LF break and a lone LF, and its third line names a file that is never
    // written, so that entry must come back red.
    dir.Write("list.txt", cafe + "\r\n" + latin1 + "\n" + dir / "missing \xE2\x82\xAC.txt");

    FakeWindow byCommandLine;
    CommandLineTexts texts;
    // The command line only collects the paths; AddPath then puts each on the list, one by one.
    ReadCommandLine(texts, {dir.u16("list.txt")}, {}, ansi);
    for (const std::u16string& path : texts.paths)
        AddPath(byCommandLine, path);
    FakeWindow byLoad;
    LoadListFile(byLoad, byLoad, dir.u16("list.txt"), ansi);

    EXPECT_TRUE(byLoad.messages.empty());
    EXPECT_EQ(byCommandLine.Paths(), byLoad.Paths());
    EXPECT_EQ(byCommandLine.Colors(), byLoad.Colors());
    const std::vector<std::u16string> expected{FromNativePath(cafe), FromNativePath(latin1),
                                               FromNativePath(dir / "missing \xE2\x82\xAC.txt")};
    EXPECT_EQ(byLoad.Paths(), expected);
    EXPECT_EQ(byLoad.Colors(), (std::vector<EntryColor>{EntryColor::Black, EntryColor::Black, EntryColor::Red}));
}

// One UTF-8 locale and the plain C and POSIX locales.
const ListRow kListRows[] = {
    {"Utf8Locale", "en_US.UTF-8", "UTF-8"},
    {"C", "C", "ANSI_X3.4-1968"},
    {"Posix", "POSIX", "ANSI_X3.4-1968"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ListFileReadings, ::testing::ValuesIn(kListRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane
