/*
 * Converts between byte encodings and the program's UTF-16 text: the ANSI code page taken from the
 * environment, named code pages, strict UTF-8, UTF-16, UTF-32 and UTF-7, and choosing the encoding
 * from a byte order mark. The decoders fill a stack buffer of at most kPiece units and pass each
 * full one to a TextSink, so callers can stream the text. The string-returning forms wrap the same
 * code in a StringSink. The ANSI code page name is worked out once, from SORVANE_ANSI_CODEPAGE or
 * the locale variables, and its CodePage is kept for the rest of the run.
 */
#include "platform/textcodec.h"

#include "platform/codepage.h"
#include "platform/error.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace sorvane {

using namespace codec_detail;

namespace {

// The reference is bound on first use and kept, so later changes to the environment have no effect
// on which page ANSI means.
const CodePage& AnsiCodePage()
{
    static const CodePage& page = CodePageNamed(AnsiCodePageName());
    return page;
}

// Collects every piece a decoder puts into one string, with space reserved up front from the
// caller's size estimate.
class StringSink final : public TextSink {
public:
    explicit StringSink(size_t expected) { text.reserve(expected); }
    void Put(std::u16string_view piece) override { text.append(piece); }
    std::u16string text;
};

// ---- Locale to ANSI code page ----

std::string Lower(std::string_view s)
{
    // Lowers only A to Z, so the result does not depend on the C locale.
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool OneOf(const std::string& value, std::initializer_list<const char*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return value == item; });
}

// An override that is empty, or that IsKnownCodePage rejects, falls through to the locale.
std::string ComputeAnsiCodePageName()
{
    if (const char* chosen = std::getenv("SORVANE_ANSI_CODEPAGE"); chosen && *chosen) {
        // A name ICU does not know is passed over rather than making every
        // ANSI file unreadable.
        if (IsKnownCodePage(chosen))
            return chosen;
    }
    // The variables are tried in POSIX order of precedence; the first one that is not empty
    // decides, even when it is C, whose language maps to windows-1252.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value)
            return AnsiCodePageForLocale(value);
    }
    return AnsiCodePageForLocale("");
}

// ---- UTF-8 ----

bool IsTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

// Meant only for code points 0x80 and above: there is no one-byte branch, and the last
// continuation byte is always pushed. Example: U+00E9 gives C3 A9.
void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Example: sr_RS.UTF-8@latin gives the modifier latin, the base sr_RS and the parts sr and rs, so
// the result is windows-1250.
std::string AnsiCodePageForLocale(std::string_view localeName)
{
    // language[_territory][.codeset][@modifier], or a tag such as zh-Hant-TW.
    const size_t at = localeName.find('@');
    const std::string modifier = at == std::string_view::npos ? "" : Lower(localeName.substr(at + 1));
    std::string_view base = localeName.substr(0, std::min(at, localeName.find('.')));
    std::vector<std::string> parts;
    while (!base.empty()) {
        // Underscore and hyphen both split, so POSIX names and language tags take the same path;
        // later on, a four-letter part is taken as the script and any other part as the region,
        // and the last one wins.
        const size_t cut = std::min(base.find('_'), base.find('-'));
        parts.push_back(Lower(base.substr(0, cut)));
        base = cut == std::string_view::npos ? std::string_view() : base.substr(cut + 1);
    }
    const std::string language = parts.empty() ? "" : parts[0];
    std::string script, region;
    for (size_t i = 1; i < parts.size(); ++i)
        (parts[i].size() == 4 ? script : region) = parts[i];
    const bool cyrillic = script == "cyrl" || modifier == "cyrillic";
    const bool latin = script == "latn" || modifier == "latin";

    if (language == "sr")
        return latin ? "windows-1250" : "windows-1251";
    if (language == "bs")
        return cyrillic ? "windows-1251" : "windows-1250";
    if (language == "az" || language == "uz")
        return cyrillic ? "windows-1251" : "windows-1254";
    if (language == "zh") {
        // A script outranks the region: zh-Hant-CN is traditional, zh_TW with no script is too,
        // and zh_CN is simplified.
        const bool traditional = script == "hant" || (script.empty() && OneOf(region, {"tw", "hk", "mo"}));
        return traditional ? "windows-950" : "windows-936";
    }
    if (OneOf(language, {"cs", "pl", "hu", "sk", "sl", "hr", "ro", "sq", "tk", "sh"}))
        return "windows-1250";
    if (OneOf(language, {"ru", "uk", "be", "bg", "mk", "kk", "ky", "mn", "tt", "ba", "tg", "sah", "cv"}))
        return "windows-1251";
    if (language == "el")
        return "windows-1253";
    if (language == "tr")
        return "windows-1254";
    if (OneOf(language, {"he", "iw", "yi"}))
        return "windows-1255";
    if (OneOf(language, {"ar", "fa", "ur", "ps", "ug", "sd", "ckb", "prs"}))
        return "windows-1256";
    if (OneOf(language, {"et", "lv", "lt"}))
        return "windows-1257";
    if (language == "vi")
        return "windows-1258";
    if (language == "th")
        return "windows-874";
    if (language == "ja")
        return "windows-932";
    if (language == "ko")
        return "windows-949";
    return "windows-1252";  // western languages, C, POSIX and anything unknown
}

