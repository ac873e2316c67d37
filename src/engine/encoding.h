#pragma once
// Text files in their own encodings: detection by the first bytes, reading
// into the text that matching sees, and writing back with the same mark.
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE, Utf7, Utf32LE, Utf32BE };

// By the file's first bytes: EF BB BF Utf8; FF FE 00 00 Utf32LE; 00 00 FE FF
// Utf32BE; FE FF Utf16BE; FF FE Utf16LE; +/v Utf7; anything else (an empty
// file too) Ansi. Throws Error when the file cannot be opened.
TextEncoding DetectFileEncoding(const std::u16string& path);

// The same test on bytes already read (at least the first four of the file).
TextEncoding DetectEncoding(std::string_view head);

// The file's lines (split at LF, CR LF and lone CR; a final break adds no
// empty line). A leading mark overrides `encoding` and is not part of the
// text. Throws Error when the file cannot be read or its UTF-8 is malformed.
void ReadTextLines(const std::u16string& path, TextEncoding encoding, std::vector<std::u16string>& lines);

// The same read, returning the lines joined as matching sees them: each line
// followed by CR LF. Built directly while decoding, in one pass.
std::u16string ReadJoinedText(const std::u16string& path, TextEncoding encoding);

// ReadJoinedText on the file's bytes already read.
std::u16string DecodeJoinedText(std::string_view bytes, TextEncoding encoding);

// Rewrites the file from the text: the encoding's mark, then every line of the
// text followed by CR LF, encoded in the encoding. Never leaves a half-written file.
void WriteTextLines(const std::u16string& path, TextEncoding encoding, std::u16string_view text);

// The bytes WriteTextLines would write.
std::string EncodeTextFile(TextEncoding encoding, std::u16string_view text);

}  // namespace sorvane
