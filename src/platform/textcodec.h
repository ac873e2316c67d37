#pragma once
// Byte <-> UTF-16 conversions through ICU, and the ANSI code page.
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The ICU converter name of the ANSI code page: SORVANE_ANSI_CODEPAGE when
// set, otherwise the Windows code page the language of LC_CTYPE uses
// ("windows-1252" for western languages and for C/POSIX).
std::string AnsiCodePageName();
// The choice from a language tag such as "tr_TR.UTF-8" (exposed for tests).
std::string AnsiCodePageForLocale(std::string_view localeName);

// Decoding in the ANSI code page never fails. Bytes the code page leaves
// undefined decode to a private code point and encode back to the same byte.
std::u16string DecodeAnsi(std::string_view bytes);
// Characters the code page cannot hold become its substitution character.
std::string EncodeAnsi(std::u16string_view text);

// Strict UTF-8 (no mark handling): nullopt on any malformed sequence.
std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes);

// Text files named on the command line: a UTF-8, UTF-16 LE or UTF-16 BE mark
// selects that decoding (the mark is dropped); otherwise the ANSI code page.
// Throws Error for malformed UTF-8 after a UTF-8 mark.
std::u16string DecodeByMark(std::string_view bytes);

// List files: strict UTF-8 first (a leading mark skipped), then by mark, then ANSI.
std::u16string DecodeListFile(std::string_view bytes);

}  // namespace sorvane
