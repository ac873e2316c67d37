/*
 * Tests the machine description helpers. OSDescriptionUnder reads os-release files under a faked
 * root and combines PRETTY_NAME with the version, build and bitness taken from a given KernelInfo.
 * LocaleFromEnvironment picks a locale from an injected environment lookup, and LocaleNameFrom
 * turns a POSIX locale into a language-region tag, or "xx" when it cannot. It asks an injected
 * installed-check only about names that are well formed. Tests that touch the real system check
 * only the shape of the result, or skip when the environment does not match.
 */
#include "online/machine.h"

#include "text/error.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {
namespace {

using testing::TempDir;

// ---- Operating-system description under a faked root and kernel.

struct OsRow {
    const char* name;
    // Files to create, by path relative to the faked root, with their contents.
    std::map<std::string, std::string> files;
    KernelInfo kernel;
    std::string expected;
};

class OSDescriptionTest : public ::testing::TestWithParam<OsRow> {};

TEST_P(OSDescriptionTest, NameVersionBuildAndEdition)
{
    const OsRow& row = GetParam();
    TempDir root;
    // Paths such as "etc/os-release" are created inside the temporary root, so the real system's
    // files are never read.
    for (const auto& [path, content] : row.files)
        root.Write(path, content);
    EXPECT_EQ(ToUtf8(OSDescriptionUnder(root.path(), row.kernel)), row.expected);
}

const KernelInfo kX64{"Linux", "6.8.0-45-generic", "x86_64"};

const OsRow kOsRows[] = {
    {"DoubleQuotes",
     {{"etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"}},
     kX64,
     "Debian GNU/Linux 12 (bookworm) (Version 6.8, Build 0, 64-bit Edition)"},
    {"SingleQuotes", {{"etc/os-release", "PRETTY_NAME='Fedora Linux 40'\n"}}, kX64,
     "Fedora Linux 40 (Version 6.8, Build 0, 64-bit Edition)"},
    {"NoQuotes", {{"etc/os-release", "ID=arch\nPRETTY_NAME=Arch\n"}}, kX64,
     "Arch (Version 6.8, Build 0, 64-bit Edition)"},
    {"EscapesInDoubleQuotes", {{"etc/os-release", "PRETTY_NAME=\"A \\\"B\\\" \\\\ C\"\n"}}, kX64,
     "A \"B\" \\ C (Version 6.8, Build 0, 64-bit Edition)"},
    {"CrLfLines", {{"etc/os-release", "PRETTY_NAME=\"Ubuntu 24.04 LTS\"\r\n"}}, kX64,
     "Ubuntu 24.04 LTS (Version 6.8, Build 0, 64-bit Edition)"},
    {"CommentAndSimilarKey", {{"etc/os-release", "# PRETTY_NAME=\"No\"\nXPRETTY_NAME=No\nPRETTY_NAME=Yes\n"}}, kX64,
     "Yes (Version 6.8, Build 0, 64-bit Edition)"},
    {"UsrLibWhenEtcIsMissing", {{"usr/lib/os-release", "PRETTY_NAME=\"From usr\"\n"}}, kX64,
     "From usr (Version 6.8, Build 0, 64-bit Edition)"},
    {"EtcOverridesUsrLib",
     {{"etc/os-release", "PRETTY_NAME=\"From etc\"\n"}, {"usr/lib/os-release", "PRETTY_NAME=\"From usr\"\n"}}, kX64,
     "From etc (Version 6.8, Build 0, 64-bit Edition)"},
    {"NoOsRelease", {}, kX64, "Linux (Version 6.8, Build 0, 64-bit Edition)"},
    {"NoPrettyName", {{"etc/os-release", "NAME=Debian\n"}}, kX64, "Linux (Version 6.8, Build 0, 64-bit Edition)"},
    {"PatchNumberIsTheBuild", {}, {"Linux", "5.15.153.1-microsoft-standard-WSL2", "aarch64"},
     "Linux (Version 5.15, Build 153, 64-bit Edition)"},
    {"TwoPartRelease", {}, {"Linux", "4.19", "armv7l"}, "Linux (Version 4.19, Build 0, 32-bit Edition)"},
    {"32BitMachine", {}, {"Linux", "6.1.0", "i686"}, "Linux (Version 6.1, Build 0, 32-bit Edition)"},
    {"S390xIs64Bit", {}, {"Linux", "6.1.0", "s390x"}, "Linux (Version 6.1, Build 0, 64-bit Edition)"},
    {"UnreadableRelease", {}, {"Linux", "unknown", "x86_64"}, "Linux (Version 0.0, Build 0, 64-bit Edition)"},
};

INSTANTIATE_TEST_SUITE_P(Rows, OSDescriptionTest, ::testing::ValuesIn(kOsRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(OSDescription, TheRealMachineHasTheShape)
{
    // Only markers of the format are checked, because the real name and numbers vary by machine.
    const std::string text = ToUtf8(GetOSDescription());
    EXPECT_NE(text.find(" (Version "), std::string::npos) << text;
    EXPECT_NE(text.find(", Build "), std::string::npos) << text;
    EXPECT_NE(text.find("-bit Edition)"), std::string::npos) << text;
}

// ---- Locale name.

struct EnvRow {
    const char* name;
    std::map<std::string, std::string> env;
    std::string expected;
};

class LocaleFromEnvironmentTest : public ::testing::TestWithParam<EnvRow> {};

TEST_P(LocaleFromEnvironmentTest, AllThenMessagesThenLang)
{
    const EnvRow& row = GetParam();
    // Names missing from the row are unset and return nullopt.
    const EnvLookup env = [&](const char* name) -> std::optional<std::string> {
        const auto it = row.env.find(name);
        return it == row.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_EQ(LocaleFromEnvironment(env), row.expected);
}

// LC_ALL wins over LC_MESSAGES, which wins over LANG. An empty value counts as unset, other LC_
// variables are ignored, and nothing set gives an empty string.
const EnvRow kEnvRows[] = {
    {"NothingSet", {}, ""},
    {"LangOnly", {{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
    {"LcMessagesOverLang", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
    {"LcAllOverAll", {{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "tr_TR"}}, "tr_TR"},
    {"EmptyCountsAsUnset", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_GB"}}, "en_GB"},
    {"OtherCategoriesIgnored", {{"LC_CTYPE", "ja_JP"}, {"LC_TIME", "ja_JP"}}, ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, LocaleFromEnvironmentTest, ::testing::ValuesIn(kEnvRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct LocaleNameRow {
    const char* name;
    std::string posix;
    std::string expected;
};

class LocaleNameFromTest : public ::testing::TestWithParam<LocaleNameRow> {};

TEST_P(LocaleNameFromTest, LanguageRegionOrXx)
{
    const LocaleNameRow& row = GetParam();
    // The fake system has every locale installed except those starting "fr_".
    const LocaleCheck installed = [](const std::string& name) { return name.rfind("fr_", 0) != 0; };
    EXPECT_EQ(ToUtf8(LocaleNameFrom(row.posix, installed)), row.expected);
}

// The codeset and the "@" modifier are dropped. The language must be two or three letters and is
// lowercased; the region must be two letters, uppercased, or three digits. C, POSIX, empty,
// malformed and uninstalled names all give "xx".
const LocaleNameRow kLocaleNameRows[] = {
    {"EnUsUtf8", "en_US.UTF-8", "en-US"},
    {"EnUs", "en_US", "en-US"},
    {"DeDeEuro", "de_DE@euro", "de-DE"},
    {"DeDeLatin9Euro", "de_DE.ISO-8859-15@euro", "de-DE"},
    {"De", "de", "de"},
    {"DeUtf8", "de.UTF-8", "de"},
    {"AstEsUtf8", "ast_ES.UTF-8", "ast-ES"},
    {"Es419Utf8", "es_419.UTF-8", "es-419"},
    {"EnUsInOtherCase", "EN_us", "en-US"},
    {"C", "C", "xx"},
    {"Posix", "POSIX", "xx"},
    {"CUtf8", "C.UTF-8", "xx"},
    {"CUtf8InLowerCase", "C.utf8", "xx"},
    {"Empty", "", "xx"},
    {"English", "english", "xx"},
    {"OneLetter", "e", "xx"},
    {"ThreeLetterRegion", "en_USA", "xx"},
    {"EmptyRegion", "en_", "xx"},
    {"DigitInLanguage", "1a_US", "xx"},
    {"FolderPath", "/usr/share/locale/xx", "xx"},
    {"FrFrNotInstalled", "fr_FR.UTF-8", "xx"},  // not installed on the faked system
};

INSTANTIATE_TEST_SUITE_P(Rows, LocaleNameFromTest, ::testing::ValuesIn(kLocaleNameRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(LocaleNameFrom, AskTheSystemOnlyAboutWellFormedNames)
{
    int asked = 0;
    // Counts how often the installed-check is asked and answers yes every time.
    const LocaleCheck count = [&](const std::string&) { ++asked; return true; };
    LocaleNameFrom("C", count);
    LocaleNameFrom("", count);
    EXPECT_EQ(asked, 0);
    // The well-formed "de_AT" is the only name that asks, once, and comes back as "de-AT".
    EXPECT_EQ(LocaleNameFrom("de_AT", count), u"de-AT");
    EXPECT_EQ(asked, 1);
}

TEST(IsLocaleInstalled, KnowsTheAlwaysPresentLocales)
{
    // C and POSIX are expected to be present on any system; an empty name and an unknown locale
    // are not.
    EXPECT_TRUE(IsLocaleInstalled("C"));
    EXPECT_TRUE(IsLocaleInstalled("POSIX"));
    EXPECT_FALSE(IsLocaleInstalled(""));
    EXPECT_FALSE(IsLocaleInstalled("zz_ZZ.UTF-8"));
}

TEST(GetUserLocaleName, FollowsTheStartupEnvironment)
{
    // The tests run under LC_ALL=C.UTF-8, which has no language: "xx".
    const char* all = std::getenv("LC_ALL");
    // The expected value holds only under that start-up setting, so any other environment skips
    // the test.
    if (!all || std::string(all) != "C.UTF-8")
        GTEST_SKIP() << "not started under LC_ALL=C.UTF-8";
    EXPECT_EQ(GetUserLocaleName(), u"xx");
}

}  // namespace
}  // namespace sorvane
