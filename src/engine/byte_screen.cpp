#include "engine/byte_screen.h"

#include "engine/replace_case.h"
#include "text/text.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sorvane {
namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether a unit of the find text reaches the text only from its own UTF-8
// bytes: line breaks are made CR LF whatever the file had, and lone
// surrogates are the escapes of bytes that are not UTF-8.
bool ComesFromItsOwnBytes(char16_t c)
{
    return c != u'\r' && c != u'\n' && !IsHighSurrogate(c) && !IsLowSurrogate(c);
}

bool HasNonAscii(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

ByteScreen::ByteScreen(const Replacer& replacer, bool ansiIsUtf8)
{
    if (!ansiIsUtf8)
        return;
    const MatchOptions& options = replacer.Options();
    if (options.useRegex || options.wholeWord) {
        if (const std::optional<char16_t> unit = replacer.RequiredUnit())
            ScreenPattern(*unit);
        return;
    }
    ScreenPlain(replacer.Search(), options.caseSensitive);
}

void ByteScreen::ScreenPlain(std::u16string_view find, bool caseSensitive)
{
    if (find.empty() || !std::all_of(find.begin(), find.end(), ComesFromItsOwnBytes))
        return;
    if (caseSensitive) {
        const std::string bytes = ToUtf8(find);
        needles_.push_back({bytes, std::string(bytes.size(), '\0')});
        return;
    }
    // The caseless search compares simple upper cases. For an ASCII find text
    // each position takes the ASCII characters of the same upper case (both
    // cases of a letter) and the few others whose upper case that is (U+017F
    // long s for S, U+0131 dotless i for I): the first in place, the others
    // wherever they are, each a needle of its own.
    if (!replace_detail::AsciiUpperIsBmpOnly())
        return;
    Needle main;
    std::vector<Needle> others;
    for (const char16_t c : find) {
        if (c >= 0x80)
            return;
        const char16_t upper = replace_detail::AsciiUpperOf(c);
        if (upper == replace_detail::kNotAscii)
            return;
        std::u16string ascii;
        for (const char16_t preimage : replace_detail::AsciiPreimages(upper)) {
            if (preimage < 0x80) {
                ascii.push_back(preimage);
            } else {
                const std::string bytes = ToUtf8(std::u16string_view(&preimage, 1));
                others.push_back({bytes, std::string(bytes.size(), '\0')});
            }
        }
        std::sort(ascii.begin(), ascii.end());
        const bool letter = IsAsciiLetter(c);
        const char16_t lower = letter ? static_cast<char16_t>(c | 0x20) : c;
        const std::u16string expected =
            letter ? std::u16string{static_cast<char16_t>(lower & ~0x20), lower} : std::u16string(1, c);
        if (ascii != expected)
            return;  // a table unlike the one this screen knows: rule nothing out
        main.bytes.push_back(static_cast<char>(lower));
        main.caseless.push_back(letter ? '\1' : '\0');
    }
    needles_.push_back(std::move(main));
    for (Needle& other : others) {
        const bool known = std::any_of(needles_.begin(), needles_.end(),
                                       [&](const Needle& needle) { return needle.bytes == other.bytes; });
        if (!known)
            needles_.push_back(std::move(other));
    }
}

void ByteScreen::ScreenPattern(char16_t required)
{
    // A letter may be matched in its other cases, some of them not ASCII: only
    // printable ASCII that is no letter is taken.
    if (required < 0x20 || required > 0x7E || IsAsciiLetter(required))
        return;
    needles_.push_back({std::string(1, static_cast<char>(required)), std::string(1, '\0')});
}

bool ByteScreen::MayMatch(std::string_view bytes, TextEncoding encoding) const
{
    // Only a file read in the ANSI code page is screened, and only when that
    // is UTF-8 (needles_ is empty otherwise): a mark's encoding decodes by
    // other rules, and a UTF-8 mark before malformed bytes fails the file.
    if (needles_.empty() || encoding != TextEncoding::Ansi)
        return true;
    bool nonAscii = true;
    if (Holds(bytes, needles_.front(), &nonAscii))
        return true;
    // The other needles are the UTF-8 of characters beyond ASCII: bytes
    // without one cannot hold them.
    return std::any_of(needles_.begin() + 1, needles_.end(), [&](const Needle& needle) {
        return (nonAscii || !HasNonAscii(needle.bytes)) && Holds(bytes, needle);
    });
}

bool ByteScreen::Holds(std::string_view haystack, const Needle& needle, bool* nonAscii)
{
    const std::size_t n = needle.bytes.size();
    if (nonAscii)
        *nonAscii = HasNonAscii(haystack.substr(0, std::min(haystack.size(), n - 1)));
    if (haystack.size() < n)
        return false;
    const auto* h = reinterpret_cast<const unsigned char*>(haystack.data());
    const auto* want = reinterpret_cast<const unsigned char*>(needle.bytes.data());
    const auto at = [&](const unsigned char* p) {
        for (std::size_t k = 0; k != n; ++k) {
            const unsigned char folded = needle.caseless[k] ? static_cast<unsigned char>(p[k] | 0x20) : p[k];
            if (folded != want[k])
                return false;
        }
        return true;
    };
    const std::size_t starts = haystack.size() - n + 1;  // positions an occurrence may start at
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen starts at a time: only those whose first and last bytes both
    // fit are compared in full. OR 0x20 folds an ASCII letter to lower case
    // and, since the needle holds a letter there, matches nothing else.
    const __m128i firstFold = _mm_set1_epi8(needle.caseless[0] ? 0x20 : 0);
    const __m128i lastFold = _mm_set1_epi8(needle.caseless[n - 1] ? 0x20 : 0);
    const __m128i first = _mm_set1_epi8(static_cast<char>(want[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(want[n - 1]));
    __m128i seen = _mm_setzero_si128();  // the bytes at h + i + n - 1 so far, ORed
    for (; starts - i >= 16; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i)), firstFold);
        const __m128i lastBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1));
        seen = _mm_or_si128(seen, lastBytes);
        const __m128i b = _mm_or_si128(lastBytes, lastFold);
        unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask != 0) {
            if (at(h + i + static_cast<std::size_t>(__builtin_ctz(mask))))
                return true;
            mask &= mask - 1;
        }
    }
    if (nonAscii && !*nonAscii)
        *nonAscii = _mm_movemask_epi8(seen) != 0;
#endif
    // The loop above saw the bytes up to the last byte of the first start it left.
    const std::size_t seenEnd = i + n - 1;
    for (; i < starts; ++i) {
        if (at(h + i))
            return true;
    }
    if (nonAscii && !*nonAscii)
        *nonAscii = HasNonAscii(haystack.substr(seenEnd));
    return false;
}

}  // namespace sorvane
