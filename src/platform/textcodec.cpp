#include "platform/textcodec.h"

#include "platform/error.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sorvane {
namespace {

// Decoders hand their text to sinks in pieces of this many code units.
constexpr size_t kPiece = 4096;

constexpr char16_t kEscapeBase = 0xDC00;
// Windows writes "?" for what its ANSI code pages cannot hold. ICU's own
// substitute for the windows-125x tables is 0x1A, a control character that
// older tools take for the end of a text file, so it is not used.
constexpr char kSubstitute = '?';

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsEscape(char16_t c) { return c >= kEscapeBase && c <= kEscapeBase + 0xFF; }
char16_t EscapeOf(unsigned char byte) { return static_cast<char16_t>(kEscapeBase + byte); }

// Copies the leading ASCII bytes to UTF-16; returns how many there were.
// Text is mostly ASCII, and these two loops carry the large files.
size_t WidenAscii(const unsigned char* bytes, size_t count, char16_t* out)
{
    size_t i = 0;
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

// Copies the leading ASCII code units to bytes; returns how many there were.
size_t NarrowAscii(const char16_t* units, size_t count, char* out)
{
    size_t i = 0;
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

class StringSink final : public TextSink {
public:
    explicit StringSink(size_t expected) { text.reserve(expected); }
    void Put(std::u16string_view piece) override { text.append(piece); }
    std::u16string text;
};

// Collects single code units and passes them on a piece at a time.
class PieceWriter {
public:
    explicit PieceWriter(TextSink& sink) : sink_(sink) {}
    void Push(char16_t c)
    {
        if (used_ == kPiece)
            Flush();
        buffer_[used_++] = c;
    }
    void Flush()
    {
        if (used_ != 0)
            sink_.Put({buffer_.data(), used_});
        used_ = 0;
    }

private:
    TextSink& sink_;
    std::array<char16_t, kPiece> buffer_;
    size_t used_ = 0;
};

// ---- Locale to ANSI code page ----

std::string Lower(std::string_view s)
{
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

// ---- ICU converters ----

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenConverter(std::string_view name)
{
    const std::string zeroTerminated(name);
    UErrorCode err = U_ZERO_ERROR;
    Converter converter(ucnv_open(zeroTerminated.c_str(), &err));
    if (U_FAILURE(err) || !converter)
        throw Error("Unknown code page: " + zeroTerminated);
    return converter;
}

void SetStopCallbacks(UConverter* converter)
{
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
}

// Every byte ICU cannot turn into a character becomes U+DC00 + byte, so that
// decoding never fails and the byte can be written back unchanged.
void EscapeBytesCallback(const void*, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
                         UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR)
        return;  // reset, close or clone: nothing to write
    *err = U_ZERO_ERROR;
    for (int32_t i = 0; i < length && U_SUCCESS(*err); ++i) {
        const UChar escape = EscapeOf(static_cast<unsigned char>(codeUnits[i]));
        ucnv_cbToUWriteUChars(args, &escape, 1, 0, err);
    }
}

void SetEscapeCallback(UConverter* converter)
{
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, EscapeBytesCallback, nullptr, nullptr, nullptr, &err);
}

// The bytes of one character, packed: length in the top byte, the bytes from
// the lowest one up.
using Packed = std::uint32_t;
constexpr Packed kUnmapped = 0;
constexpr Packed kTooLong = 0xFFFFFFFF;  // needs more than three bytes: asked from ICU each time

Packed Pack(std::string_view bytes)
{
    if (bytes.empty())
        return kUnmapped;
    if (bytes.size() > 3)
        return kTooLong;
    Packed packed = static_cast<Packed>(bytes.size()) << 24;
    for (size_t i = 0; i < bytes.size(); ++i)
        packed |= static_cast<Packed>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return packed;
}

void AppendPacked(Packed packed, std::string& out)
{
    const unsigned length = packed >> 24;
    for (unsigned i = 0; i < length; ++i)
        out.push_back(static_cast<char>((packed >> (8 * i)) & 0xFF));
}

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
    void DecodeMultiByte(std::string_view bytes, TextSink& sink) const;
    void EncodeSingleByte(std::u16string_view text, std::string& out) const;
    void EncodeCodePoint(char32_t cp, std::string& out) const;
    bool EncodesTo(std::u16string_view chars, std::string_view bytes) const;

    std::string name_;
    bool singleByte_ = false;
    bool asciiSame_ = false;  // every ASCII character is its own byte
    std::array<char16_t, 256> byteToChar_{};
    std::vector<Packed> charToBytes_;  // by BMP code unit
};

CodePage::CodePage(std::string name) : name_(std::move(name)), charToBytes_(0x10000, kUnmapped)
{
    Converter converter = OpenConverter(name_);
    SetStopCallbacks(converter.get());
    singleByte_ = ucnv_getMaxCharSize(converter.get()) == 1;
    BuildEncodeTable(converter.get());
    asciiSame_ = true;
    for (char16_t c = 0; c < 0x80; ++c)
        asciiSame_ = asciiSame_ && charToBytes_[c] == Pack(std::string(1, static_cast<char>(c)));
    if (singleByte_)
        BuildDecodeTable(converter.get());
}

// Round-trip mappings only: a character the page holds just by approximation
// is written as the substitute, like any other it cannot hold.
void CodePage::BuildEncodeTable(UConverter* converter)
{
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<USet, decltype(&uset_close)> set(uset_openEmpty(), &uset_close);
    ucnv_getUnicodeSet(converter, set.get(), UCNV_ROUNDTRIP_SET, &err);
    if (U_FAILURE(err))
        throw Error("Cannot read the code page " + name_);
    const int32_t ranges = uset_getRangeCount(set.get());
    for (int32_t r = 0; r < ranges; ++r) {
        UChar32 start = 0, end = 0;
        err = U_ZERO_ERROR;
        uset_getItem(set.get(), r, &start, &end, nullptr, 0, &err);
        for (UChar32 cp = start; cp <= std::min<UChar32>(end, 0xFFFF); ++cp) {
            if (IsHigh(static_cast<char16_t>(cp)) || IsLow(static_cast<char16_t>(cp)))
                continue;
            const UChar unit = static_cast<UChar>(cp);
            std::array<char, 8> bytes;
            err = U_ZERO_ERROR;
            const int32_t length = ucnv_fromUChars(converter, bytes.data(), bytes.size(), &unit, 1, &err);
            if (U_SUCCESS(err) && length > 0)
                charToBytes_[static_cast<size_t>(cp)] = Pack({bytes.data(), static_cast<size_t>(length)});
        }
    }
}

// A byte decodes to its character only when that character encodes back to
// the same byte; every other byte becomes its escape.
void CodePage::BuildDecodeTable(UConverter* converter)
{
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        std::array<UChar, 4> chars;
        UErrorCode err = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(converter, chars.data(), chars.size(), &byte, 1, &err);
        const bool roundTrips = U_SUCCESS(err) && length == 1 && !IsLow(chars[0]) && !IsHigh(chars[0]) &&
                                charToBytes_[chars[0]] == Pack({&byte, 1});
        byteToChar_[b] = roundTrips ? chars[0] : EscapeOf(static_cast<unsigned char>(b));
    }
}

