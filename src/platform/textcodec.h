#pragma once
// Byte <-> UTF-16 conversions through ICU, and the ANSI code page.
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The ICU converter name of the ANSI code page: SORVANE_ANSI_CODEPAGE when
// set to a name ICU knows, otherwise the Windows code page the language of
// LC_ALL, LC_CTYPE or LANG (the first one set) uses ("windows-1252" for
// western languages and for C/POSIX). Chosen once per process.
std::string AnsiCodePageName();
// The choice from a language tag such as "tr_TR.UTF-8" (exposed for tests).
std::string AnsiCodePageForLocale(std::string_view localeName);

// Decoding in the ANSI code page never fails. Bytes the code page leaves
// undefined decode to the lone surrogate U+DC00 + byte and encode back to the
// same byte, so an untouched byte is always written back as it was.
std::u16string DecodeAnsi(std::string_view bytes);
// Characters the code page cannot hold become its substitution character "?".
std::string EncodeAnsi(std::u16string_view text);

// Strict UTF-8 (no mark handling): nullopt on any malformed sequence.
std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes);

// Text files named on the command line: a UTF-8, UTF-16 LE or UTF-16 BE mark
// selects that decoding (the mark is dropped); otherwise the ANSI code page.
// Throws Error for malformed UTF-8 after a UTF-8 mark.
std::u16string DecodeByMark(std::string_view bytes);

// List files: strict UTF-8 first (a leading mark skipped), then by mark, then ANSI.
std::u16string DecodeListFile(std::string_view bytes);

// The same ANSI conversions in a code page named as ICU names it
// ("windows-1254", "windows-932"). Throws Error for a name ICU does not know.
std::u16string DecodeCodePage(std::string_view codePage, std::string_view bytes);
std::string EncodeCodePage(std::string_view codePage, std::u16string_view text);

// Receives decoded text piece by piece, in order, so that a caller can reshape
// a large file's text while it is decoded instead of copying it afterwards.
class TextSink {
public:
    virtual void Put(std::u16string_view piece) = 0;

protected:
    ~TextSink() = default;
};

// Decoders that feed a sink. Those returning bool give false where the input
// is malformed; the sink may then have received part of the text.
bool DecodeUtf8StrictTo(std::string_view bytes, TextSink& sink);
void DecodeAnsiTo(std::string_view bytes, TextSink& sink);
void DecodeCodePageTo(std::string_view codePage, std::string_view bytes, TextSink& sink);
// An odd final byte is kept as the lone surrogate U+DC00 + byte.
void DecodeUtf16To(std::string_view bytes, bool bigEndian, TextSink& sink);
// False for a code unit above U+10FFFF or in the surrogate range, or a cut final unit.
bool DecodeUtf32To(std::string_view bytes, bool bigEndian, TextSink& sink);
// Never fails: bytes that are not UTF-7 come back as U+DC00 + byte.
void DecodeUtf7To(std::string_view bytes, TextSink& sink);

// Encoders that append to `out`. UTF-16 writes every code unit as it is, lone
// surrogates included; UTF-8 and UTF-32 write U+FFFD for a lone surrogate.
void EncodeAnsiTo(std::u16string_view text, std::string& out);
void EncodeUtf8To(std::u16string_view text, std::string& out);
void EncodeUtf16To(std::u16string_view text, bool bigEndian, std::string& out);
void EncodeUtf32To(std::u16string_view text, bool bigEndian, std::string& out);
void EncodeUtf7To(std::u16string_view text, std::string& out);

}  // namespace sorvane
