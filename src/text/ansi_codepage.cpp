/*
 * Picks the ICU name of the code page that stands in for the ANSI code page, and wraps the shared
 * CodePage objects that do the converting. UserLocaleCharset reads the locale name from the
 * environment and asks the C library for its character set. ChooseAnsiCodePage takes the override
 * when ICU knows it; otherwise AnsiCodePageForLocale tries these in turn: ASCII/UTF-8/C locale,
 * the language's Windows page, the script of a legacy character set, the character set itself,
 * then windows-1252. Default runs this once per process, and the AnsiCodePage methods hand every
 * call to the CodePage.
 */
#include "text/ansi_codepage.h"

#include "text/codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <vector>

#include <langinfo.h>
#include <locale.h>

namespace sorvane {

using namespace codec_detail;

namespace {

constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kWestern = "windows-1252";

// Only A to Z are changed, so the result does not depend on the process locale the way tolower
// would.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool OneOf(std::string_view value, std::initializer_list<std::string_view> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// "ISO-8859-1", "iso88591" and "ISO_8859-1" alike: letters upper case,
// everything but letters and digits dropped.
std::string CodesetKey(std::string_view codeset)
{
    std::string key;
    for (const char c : codeset)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return key;
}

// The parts of language[_territory][.codeset][@modifier], or of a tag such as zh-Hant-TW.
struct LocaleParts {
    std::string language, script, region, modifier;
};

// For example "sr_RS.UTF-8@latin" gives modifier "latin", pieces "sr" and "rs", so language "sr"
// and region "rs"; "zh-Hant-TW" gives script "hant" and region "tw". A codeset after '.' is cut
// off before splitting.
LocaleParts SplitLocaleName(std::string_view name)
{
    LocaleParts parts;
    const size_t at = name.find('@');
    if (at != std::string_view::npos)
        parts.modifier = Lower(name.substr(at + 1));
    std::string_view base = name.substr(0, std::min(at, name.find('.')));
    std::vector<std::string> pieces;
    while (!base.empty()) {
        const size_t cut = std::min(base.find('_'), base.find('-'));
        pieces.push_back(Lower(base.substr(0, cut)));
        base = cut == std::string_view::npos ? std::string_view() : base.substr(cut + 1);
    }
    if (!pieces.empty())
        parts.language = pieces[0];
    for (size_t i = 1; i < pieces.size(); ++i)
        (pieces[i].size() == 4 ? parts.script : parts.region) = pieces[i];
    return parts;
}

// The Windows code page of a language that has one other than the western one.
std::optional<std::string> LanguageCodePage(const LocaleParts& locale)
{
    const std::string& language = locale.language;
    // A script subtag and a glibc modifier count alike, so "sr_RS@latin" and "sr-Latn" both give
    // windows-1250.
    const bool cyrillic = locale.script == "cyrl" || locale.modifier == "cyrillic";
    const bool latin = locale.script == "latn" || locale.modifier == "latin";
    if (language == "sr")
        return latin ? "windows-1250" : "windows-1251";
    if (language == "bs")
        return cyrillic ? "windows-1251" : "windows-1250";
    if (language == "az" || language == "uz")
        return cyrillic ? "windows-1251" : "windows-1254";
    if (language == "zh") {
        // Without a script the region decides: "zh_TW" gives windows-950 and "zh_SG" gives
        // windows-936. With a script only "hant" counts, so "zh-Hans-TW" gives windows-936.
        const bool traditional =
            locale.script == "hant" || (locale.script.empty() && OneOf(locale.region, {"tw", "hk", "mo"}));
        return traditional ? "windows-950" : "windows-936";
    }
    if (OneOf(language, {"cs", "pl", "hu", "sk", "sl", "hr", "ro", "sq", "tk", "sh"}))
        return "windows-1250";
    if (OneOf(language, {"ru", "uk", "be", "bg", "mk", "kk", "ky", "mn", "tt", "ba", "tg", "sah", "cv"}))
        return "windows-1251";
    if (language == "el")
        return "windows-1253";
    if (language == "tr")
        return "windows-1254";
    if (OneOf(language, {"he", "iw", "yi"}))
        return "windows-1255";
    if (OneOf(language, {"ar", "fa", "ur", "ps", "ug", "sd", "ckb", "prs"}))
        return "windows-1256";
    if (OneOf(language, {"et", "lv", "lt"}))
        return "windows-1257";
    if (language == "vi")
        return "windows-1258";
    if (language == "th")
        return "windows-874";
    if (language == "ja")
        return "windows-932";
    if (language == "ko")
        return "windows-949";
    return std::nullopt;
}

// The Windows code page of the script a legacy character set is for.
std::optional<std::string> CodesetCodePage(const std::string& key)
{
    struct Row {
        const char* codePage;
        std::initializer_list<std::string_view> codesets;
    };
    // Rows hold keys in CodesetKey's form, so "ISO-8859-15" matches "ISO885915"; the first row
    // that holds the key wins.
    static const Row rows[] = {
        {"windows-1252", {"ISO88591", "ISO885915", "ISO885914", "CP1252"}},
        {"windows-1250", {"ISO88592", "ISO885916", "CP1250"}},
        {"windows-1251", {"ISO88595", "KOI8R", "KOI8U", "CP1251"}},
        {"windows-1253", {"ISO88597", "CP1253"}},
        {"windows-1254", {"ISO88599", "CP1254"}},
        {"windows-1255", {"ISO88598", "CP1255"}},
        {"windows-1256", {"ISO88596", "CP1256"}},
        {"windows-1257", {"ISO885913", "ISO88594", "CP1257"}},
        {"windows-1258", {"CP1258"}},
        {"windows-874", {"TIS620", "ISO885911"}},
        {"windows-932", {"EUCJP", "SHIFTJIS", "SJIS"}},
        {"windows-936", {"GB2312", "GBK", "GB18030"}},
        {"windows-949", {"EUCKR"}},
        {"windows-950", {"BIG5", "BIG5HKSCS", "EUCTW"}},
    };
    for (const Row& row : rows)
        if (std::find(row.codesets.begin(), row.codesets.end(), key) != row.codesets.end())
            return row.codePage;
    return std::nullopt;
}

// The codeset part of a locale name ("de_DE.ISO-8859-15@euro"), for a locale
// the C library cannot load.
std::string CodesetInName(std::string_view name)
{
    // "de_DE.ISO-8859-15@euro" gives "ISO-8859-15". A name without a dot gives an empty codeset,
    // which AnsiCodePageForLocale reads as UTF-8.
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return {};
    const std::string_view rest = name.substr(dot + 1);
    return std::string(rest.substr(0, rest.find('@')));
}

}  // namespace

// The language is checked before the codeset, so "ru_RU.KOI8-R" takes windows-1251 from "ru".
// "xx_YY.ISO-8859-2" falls through to the codeset table and gets windows-1250. A UTF-8 codeset
// gives UTF-8 for any language.
std::string AnsiCodePageForLocale(std::string_view localeName, std::string_view codeset)
{
    const LocaleParts locale = SplitLocaleName(localeName);
    const std::string key = CodesetKey(codeset);
    // C and POSIX have ASCII as their character set; ASCII text reads the
    // same in UTF-8, and everything else is better read as UTF-8 than as a
    // guess at a language nobody chose.
    if (OneOf(locale.language, {"c", "posix"}) || OneOf(key, {"", "UTF8", "ANSIX341968", "ASCII", "USASCII"}))
        return kUtf8;
    if (auto page = LanguageCodePage(locale))
        return *page;
    if (auto page = CodesetCodePage(key))
        return *page;
    // ICU is asked about the codeset as the C library spelled it, not about the normalized key.
    if (IsKnownCodePage(codeset))
        return std::string(codeset);
    return kWestern;
}

std::string ChooseAnsiCodePage(std::string_view overrideName, std::string_view localeName, std::string_view codeset)
{
    if (!overrideName.empty() && IsKnownCodePage(overrideName))
        return std::string(overrideName);
    return AnsiCodePageForLocale(localeName, codeset);
}

LocaleCharset UserLocaleCharset()
{
    LocaleCharset result;
    // Each variable is checked in this order and an empty value is skipped, so LC_ALL=\"\" with
    // LANG set uses LANG. With none set, the name stays empty.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            result.name = value;
            break;
        }
    }
    // A locale object of its own: the process-wide locale stays "C" unless
    // the program set it, and other threads may be using it.
    if (const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        // Copied into a string before freelocale, because the returned text belongs to the locale
        // object.
        if (const char* codeset = ::nl_langinfo_l(CODESET, locale))
            result.codeset = codeset;
        ::freelocale(locale);
    } else {
        // Reached when the locale is not installed or the name is empty; in the second case the
        // codeset is empty too, which leads to UTF-8.
        result.codeset = CodesetInName(result.name);
    }
    return result;
}