void CodePage::Decode(std::string_view bytes, TextSink& sink) const
{
    if (!singleByte_) {
        DecodeMultiByte(bytes, sink);
        return;
    }
    std::array<char16_t, kPiece> piece;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t count = std::min(kPiece, bytes.size() - at);
        for (size_t i = 0; i < count; ++i) {
            if (asciiSame_) {
                i += WidenAscii(data + at + i, count - i, piece.data() + i);
                if (i == count)
                    break;
            }
            piece[i] = byteToChar_[data[at + i]];
        }
        sink.Put({piece.data(), count});
    }
}

// ICU reports for each character the offset of the bytes it came from. The
// characters that share one offset form a group whose bytes run up to the
// next group's offset; a group that does not encode back to exactly its bytes
// (a duplicate mapping, a stray shift) is replaced by the escapes of its bytes.
template <typename Check>
class GroupChecker {
public:
    GroupChecker(std::string_view bytes, TextSink& sink, Check check) : bytes_(bytes), out_(sink), check_(check)
    {
    }
    void Add(char16_t c, size_t offset)
    {
        offset = std::clamp(offset, start_, bytes_.size());
        if (!group_.empty() && offset != start_) {
            Emit(offset);
            start_ = offset;
        }
        group_.push_back(c);
    }
    void Finish()
    {
        Emit(bytes_.size());
        out_.Flush();
    }

private:
    void Emit(size_t end)
    {
        const std::string_view span = bytes_.substr(start_, end - start_);
        if (!group_.empty() && check_(group_, span)) {
            for (char16_t c : group_)
                out_.Push(c);
        } else {
            for (char byte : span)
                out_.Push(EscapeOf(static_cast<unsigned char>(byte)));
        }
        group_.clear();
    }

