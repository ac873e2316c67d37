#include "engine/encoding.h"

#include "text/ansi_codepage.h"
#include "text/error.h"
#include "files/fileio.h"
#include "text/text.h"
#include "text/textcodec.h"

#include <algorithm>

namespace sorvane {
namespace {

// The UTF-32 marks come first: FF FE 00 00 also begins with the UTF-16 LE mark.
struct Mark {
    std::string_view bytes;
    TextEncoding encoding;
};
constexpr Mark kMarks[] = {
    {kUtf8Bom, TextEncoding::Utf8},       {kUtf32LEBom, TextEncoding::Utf32LE}, {kUtf32BEBom, TextEncoding::Utf32BE},
    {kUtf16BEBom, TextEncoding::Utf16BE}, {kUtf16LEBom, TextEncoding::Utf16LE},
};

std::string_view MarkOf(TextEncoding encoding)
{
    for (const Mark& mark : kMarks)
        if (mark.encoding == encoding)
            return mark.bytes;
    return {};  // Ansi and Utf7 are written without one
}

// Whether the text is already its lines each followed by CR LF, so a write
// can encode it as it is.
bool IsJoined(std::u16string_view text)
{
    if (text.empty())
        return true;
    if (text.size() < 2 || text[text.size() - 2] != u'\r' || text.back() != u'\n')
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        i += UnitsBeforeLineBreak(text.data() + i, text.size() - i);
        if (i == text.size())
            break;
        const char16_t c = text[i];
        if (c == u'\r' && text[i + 1] != u'\n')  // text ends with LF, so i + 1 exists
            return false;
        if (c == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            return false;
    }
    return true;
}

// The text as its lines each followed by CR LF: itself when it is that
// already, otherwise a joined copy in `storage`.
std::u16string_view Joined(std::u16string_view text, std::u16string& storage)
{
    if (IsJoined(text))
        return text;
    CrLfSink joined(text.size());
    joined.Put(text);
    storage = joined.Finish(true);
    return storage;
}

size_t ExpectedUnits(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return bytes.size() / 2 + 1;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        return bytes.size() / 2;
    default:
        // A byte decodes to one code unit at most, and a break gains one at
        // most (LF or CR becomes CR LF): the text can be sized exactly, once.
        return bytes.size() + CountLineBreakBytes(bytes);
    }
}

// A leading mark decides the decoding whatever encoding was passed, and is
// not part of the text. Anything else is decoded from its first byte, so a
// UTF-7 signature becomes the text's first character (U+FEFF) and is encoded
// again when the file is written.
TextEncoding TakeMark(std::string_view& bytes, TextEncoding encoding)
{
    for (const Mark& mark : kMarks) {
        if (StartsWith(bytes, mark.bytes)) {
            bytes.remove_prefix(mark.bytes.size());
            return mark.encoding;
        }
    }
    return encoding;
}

// UTF-8 and UTF-32 fail on malformed input; the other decoders take every
// byte sequence.
void Decode(std::string_view bytes, TextEncoding encoding, AnsiCodePage ansi, TextSink& sink)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        ansi.DecodeTo(bytes, sink);
        break;
    case TextEncoding::Utf8:
        if (!DecodeUtf8To(bytes, sink, BadUtf8::Fail))
            throw Error("The file is not valid UTF-8.");
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        DecodeUtf16To(bytes, encoding == TextEncoding::Utf16BE, sink);
        break;
    case TextEncoding::Utf7:
        DecodeUtf7To(bytes, sink);
        break;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        // Failing leaves the file untouched; guessing at broken UTF-32 could garble it on the way back.
        if (!DecodeUtf32To(bytes, encoding == TextEncoding::Utf32BE, sink))
            throw Error("The file is not valid UTF-32.");
        break;
    }
}

void Encode(std::u16string_view text, TextEncoding encoding, AnsiCodePage ansi, std::string& out)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        ansi.EncodeTo(text, out);
        break;
    case TextEncoding::Utf8:
        EncodeUtf8To(text, out, LoneSurrogate::Replace);
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        EncodeUtf16To(text, encoding == TextEncoding::Utf16BE, out);
        break;
    case TextEncoding::Utf7:
        EncodeUtf7To(text, out);
        break;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        EncodeUtf32To(text, encoding == TextEncoding::Utf32BE, out);
        break;
    }
}