AnsiCodePage AnsiCodePage::Default()
{
    // A function-local static is set up once, even when threads race. Later changes to the
    // environment are never seen. The reference stays valid because CodePageNamed keeps each page
    // in its map.
    static const CodePage& page = []() -> const CodePage& {
        const char* overrideName = std::getenv("SORVANE_ANSI_CODEPAGE");
        const LocaleCharset locale = UserLocaleCharset();
        return CodePageNamed(ChooseAnsiCodePage(overrideName ? overrideName : "", locale.name, locale.codeset));
    }();
    return AnsiCodePage(page);
}

// Each name is built once and shared; throws for a name ICU does not know.
AnsiCodePage::AnsiCodePage(std::string_view name) : page_(&CodePageNamed(name)) {}

const std::string& AnsiCodePage::Name() const
{
    return page_->Name();
}

bool AnsiCodePage::IsUtf8() const
{
    return page_->IsUtf8();
}

std::u16string AnsiCodePage::Decode(std::string_view bytes) const
{
    StringSink sink(bytes.size());
    page_->Decode(bytes, sink);
    // Moved out, so the decoded text is not copied again.
    return std::move(sink.text);
}

void AnsiCodePage::DecodeTo(std::string_view bytes, TextSink& sink) const
{
    page_->Decode(bytes, sink);
}

void AnsiCodePage::EncodeTo(std::u16string_view text, std::string& out) const
{
    page_->Encode(text, out);
}

}  // namespace sorvane
