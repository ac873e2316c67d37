#include "text/text.h"

#include <algorithm>
#include <array>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sorvane {
namespace {

bool IsTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at p (at most `left` bytes), with
// its code point; 0 when the bytes there are not one.
std::size_t Utf8SequenceAt(const unsigned char* p, std::size_t left, char32_t& cp)
{
    const unsigned b0 = p[0];
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (left < 2 || !IsTrail(p[1]))
            return 0;
        cp = ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // E0 needs A0..BF after it (no overlongs), ED 80..9F (no surrogates).
        const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
        if (left < 3 || p[1] < low || p[1] > high || !IsTrail(p[2]))
            return 0;
        cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // F0 needs 90..BF (no overlongs), F4 80..8F (nothing above U+10FFFF).
        const unsigned low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
        if (left < 4 || p[1] < low || p[1] > high || !IsTrail(p[2]) || !IsTrail(p[3]))
            return 0;
        cp = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;  // a trail byte where a character should start, C0, C1 or F5..FF
}

// Decodes what starts at `p`, a byte of 0x80 or above, into `out + written`
// and counts the units in `written`: a well-formed sequence, or that one
// byte under `onBad` (one byte at a time, so that the next sequence is
// looked for right after it). Returns the bytes taken; 0 under Fail.
std::size_t DecodeBeyondAscii(const unsigned char* p, const unsigned char* end, BadUtf8 onBad, char16_t* out,
                              std::size_t& written)
{
    char32_t cp = 0;
    if (const std::size_t length = Utf8SequenceAt(p, static_cast<std::size_t>(end - p), cp)) {
        written += PutUtf16(cp, out + written);
        return length;
    }
    if (onBad == BadUtf8::Fail)
        return 0;
    out[written++] = onBad == BadUtf8::Escape ? EscapeOf(*p) : u'\uFFFD';
    return 1;
}

// Writes a code point of at least U+0080 as UTF-8 at w; returns the end.
char* PutUtf8(char32_t cp, char* w)
{
    if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    return w;
}

std::u16string DecodeUtf8(std::string_view bytes, BadUtf8 onBad)
{
    StringSink sink(bytes.size());
    DecodeUtf8To(bytes, sink, onBad);
    return std::move(sink.text);
}

std::string EncodeUtf8(std::u16string_view text, LoneSurrogate lone)
{
    std::string out;
    EncodeUtf8To(text, out, lone);
    return out;
}

}  // namespace

std::size_t WidenAscii(const unsigned char* bytes, std::size_t count, char16_t* out)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; count - i >= 16; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(chunk) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < count && bytes[i] < 0x80; ++i)
        out[i] = bytes[i];
    return i;
}

std::size_t NarrowAscii(const char16_t* units, std::size_t count, char* out)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; count - i >= 16; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        const __m128i outside = _mm_and_si128(_mm_or_si128(low, high), nonAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, zero)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count && units[i] < 0x80; ++i)
        out[i] = static_cast<char>(units[i]);
    return i;
}

bool DecodeUtf8To(std::string_view bytes, TextSink& sink, BadUtf8 onBad)
{
    return sink.PutUtf8(bytes, onBad);
}

bool TextSink::PutUtf8(std::string_view bytes, BadUtf8 onBad)
{
    std::array<char16_t, kPiece> piece;
    std::size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        if (used + 2 > kPiece) {
            Put({piece.data(), used});
            used = 0;
        }
        if (*p < 0x80) {
            const std::size_t ascii =
                WidenAscii(p, std::min<std::size_t>(kPiece - used, static_cast<std::size_t>(end - p)),
                           piece.data() + used);
            used += ascii;
            p += ascii;
            continue;
        }
        const std::size_t taken = DecodeBeyondAscii(p, end, onBad, piece.data(), used);
        if (taken == 0)
            return false;
        p += taken;
    }
    if (used != 0)
        Put({piece.data(), used});
    return true;
}