// DetectLineBreaks for encodings that write CR and LF as single bytes:
// whole-buffer searches and counts, which run at memory speed, decide all
// but files with both CR and LF, and those take one search per CR.
LineBreaks DetectByteLineBreaks(std::string_view bytes)
{
    LineBreaks breaks;
    if (bytes.empty())
        return breaks;
    breaks.atEnd = bytes.back() == '\n' || bytes.back() == '\r';
    const bool hasCr = bytes.find('\r') != std::string_view::npos;
    const bool hasLf = bytes.find('\n') != std::string_view::npos;
    if (!hasCr || !hasLf) {
        breaks.kind = hasLf ? LineBreakKind::Lf : hasCr ? LineBreakKind::Cr : LineBreakKind::None;
        return breaks;
    }
    if (std::count(bytes.begin(), bytes.end(), '\r') != std::count(bytes.begin(), bytes.end(), '\n')) {
        breaks.kind = LineBreakKind::Mixed;
        return breaks;
    }
    // As many CR as LF: all CR LF exactly when every CR has its LF behind it.
    breaks.kind = LineBreakKind::CrLf;
    for (std::size_t cr = bytes.find('\r'); cr != std::string_view::npos; cr = bytes.find('\r', cr + 1)) {
        if (cr + 1 == bytes.size() || bytes[cr + 1] != '\n') {
            breaks.kind = LineBreakKind::Mixed;
            break;
        }
    }
    return breaks;
}

}  // namespace

TextEncoding DetectEncoding(std::string_view head)
{
    for (const Mark& mark : kMarks)
        if (StartsWith(head, mark.bytes))
            return mark.encoding;
    if (StartsWith(head, kUtf7Signature))
        return TextEncoding::Utf7;
    return TextEncoding::Ansi;
}

bool IsByteEncoding(TextEncoding encoding)
{
    return encoding != TextEncoding::Utf16LE && encoding != TextEncoding::Utf16BE &&
           encoding != TextEncoding::Utf32LE && encoding != TextEncoding::Utf32BE;
}

TextEncoding DetectFileEncoding(const std::u16string& path)
{
    return DetectEncoding(ReadFileHead(path, 4));
}

std::u16string DecodeJoinedText(std::string_view bytes, TextEncoding encoding, AnsiCodePage ansi)
{
    encoding = TakeMark(bytes, encoding);
    CrLfSink joined(ExpectedUnits(bytes, encoding), IsByteEncoding(encoding));
    Decode(bytes, encoding, ansi, joined);
    return joined.Finish(true);
}

std::u16string ReadJoinedText(const std::u16string& path, TextEncoding encoding, AnsiCodePage ansi)
{
    return DecodeJoinedText(ReadFileBytes(path), encoding, ansi);
}

void ReadTextLines(const std::u16string& path, TextEncoding encoding, std::vector<std::u16string>& lines,
                   AnsiCodePage ansi)
{
    lines.clear();
    const std::u16string joined = ReadJoinedText(path, encoding, ansi);
    // The joined text has no CR or LF but the CR LF after each line.
    for (size_t start = 0; start < joined.size();) {
        const size_t cr = joined.find(u'\r', start);
        lines.emplace_back(joined, start, cr - start);
        start = cr + 2;
    }
}

PieceEncoder::PieceEncoder(TextEncoding encoding, AnsiCodePage ansi)
    : encoding_(encoding), ansi_(ansi), bytes_(MarkOf(encoding))
{
}

void PieceEncoder::Put(std::u16string_view piece)
{
    Encode(piece, encoding_, ansi_, bytes_);
}

std::string PieceEncoder::Finish() &&
{
    return std::move(bytes_);
}

std::string EncodeTextFile(TextEncoding encoding, std::u16string_view text, AnsiCodePage ansi)
{
    std::u16string storage;
    std::string bytes(MarkOf(encoding));
    Encode(Joined(text, storage), encoding, ansi, bytes);
    return bytes;
}