std::string AnsiCodePageName()
{
    static const std::string name = ComputeAnsiCodePageName();
    return name;
}

std::u16string DecodeAnsi(std::string_view bytes)
{
    StringSink sink(bytes.size());
    AnsiCodePage().Decode(bytes, sink);
    return std::move(sink.text);
}

std::string EncodeAnsi(std::u16string_view text)
{
    std::string out;
    AnsiCodePage().Encode(text, out);
    return out;
}

void DecodeAnsiTo(std::string_view bytes, TextSink& sink)
{
    AnsiCodePage().Decode(bytes, sink);
}

void EncodeAnsiTo(std::u16string_view text, std::string& out)
{
    AnsiCodePage().Encode(text, out);
}

std::u16string DecodeCodePage(std::string_view codePage, std::string_view bytes)
{
    StringSink sink(bytes.size());
    CodePageNamed(codePage).Decode(bytes, sink);
    return std::move(sink.text);
}

std::string EncodeCodePage(std::string_view codePage, std::u16string_view text)
{
    std::string out;
    CodePageNamed(codePage).Encode(text, out);
    return out;
}

void DecodeCodePageTo(std::string_view codePage, std::string_view bytes, TextSink& sink)
{
    CodePageNamed(codePage).Decode(bytes, sink);
}

namespace {

// Writes a code point as one or two UTF-16 units at piece[used]; returns the new count.
size_t PutCodePoint(char16_t* piece, size_t used, char32_t cp)
{
    // The caller must leave room for two units at piece[used].
    if (cp >= 0x10000) {
        piece[used++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        piece[used++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        piece[used++] = static_cast<char16_t>(cp);
    }
    return used;
}

}  // namespace

// Pieces already passed to the sink stay there when false is returned; DecodeUtf8Strict drops them
// together with its StringSink.
bool DecodeUtf8StrictTo(std::string_view bytes, TextSink& sink)
{
    std::array<char16_t, kPiece> piece;
    size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Flushing once fewer than two units are free keeps room for a surrogate pair and leaves
        // the ASCII path at least that much space.
        if (used + 2 > kPiece) {
            sink.Put({piece.data(), used});
            used = 0;
        }
        if (*p < 0x80) {
            // A run of ASCII is widened in one call, limited by the space left in the piece and
            // the bytes left in the input; the count it returns moves both forward.
            const size_t ascii =
                WidenAscii(p, std::min<size_t>(kPiece - used, static_cast<size_t>(end - p)), piece.data() + used);
            used += ascii;
            p += ascii;
            continue;
        }
        const unsigned b0 = *p;
        const size_t left = static_cast<size_t>(end - p);
        char32_t cp;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (left < 2 || !IsTrail(p[1]))
                return false;
            cp = ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            // E0 needs A0..BF after it (no overlongs), ED 80..9F (no surrogates).
            const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
            // Example: E0 9F BF, the overlong form of U+07FF, fails the A0 lower bound; ED A0 80,
            // which would be U+D800, fails the 9F upper bound.
            if (left < 3 || p[1] < low || p[1] > high || !IsTrail(p[2]))
                return false;
            cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            // F0 needs 90..BF (no overlongs), F4 80..8F (nothing above U+10FFFF).
            const unsigned low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || p[1] < low || p[1] > high || !IsTrail(p[2]) || !IsTrail(p[3]))
                return false;
            // Example: F0 9F 98 80 builds U+1F600, which PutCodePoint writes as D83D DE00.
            cp = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            p += 4;
        } else {
            return false;  // a trail byte where a character should start, C0, C1 or F5..FF
        }
        used = PutCodePoint(piece.data(), used, cp);
    }
    if (used != 0)
        sink.Put({piece.data(), used});
    return true;
}

