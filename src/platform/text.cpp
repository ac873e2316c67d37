/*
 * Converts between the program's UTF-16 text and UTF-8 bytes, with two ways of treating bad input.
 * DecodeUtf8 and EncodeUtf8 do the work and take a callback for what they cannot convert. ToUtf8
 * and FromUtf8 use it to put U+FFFD in place of bad input. FromNativePath and ToNativePath use it
 * to carry undecodable path bytes as lone surrogates and back, so file names keep their exact
 * bytes.
 */
#include "platform/text.h"

namespace sorvane {
namespace {

// Writes one to four bytes, the length chosen by the range each length can hold; values come from
// a single unit, a surrogate pair or U+FFFD, so they never pass U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give D83D and its low ten
// bits, 0x200, give DE00.
void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes one well-formed UTF-8 sequence at text[i]; returns its length, or 0
// when the bytes there are not well-formed (overlong, surrogate, > U+10FFFF, cut).
size_t DecodeUtf8At(std::string_view text, size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    // C0 and C1 are left out because they can only start overlong two-byte forms, and F5 to FF
    // because they would start values above U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2; min = 0x80; cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3; min = 0x800; cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4; min = 0x10000; cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + len > text.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min catches overlong forms: E0 80 80 builds 0, which is below 0x800, so it is rejected.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// On a bad sequence only its first byte goes to onBad and is skipped, and decoding starts again at
// the next byte, so a cut sequence gives one result per byte.
template <typename OnBadByte>
std::u16string DecodeUtf8(std::string_view text, OnBadByte onBad)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t len = DecodeUtf8At(text, i, cp);
        if (len == 0) {
            out.push_back(onBad(static_cast<unsigned char>(text[i])));
            ++i;
        } else {
            AppendUtf16(out, cp);
            i += len;
        }
    }
    return out;
}

template <typename OnLoneSurrogate>
std::string EncodeUtf8(std::u16string_view text, OnLoneSurrogate onLone)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate followed by a low one is joined into one code point; any other
        // surrogate goes to onLone.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            onLone(out, c);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

}  // namespace

std::string ToUtf8(std::u16string_view text)
{
    return EncodeUtf8(text, [](std::string& out, char16_t) { AppendUtf8(out, 0xFFFD); });
}

std::u16string FromUtf8(std::string_view text)
{
    return DecodeUtf8(text, [](unsigned char) { return char16_t(0xFFFD); });
}

std::u16string FromNativePath(std::string_view bytes)
{
    // Only bytes 0x80 and up can reach onBad, since a byte below 0x80 always decodes alone, so
    // escapes fall in U+DC80 to U+DCFF; for example, ED A0 80, an encoded surrogate, becomes DCED
    // DCA0 DC80.
    return DecodeUtf8(bytes, [](unsigned char b) { return static_cast<char16_t>(0xDC00 + b); });
}

std::string ToNativePath(std::u16string_view path)
{
    return EncodeUtf8(path, [](std::string& out, char16_t c) {
        // Only U+DC80 to U+DCFF go back to their single byte; other lone surrogates, which
        // FromNativePath never produces, become U+FFFD.
        if (c >= 0xDC80 && c <= 0xDCFF)
            out.push_back(static_cast<char>(c - 0xDC00));
        else
            AppendUtf8(out, 0xFFFD);
    });
}

std::u16string Ascii16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string TrimControlAndBlank(std::u16string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Every code from 0 to 32 counts as blank, so a text made only of such characters comes back
    // empty.
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

}  // namespace sorvane
