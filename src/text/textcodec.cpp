/*
 * Converts between bytes and UTF-16 text for each supported encoding. The UTF-16, UTF-32 and UTF-7
 * decoders feed a TextSink in pieces, while the encoders append to a byte string. DecodeByMark
 * picks a decoding from a leading mark and falls back to the ANSI code page. SplitLinesByMark and
 * DecodeListFile build on it: the first can split raw UTF-8 bytes before decoding, and the second
 * tries strict UTF-8 before looking at marks.
 */
#include "text/textcodec.h"

#include "text/codepage.h"
#include "text/error.h"
#include "text/split_lines.h"

#include <algorithm>
#include <array>

namespace sorvane {

using namespace codec_detail;

std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes)
{
    // The byte count bounds the number of UTF-16 units UTF-8 can yield, since each unit takes at
    // least one byte.
    StringSink sink(bytes.size());
    if (!DecodeUtf8To(bytes, sink, BadUtf8::Fail))
        return std::nullopt;
    return std::move(sink.text);
}

void DecodeUtf16To(std::string_view bytes, bool bigEndian, TextSink& sink)
{
    std::array<char16_t, kPiece> piece;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t units = bytes.size() / 2;
    // Index of the high byte within each two-byte unit: 0 for big-endian, 1 for little-endian.
    const int high = bigEndian ? 0 : 1;
    for (size_t at = 0; at < units; at += kPiece) {
        const size_t count = std::min(kPiece, units - at);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* unit = data + 2 * (at + i);
            // Little-endian bytes 0x41 0x00 give high = 1, so (0x00 << 8) | 0x41 = U+0041.
            piece[i] = static_cast<char16_t>((unit[high] << 8) | unit[1 - high]);
        }
        sink.Put({piece.data(), count});
    }
    // Half a code unit at the end is kept rather than dropped, so the byte
    // stays in the text and is written back with it.
    if (bytes.size() % 2 != 0) {
        const char16_t last = EscapeOf(data[bytes.size() - 1]);
        sink.Put({&last, 1});
    }
}

bool DecodeUtf32To(std::string_view bytes, bool bigEndian, TextSink& sink)
{
    // A length that is not a multiple of four fails before anything reaches the sink.
    if (bytes.size() % 4 != 0)
        return false;
    std::array<char16_t, kPiece> piece;
    size_t used = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += 4) {
        const unsigned char* u = data + at;
        // Little-endian bytes 0x00 0xF6 0x01 0x00 give 0x0001F600, which becomes two UTF-16 units.
        const char32_t cp = bigEndian ? (char32_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3]
                                      : (char32_t(u[3]) << 24) | (u[2] << 16) | (u[1] << 8) | u[0];
        // Earlier pieces may already be in the sink when this returns false.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // One code point can take two UTF-16 units, so the piece is flushed while fewer than two
        // slots are free.
        if (used + 2 > kPiece) {
            sink.Put({piece.data(), used});
            used = 0;
        }
        used += PutUtf16(cp, piece.data() + used);
    }
    if (used != 0)
        sink.Put({piece.data(), used});
    return true;
}

void DecodeUtf7To(std::string_view bytes, TextSink& sink)
{
    DecodeUtf7WithIcu(bytes, sink);
}

void EncodeUtf16To(std::u16string_view text, bool bigEndian, std::string& out)
{
    const size_t start = out.size();
    // The string is grown once, and each unit is then written in place.
    out.resize(start + 2 * text.size());
    char* w = out.data() + start;
    const int high = bigEndian ? 0 : 1;
    for (const char16_t c : text) {
        // U+20AC written big-endian becomes 0x20 0xAC, and little-endian becomes 0xAC 0x20.
        w[high] = static_cast<char>(c >> 8);
        w[1 - high] = static_cast<char>(c & 0xFF);
        w += 2;
    }
}

void EncodeUtf32To(std::u16string_view text, bool bigEndian, std::string& out)
{
    out.reserve(out.size() + 4 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A valid pair such as D83D DE00 becomes U+1F600, and the low half is then skipped.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            cp = CodePointOfPair(text[i], text[i + 1]);
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            cp = 0xFFFD;  // UTF-32 has no room for half a pair
        }
        // The bytes are laid out big-endian; the little-endian branch appends them reversed.
        const char bytes[4] = {static_cast<char>(cp >> 24), static_cast<char>((cp >> 16) & 0xFF),
                               static_cast<char>((cp >> 8) & 0xFF), static_cast<char>(cp & 0xFF)};
        if (bigEndian)
            out.append(bytes, 4);
        else
            out.append({bytes[3], bytes[2], bytes[1], bytes[0]});
    }
}

void EncodeUtf7To(std::u16string_view text, std::string& out)
{
    EncodeUtf7WithIcu(text, out);
}

std::u16string DecodeByMark(std::string_view bytes, AnsiCodePage ansi)
{
    // Malformed UTF-8 after this mark throws instead of falling back to the code page.
    if (StartsWith(bytes, kUtf8Bom)) {
        auto text = DecodeUtf8Strict(bytes.substr(kUtf8Bom.size()));
        if (!text)
            throw Error("The text is not valid UTF-8.");
        return std::move(*text);
    }
    if (StartsWith(bytes, kUtf16LEBom) || StartsWith(bytes, kUtf16BEBom)) {
        StringSink sink(bytes.size() / 2);
        // The mark itself is dropped, and which mark it was sets the byte order.
        DecodeUtf16To(bytes.substr(kUtf16LEBom.size()), StartsWith(bytes, kUtf16BEBom), sink);
        return std::move(sink.text);
    }
    return ansi.Decode(bytes);
}

std::vector<std::u16string> SplitLinesByMark(std::string_view bytes, AnsiCodePage ansi)
{
    // With a mark, or with a code page other than UTF-8, the whole text is decoded first and split
    // afterwards.
    if (StartsWith(bytes, kUtf8Bom) || StartsWith(bytes, kUtf16LEBom) || StartsWith(bytes, kUtf16BEBom) ||
        !ansi.IsUtf8())
        return SplitLines(DecodeByMark(bytes, ansi));
    // UTF-8 puts no line break and no zero byte inside a longer sequence:
    // the lines are cut from the bytes and each is decoded on its own,
    // without the whole text in between.
    std::vector<std::u16string> lines;
    // Each line is decoded by the UTF-8 code page on its own.
    ForEachLine(bytes, [&lines, ansi](std::string_view bytesOfLine) { lines.push_back(ansi.Decode(bytesOfLine)); });
    return lines;
}

std::u16string DecodeListFile(std::string_view bytes, AnsiCodePage ansi)
{
    // A UTF-8 mark is skipped so that strict decoding sees only the body.
    const std::string_view body = StartsWith(bytes, kUtf8Bom) ? bytes.substr(kUtf8Bom.size()) : bytes;
    if (auto text = DecodeUtf8Strict(body))
        return std::move(*text);
    // The original bytes are passed on so that the marks are still seen. If a UTF-8 mark was
    // there, the body has just failed, so DecodeByMark throws.
    return DecodeByMark(bytes, ansi);
}

}  // namespace sorvane