void EncodeUtf8To(std::u16string_view text, std::string& out, LoneSurrogate lone)
{
    // Written through a pointer into room made ahead, since large ANSI files
    // in a UTF-8 locale come here. The room starts at one byte per unit, what
    // ASCII text needs, and grows only when other characters need more.
    const char16_t* const units = text.data();
    const std::size_t count = text.size();
    out.resize(out.size() + count + 4);
    char* w = out.data() + out.size() - count - 4;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t ascii = NarrowAscii(units + i, count - i, w);
        w += ascii;
        i += ascii;
        if (i == count)
            break;
        // Every unit left needs at least one byte, this one at most four.
        const std::size_t needed = count - i + 4;
        if (static_cast<std::size_t>(out.data() + out.size() - w) < needed) {
            const std::size_t used = static_cast<std::size_t>(w - out.data());
            out.resize(std::max(used + needed + (count - i) / 2, out.size() + out.size() / 2));
            w = out.data() + used;
        }
        const char16_t c = units[i];
        if (IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            w = PutUtf8(CodePointOfPair(c, units[i + 1]), w);
            ++i;
        } else if (lone == LoneSurrogate::ByteEscape && c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            *w++ = static_cast<char>(c - kEscapeBase);
        } else {
            w = PutUtf8(IsHighSurrogate(c) || IsLowSurrogate(c) ? 0xFFFD : c, w);
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
}

std::size_t Utf8SequenceLength(std::string_view bytes)
{
    char32_t cp;
    return bytes.empty() ? 0 : Utf8SequenceAt(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), cp);
}

std::string ToUtf8(std::u16string_view text)
{
    return EncodeUtf8(text, LoneSurrogate::Replace);
}

std::u16string FromUtf8(std::string_view text)
{
    return DecodeUtf8(text, BadUtf8::Replace);
}

std::u16string FromNativePath(std::string_view bytes)
{
    return DecodeUtf8(bytes, BadUtf8::Escape);
}

std::string ToNativePath(std::u16string_view path)
{
    return EncodeUtf8(path, LoneSurrogate::ByteEscape);
}

// ---- Line breaks

std::size_t UnitsBeforeLineBreak(const char16_t* units, std::size_t count)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i belowCr = _mm_set1_epi16(u'\r');
    const __m128i zero = _mm_setzero_si128();
    for (; count - i >= 8; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        // Zero after the saturating subtraction: the unit is CR or below,
        // which a tab or a zero character is too.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(chunk, belowCr), zero)) == 0)
            continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (units[k] == u'\r' || units[k] == u'\n')
                return k;
    }
#endif
    for (; i < count && units[i] != u'\r' && units[i] != u'\n'; ++i) {
    }
    return i;
}

std::size_t CountLineBreakBytes(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    std::size_t count = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; n - i >= 16; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned breaks = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf))));
        count += static_cast<std::size_t>(__builtin_popcount(breaks));
    }
#endif
    for (; i < n; ++i)
        count += p[i] == '\r' || p[i] == '\n';
    return count;
}

// The output is written through a pointer into room made ahead, since this
// runs over every character of files that may be hundreds of megabytes.
CrLfSink::CrLfSink(std::size_t expectedUnits, bool bounded) : bounded_(bounded)
{
    text_.resize(expectedUnits + (bounded ? 0 : expectedUnits / 16) + 2);
}

void CrLfSink::Put(std::u16string_view piece)
{
    // Room is made for the worst case (every unit a break) one slice at a
    // time, so a whole text handed over at once does not double the memory
    // it takes.
    constexpr std::size_t kSlice = 1 << 16;
    for (std::size_t at = 0; at < piece.size(); at += kSlice)
        PutSlice(piece.substr(at, kSlice), at == 0 ? afterCr_ : piece[at - 1] == u'\r');
    if (!piece.empty())
        afterCr_ = piece.back() == u'\r';
}

std::u16string CrLfSink::Finish(bool endLastLine)
{
    // Every LF in the output ends a line break, so this tells whether the
    // last line still needs one.
    if (endLastLine && used_ != 0 && text_[used_ - 1] != u'\n') {
        if (used_ + 2 > text_.size())
            text_.resize(used_ + 2);
        text_[used_++] = u'\r';
        text_[used_++] = u'\n';
    }
    text_.resize(used_);
    used_ = 0;
    afterCr_ = false;
    return std::move(text_);
}