    std::string_view bytes_;
    PieceWriter out_;
    Check check_;
    std::u16string group_;
    size_t start_ = 0;
};

void CodePage::DecodeMultiByte(std::string_view bytes, TextSink& sink) const
{
    Converter converter = OpenConverter(name_);
    SetEscapeCallback(converter.get());
    GroupChecker checker(bytes, sink,
                         [this](std::u16string_view chars, std::string_view span) { return EncodesTo(chars, span); });

    // Small input steps keep each call's output well inside the target, so
    // ICU rarely holds characters over to the next call (which it reports
    // without an offset).
    constexpr size_t kStep = kPiece / 4;
    std::array<UChar, kPiece> target;
    std::array<int32_t, kPiece> offsets;
    const char* source = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    for (;;) {
        const char* stepEnd = source + std::min<size_t>(kStep, static_cast<size_t>(end - source));
        const bool flush = stepEnd == end;
        UErrorCode err = U_ZERO_ERROR;
        const int32_t pending = std::max<int32_t>(0, ucnv_toUCountPending(converter.get(), &err));
        const size_t callStart = static_cast<size_t>(source - bytes.data());
        UChar* written = target.data();
        err = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &written, target.data() + target.size(), &source, stepEnd, offsets.data(),
                       flush, &err);
        for (size_t i = 0; i < static_cast<size_t>(written - target.data()); ++i) {
            const size_t offset = offsets[i] >= 0 ? callStart + static_cast<size_t>(offsets[i])
                                                  : callStart - std::min<size_t>(callStart, pending);
            checker.Add(target[i], offset);
        }
        if (err == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(err))
            throw Error(std::string("Cannot decode the text: ") + u_errorName(err));
        if (flush && source == end)
            break;
    }
    checker.Finish();
}

bool CodePage::EncodesTo(std::u16string_view chars, std::string_view bytes) const
{
    if (chars.size() == 1 && !IsHigh(chars[0]) && !IsLow(chars[0])) {
        const Packed packed = charToBytes_[chars[0]];
        return packed != kTooLong && packed != kUnmapped && Pack(bytes) == packed;
    }
    std::string encoded;
    Encode(chars, encoded);
    return encoded == bytes;
}

// Characters beyond the table (outside the BMP, or longer than three bytes)
// are rare enough to be asked from ICU one by one.
void CodePage::EncodeCodePoint(char32_t cp, std::string& out) const
{
    Converter converter = OpenConverter(name_);
    SetStopCallbacks(converter.get());
    std::array<UChar, 2> units;
    int32_t count = 1;
    if (cp >= 0x10000) {
        units[0] = static_cast<UChar>(0xD800 + ((cp - 0x10000) >> 10));
        units[1] = static_cast<UChar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<UChar>(cp);
    }
    std::array<char, 16> bytes;
    UErrorCode err = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), bytes.data(), bytes.size(), units.data(), count, &err);
    if (U_SUCCESS(err) && length > 0)
        out.append(bytes.data(), static_cast<size_t>(length));
    else
        out.push_back(kSubstitute);
}

