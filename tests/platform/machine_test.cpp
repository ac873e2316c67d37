/*
 * Tests how the platform layer describes the machine: its identifier, its operating system and its
 * locale. Each reader is tested through a variant that takes a root folder, kernel details, an
 * environment lookup or a locale check. That lets table rows build temporary files and inputs,
 * while one test per reader runs the real version for shape only. Rows run in a loop with
 * SCOPED_TRACE naming the failing one, and each row gets a fresh TempDir.
 */
#include "platform/machine.h"

#include "platform/error.h"
#include "platform/text.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {
namespace {

using testing::TempDir;

// ---- Machine identifier under a faked root.

struct GuidRow {
    const char* name;
    std::map<std::string, std::string> files;  // path under the root -> content
    std::string expected;
};

// The /etc id wins over the D-Bus one. A missing id file, or one holding only a line break, falls
// through to the next source. A trailing LF or CRLF is trimmed, and the rest is returned exactly
// as stored, letter case included.
TEST(ReadMachineGuid, ReadsTheFirstIdThatHoldsSomething)
{
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string other = "fedcba9876543210fedcba9876543210";
    const GuidRow rows[] = {
        {"no id file", {}, ""},
        {"line break trimmed", {{"etc/machine-id", id + "\n"}}, id},
        {"CR LF trimmed", {{"etc/machine-id", id + "\r\n"}}, id},
        {"no line break", {{"etc/machine-id", id}}, id},
        {"taken exactly as stored", {{"etc/machine-id", "ABC-def\n"}}, "ABC-def"},
        {"etc before dbus", {{"etc/machine-id", id + "\n"}, {"var/lib/dbus/machine-id", other + "\n"}}, id},
        {"dbus when etc is missing", {{"var/lib/dbus/machine-id", other + "\n"}}, other},
        {"dbus when etc is empty", {{"etc/machine-id", ""}, {"var/lib/dbus/machine-id", other + "\n"}}, other},
        {"only empty files", {{"etc/machine-id", "\n"}}, ""},
    };
    for (const GuidRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir root;
        for (const auto& [path, content] : row.files)
            root.Write(path, content);
        EXPECT_EQ(ToUtf8(ReadMachineGuidUnder(root.path())), row.expected);
    }
}

// A folder in place of the id is expected to throw rather than count as missing.
TEST(ReadMachineGuid, AnIdThatExistsButCannotBeReadIsAnError)
{
    TempDir root;
    root.MakeFolder("etc/machine-id");  // exists, yet holds no text
    EXPECT_THROW(ReadMachineGuidUnder(root.path()), Error);
}

TEST(ReadMachineGuid, AnUnreadableIdIsAnError)
{
    // Permission bits do not stop root, so under root the unreadable file would be read and the
    // test would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempDir root;
    const std::string path = root.Write("etc/machine-id", "0123\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_THROW(ReadMachineGuidUnder(root.path()), Error);
}

TEST(ReadMachineGuid, TheRealMachineDoesNotFail)
{
    // Containers often have no id; either way there must be no line break.
    const std::u16string id = ReadMachineGuid();
    // Either an id or empty text is accepted; the only rule checked is that no line break remains.
    EXPECT_EQ(id.find(u'\n'), std::u16string::npos);
}

// ---- Operating-system description under a faked root and kernel.

struct OsRow {
    const char* name;
    std::map<std::string, std::string> files;
    KernelInfo kernel;
    std::string expected;
};

TEST(OSDescription, NameVersionBuildAndEdition)
{
    // Kernel name, release and machine, in that order, as the rows below use them.
    const KernelInfo x64{"Linux", "6.8.0-45-generic", "x86_64"};
    const OsRow rows[] = {
        {"double quotes",
         {{"etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"}},
         x64,
         "Debian GNU/Linux 12 (bookworm) (Version 6.8, Build 0, 64-bit Edition)"},
        {"single quotes", {{"etc/os-release", "PRETTY_NAME='Fedora Linux 40'\n"}}, x64,
         "Fedora Linux 40 (Version 6.8, Build 0, 64-bit Edition)"},
        {"no quotes", {{"etc/os-release", "ID=arch\nPRETTY_NAME=Arch\n"}}, x64, "Arch (Version 6.8, Build 0, 64-bit Edition)"},
        {"escapes in double quotes", {{"etc/os-release", "PRETTY_NAME=\"A \\\"B\\\" \\\\ C\"\n"}}, x64,
         "A \"B\" \\ C (Version 6.8, Build 0, 64-bit Edition)"},
        {"CR LF lines", {{"etc/os-release", "PRETTY_NAME=\"Ubuntu 24.04 LTS\"\r\n"}}, x64,
         "Ubuntu 24.04 LTS (Version 6.8, Build 0, 64-bit Edition)"},
        {"comment and similar key", {{"etc/os-release", "# PRETTY_NAME=\"No\"\nXPRETTY_NAME=No\nPRETTY_NAME=Yes\n"}}, x64,
         "Yes (Version 6.8, Build 0, 64-bit Edition)"},
        {"usr/lib when etc is missing", {{"usr/lib/os-release", "PRETTY_NAME=\"From usr\"\n"}}, x64,
         "From usr (Version 6.8, Build 0, 64-bit Edition)"},
        {"etc overrides usr/lib",
         {{"etc/os-release", "PRETTY_NAME=\"From etc\"\n"}, {"usr/lib/os-release", "PRETTY_NAME=\"From usr\"\n"}}, x64,
         "From etc (Version 6.8, Build 0, 64-bit Edition)"},
        {"no os-release", {}, x64, "Linux (Version 6.8, Build 0, 64-bit Edition)"},
        {"no PRETTY_NAME", {{"etc/os-release", "NAME=Debian\n"}}, x64, "Linux (Version 6.8, Build 0, 64-bit Edition)"},
        {"patch number is the build", {}, {"Linux", "5.15.153.1-microsoft-standard-WSL2", "aarch64"},
         "Linux (Version 5.15, Build 153, 64-bit Edition)"},
        {"two-part release", {}, {"Linux", "4.19", "armv7l"}, "Linux (Version 4.19, Build 0, 32-bit Edition)"},
        {"32-bit machine", {}, {"Linux", "6.1.0", "i686"}, "Linux (Version 6.1, Build 0, 32-bit Edition)"},
        {"s390x is 64-bit", {}, {"Linux", "6.1.0", "s390x"}, "Linux (Version 6.1, Build 0, 64-bit Edition)"},
        {"unreadable release", {}, {"Linux", "unknown", "x86_64"}, "Linux (Version 0.0, Build 0, 64-bit Edition)"},
    };
    for (const OsRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir root;
        for (const auto& [path, content] : row.files)
            root.Write(path, content);
        EXPECT_EQ(ToUtf8(OSDescriptionUnder(root.path(), row.kernel)), row.expected);
    }
}

// Only the fixed parts of the format are checked, since the real name and numbers vary.
TEST(OSDescription, TheRealMachineHasTheShape)
{
    const std::string text = ToUtf8(GetOSDescription());
    EXPECT_NE(text.find(" (Version "), std::string::npos) << text;
    EXPECT_NE(text.find(", Build "), std::string::npos) << text;
    EXPECT_NE(text.find("-bit Edition)"), std::string::npos) << text;
}

// ---- Locale name.

TEST(LocaleFromEnvironment, AllThenMessagesThenLang)
{
    struct Row {
        const char* name;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    const Row rows[] = {
        {"nothing set", {}, ""},
        {"LANG only", {{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
        {"LC_MESSAGES over LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
        {"LC_ALL over all", {{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "tr_TR"}}, "tr_TR"},
        {"empty counts as unset", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_GB"}}, "en_GB"},
        {"other categories ignored", {{"LC_CTYPE", "ja_JP"}, {"LC_TIME", "ja_JP"}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Answers from the row's map, with nullopt standing for an unset variable.
        const EnvLookup env = [&](const char* name) -> std::optional<std::string> {
            const auto it = row.env.find(name);
            return it == row.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(LocaleFromEnvironment(env), row.expected);
    }
}

// The codeset and modifier are dropped, the language lowered and the region raised, giving
// language-REGION. The language is two or three letters and the region two letters or three
// digits. C, POSIX, malformed names and names the check rejects all give xx.
TEST(LocaleNameFrom, LanguageRegionOrXx)
{
    struct Row {
        std::string posix;
        std::string expected;
    };
    const Row rows[] = {
        {"en_US.UTF-8", "en-US"},
        {"en_US", "en-US"},
        {"de_DE@euro", "de-DE"},
        {"de_DE.ISO-8859-15@euro", "de-DE"},
        {"de", "de"},
        {"de.UTF-8", "de"},
        {"ast_ES.UTF-8", "ast-ES"},
        {"es_419.UTF-8", "es-419"},
        {"EN_us", "en-US"},
        {"C", "xx"},
        {"POSIX", "xx"},
        {"C.UTF-8", "xx"},
        {"C.utf8", "xx"},
        {"", "xx"},
        {"english", "xx"},
        {"e", "xx"},
        {"en_USA", "xx"},
        {"en_", "xx"},
        {"1a_US", "xx"},
        {"/usr/share/locale/xx", "xx"},
        {"fr_FR.UTF-8", "xx"},  // not installed on the faked system
    };
    // Accepts every name except those starting with fr_, so fr_FR is well formed yet treated as
    // not installed.
    const LocaleCheck installed = [](const std::string& name) { return name.rfind("fr_", 0) != 0; };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.posix);
        EXPECT_EQ(ToUtf8(LocaleNameFrom(row.posix, installed)), row.expected);
    }
}

// C and empty text must be answered as xx without calling the check; a well-formed name calls it
// exactly once.
TEST(LocaleNameFrom, AskTheSystemOnlyAboutWellFormedNames)
{
    int asked = 0;
    const LocaleCheck count = [&](const std::string&) { ++asked; return true; };
    LocaleNameFrom("C", count);
    LocaleNameFrom("", count);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(LocaleNameFrom("de_AT", count), u"de-AT");
    EXPECT_EQ(asked, 1);
}

TEST(IsLocaleInstalled, KnowsTheAlwaysPresentLocales)
{
    EXPECT_TRUE(IsLocaleInstalled("C"));
    EXPECT_TRUE(IsLocaleInstalled("POSIX"));
    EXPECT_FALSE(IsLocaleInstalled(""));
    EXPECT_FALSE(IsLocaleInstalled("zz_ZZ.UTF-8"));
}

TEST(GetUserLocaleName, FollowsTheStartupEnvironment)
{
    // The tests run under LC_ALL=C.UTF-8, which has no language: "xx".
    const char* all = std::getenv("LC_ALL");
    // Skips unless started the way the test's expectation needs.
    if (!all || std::string(all) != "C.UTF-8")
        GTEST_SKIP() << "not started under LC_ALL=C.UTF-8";
    EXPECT_EQ(GetUserLocaleName(), u"xx");
}

}  // namespace
}  // namespace sorvane