LineBreaks DetectLineBreaks(std::string_view bytes, TextEncoding encoding)
{
    encoding = TakeMark(bytes, encoding);
    std::size_t width = 1;
    bool bigEndian = false;
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        width = 2;
        bigEndian = encoding == TextEncoding::Utf16BE;
        break;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        width = 4;
        bigEndian = encoding == TextEncoding::Utf32BE;
        break;
    default:  // ANSI code pages, UTF-8 and UTF-7 write CR and LF as single bytes
        break;
    }
    if (width == 1)
        return DetectByteLineBreaks(bytes);
    const std::size_t units = bytes.size() / width;
    const auto unit = [&](std::size_t i) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < width; ++b) {
            const auto byte = static_cast<unsigned char>(bytes[i * width + (bigEndian ? b : width - 1 - b)]);
            value = value << 8 | byte;
        }
        return value;
    };
    LineBreaks breaks;
    for (std::size_t i = 0; i < units && breaks.kind != LineBreakKind::Mixed; ++i) {
        const std::uint32_t c = unit(i);
        LineBreakKind kind;
        if (c == '\n')
            kind = LineBreakKind::Lf;
        else if (c != '\r')
            continue;
        else if (i + 1 < units && unit(i + 1) == '\n')
            kind = LineBreakKind::CrLf, ++i;
        else
            kind = LineBreakKind::Cr;
        breaks.kind = breaks.kind == LineBreakKind::None || breaks.kind == kind ? kind : LineBreakKind::Mixed;
    }
    if (units != 0) {
        const std::uint32_t last = unit(units - 1);
        breaks.atEnd = last == '\n' || last == '\r';
    }
    return breaks;
}

std::string EncodeTextFileKeepingBreaks(TextEncoding encoding, std::u16string_view text, LineBreaks breaks,
                                        AnsiCodePage ansi)
{
    if (breaks.kind == LineBreakKind::Mixed || (breaks.kind == LineBreakKind::CrLf && breaks.atEnd))
        return EncodeTextFile(encoding, text, ansi);
    const std::u16string_view lineBreak = breaks.kind == LineBreakKind::Lf   ? u"\n"
                                          : breaks.kind == LineBreakKind::Cr ? u"\r"
                                                                             : u"\r\n";
    std::u16string storage;
    const std::u16string_view joined = Joined(text, storage);
    // The joined text's only CR and LF are the CR LF after each line.
    std::u16string kept;
    kept.reserve(joined.size());
    for (std::size_t start = 0; start < joined.size();) {
        const std::size_t cr = joined.find(u'\r', start);
        kept.append(joined.substr(start, cr - start));
        start = cr + 2;
        if (start < joined.size() || breaks.atEnd)
            kept.append(lineBreak);
    }
    std::string bytes(MarkOf(encoding));
    Encode(kept, encoding, ansi, bytes);
    return bytes;
}

std::string_view MarkBytes(TextEncoding encoding)
{
    return MarkOf(encoding);
}

void AppendEncoded(TextEncoding encoding, std::u16string_view text, std::string& out, AnsiCodePage ansi)
{
    Encode(text, encoding, ansi, out);
}

std::string EncodingName(TextEncoding encoding, AnsiCodePage ansi)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        return ansi.Name();
    case TextEncoding::Utf8:
        return "UTF-8 with BOM";
    case TextEncoding::Utf16LE:
        return "UTF-16 LE";
    case TextEncoding::Utf16BE:
        return "UTF-16 BE";
    case TextEncoding::Utf7:
        return "UTF-7";
    case TextEncoding::Utf32LE:
        return "UTF-32 LE";
    case TextEncoding::Utf32BE:
        return "UTF-32 BE";
    }
    return {};
}

bool IsAsciiCompatible(TextEncoding encoding, AnsiCodePage ansi)
{
    if (encoding == TextEncoding::Utf8)
        return true;
    if (encoding != TextEncoding::Ansi)
        return false;
    // A code page is taken for ASCII-compatible when it writes the line
    // breaks, the tab and the printable ASCII characters as their own bytes;
    // the Japanese code pages' yen sign and overline in the places of the
    // backslash and the tilde (and their other control characters) do not
    // count against it.
    std::u16string ascii = u"\t\n\r";
    for (char16_t c = 0x20; c < 0x7F; ++c)
        if (c != u'\\' && c != u'~')
            ascii += c;
    std::string encoded;
    ansi.EncodeTo(ascii, encoded);
    return encoded == std::string(ascii.begin(), ascii.end());
}

}  // namespace sorvane