// A single-byte page writes at most one byte per code unit (a pair, which no
// such page holds, becomes one substitute), so the output is sized once and
// written through a pointer: this is the path the large ANSI files take.
void CodePage::EncodeSingleByte(std::u16string_view text, std::string& out) const
{
    const size_t start = out.size();
    out.resize(start + text.size());
    char* w = out.data() + start;
    // Locals, because stores through a char pointer may alias the members.
    const char16_t asciiLimit = asciiSame_ ? 0x80 : 0;
    const Packed* const table = charToBytes_.data();
    const char16_t* const units = text.data();
    const size_t count = text.size();
    for (size_t i = 0; i < count; ++i) {
        if (asciiLimit != 0) {
            const size_t ascii = NarrowAscii(units + i, count - i, w);
            w += ascii;
            i += ascii;
            if (i == count)
                break;
        }
        const char16_t c = units[i];
        if (c < asciiLimit) {
            *w++ = static_cast<char>(c);
        } else if (const Packed packed = table[c]; packed >> 24 == 1) {
            *w++ = static_cast<char>(packed & 0xFF);
        } else if (IsEscape(c)) {
            *w++ = static_cast<char>(c - kEscapeBase);
        } else {
            if (IsHigh(c) && i + 1 < count && IsLow(units[i + 1]))
                ++i;
            *w++ = kSubstitute;
        }
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

void CodePage::Encode(std::u16string_view text, std::string& out) const
{
    if (singleByte_) {
        EncodeSingleByte(text, out);
        return;
    }
    out.reserve(out.size() + text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            EncodeCodePoint(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), out);
            ++i;
        } else if (IsEscape(c)) {
            out.push_back(static_cast<char>(c - kEscapeBase));
        } else if (IsHigh(c) || IsLow(c)) {
            out.push_back(kSubstitute);
        } else {
            const Packed packed = charToBytes_[c];
            if (packed == kUnmapped)
                out.push_back(kSubstitute);
            else if (packed == kTooLong)
                EncodeCodePoint(c, out);
            else
                AppendPacked(packed, out);
        }
    }
}

const CodePage& CodePageNamed(std::string_view name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CodePage>, std::less<>> pages;
    const std::lock_guard lock(mutex);
    auto found = pages.find(name);
    if (found == pages.end())
        found = pages.emplace(std::string(name), std::make_unique<CodePage>(std::string(name))).first;
    return *found->second;
}

const CodePage& AnsiCodePage()
{
    static const CodePage& page = CodePageNamed(AnsiCodePageName());
    return page;
}

std::string ComputeAnsiCodePageName()
{
    if (const char* chosen = std::getenv("SORVANE_ANSI_CODEPAGE"); chosen && *chosen) {
        // A name ICU does not know is passed over rather than making every
        // ANSI file unreadable.
        UErrorCode err = U_ZERO_ERROR;
        Converter converter(ucnv_open(chosen, &err));
        if (U_SUCCESS(err) && converter)
            return chosen;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value)
            return AnsiCodePageForLocale(value);
    }
    return AnsiCodePageForLocale("");
}

// ---- ICU for UTF-7 ----

void DecodeWithEscapes(std::string_view converterName, std::string_view bytes, TextSink& sink)
{
    Converter converter = OpenConverter(converterName);
    SetEscapeCallback(converter.get());
    std::array<UChar, kPiece> target;
    const char* source = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    for (;;) {
        UChar* written = target.data();
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &written, target.data() + target.size(), &source, end, nullptr, true, &err);
        if (written != target.data())
            sink.Put({reinterpret_cast<const char16_t*>(target.data()), static_cast<size_t>(written - target.data())});
        if (err == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(err))
            throw Error(std::string("Cannot decode the text: ") + u_errorName(err));
        break;
    }
}

