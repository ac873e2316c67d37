#pragma once
// The ICU side of the text conversions: ANSI code pages built from ICU's
// tables and UTF-7 through ICU's converter, both keeping the bytes no
// character stands for as escapes. Internal to the text library's codecs.
#include "text/textcodec.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UConverter;

namespace sorvane::codec_detail {

// The bytes of one character: length in the top byte, the bytes from the lowest one up.
using Packed = std::uint32_t;

// One ANSI code page. Built once from ICU's tables and immutable afterwards,
// so it can be shared by all threads. Single-byte pages decode through a
// 256-entry table; multi-byte pages decode through ICU and keep only what
// encodes back to the same bytes; UTF-8 goes through the text kernel, with
// escapes for the bytes that are not well-formed UTF-8.
class CodePage {
public:
    explicit CodePage(std::string name);
    void Decode(std::string_view bytes, TextSink& sink) const;
    void Encode(std::u16string_view text, std::string& out) const;
    bool IsUtf8() const { return utf8_; }
    const std::string& Name() const { return name_; }

private:
    void BuildEncodeTable(UConverter* converter);
    void BuildDecodeTable(UConverter* converter);
    bool BuildAsciiTable(UConverter* converter);
    void DecodeMultiByte(std::string_view bytes, TextSink& sink) const;
    void EncodeSingleByte(std::u16string_view text, std::string& out) const;
    void EncodeCodePoint(char32_t cp, std::string& out) const;
    bool EncodesTo(std::u16string_view chars, std::string_view bytes) const;

    std::string name_;
    bool utf8_ = false;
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
