#include "engine/encoding.h"

#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/textcodec.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sorvane {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";
constexpr std::string_view kUtf32LEMark{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view kUtf32BEMark{"\x00\x00\xFE\xFF", 4};
constexpr std::string_view kUtf7Signature = "+/v";

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

// The UTF-32 marks come first: FF FE 00 00 also begins with the UTF-16 LE mark.
struct Mark {
    std::string_view bytes;
    TextEncoding encoding;
};
constexpr Mark kMarks[] = {
    {kUtf8Mark, TextEncoding::Utf8},       {kUtf32LEMark, TextEncoding::Utf32LE}, {kUtf32BEMark, TextEncoding::Utf32BE},
    {kUtf16BEMark, TextEncoding::Utf16BE}, {kUtf16LEMark, TextEncoding::Utf16LE},
};

std::string_view MarkOf(TextEncoding encoding)
{
    for (const Mark& mark : kMarks)
        if (mark.encoding == encoding)
            return mark.bytes;
    return {};  // Ansi and Utf7 are written without one
}

// How many units at the start hold no CR or LF. Most of a text is such
// runs, so they are found eight units at a time where the processor allows.
size_t PlainUnits(const char16_t* units, size_t count)
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i belowCr = _mm_set1_epi16(u'\r');
    const __m128i zero = _mm_setzero_si128();
    for (; count - i >= 8; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        // Zero after the saturating subtraction: the unit is CR or below,
        // which a tab or a zero character is too.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(chunk, belowCr), zero)) == 0)
            continue;
        for (size_t k = i; k < i + 8; ++k)
            if (units[k] == u'\r' || units[k] == u'\n')
                return k;
    }
#endif
    for (; i < count && units[i] != u'\r' && units[i] != u'\n'; ++i) {
    }
    return i;
}

// Builds the text matching sees, one piece at a time as the decoder delivers
// it: every line break (CR LF, LF, lone CR) becomes CR LF, and a last line
// without a break gets one. The output is written through a pointer into
// room made ahead, since this runs over every character of files that may be
// hundreds of megabytes.
class JoinedTextSink final : public TextSink {
public:
    explicit JoinedTextSink(size_t expectedUnits) { text_.resize(expectedUnits + expectedUnits / 16 + 2); }

    void Put(std::u16string_view piece) override
    {
        // Room is made for the worst case (every unit a break) one slice at a
        // time, so a whole text handed over at once does not double the
        // memory it takes.
        constexpr size_t kSlice = 1 << 16;
        for (size_t at = 0; at < piece.size(); at += kSlice)
            PutSlice(piece.substr(at, kSlice), at == 0 ? afterCr_ : piece[at - 1] == u'\r');
        if (!piece.empty())
            afterCr_ = piece.back() == u'\r';
    }

    std::u16string Finish()
    {
        // Every LF in the output ends a line break, so this tells whether the
        // last line still needs one.
        if (used_ != 0 && text_[used_ - 1] != u'\n') {
            if (used_ + 2 > text_.size())
                text_.resize(used_ + 2);
            text_[used_++] = u'\r';
            text_[used_++] = u'\n';
        }
        text_.resize(used_);
        return std::move(text_);
    }

private:
    void PutSlice(std::u16string_view slice, bool afterCr)
    {
        const size_t needed = used_ + 2 * slice.size();
        if (needed > text_.size())
            text_.resize(std::max(needed, 2 * text_.size()));
        char16_t* out = text_.data() + used_;
        const char16_t* const begin = slice.data();
        const char16_t* const end = begin + slice.size();
        for (const char16_t* p = begin; p != end; ++p) {
            const size_t plain = PlainUnits(p, static_cast<size_t>(end - p));
            std::copy(p, p + plain, out);
            out += plain;
            p += plain;
            if (p == end)
                break;
            const char16_t c = *p;
            if (c > u'\r' || (c != u'\r' && c != u'\n')) {
                *out++ = c;
                continue;
            }
            // The LF of a CR LF was written with the CR.
            if (c == u'\n' && (p == begin ? afterCr : p[-1] == u'\r'))
                continue;
            *out++ = u'\r';
            *out++ = u'\n';
        }
        used_ = static_cast<size_t>(out - text_.data());
    }

    std::u16string text_;
    size_t used_ = 0;
    bool afterCr_ = false;
};

// Whether the text is already its lines each followed by CR LF, so a write
// can encode it as it is.
bool IsJoined(std::u16string_view text)
{
    if (text.empty())
        return true;
    if (text.size() < 2 || text[text.size() - 2] != u'\r' || text.back() != u'\n')
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        i += PlainUnits(text.data() + i, text.size() - i);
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
        return bytes.size();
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
void Decode(std::string_view bytes, TextEncoding encoding, TextSink& sink)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        DecodeAnsiTo(bytes, sink);
        break;
    case TextEncoding::Utf8:
        if (!DecodeUtf8StrictTo(bytes, sink))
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

void Encode(std::u16string_view text, TextEncoding encoding, std::string& out)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        EncodeAnsiTo(text, out);
        break;
    case TextEncoding::Utf8:
        EncodeUtf8To(text, out);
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

TextEncoding DetectFileEncoding(const std::u16string& path)
{
    return DetectEncoding(ReadFileHead(path, 4));
}

std::u16string DecodeJoinedText(std::string_view bytes, TextEncoding encoding)
{
    encoding = TakeMark(bytes, encoding);
    JoinedTextSink joined(ExpectedUnits(bytes, encoding));
    Decode(bytes, encoding, joined);
    return joined.Finish();
}

std::u16string ReadJoinedText(const std::u16string& path, TextEncoding encoding)
{
    return DecodeJoinedText(ReadFileBytes(path), encoding);
}

void ReadTextLines(const std::u16string& path, TextEncoding encoding, std::vector<std::u16string>& lines)
{
    lines.clear();
    const std::u16string joined = ReadJoinedText(path, encoding);
    // The joined text has no CR or LF but the CR LF after each line.
    for (size_t start = 0; start < joined.size();) {
        const size_t cr = joined.find(u'\r', start);
        lines.emplace_back(joined, start, cr - start);
        start = cr + 2;
    }
}

std::string EncodeTextFile(TextEncoding encoding, std::u16string_view text)
{
    std::u16string normalized;
    if (!IsJoined(text)) {
        JoinedTextSink joined(text.size());
        joined.Put(text);
        normalized = joined.Finish();
        text = normalized;
    }
    std::string bytes(MarkOf(encoding));
    Encode(text, encoding, bytes);
    return bytes;
}

void WriteTextLines(const std::u16string& path, TextEncoding encoding, std::u16string_view text)
{
    WriteFileReplacing(path, EncodeTextFile(encoding, text));
}

}  // namespace sorvane
