#pragma once
// Byte <-> UTF-16 conversions in the encodings text files come in: the ANSI
// code page (AnsiCodePage), strict UTF-8, UTF-16, UTF-32 and UTF-7.
#include "text/ansi_codepage.h"
#include "text/text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// Strict UTF-8 (no mark handling): nullopt on any malformed sequence.
std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes);

// Text files named on the command line: a UTF-8, UTF-16 LE or UTF-16 BE mark
// selects that decoding (the mark is dropped); otherwise the ANSI code page.
// Throws Error for malformed UTF-8 after a UTF-8 mark.
std::u16string DecodeByMark(std::string_view bytes, AnsiCodePage ansi = AnsiCodePage::Default());
// The lines of such a file: SplitLines of DecodeByMark.
std::vector<std::u16string> SplitLinesByMark(std::string_view bytes, AnsiCodePage ansi = AnsiCodePage::Default());

// List files: strict UTF-8 first (a leading mark skipped), then by mark, then ANSI.
std::u16string DecodeListFile(std::string_view bytes, AnsiCodePage ansi = AnsiCodePage::Default());

// Decoders that feed a sink (strict UTF-8 is DecodeUtf8To with BadUtf8::Fail).
// Those returning bool give false where the input is malformed; the sink may
// then have received part of the text.
// An odd final byte is kept as the lone surrogate U+DC00 + byte.
void DecodeUtf16To(std::string_view bytes, bool bigEndian, TextSink& sink);
// False for a code unit above U+10FFFF or in the surrogate range, or a cut final unit.
bool DecodeUtf32To(std::string_view bytes, bool bigEndian, TextSink& sink);
// Never fails: bytes that are not UTF-7 come back as U+DC00 + byte.
void DecodeUtf7To(std::string_view bytes, TextSink& sink);

// Encoders that append to `out` (UTF-8 is EncodeUtf8To). UTF-16 writes every
// code unit as it is, lone surrogates included; UTF-32 writes U+FFFD for a
// lone surrogate.
void EncodeUtf16To(std::u16string_view text, bool bigEndian, std::string& out);
void EncodeUtf32To(std::u16string_view text, bool bigEndian, std::string& out);
void EncodeUtf7To(std::u16string_view text, std::string& out);

}  // namespace sorvane