template <typename Char>
void CrLfSink::MakeRoom(std::size_t worst, std::basic_string_view<Char> slice)
{
    std::size_t needed = used_ + worst;
    if (bounded_ && needed > text_.size()) {
        // A bounded text was sized for all it will hold: near its end the
        // worst case would double it for nothing, so count what this slice
        // needs. No unit or byte becomes more than one unit but a break,
        // which takes two.
        if constexpr (std::is_same_v<Char, char>)
            needed = used_ + slice.size() + CountLineBreakBytes(slice);
        else
            needed = used_ + slice.size() +
                     static_cast<std::size_t>(std::count_if(slice.begin(), slice.end(),
                                                            [](Char c) { return c == u'\r' || c == u'\n'; }));
    }
    if (needed > text_.size())
        text_.resize(std::max(needed, 2 * text_.size()));
}

void CrLfSink::PutSlice(std::u16string_view slice, bool afterCr)
{
    MakeRoom(2 * slice.size(), slice);
    char16_t* out = text_.data() + used_;
    const char16_t* const begin = slice.data();
    const char16_t* const end = begin + slice.size();
    for (const char16_t* p = begin; p != end; ++p) {
        const std::size_t plain = UnitsBeforeLineBreak(p, static_cast<std::size_t>(end - p));
        std::copy(p, p + plain, out);
        out += plain;
        p += plain;
        if (p == end)
            break;
        // The LF of a CR LF was written with the CR.
        if (*p == u'\n' && (p == begin ? afterCr : p[-1] == u'\r'))
            continue;
        *out++ = u'\r';
        *out++ = u'\n';
    }
    used_ = static_cast<std::size_t>(out - text_.data());
}

bool CrLfSink::PutUtf8(std::string_view bytes, BadUtf8 onBad)
{
    // Slices of the input bound the room made for the worst case (every
    // byte a break); a sequence that starts in a slice may end past it, and
    // takes no more units than bytes.
    constexpr std::size_t kSlice = 1 << 16;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    bool afterCr = afterCr_;
    while (p < end) {
        const std::size_t left = static_cast<std::size_t>(end - p);
        const std::size_t sliceSize = std::min(left, kSlice);
        const std::size_t reach = sliceSize + std::min<std::size_t>(left - sliceSize, 3);  // with a last sequence
        MakeRoom(2 * sliceSize + 4, std::string_view(reinterpret_cast<const char*>(p), reach));
        const auto* const stop = p + sliceSize;
        char16_t* out = text_.data() + used_;
        while (p < stop) {
#ifdef __SSE2__
            if (stop - p >= 16) {
                // Sixteen plain ASCII bytes widen as they are; the units past
                // the first break or other byte are written over after it.
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i zero = _mm_setzero_si128();
                const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')));
                const unsigned special =
                    static_cast<unsigned>(_mm_movemask_epi8(chunk) | _mm_movemask_epi8(breaks));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, zero));
                const unsigned plain = special == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(special));
                p += plain;
                out += plain;
                if (plain != 0)
                    afterCr = false;
                if (plain == 16)
                    continue;
            }
#endif
            const unsigned char b = *p;
            if (b == '\r' || b == '\n') {
                // The LF of a CR LF was written with the CR.
                if (b == '\r' || !afterCr) {
                    *out++ = u'\r';
                    *out++ = u'\n';
                }
                afterCr = b == '\r';
                ++p;
                continue;
            }
            afterCr = false;
            if (b < 0x80) {
                *out++ = b;
                ++p;
                continue;
            }
            std::size_t written = 0;
            const std::size_t taken = DecodeBeyondAscii(p, end, onBad, out, written);
            out += written;
            if (taken == 0) {
                used_ = static_cast<std::size_t>(out - text_.data());
                afterCr_ = afterCr;
                return false;
            }
            p += taken;
        }
        used_ = static_cast<std::size_t>(out - text_.data());
    }
    afterCr_ = afterCr;
    return true;
}

std::u16string NormalizeLineBreaks(std::u16string_view text)
{
    CrLfSink sink(text.size());
    sink.Put(text);
    return sink.Finish(false);
}

// ---- Small helpers

bool StartsWithAsciiNoCase(std::u16string_view text, std::u16string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (std::size_t at = 0; at != lowerPrefix.size(); ++at) {
        if (AsciiLower(text[at]) != lowerPrefix[at])
            return false;
    }
    return true;
}

std::u16string Ascii16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string TrimControlAndBlank(std::u16string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

}  // namespace sorvane
