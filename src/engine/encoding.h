#pragma once
// Text files in their own encodings: detection by the first bytes, reading
// into the text that matching sees, and writing back with the same mark.
// Ansi is the code page `ansi`, the process's unless one is given.
#include "text/ansi_codepage.h"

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

// Whether the encoding's code units are bytes (not UTF-16 or UTF-32): a NUL
// byte in such a file is no part of a character.
bool IsByteEncoding(TextEncoding encoding);

// The file's lines (split at LF, CR LF and lone CR; a final break adds no
// empty line). A leading mark overrides `encoding` and is not part of the
// text. Throws Error when the file cannot be read or its UTF-8 is malformed.
void ReadTextLines(const std::u16string& path, TextEncoding encoding, std::vector<std::u16string>& lines,
                  AnsiCodePage ansi = AnsiCodePage::Default());

// The same read, returning the lines joined as matching sees them: each line
// followed by CR LF. Built directly while decoding, in one pass.
std::u16string ReadJoinedText(const std::u16string& path, TextEncoding encoding,
                              AnsiCodePage ansi = AnsiCodePage::Default());

// ReadJoinedText on the file's bytes already read.
std::u16string DecodeJoinedText(std::string_view bytes, TextEncoding encoding,
                                AnsiCodePage ansi = AnsiCodePage::Default());

// The bytes a file of the text is written with: the encoding's mark, then
// every line of the text followed by CR LF, encoded in the encoding.
std::string EncodeTextFile(TextEncoding encoding, std::u16string_view text,
                           AnsiCodePage ansi = AnsiCodePage::Default());

// EncodeTextFile for a text handed over in pieces, in order, so that it is
// never held whole: the same bytes as long as the pieces make a text whose
// lines each end in CR LF (as a read text's do) and no piece ends between
// the two halves of a surrogate pair. UTF-7 carries its state across
// characters and cannot be written so.
class PieceEncoder {
public:
    explicit PieceEncoder(TextEncoding encoding, AnsiCodePage ansi = AnsiCodePage::Default());
    static bool Handles(TextEncoding encoding) { return encoding != TextEncoding::Utf7; }
    void Put(std::u16string_view piece);
    std::string Finish() &&;

private:
    TextEncoding encoding_;
    AnsiCodePage ansi_;
    std::string bytes_;
};

// The line breaks a file was written with: the one kind all of them are
// (None for a file without any), and whether its last line has one.
enum class LineBreakKind { None, Lf, CrLf, Cr, Mixed };
struct LineBreaks {
    LineBreakKind kind = LineBreakKind::None;
    bool atEnd = false;
    bool operator==(const LineBreaks&) const = default;
};
LineBreaks DetectLineBreaks(std::string_view bytes, TextEncoding encoding);

// EncodeTextFile, with every break written as the file's own kind and no
// break after the last line of a file whose last line had none. A file with
// mixed breaks is written as EncodeTextFile writes it, and so are the breaks
// of a file that had none.
std::string EncodeTextFileKeepingBreaks(TextEncoding encoding, std::u16string_view text, LineBreaks breaks,
                                        AnsiCodePage ansi = AnsiCodePage::Default());

// The mark a file in the encoding starts with; empty for Ansi and Utf7.
std::string_view MarkBytes(TextEncoding encoding);

// The text in the encoding, appended to `out`: no mark, every character as
// it stands (line breaks included).
void AppendEncoded(TextEncoding encoding, std::u16string_view text, std::string& out,
                   AnsiCodePage ansi = AnsiCodePage::Default());

// The encoding's name for people and reports: the ANSI code page's own name
// for Ansi, "UTF-8 with BOM", "UTF-16 LE" and so on for the others.
std::string EncodingName(TextEncoding encoding, AnsiCodePage ansi = AnsiCodePage::Default());

// Whether the encoding writes ASCII (line breaks included) as ASCII bytes, one
// byte each, and nothing else as bytes in that range: the files that
// line-based text tools can carry byte for byte.
bool IsAsciiCompatible(TextEncoding encoding, AnsiCodePage ansi = AnsiCodePage::Default());

}  // namespace sorvane
