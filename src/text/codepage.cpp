#include "text/codepage.h"

#include "text/error.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uset.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace sorvane::codec_detail {
namespace {

// Windows writes "?" for what its ANSI code pages cannot hold. ICU's own
// substitute for the windows-125x tables is 0x1A, a control character that
// older tools take for the end of a text file, so it is not used.
constexpr char kSubstitute = '?';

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
    // Characters known to stand for the bytes from `offset` on, one byte each.
    void AddTrusted(std::u16string_view chars, size_t offset)
    {
        Emit(std::clamp(offset, start_, bytes_.size()));
        for (char16_t c : chars)
            out_.Push(c);
        start_ = std::min(offset + chars.size(), bytes_.size());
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

}  // namespace

CodePage::CodePage(std::string name) : name_(std::move(name))
{
    Converter converter = OpenConverter(name_);
    if (ucnv_getType(converter.get()) == UCNV_UTF8) {
        utf8_ = true;
        return;
    }
    charToBytes_.assign(0x10000, kUnmapped);
    SetStopCallbacks(converter.get());
    singleByte_ = ucnv_getMaxCharSize(converter.get()) == 1;
    BuildEncodeTable(converter.get());
    asciiSame_ = true;
    for (char16_t c = 0; c < 0x80; ++c)
        asciiSame_ = asciiSame_ && charToBytes_[c] == Pack(std::string(1, static_cast<char>(c)));
    if (singleByte_)
        BuildDecodeTable(converter.get());
    else
        asciiRuns_ = BuildAsciiTable(converter.get());
}

// Whether every ASCII byte met at a character boundary is one character that
// encodes back to it, so that runs of such bytes can skip ICU; their
// characters go to the first half of the byte table. Not so in stateful
// encodings, where the same bytes mean other characters after a shift.
bool CodePage::BuildAsciiTable(UConverter* converter)
{
    switch (ucnv_getType(converter)) {
    case UCNV_DBCS:
    case UCNV_MBCS:
    case UCNV_UTF8:
        break;
    default:
        return false;
    }
    for (unsigned b = 0; b < 0x80; ++b) {
        const char byte = static_cast<char>(b);
        std::array<UChar, 4> chars;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetToUnicode(converter);
        const int32_t length = ucnv_toUChars(converter, chars.data(), chars.size(), &byte, 1, &err);
        if (U_FAILURE(err) || length != 1 || IsHighSurrogate(chars[0]) || IsLowSurrogate(chars[0]) ||
            charToBytes_[chars[0]] != Pack({&byte, 1}))
            return false;
        byteToChar_[b] = chars[0];
    }
    return true;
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
            if (IsHighSurrogate(static_cast<char16_t>(cp)) || IsLowSurrogate(static_cast<char16_t>(cp)))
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
        const bool roundTrips = U_SUCCESS(err) && length == 1 && !IsLowSurrogate(chars[0]) &&
                                !IsHighSurrogate(chars[0]) && charToBytes_[chars[0]] == Pack({&byte, 1});
        byteToChar_[b] = roundTrips ? chars[0] : EscapeOf(static_cast<unsigned char>(b));
    }
}

void CodePage::Decode(std::string_view bytes, TextSink& sink) const
{
    if (utf8_) {
        DecodeUtf8To(bytes, sink, BadUtf8::Escape);
        return;
    }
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

// Where the next ICU call stops: before a run of ASCII long enough to be
// worth taking directly, else after a bounded step. Small steps keep each
// call's output well inside the target, so ICU rarely holds characters over
// to the next call (which it reports without an offset).
const char* StepEnd(const char* from, const char* end, bool asciiRuns)
{
    constexpr size_t kStep = kPiece / 4;
    constexpr ptrdiff_t kWorthwhileRun = 16;
    const char* const limit = from + std::min<size_t>(kStep, static_cast<size_t>(end - from));
    if (!asciiRuns)
        return limit;
    for (const char* p = from + 1; p < limit;) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            ++p;
            continue;
        }
        const char* const run = p;
        while (p < end && static_cast<unsigned char>(*p) < 0x80 && p - run < kWorthwhileRun)
            ++p;
        if (p - run == kWorthwhileRun)
            return run;
    }
    return limit;
}

void CodePage::DecodeMultiByte(std::string_view bytes, TextSink& sink) const
{
    Converter converter = OpenConverter(name_);
    SetEscapeCallback(converter.get());
    GroupChecker checker(bytes, sink,
                         [this](std::u16string_view chars, std::string_view span) { return EncodesTo(chars, span); });

    std::array<UChar, kPiece> target;
    std::array<int32_t, kPiece> offsets;
    const char* source = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    for (;;) {
        UErrorCode err = U_ZERO_ERROR;
        const int32_t pending = std::max<int32_t>(0, ucnv_toUCountPending(converter.get(), &err));
        const size_t callStart = static_cast<size_t>(source - bytes.data());
        if (asciiRuns_ && pending == 0 && source != end && static_cast<unsigned char>(*source) < 0x80) {
            // At a character boundary an ASCII byte is a character of its own.
            const auto* const bytesHere = reinterpret_cast<const unsigned char*>(source);
            auto* const chars = reinterpret_cast<char16_t*>(target.data());
            const size_t room = std::min<size_t>(kPiece, static_cast<size_t>(end - source));
            size_t run = 0;
            if (asciiSame_) {
                run = WidenAscii(bytesHere, room, chars);
            } else {
                for (; run < room && bytesHere[run] < 0x80; ++run)
                    chars[run] = byteToChar_[bytesHere[run]];
            }
            checker.AddTrusted({chars, run}, callStart);
            source += run;
            continue;
        }
        const char* const stepEnd = StepEnd(source, end, asciiRuns_);
        const bool flush = stepEnd == end;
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
    if (chars.size() == 1 && !IsHighSurrogate(chars[0]) && !IsLowSurrogate(chars[0])) {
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
    std::array<char16_t, 2> units;
    const auto count = static_cast<int32_t>(PutUtf16(cp, units.data()));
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
            if (IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(units[i + 1]))
                ++i;
            *w++ = kSubstitute;
        }
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

void CodePage::Encode(std::u16string_view text, std::string& out) const
{
    if (utf8_) {
        EncodeUtf8To(text, out, LoneSurrogate::ByteEscape);
        return;
    }
    if (singleByte_) {
        EncodeSingleByte(text, out);
        return;
    }
    out.reserve(out.size() + text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            EncodeCodePoint(CodePointOfPair(c, text[i + 1]), out);
            ++i;
        } else if (IsEscape(c)) {
            out.push_back(static_cast<char>(c - kEscapeBase));
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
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

bool IsKnownCodePage(std::string_view name)
{
    const std::string zeroTerminated(name);
    UErrorCode err = U_ZERO_ERROR;
    Converter converter(ucnv_open(zeroTerminated.c_str(), &err));
    return U_SUCCESS(err) && converter;
}

void DecodeUtf7WithIcu(std::string_view bytes, TextSink& sink)
{
    Converter converter = OpenConverter("UTF-7");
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

void EncodeUtf7WithIcu(std::u16string_view text, std::string& out)
{
    Converter converter = OpenConverter("UTF-7");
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

}  // namespace sorvane::codec_detail
