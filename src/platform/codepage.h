#pragma once
// The ICU side of the text conversions: ANSI code pages built from ICU's
// tables, UTF-7 through ICU's converter, and the escapes that keep bytes no
// character stands for. Internal to the platform library's text codecs.
#include "platform/textcodec.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UConverter;

namespace sorvane::codec_detail {

// Decoders hand their text to sinks in pieces of this many code units.
inline constexpr size_t kPiece = 4096;

// A byte that no character stands for travels as U+DC00 + byte.
inline constexpr char16_t kEscapeBase = 0xDC00;
inline bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool IsEscape(char16_t c) { return c >= kEscapeBase && c <= kEscapeBase + 0xFF; }
inline char16_t EscapeOf(unsigned char byte) { return static_cast<char16_t>(kEscapeBase + byte); }

// Copies the leading ASCII bytes to UTF-16, or the leading ASCII code units to
// bytes; each returns how many there were.
size_t WidenAscii(const unsigned char* bytes, size_t count, char16_t* out);
size_t NarrowAscii(const char16_t* units, size_t count, char* out);

// The bytes of one character: length in the top byte, the bytes from the lowest one up.
using Packed = std::uint32_t;

// One ANSI code page. Built once from ICU's tables and immutable afterwards,
// so it can be shared by all threads. Single-byte pages decode through a
// 256-entry table (the benchmarked path); multi-byte pages decode through ICU
// and keep only what encodes back to the same bytes.
class CodePage {
public:
    explicit CodePage(std::string name);
    void Decode(std::string_view bytes, TextSink& sink) const;
    void Encode(std::u16string_view text, std::string& out) const;

private:
    void BuildEncodeTable(UConverter* converter);
    void BuildDecodeTable(UConverter* converter);
    bool BuildAsciiTable(UConverter* converter);
    void DecodeMultiByte(std::string_view bytes, TextSink& sink) const;
    void EncodeSingleByte(std::u16string_view text, std::string& out) const;
    void EncodeCodePoint(char32_t cp, std::string& out) const;
    bool EncodesTo(std::u16string_view chars, std::string_view bytes) const;

    std::string name_;
    bool singleByte_ = false;
    bool asciiSame_ = false;  // every ASCII character is its own byte
    bool asciiRuns_ = false;  // multi-byte page whose ASCII runs need no ICU
    std::array<char16_t, 256> byteToChar_{};  // multi-byte pages: the ASCII half only
    std::vector<Packed> charToBytes_;  // by BMP code unit
};

// The page of that ICU name, built at its first use. Throws Error for a name ICU does not know.
const CodePage& CodePageNamed(std::string_view name);
bool IsKnownCodePage(std::string_view name);

// UTF-7 through ICU; bytes that are not UTF-7 decode to their escapes.
void DecodeUtf7WithIcu(std::string_view bytes, TextSink& sink);
void EncodeUtf7WithIcu(std::u16string_view text, std::string& out);

}  // namespace sorvane::codec_detail
