// Files without a mark are read in the locale's character set: sorvane-cli
// run under UTF-8, C, POSIX, a legacy locale and the override, checked byte
// by byte.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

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

class CliUnderLocale : public CliFixture, public ::testing::WithParamInterface<LocaleRow> {
protected:
    std::vector<std::string> environment;

    void SetUp() override
    {
        CliFixture::SetUp();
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
        return Run(Launch({dir / "list.txt", dir / "find.txt", dir / "replace.txt", "-execute"}).Env(environment));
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

}  // namespace
}  // namespace sorvane::testing
