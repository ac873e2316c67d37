// Which code page stands for the ANSI code page: the choice from the locale's
// character set and the override, and the scoped choice tests and tools use.
#include "text/ansi_codepage.h"
#include "text/error.h"
#include "text/textcodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

namespace sorvane {
namespace {

// One row per case: name becomes the test's name suffix, locale and codeset are the inputs as the
// C library would report them, and codePage is the expected converter name.
struct LocaleRow {
    const char* name;
    const char* locale;
    const char* codeset;
    const char* codePage;
};

class AnsiCodePageForLocaleTest : public ::testing::TestWithParam<LocaleRow> {};

// Each row runs as one test instance, named after its name field by the generator below.
TEST_P(AnsiCodePageForLocaleTest, PicksTheCodePage)
{
    EXPECT_EQ(AnsiCodePageForLocale(GetParam().locale, GetParam().codeset), GetParam().codePage);
}

// In these rows, UTF-8, C, POSIX and unset locales give UTF-8. Legacy character sets give the
// Windows page of the language even when the character set belongs elsewhere: Albanian in
// ISO-8859-1 gets windows-1250 and Estonian gets windows-1257. Languages with no page of their own
// leave the character set to decide.
const LocaleRow kLocaleRows[] = {
    // UTF-8 locales, whatever their language.
    {"EnglishUtf8", "en_US.UTF-8", "UTF-8", "UTF-8"},
    {"FrenchUtf8", "fr_FR.UTF-8", "UTF-8", "UTF-8"},
    {"RussianUtf8", "ru_RU.UTF-8", "UTF-8", "UTF-8"},
    {"JapaneseUtf8", "ja_JP.UTF-8", "UTF-8", "UTF-8"},
    {"TurkishUtf8SpelledUtf8", "tr_TR.utf8", "utf8", "UTF-8"},
    // C and POSIX: no locale chosen.
    {"C", "C", "ANSI_X3.4-1968", "UTF-8"},
    {"Posix", "POSIX", "ANSI_X3.4-1968", "UTF-8"},
    {"CUtf8", "C.UTF-8", "UTF-8", "UTF-8"},
    {"NothingSet", "", "ANSI_X3.4-1968", "UTF-8"},
    {"NothingKnown", "", "", "UTF-8"},
    // Legacy character sets: the Windows code page of the language.
    {"FrenchLatin1", "fr_FR.ISO-8859-1", "ISO-8859-1", "windows-1252"},
    {"GermanEuro", "de_DE@euro", "ISO-8859-15", "windows-1252"},
    {"EnglishLatin1", "en_US", "ISO-8859-1", "windows-1252"},
    {"Czech", "cs_CZ", "ISO-8859-2", "windows-1250"},
    {"Polish", "pl_PL", "ISO-8859-2", "windows-1250"},
    {"Hungarian", "hu_HU", "ISO-8859-2", "windows-1250"},
    {"Slovak", "sk_SK", "ISO-8859-2", "windows-1250"},
    {"Slovenian", "sl_SI", "ISO-8859-2", "windows-1250"},
    {"Croatian", "hr_HR", "ISO-8859-2", "windows-1250"},
    {"Romanian", "ro_RO", "ISO-8859-2", "windows-1250"},
    {"Albanian", "sq_AL", "ISO-8859-1", "windows-1250"},
    {"Bosnian", "bs_BA", "ISO-8859-2", "windows-1250"},
    {"SerbianLatin", "sr_RS@latin", "ISO-8859-2", "windows-1250"},
    {"SerbianLatinTag", "sr-Latn-RS", "ISO-8859-2", "windows-1250"},
    {"Serbian", "sr_RS", "ISO-8859-5", "windows-1251"},
    {"RussianKoi8", "ru_RU.KOI8-R", "KOI8-R", "windows-1251"},
    {"RussianIso", "ru_RU", "ISO-8859-5", "windows-1251"},
    {"Ukrainian", "uk_UA.KOI8-U", "KOI8-U", "windows-1251"},
    {"Belarusian", "be_BY", "CP1251", "windows-1251"},
    {"Bulgarian", "bg_BG", "CP1251", "windows-1251"},
    {"Macedonian", "mk_MK", "ISO-8859-5", "windows-1251"},
    {"Kazakh", "kk_KZ", "PT154", "windows-1251"},
    {"Greek", "el_GR", "ISO-8859-7", "windows-1253"},
    {"Turkish", "tr_TR", "ISO-8859-9", "windows-1254"},
    {"Azerbaijani", "az_AZ", "ISO-8859-9E", "windows-1254"},
    {"AzerbaijaniCyrillic", "az_AZ@cyrillic", "ISO-8859-5", "windows-1251"},
    {"Hebrew", "he_IL", "ISO-8859-8", "windows-1255"},
    {"Arabic", "ar_EG", "ISO-8859-6", "windows-1256"},
    {"Persian", "fa_IR", "ISIRI-3342", "windows-1256"},
    {"Urdu", "ur_PK", "CP1256", "windows-1256"},
    {"Estonian", "et_EE", "ISO-8859-1", "windows-1257"},
    {"Latvian", "lv_LV", "ISO-8859-13", "windows-1257"},
    {"Lithuanian", "lt_LT", "ISO-8859-13", "windows-1257"},
    {"Vietnamese", "vi_VN.TCVN", "TCVN5712-1", "windows-1258"},
    {"Thai", "th_TH", "TIS-620", "windows-874"},
    {"Japanese", "ja_JP.EUC-JP", "EUC-JP", "windows-932"},
    {"ChineseSimplified", "zh_CN.GB18030", "GB18030", "windows-936"},
    {"Singapore", "zh_SG", "GB2312", "windows-936"},
    {"ChineseTraditional", "zh_TW.BIG5", "BIG5", "windows-950"},
    {"HongKong", "zh_HK", "BIG5-HKSCS", "windows-950"},
    {"TraditionalTag", "zh-Hant", "BIG5", "windows-950"},
    {"Korean", "ko_KR.EUC-KR", "EUC-KR", "windows-949"},
    {"LanguageInCapitals", "TR_tr", "ISO-8859-9", "windows-1254"},
    // A language without a code page of its own: the character set decides.
    {"EnglishKoi8", "en_US.KOI8-R", "KOI8-R", "windows-1251"},
    {"EnglishLatin9", "en_US.ISO-8859-15", "ISO-8859-15", "windows-1252"},
    {"MalteseIcuKnows", "mt_MT", "ISO-8859-3", "ISO-8859-3"},
    {"HindiIcuKnows", "hi_IN.ISCII-DEV", "ISCII-DEV", "ISCII-DEV"},
    {"NothingFits", "xx_XX.NO-SUCH", "NO-SUCH", "windows-1252"},
};

// The lambda turns each row's name into the test name, so the names must stay unique and valid as
// gtest names, as these plain letters-and-digits names are.
INSTANTIATE_TEST_SUITE_P(Rows, AnsiCodePageForLocaleTest, ::testing::ValuesIn(kLocaleRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Collects the distinct results over the whole table and opens each one as an AnsiCodePage, so a
// name that is chosen but cannot be built as a converter fails here.
TEST(AnsiCodePageForLocale, EveryChoiceIsAConverterIcuKnows)
{
    std::set<std::string> names;
    for (const LocaleRow& row : kLocaleRows)
        names.insert(AnsiCodePageForLocale(row.locale, row.codeset));
    // The table yields UTF-8, fourteen windows pages, ISO-8859-3 and ISCII-DEV, seventeen in all.
    // A row that brings a new result needs this count raised.
    EXPECT_EQ(names.size(), 17u);
    for (const std::string& name : names)
        EXPECT_EQ(AnsiCodePage(name).Decode("abc"), u"abc") << name;
}

// The inputs to ChooseAnsiCodePage in call order (override, locale, character set), then the
// expected name.
struct OverrideRow {
    const char* name;
    const char* override;
    const char* locale;
    const char* codeset;
    const char* expected;
};

class ChooseAnsiCodePageTest : public ::testing::TestWithParam<OverrideRow> {};

TEST_P(ChooseAnsiCodePageTest, AKnownOverrideWinsOverTheLocale)
{
    const OverrideRow& row = GetParam();
    EXPECT_EQ(ChooseAnsiCodePage(row.override, row.locale, row.codeset), row.expected);
}

// An override that names a known converter wins and is returned in its own spelling, so "utf-8"
// stays lower case. An unknown or empty override is passed over, and the locale decides as in the
// table above.
const OverrideRow kOverrideRows[] = {
    {"Override", "windows-1254", "ru_RU.UTF-8", "UTF-8", "windows-1254"},
    {"OverrideInALegacyLocale", "windows-1252", "ru_RU.KOI8-R", "KOI8-R", "windows-1252"},
    {"UnknownOverridePassedOver", "no-such-code-page", "ru_RU.KOI8-R", "KOI8-R", "windows-1251"},
    {"EmptyOverride", "", "el_GR.UTF-8", "UTF-8", "UTF-8"},
    {"Utf8Override", "utf-8", "ja_JP.EUC-JP", "EUC-JP", "utf-8"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ChooseAnsiCodePageTest, ::testing::ValuesIn(kOverrideRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Sets an environment variable for the lifetime of the object.
class ScopedVariable {
public:
    // The old value is copied because the pointer getenv returns may not survive the setenv that
    // follows. name_ keeps the caller's pointer, so name must outlive the object, as a string
    // literal does.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value, 1);
    }
    // Restores the variable as it was, unsetting it if it was absent before.
    ~ScopedVariable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// lcAll is the value given to LC_ALL, and codeset is the character set that UserLocaleCharset must
// report.
struct CharsetRow {
    const char* name;
    const char* lcAll;
    const char* codeset;
};

class UserLocaleCharsetTest : public ::testing::TestWithParam<CharsetRow> {};

// LC_ALL overrides the other locale variables, so setting it alone fixes the locale that
// UserLocaleCharset sees. The locale name must come back exactly as set.
TEST_P(UserLocaleCharsetTest, AsksTheCLibraryAndFallsBackToTheName)
{
    const CharsetRow& row = GetParam();
    const ScopedVariable lcAll("LC_ALL", row.lcAll);
    const LocaleCharset locale = UserLocaleCharset();
    EXPECT_EQ(locale.name, row.lcAll);
    EXPECT_EQ(locale.codeset, row.codeset);
}

// Installed locales get their character set from the C library. For a locale that is not
// installed, the character set is read from the name, between the dot and any '@', and it is empty
// when there is no dot.
const CharsetRow kCharsetRows[] = {
    {"C", "C", "ANSI_X3.4-1968"},
    {"CUtf8", "C.UTF-8", "UTF-8"},
    {"NotInstalled", "xx_YY.KOI8-R@mod", "KOI8-R"},
    {"NotInstalledNoCodeset", "xx_YY", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, UserLocaleCharsetTest, ::testing::ValuesIn(kCharsetRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Builds pages by name and checks that each behaves as that page without touching the process-wide
// default.
TEST(AnsiCodePage, APageNamedIsThatPageAndLeavesTheDefaultAlone)
{
    const std::string before = AnsiCodePage::Default().Name();
    const AnsiCodePage turkish("windows-1254");
    EXPECT_EQ(turkish.Name(), "windows-1254");
    EXPECT_FALSE(turkish.IsUtf8());
    // Byte 0xFD decodes to U+0131 here, which shows that the windows-1254 table is in use.
    EXPECT_EQ(turkish.Decode("\xFD"), u"\u0131");
    const AnsiCodePage utf8("UTF-8");
    EXPECT_TRUE(utf8.IsUtf8());
    // Under UTF-8 a valid sequence decodes normally. A stray byte such as 0xFD becomes the escape
    // 0xDC00 + 0xFD = 0xDCFD instead of failing.
    EXPECT_EQ(utf8.Decode("\xC4\xB1\xFD"), u"\u0131\xDCFD");
    // Two objects built from the same name compare equal.
    EXPECT_TRUE(AnsiCodePage("windows-1254") == turkish) << "one page per name, shared";
    // A name that no converter knows throws Error rather than falling back.
    EXPECT_THROW(AnsiCodePage("no-such-code-page"), Error);
    // Building the named pages above left the default as it was before.
    EXPECT_EQ(AnsiCodePage::Default().Name(), before);
}

// The result depends on the environment the tests start in, so the test skips unless LC_ALL is
// exactly C.UTF-8 and SORVANE_ANSI_CODEPAGE is unset or empty.
TEST(AnsiCodePage, UnderAUtf8LocaleWithoutOverrideIsUtf8)
{
    const char* overrideName = std::getenv("SORVANE_ANSI_CODEPAGE");
    const char* lcAll = std::getenv("LC_ALL");
    if ((overrideName && *overrideName) || !lcAll || std::string(lcAll) != "C.UTF-8")
        GTEST_SKIP() << "not started under LC_ALL=C.UTF-8 without SORVANE_ANSI_CODEPAGE";
    EXPECT_EQ(AnsiCodePage::Default().Name(), "UTF-8");
}

}  // namespace
}  // namespace sorvane