std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes)
{
    StringSink sink(bytes.size());
    if (!DecodeUtf8StrictTo(bytes, sink))
        return std::nullopt;
    return std::move(sink.text);
}

// Each code unit is passed on as read, lone surrogates included, so this decoder never rejects its
// input.
void DecodeUtf16To(std::string_view bytes, bool bigEndian, TextSink& sink)
{
    std::array<char16_t, kPiece> piece;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t units = bytes.size() / 2;
    // high is the index of the more significant byte in each pair: the first byte for big-endian,
    // the second for little-endian.
    const int high = bigEndian ? 0 : 1;
    for (size_t at = 0; at < units; at += kPiece) {
        const size_t count = std::min(kPiece, units - at);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* unit = data + 2 * (at + i);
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
    // A length that is not a multiple of four fails before anything reaches the sink; a value
    // above U+10FFFF or a surrogate fails later, when earlier pieces may already have been put.
    if (bytes.size() % 4 != 0)
        return false;
    std::array<char16_t, kPiece> piece;
    size_t used = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += 4) {
        const unsigned char* u = data + at;
        const char32_t cp = bigEndian ? (char32_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3]
                                      : (char32_t(u[3]) << 24) | (u[2] << 16) | (u[1] << 8) | u[0];
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (used + 2 > kPiece) {
            sink.Put({piece.data(), used});
            used = 0;
        }
        used = PutCodePoint(piece.data(), used, cp);
    }
    if (used != 0)
        sink.Put({piece.data(), used});
    return true;
}

void DecodeUtf7To(std::string_view bytes, TextSink& sink)
{
    DecodeUtf7WithIcu(bytes, sink);
}

// Never fails: a lone surrogate is written as U+FFFD (EF BF BD). The reservation guesses a quarter
// more bytes than units.
void EncodeUtf8To(std::u16string_view text, std::string& out)
{
    out.reserve(out.size() + text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            AppendUtf8(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), out);
            ++i;
        } else {
            AppendUtf8(IsHigh(c) || IsLow(c) ? 0xFFFD : c, out);
        }
    }
}

// Lone surrogates are written unchanged here, unlike in the UTF-8 and UTF-32 encoders, so every
// whole unit DecodeUtf16To read goes back as the same two bytes.
void EncodeUtf16To(std::u16string_view text, bool bigEndian, std::string& out)
{
    const size_t start = out.size();
    out.resize(start + 2 * text.size());
    char* w = out.data() + start;
    const int high = bigEndian ? 0 : 1;
    for (const char16_t c : text) {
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
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            cp = 0xFFFD;  // UTF-32 has no room for half a pair
        }
        // The bytes are built big-endian and reversed for little-endian; for example, U+1F600 is
        // 00 01 F6 00 big-endian.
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

std::u16string DecodeByMark(std::string_view bytes)
{
    // A UTF-8 mark commits to strict UTF-8: an ill-formed body throws rather than falling back to
    // ANSI.
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        auto text = DecodeUtf8Strict(bytes.substr(3));
        if (!text)
            throw Error("The text is not valid UTF-8.");
        return std::move(*text);
    }
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
        StringSink sink(bytes.size() / 2);
        // FE FF means big-endian and FF FE little-endian, and the two mark bytes are skipped;
        // bytes with neither mark are read as ANSI.
        DecodeUtf16To(bytes.substr(2), bytes[0] == '\xFE', sink);
        return std::move(sink.text);
    }
    return DecodeAnsi(bytes);
}

std::u16string DecodeListFile(std::string_view bytes)
{
    // Strict UTF-8 is tried first, with or without its mark, so unmarked UTF-8 lists are not read
    // as ANSI. Only when that fails does DecodeByMark get the whole bytes, and there a UTF-8 mark
    // ends in its Error.
    const std::string_view body = StartsWith(bytes, "\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    if (auto text = DecodeUtf8Strict(body))
        return std::move(*text);
    return DecodeByMark(bytes);
}

}  // namespace sorvane
