#pragma once
// The text kernel every other text conversion builds on: the program's texts
// are UTF-16, the file system, the terminal and the log speak UTF-8, and a
// byte that no character stands for travels as an escape. Free of ICU, so
// the build tools can compile it on its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane {

// Decoders hand their text to sinks in pieces of this many code units.
inline constexpr std::size_t kPiece = 4096;

// ---- Byte-order marks, as they stand at the start of a file.

inline constexpr std::string_view kUtf8Bom{"\xEF\xBB\xBF", 3};
inline constexpr std::string_view kUtf16LEBom{"\xFF\xFE", 2};
inline constexpr std::string_view kUtf16BEBom{"\xFE\xFF", 2};
inline constexpr std::string_view kUtf32LEBom{"\xFF\xFE\x00\x00", 4};
inline constexpr std::string_view kUtf32BEBom{"\x00\x00\xFE\xFF", 4};
inline constexpr std::string_view kUtf7Signature{"+/v", 3};

inline bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

// ---- UTF-16 code units and escapes.

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A byte that no character stands for travels as the lone surrogate
// U+DC00 + byte and is written back as that byte, so decoding never fails
// and untouched bytes survive a round trip.
inline constexpr char16_t kEscapeBase = 0xDC00;
inline bool IsEscape(char16_t c) { return c >= kEscapeBase && c <= kEscapeBase + 0xFF; }
inline char16_t EscapeOf(unsigned char byte) { return static_cast<char16_t>(kEscapeBase + byte); }

// The code point of a surrogate pair.
inline char32_t CodePointOfPair(char16_t high, char16_t low)
{
    return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

// Writes a code point as one or two UTF-16 units at `out`; returns how many.
inline std::size_t PutUtf16(char32_t cp, char16_t* out)
{
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    out[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    return 2;
}

// Copies the leading ASCII bytes to UTF-16, or the leading ASCII code units
// to bytes; each returns how many there were. Text is mostly ASCII, and these
// two loops carry the large files.
std::size_t WidenAscii(const unsigned char* bytes, std::size_t count, char16_t* out);
std::size_t NarrowAscii(const char16_t* units, std::size_t count, char* out);

// What a UTF-8 decoder does with a byte that does not begin a well-formed
// sequence (overlong, surrogate, above U+10FFFF, cut, stray trail byte).
enum class BadUtf8 {
    Fail,     // stop and report false
    Replace,  // U+FFFD for that byte
    Escape,   // the byte's escape
};

// Receives decoded text piece by piece, in order, so that a caller can reshape
// a large file's text while it is decoded instead of copying it afterwards.
class TextSink {
public:
    virtual void Put(std::u16string_view piece) = 0;
    // UTF-8 bytes decoded and put as pieces (see DecodeUtf8To). A sink may
    // take them in its own way, in one pass, to the same result.
    virtual bool PutUtf8(std::string_view bytes, BadUtf8 onBad);

protected:
    ~TextSink() = default;
};

// Collects the pieces into one string.
class StringSink final : public TextSink {
public:
    explicit StringSink(std::size_t expectedUnits) { text.reserve(expectedUnits); }
    void Put(std::u16string_view piece) override { text.append(piece); }
    std::u16string text;
};

// ---- UTF-8

// Returns false only under BadUtf8::Fail; the sink may then have received
// part of the text. A mark is not skipped.
bool DecodeUtf8To(std::string_view bytes, TextSink& sink, BadUtf8 onBad);

// What an encoder writes for a lone surrogate.
enum class LoneSurrogate {
    Replace,     // U+FFFD
    ByteEscape,  // the byte of an escape (U+DC80 to U+DCFF), U+FFFD for the others
};
void EncodeUtf8To(std::u16string_view text, std::string& out, LoneSurrogate lone);

// Length of the well-formed multi-byte UTF-8 sequence (2 to 4 bytes) at the
// start of `bytes`; 0 when there is none there.
std::size_t Utf8SequenceLength(std::string_view bytes);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Each byte of an ill-formed sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// File names on Linux are bytes, not necessarily UTF-8. Paths travel through
// the program as UTF-16 with escapes for the bytes that are not part of
// well-formed UTF-8, so every name the file system returns comes back to the
// same bytes.
std::u16string FromNativePath(std::string_view bytes);
std::string ToNativePath(std::u16string_view path);

// ---- Line breaks

// How many units at the start hold no CR or LF.
std::size_t UnitsBeforeLineBreak(const char16_t* units, std::size_t count);
// How many of the bytes are CR or LF.
std::size_t CountLineBreakBytes(std::string_view bytes);

// Turns every line break (CR LF, lone LF, lone CR) into CR LF while the text
// arrives piece by piece. A CR LF split between two pieces is one break.
class CrLfSink final : public TextSink {
public:
    // `expectedUnits` sizes the text; when it is `bounded`, no decoded text
    // and no break it gains can pass it, and no room is added for either.
    explicit CrLfSink(std::size_t expectedUnits, bool bounded = false);
    void Put(std::u16string_view piece) override;
    // Decodes straight into the text, finding the line breaks on the same pass.
    bool PutUtf8(std::string_view bytes, BadUtf8 onBad) override;
    // The text so far; with `endLastLine`, a last line without a break gets one.
    std::u16string Finish(bool endLastLine);

private:
    void PutSlice(std::u16string_view slice, bool afterCr);
    // Room for `worst` more units, what the next `slice` of input (units or
    // bytes) may take at most; for a bounded text, only what it will take
    // when the worst case would pass its size.
    template <typename Char>
    void MakeRoom(std::size_t worst, std::basic_string_view<Char> slice);

    std::u16string text_;
    std::size_t used_ = 0;
    bool afterCr_ = false;
    bool bounded_ = false;
};

// Every CR LF, lone CR and lone LF as CR LF; a break at the end stays one,
// and none is added.
std::u16string NormalizeLineBreaks(std::u16string_view text);

// ---- Small helpers

// ASCII-only helpers for literals in code.
std::u16string Ascii16(std::string_view ascii);

// The letters A to Z made lower case; every other code unit as it is.
inline char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Whether `text` starts with `lowerPrefix` (lower case), ASCII letters in
// any case.
bool StartsWithAsciiNoCase(std::u16string_view text, std::u16string_view lowerPrefix);

// Removes characters up to and including the space (codes 0 to 32) from both ends.
std::u16string TrimControlAndBlank(std::u16string_view text);

}  // namespace sorvane