void EncodeWithIcu(std::string_view converterName, std::u16string_view text, std::string& out)
{
    Converter converter = OpenConverter(converterName);
    const UChar* source = reinterpret_cast<const UChar*>(text.data());
    const UChar* const end = source + text.size();
    std::array<char, 4 * kPiece> target;
    for (;;) {
        char* written = target.data();
        UErrorCode err = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &written, target.data() + target.size(), &source, end, nullptr, true, &err);
        out.append(target.data(), static_cast<size_t>(written - target.data()));
        if (err == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(err))
            throw Error(std::string("Cannot encode the text: ") + u_errorName(err));
        break;
    }
}

// ---- UTF-8 ----

bool IsTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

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

std::string AnsiCodePageForLocale(std::string_view localeName)
{
    // language[_territory][.codeset][@modifier], or a tag such as zh-Hant-TW.
    const size_t at = localeName.find('@');
    const std::string modifier = at == std::string_view::npos ? "" : Lower(localeName.substr(at + 1));
    std::string_view base = localeName.substr(0, std::min(at, localeName.find('.')));
    std::vector<std::string> parts;
    while (!base.empty()) {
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

bool DecodeUtf8StrictTo(std::string_view bytes, TextSink& sink)
{
    std::array<char16_t, kPiece> piece;
    size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        if (used + 2 > kPiece) {
            sink.Put({piece.data(), used});
            used = 0;
        }
        if (*p < 0x80) {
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
            if (left < 3 || p[1] < low || p[1] > high || !IsTrail(p[2]))
                return false;
            cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            // F0 needs 90..BF (no overlongs), F4 80..8F (nothing above U+10FFFF).
            const unsigned low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || p[1] < low || p[1] > high || !IsTrail(p[2]) || !IsTrail(p[3]))
                return false;
            cp = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            p += 4;
        } else {
            return false;  // a trail byte where a character should start, C0, C1 or F5..FF
        }
        if (cp >= 0x10000) {
            piece[used++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            piece[used++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            piece[used++] = static_cast<char16_t>(cp);
        }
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

void DecodeUtf16To(std::string_view bytes, bool bigEndian, TextSink& sink)
{
    std::array<char16_t, kPiece> piece;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t units = bytes.size() / 2;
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
    if (bytes.size() % 4 != 0)
        return false;
    PieceWriter out(sink);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += 4) {
        const unsigned char* u = data + at;
        const char32_t cp = bigEndian ? (char32_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3]
                                      : (char32_t(u[3]) << 24) | (u[2] << 16) | (u[1] << 8) | u[0];
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            out.Push(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.Push(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.Push(static_cast<char16_t>(cp));
        }
    }
    out.Flush();
    return true;
}

void DecodeUtf7To(std::string_view bytes, TextSink& sink)
{
    DecodeWithEscapes("UTF-7", bytes, sink);
}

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
    EncodeWithIcu("UTF-7", text, out);
}

std::u16string DecodeByMark(std::string_view bytes)
{
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        auto text = DecodeUtf8Strict(bytes.substr(3));
        if (!text)
            throw Error("The text is not valid UTF-8.");
        return std::move(*text);
    }
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
        StringSink sink(bytes.size() / 2);
        DecodeUtf16To(bytes.substr(2), bytes[0] == '\xFE', sink);
        return std::move(sink.text);
    }
    return DecodeAnsi(bytes);
}

std::u16string DecodeListFile(std::string_view bytes)
{
    const std::string_view body = StartsWith(bytes, "\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    if (auto text = DecodeUtf8Strict(body))
        return std::move(*text);
    return DecodeByMark(bytes);
}

}  // namespace sorvane
