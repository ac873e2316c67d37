// Files without a mark are read in the locale's character set: sorvane-cli
// run under UTF-8, C, POSIX, a legacy locale and the override, checked byte
// by byte, and the two ways of reading a list file compared.
#include "app/application.h"
#include "filelist/list_transfer.h"
#include "platform/ansi_codepage.h"
#include "platform/text.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace sorvane {
namespace {

using testing::FakeWindow;
using testing::ReadBytes;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

const std::string kBom = "\xEF\xBB\xBF";

// Compiles a legacy locale into `folder` (for LOCPATH); false where the
// machine has no locale sources.
bool MakeLocale(const std::string& folder, const std::string& source, const std::string& charmap,
                const std::string& name)
{
    const RunResult made = RunProgram("/usr/bin/localedef", {"-i", source, "-f", charmap, folder + "/" + name});
    struct stat st {};
    return made.exitCode == 0 && ::stat((folder + "/" + name).c_str(), &st) == 0;
}

struct LocaleRow {
    const char* name;
    std::vector<std::string> environment;
    bool utf8;  // whether BOM-less files are read as UTF-8
};

class CliUnderLocale : public ::testing::TestWithParam<LocaleRow> {
protected:
    TempDir dir;
    std::string program;
    std::vector<std::string> environment;

    void SetUp() override
    {
        dir.MakeFolder("bin");
        program = dir / "bin/sorvane-cli";
        std::filesystem::copy_file(SORVANE_CLI, program);
        ::chmod(program.c_str(), 0755);
        environment = GetParam().environment;
        for (std::string& entry : environment) {
            if (entry == "LOCPATH=") {
                dir.MakeFolder("locales");
                if (!MakeLocale(dir / "locales", "fr_FR", "ISO-8859-1", "fr_FR.ISO-8859-1"))
                    GTEST_SKIP() << "localedef cannot build fr_FR.ISO-8859-1 here";
                entry += dir / "locales";
            }
        }
    }

    // A run over the listed files with -execute; list, find and replace files
    // are written as the bytes given.
    RunResult Execute(const std::string& list, const std::string& find, const std::string& replace)
    {
        dir.Write("list.txt", list);
        dir.Write("find.txt", find);
        dir.Write("replace.txt", replace);
        return RunProgram(program, {dir / "list.txt", dir / "find.txt", dir / "replace.txt", "-execute"},
                          environment);
    }
};

TEST_P(CliUnderLocale, Utf8FileWithoutMarkIsReadInTheLocalesCharacterSet)
{
    // The list, like the file, is UTF-8 without a mark; the texts carry a
    // mark, as typed texts do not depend on any code page.
    const std::string cafe = dir.Write("caf\xC3\xA9.txt", "un caf\xC3\xA9 noir\n");
    const RunResult run = Execute(cafe + "\n", kBom + "caf\xC3\xA9", kBom + "th\xC3\xA9");
    if (GetParam().utf8) {
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("Files found & replaced: 1"), std::string::npos) << run.out;
        EXPECT_EQ(ReadBytes(cafe), "un th\xC3\xA9 noir\r\n");
    } else {
        // The list names "cafÃ©.txt", which does not exist.
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_EQ(ReadBytes(cafe), "un caf\xC3\xA9 noir\n");
    }
}

TEST_P(CliUnderLocale, BytesOfOtherCharacterSetsComeBackUnchanged)
{
    const std::string latin1 = dir.Write("latin1.txt", "caf\xE9noir\n\xE9t\xE9 noir");
    const std::string cut = dir.Write("cut.txt", "un caf\xC3\xA9 noir \xE2\x82");
    const RunResult run = Execute(latin1 + "\n" + cut + "\n", "noir", "blanc");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Files found & replaced: 2"), std::string::npos) << run.out;
    // Rewritten files end every line with CR LF, the last one too.
    EXPECT_EQ(ReadBytes(latin1), "caf\xE9" "blanc\r\n\xE9t\xE9 blanc\r\n");
    EXPECT_EQ(ReadBytes(cut), "un caf\xC3\xA9 blanc \xE2\x82\r\n");
}

const LocaleRow kLocaleRows[] = {
    {"Utf8", {"SORVANE_ANSI_CODEPAGE=", "LC_ALL=C.UTF-8"}, true},
    {"C", {"SORVANE_ANSI_CODEPAGE=", "LC_ALL=C"}, true},
    {"Posix", {"SORVANE_ANSI_CODEPAGE=", "LC_ALL=POSIX"}, true},
    {"NoLocaleSet", {"SORVANE_ANSI_CODEPAGE=", "LC_ALL=", "LC_CTYPE=", "LANG="}, true},
    {"Windows1252Override", {"SORVANE_ANSI_CODEPAGE=windows-1252", "LC_ALL=C.UTF-8"}, false},
    {"Latin1Locale", {"SORVANE_ANSI_CODEPAGE=", "LOCPATH=", "LC_ALL=fr_FR.ISO-8859-1"}, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, CliUnderLocale, ::testing::ValuesIn(kLocaleRows),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- The command line and File > Load read a list file alike.

struct ListRow {
    const char* name;
    const char* locale;
    const char* codeset;
};

class ListFileReadings : public ::testing::TestWithParam<ListRow> {};

TEST_P(ListFileReadings, CommandLineAndLoadGiveTheSameEntries)
{
    const ScopedAnsiCodePage ansi(AnsiCodePageForLocale(GetParam().locale, GetParam().codeset));
    TempDir dir;
    const std::string cafe = dir.Write("caf\xC3\xA9.txt", "x");
    const std::string latin1 = dir.Write("\xE9t\xE9.txt", "x");
    dir.Write("list.txt", cafe + "\r\n" + latin1 + "\n" + dir / "missing \xE2\x82\xAC.txt");

    FakeWindow byCommandLine;
    ReadCommandLine(byCommandLine, byCommandLine, {dir.u16("list.txt")});
    FakeWindow byLoad;
    LoadListFile(byLoad, byLoad, dir.u16("list.txt"));

    EXPECT_TRUE(byLoad.messages.empty());
    EXPECT_EQ(byCommandLine.Paths(), byLoad.Paths());
    EXPECT_EQ(byCommandLine.Colors(), byLoad.Colors());
    const std::vector<std::u16string> expected{FromNativePath(cafe), FromNativePath(latin1),
                                               FromNativePath(dir / "missing \xE2\x82\xAC.txt")};
    EXPECT_EQ(byLoad.Paths(), expected);
    EXPECT_EQ(byLoad.Colors(), (std::vector<EntryColor>{EntryColor::Black, EntryColor::Black, EntryColor::Red}));
}

const ListRow kListRows[] = {
    {"Utf8Locale", "en_US.UTF-8", "UTF-8"},
    {"C", "C", "ANSI_X3.4-1968"},
    {"Posix", "POSIX", "ANSI_X3.4-1968"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ListFileReadings, ::testing::ValuesIn(kListRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane
