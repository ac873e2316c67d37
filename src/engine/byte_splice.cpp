#include "engine/byte_splice.h"

#include "text/error.h"
#include "text/text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sorvane {
namespace {

constexpr std::size_t npos = std::string_view::npos;

std::size_t UnitWidth(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return 2;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        return 4;
    default:
        return 1;
    }
}

bool IsBigEndian(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16BE || encoding == TextEncoding::Utf32BE;
}

char32_t UnitAt(std::string_view body, std::size_t at, std::size_t width, bool bigEndian)
{
    char32_t value = 0;
    for (std::size_t b = 0; b < width; ++b) {
        const auto byte = static_cast<unsigned char>(body[at + (bigEndian ? b : width - 1 - b)]);
        value = value << 8 | byte;
    }
    return value;
}

// A line break of the bytes: where it starts and how many bytes it takes.
struct LineBreakAt {
    std::size_t at = npos;  // npos: none
    std::size_t size = 0;
};

// The first line break (CR LF, CR or LF) at or after `from`, in code units
// of `width` bytes.
LineBreakAt NextLineBreak(std::string_view body, std::size_t from, std::size_t width, bool bigEndian)
{
    for (std::size_t at = from; at + width <= body.size(); at += width) {
        if (width == 1) {
            at = body.find_first_of("\r\n", at);  // straight to the next break
            if (at == npos)
                break;
        }
        const char32_t unit = UnitAt(body, at, width, bigEndian);
        if (unit == u'\n')
            return {at, width};
        if (unit == u'\r') {
            const bool pair = at + 2 * width <= body.size() && UnitAt(body, at + width, width, bigEndian) == u'\n';
            return {at, pair ? 2 * width : width};
        }
    }
    return {};
}

// Whether two texts are the same once every line break (CR LF, CR or LF)
// counts as one break, whatever its kind.
bool SameButBreakKinds(std::u16string_view a, std::u16string_view b)
{
    std::size_t i = 0, j = 0;
    const auto breakAt = [](std::u16string_view text, std::size_t& at) {
        if (text[at] != u'\r' && text[at] != u'\n')
            return false;
        at += text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
        return true;
    };
    while (i < a.size() && j < b.size()) {
        const bool breakA = breakAt(a, i), breakB = breakAt(b, j);
        if (breakA != breakB)
            return false;
        if (!breakA && a[i++] != b[j++])
            return false;
    }
    return i == a.size() && j == b.size();
}

// How many LF units [from, to) of the text holds. Lines are short and
// files long, so the whole stretch between two spans is counted at once.
std::size_t CountLineFeeds(const char16_t* units, std::size_t count)
{
    std::size_t found = 0, i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; count - i >= 8; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        found += static_cast<std::size_t>(
                     std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, lf))))) /
            2;
    }
#endif
    for (; i < count; ++i)
        found += units[i] == u'\n' ? 1 : 0;
    return found;
}

// Where the bytes go on after the `n`th (n > 0) `byte` at or after `from`;
// the end when there are fewer.
std::size_t AfterNthByte(std::string_view bytes, std::size_t from, char byte, std::size_t n)
{
    std::size_t i = from;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(byte);
    for (; bytes.size() - i >= 16; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
        const auto here = static_cast<std::size_t>(std::popcount(mask));
        if (here < n) {
            n -= here;
            continue;
        }
        for (; n > 1; --n)
            mask &= mask - 1;
        return i + static_cast<std::size_t>(std::countr_zero(mask)) + 1;
    }
#endif
    for (; i < bytes.size(); ++i)
        if (bytes[i] == byte && --n == 0)
            return i + 1;
    return bytes.size();
}

// The byte that every line break of `bytes` holds, so that counting it
// counts the breaks: LF when no CR stands alone (LF, CR LF), CR when there is
// no LF; NUL for breaks of mixed kinds.
char MarkingByte(std::string_view bytes)
{
    if (bytes.find('\r') == npos)
        return '\n';
    if (bytes.find('\n') == npos)
        return '\r';
    for (std::size_t cr = bytes.find('\r'); cr != npos; cr = bytes.find('\r', cr + 1))
        if (cr + 1 == bytes.size() || bytes[cr + 1] != '\n')
            return '\0';
    return '\n';
}

}  // namespace

bool SplicesBytes(TextEncoding encoding, AnsiCodePage ansi)
{
    switch (encoding) {
    case TextEncoding::Utf7:
        return false;
    case TextEncoding::Ansi:
        return IsAsciiCompatible(encoding, ansi);
    default:
        return true;
    }
}

std::u16string_view PrevailingLineBreak(std::string_view body, TextEncoding encoding)
{
    const std::size_t width = UnitWidth(encoding);
    const bool bigEndian = IsBigEndian(encoding);
    std::size_t crLf = 0, lf = 0, cr = 0;
    if (width == 1) {
        lf = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
        cr = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\r'));
        for (std::size_t at = body.find('\r'); at != npos; at = body.find('\r', at + 1))
            crLf += at + 1 < body.size() && body[at + 1] == '\n' ? 1 : 0;
    } else {
        for (std::size_t at = 0; at + width <= body.size(); at += width) {
            const char32_t unit = UnitAt(body, at, width, bigEndian);
            if (unit == u'\n') {
                ++lf;
            } else if (unit == u'\r') {
                ++cr;
                crLf += at + 2 * width <= body.size() && UnitAt(body, at + width, width, bigEndian) == u'\n' ? 1 : 0;
            }
        }
    }
    lf -= crLf;
    cr -= crLf;
    if (lf >= crLf && lf >= cr)
        return u"\n";
    return crLf >= cr ? u"\r\n" : u"\r";
}

BytePlaces::BytePlaces(std::string_view bytes, TextEncoding encoding, std::u16string_view text)
    : text_(text), width_(UnitWidth(encoding)), bigEndian_(IsBigEndian(encoding)), held_(text.size())
{
    const std::string_view mark = MarkBytes(encoding);
    body_ = bytes.substr(std::min(mark.size(), bytes.size()));
    const bool endsInBreak = body_.size() >= width_ && [&] {
        const char32_t last = UnitAt(body_, body_.size() - width_, width_, bigEndian_);
        return last == u'\n' || last == u'\r';
    }();
    if (!endsInBreak && text_.size() >= 2 && text_.substr(text_.size() - 2) == u"\r\n")
        held_ -= 2;
}

BytePlaces::Breaks BytePlaces::Survey() const
{
    bool pairs = false, lone = false;
    for (LineBreakAt b = NextLineBreak(body_, 0, width_, bigEndian_); b.at != npos;
         b = NextLineBreak(body_, b.at + b.size, width_, bigEndian_)) {
        (b.size == 2 * width_ ? pairs : lone) = true;
        if (pairs && lone)
            return Breaks::Mixed;
    }
    return pairs ? Breaks::AllCrLf : Breaks::NoCrLf;
}

bool BytePlaces::Holds(std::size_t at)
{
    if (at == 0 || at >= text_.size() || text_[at - 1] != u'\r' || text_[at] != u'\n')
        return at <= held_;
    if (breaks_ == Breaks::Unknown)
        breaks_ = Survey();
    if (breaks_ != Breaks::Mixed)
        return breaks_ == Breaks::AllCrLf;
    if (at == lastAsked_)
        return lastHeld_;
    if (at < lineText_)
        lineText_ = lineByte_ = 0;  // asked out of order: counted again from the start
    lastAsked_ = at;
    // Past the breaks of the lines before this one, to this line's own.
    LineBreakAt own = NextLineBreak(body_, lineByte_, width_, bigEndian_);
    for (std::size_t before = CountLineFeeds(text_.data() + lineText_, at - 1 - lineText_);
         before != 0 && own.at != npos; --before)
        own = NextLineBreak(body_, own.at + own.size, width_, bigEndian_);
    if (own.at == npos)
        return lastHeld_ = false;  // the break the text added
    lineText_ = at + 1;
    lineByte_ = own.at + own.size;
    return lastHeld_ = own.size == 2 * width_;
}

ByteSplicer::ByteSplicer(std::string_view bytes, TextEncoding encoding, std::u16string_view text, AnsiCodePage ansi)
    : encoding_(encoding), ansi_(ansi), text_(text), width_(UnitWidth(encoding)), bigEndian_(IsBigEndian(encoding)),
      places_(bytes, encoding, text)
{
    const std::string_view mark = MarkBytes(encoding);
    out_.assign(mark);
    body_ = bytes.substr(std::min(mark.size(), bytes.size()));
    out_.reserve(bytes.size() + bytes.size() / 8);
}

// A span never begins or ends inside a line break or a character: those are
// taken whole.
std::size_t ByteSplicer::WholeBefore(std::size_t at) const
{
    if (at == 0 || at >= text_.size())
        return at;
    const char16_t before = text_[at - 1], after = text_[at];
    const bool inBreak = before == u'\r' && after == u'\n';
    const bool inPair = IsHighSurrogate(before) && IsLowSurrogate(after);
    return inBreak || inPair ? at - 1 : at;
}

std::size_t ByteSplicer::WholeAfter(std::size_t at)
{
    if (WholeBefore(at) == at)
        return at;
    if (text_[at] == u'\n' && !places_.Holds(at))
        return at - 1;  // a break of one byte: the place before it
    return at + 1;
}

bool ByteSplicer::InsideCrLf(std::size_t at)
{
    return at > 0 && at < text_.size() && text_[at - 1] == u'\r' && text_[at] == u'\n' && places_.Holds(at);
}

void ByteSplicer::EndPendingAt(std::size_t end, bool exact)
{
    pendingEnd_ = end;
    pendingWholeEnd_ = exact ? end : WholeAfter(end);
}

void ByteSplicer::Replace(std::size_t start, std::size_t end, std::u16string_view replacement)
{
    if (text_.substr(start, end - start) == replacement)
        return;  // a match replaced by itself changes no byte
    // An empty span between the CR and the LF of a CR LF that the file has
    // is a place of its bytes: the replacement goes in there, and the break
    // stays as it is around it.
    const bool exact = start == end && InsideCrLf(start);
    if (pending_ && start <= pendingWholeEnd_) {
        pendingText_.append(text_.substr(pendingEnd_, start - pendingEnd_)).append(replacement);
        EndPendingAt(end, exact);
        return;
    }
    if (pending_)
        Flush();
    pending_ = true;
    pendingStart_ = exact ? start : WholeBefore(start);
    pendingText_.assign(text_.substr(pendingStart_, start - pendingStart_)).append(replacement);
    EndPendingAt(end, exact);
}

void ByteSplicer::Flush()
{
    const std::size_t end = pendingWholeEnd_;
    if (end > pendingEnd_)
        pendingText_.append(text_.substr(pendingEnd_, end - pendingEnd_));
    pending_ = false;
    // A break that a match took and gave back (the half of a CR LF left) is
    // the break the bytes have, of whatever kind.
    if (SameButBreakKinds(pendingText_, text_.substr(pendingStart_, end - pendingStart_)))
        return;
    const std::size_t from = ByteAt(pendingStart_);
    const std::size_t to = ByteAt(end);
    out_.append(body_.substr(copied_, from - copied_));
    PutReplacement(pendingText_);
    copied_ = to;
}

std::string ByteSplicer::Finish() &&
{
    if (pending_)
        Flush();
    out_.append(body_.substr(copied_));
    return std::move(out_);
}

std::size_t ByteSplicer::ByteAt(std::size_t at)
{
    // Whole lines: the text's CR LF after each is one break of the bytes.
    // The start of the line that holds `at`, and how many breaks lie before it.
    std::size_t lineStart = at;
    while (lineStart > mappedText_ && text_[lineStart - 1] != u'\n')
        --lineStart;
    if (lineStart > mappedText_) {
        const std::size_t breaks = CountLineFeeds(text_.data() + mappedText_, lineStart - mappedText_);
        mappedByte_ = AfterLineBreaks(mappedByte_, breaks);
        mappedText_ = lineStart;
    }
    // The rest of the line must be the bytes as they stand.
    encoded_.clear();
    AppendEncoded(encoding_, text_.substr(mappedText_, at - mappedText_), encoded_, ansi_);
    if (body_.compare(mappedByte_, encoded_.size(), encoded_) != 0)
        throw Error("The bytes around a match cannot be told apart from the characters beside it");
    mappedByte_ += encoded_.size();
    mappedText_ = at;
    return mappedByte_;
}

std::size_t ByteSplicer::NextByte(char byte, std::size_t from, std::optional<std::size_t>& cached) const
{
    if (!cached || (*cached != npos && *cached < from)) {
        const void* found = std::memchr(body_.data() + from, byte, body_.size() - from);
        cached = found ? static_cast<std::size_t>(static_cast<const char*>(found) - body_.data()) : npos;
    }
    return *cached;
}

std::size_t ByteSplicer::AfterLineBreaks(std::size_t from, std::size_t count)
{
    if (width_ == 1 && !breakByte_)
        breakByte_ = MarkingByte(body_);
    if (width_ == 1 && *breakByte_ != '\0')
        return AfterNthByte(body_, from, *breakByte_, count);
    for (; count != 0; --count)
        from = AfterLineBreak(from);
    return from;
}

std::size_t ByteSplicer::AfterLineBreak(std::size_t from)
{
    if (width_ == 1) {
        const std::size_t cr = NextByte('\r', from, nextCr_);
        const std::size_t lf = NextByte('\n', from, nextLf_);
        if (cr < lf)
            return cr + 1 == lf ? lf + 1 : cr + 1;
        return lf == npos ? body_.size() : lf + 1;
    }
    const LineBreakAt next = NextLineBreak(body_, from, width_, bigEndian_);
    // None: the last line had no break; the text gave it one.
    return next.at == npos ? body_.size() : next.at + next.size;
}

void ByteSplicer::PutReplacement(std::u16string_view replacement)
{
    if (replacement.find_first_of(u"\r\n") == std::u16string_view::npos) {
        AppendEncoded(encoding_, replacement, out_, ansi_);
        return;
    }
    if (lineBreak_.empty())
        lineBreak_ = PrevailingLineBreak(body_, encoding_);
    converted_.clear();
    for (std::size_t at = 0; at < replacement.size(); ++at) {
        const char16_t c = replacement[at];
        if (c != u'\r' && c != u'\n') {
            converted_ += c;
            continue;
        }
        converted_.append(lineBreak_);
        if (c == u'\r' && at + 1 < replacement.size() && replacement[at + 1] == u'\n')
            ++at;
    }
    AppendEncoded(encoding_, converted_, out_, ansi_);
}

std::optional<std::string> SpliceReplacements(ReplaceContext& context, std::string_view bytes, TextEncoding encoding,
                                              std::u16string_view text, const std::u16string& find,
                                              const std::u16string& replace, const EditSink& check, AnsiCodePage ansi)
{
    // Made at the first match: most files hold none.
    std::optional<ByteSplicer> splice;
    BytePlaces places(bytes, encoding, text);
    ReplaceAsEdits(
        context, text.substr(0, places.HeldLength()), find, replace,
        [&](std::size_t start, std::size_t end, std::u16string_view by) {
            if (check)
                check(start, end, by);
            if (!splice)
                splice.emplace(bytes, encoding, text, ansi);
            splice->Replace(start, end, by);
        },
        [&places](std::size_t at) { return places.Holds(at); });
    if (!splice)
        return std::nullopt;
    return std::move(*splice).Finish();
}

}  // namespace sorvane
