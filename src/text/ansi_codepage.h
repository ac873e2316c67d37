#pragma once
// Which code page stands for the system's ANSI code page, the one that files
// without a byte-order mark are read and written in. On Linux that is the
// character set of the user's locale; a name in SORVANE_ANSI_CODEPAGE (for
// files that came from Windows) overrides it.
#include "text/text.h"

#include <string>
#include <string_view>

namespace sorvane {

namespace codec_detail {
class CodePage;
}

// An ANSI code page: the one files without a byte-order mark are read and
// written in. Built once from ICU's tables and shared by every thread; a
// copy is a pointer.
class AnsiCodePage {
public:
    // The process's: SORVANE_ANSI_CODEPAGE when ICU knows it, otherwise the
    // code page of the user's locale, chosen at the first use and never
    // changed after.
    static AnsiCodePage Default();
    // The page of that ICU name ("windows-1254", "windows-932"). Throws
    // Error for a name ICU does not know.
    explicit AnsiCodePage(std::string_view name);

    // The ICU converter name.
    const std::string& Name() const;
    // Whether it is UTF-8: every well-formed UTF-8 sequence decodes to its
    // character, and every other byte to its escape.
    bool IsUtf8() const;

    // Decoding never fails. Bytes the code page leaves undefined, and in
    // UTF-8 the bytes that are not well-formed UTF-8, decode to their escapes
    // and encode back to the same bytes, so an untouched byte is always
    // written back as it was.
    std::u16string Decode(std::string_view bytes) const;
    void DecodeTo(std::string_view bytes, TextSink& sink) const;
    // Appends to `out`. Characters the code page cannot hold become its
    // substitution character "?" (U+FFFD in UTF-8, which holds every
    // character but a lone surrogate).
    void EncodeTo(std::u16string_view text, std::string& out) const;

    bool operator==(const AnsiCodePage& other) const { return page_ == other.page_; }

private:
    explicit AnsiCodePage(const codec_detail::CodePage& page) : page_(&page) {}

    const codec_detail::CodePage* page_;
};

// The choice from the environment (AnsiCodePage::Default): `overrideName`
// when ICU knows it (a name it does not know is passed over rather than
// making every ANSI file unreadable), otherwise AnsiCodePageForLocale.
std::string ChooseAnsiCodePage(std::string_view overrideName, std::string_view localeName,
                               std::string_view codeset);

// The code page of a locale (its name, such as "ru_RU.KOI8-R", and the
// character set the C library reports for it). UTF-8 for a UTF-8 locale and
// for C/POSIX, which today means that no locale was chosen. A legacy 8-bit or
// multi-byte character set maps to the Windows code page of the locale's
// language; for a language without one of its own, to the Windows code page
// of the character set's script, or the character set itself when ICU knows
// it; windows-1252 when nothing else fits.
std::string AnsiCodePageForLocale(std::string_view localeName, std::string_view codeset);

// The locale the process's character set comes from: the first of LC_ALL,
// LC_CTYPE and LANG that is set, and the character set the C library reports
// for it (taken from the name when the locale is not installed).
struct LocaleCharset {
    std::string name;
    std::string codeset;
};
LocaleCharset UserLocaleCharset();

}  // namespace sorvane
