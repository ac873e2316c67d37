#pragma once
// Which code page stands for the system's ANSI code page, the one that files
// without a byte-order mark are read and written in. On Linux that is the
// character set of the user's locale; a name in SORVANE_ANSI_CODEPAGE (for
// files that came from Windows) overrides it.
#include <memory>
#include <string>
#include <string_view>

namespace sorvane {

namespace codec_detail {
struct AnsiChoice;
}

// The ICU converter name of the ANSI code page the process uses now: that of
// the innermost live ScopedAnsiCodePage, otherwise the one chosen from the
// environment at the first use.
std::string AnsiCodePageName();

// The choice from the environment: `overrideName` when ICU knows it (a name
// it does not know is passed over rather than making every ANSI file
// unreadable), otherwise AnsiCodePageForLocale.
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

// Makes the process use another ANSI code page while the object lives, for
// tests and for callers that work on files from another system. Throws Error
// for a name ICU does not know. Objects nest; each must end before the one
// made before it, and none may end while another thread decodes ANSI text.
class ScopedAnsiCodePage {
public:
    explicit ScopedAnsiCodePage(std::string_view name);
    ~ScopedAnsiCodePage();
    ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
    ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;

private:
    std::unique_ptr<const codec_detail::AnsiChoice> choice_;
    const codec_detail::AnsiChoice* previous_;
};

}  // namespace sorvane
