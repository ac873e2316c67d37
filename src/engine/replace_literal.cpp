/*
 * Finds a literal find text in UTF-16 subjects and replaces every occurrence, left to right and
 * without overlap. The constructor picks one of three kinds and builds the needle, plus the sets
 * of code units allowed at its first and last position. FindPrepared runs the shared candidate
 * scan over a text already prepared for that kind and compares each candidate in full. Each
 * replace method prepares the subject once, converting it only for the Caseless kind, then steps
 * from each match end to the next. Before each replacement it checks the result's projected size
 * against the limit. ReplaceInPieces sends ForEachOccurrence through PutInPieces, which hands over
 * unchanged stretches and replacements instead of building a result.
 */
#include "engine/replace_literal.h"

#include "engine/replace_case.h"
#include "engine/replace_gap_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvane::replace_detail {
namespace {

constexpr std::size_t npos = std::u16string_view::npos;

// Collects every code unit whose AsciiUpperOf equals `asciiUpper`; for AsciiCaseless these are the
// only units a subject may hold at that needle position.
UnitSet SetOfPreimages(char16_t asciiUpper)
{
    UnitSet set;
    for (char16_t u : AsciiPreimages(asciiUpper))
        set.Add(u);
    return set;
}

// First position p >= from with text[p] in `first` and text[p + m - 1] in
// `last`, or npos. Both sets must be complete for the position they test;
// an overflowing set makes the caller scan with `accept` alone.
template <typename Accept>
std::size_t NextCandidate(std::u16string_view text, std::size_t from, std::size_t m, const UnitSet& first,
                          const UnitSet& last, Accept accept)
{
    // A text shorter than the needle has no position to test; returning here also keeps lastStart
    // from wrapping below zero.
    if (text.size() < m)
        return npos;
    const std::size_t lastStart = text.size() - m;
    const char16_t* s = text.data();
    std::size_t p = from;
    // An overflowing set lacks some units, so testing with Has would skip real occurrences; every
    // position then goes straight to `accept`, which compares in full.
    if (first.overflow || last.overflow) {
        for (; p <= lastStart; ++p) {
            if (accept(p))
                return p;
        }
        return npos;
    }
#if defined(__SSE2__)
    __m128i firstVec[UnitSet::kMax], lastVec[UnitSet::kMax];
    for (int i = 0; i < first.count; ++i)
        firstVec[i] = _mm_set1_epi16(static_cast<short>(first.units[i]));
    for (int i = 0; i < last.count; ++i)
        lastVec[i] = _mm_set1_epi16(static_cast<short>(last.units[i]));
    // Each block tests positions p to p+7, so the loop runs while p+7 <= lastStart, and load b
    // then reads no further than the text's last unit. With 20 units and m = 5, lastStart is 15
    // and the blocks at 0 and 8 cover every position.
    for (; p + 8 <= lastStart + 1; p += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + m - 1));
        __m128i ea = _mm_cmpeq_epi16(a, firstVec[0]);
        for (int i = 1; i < first.count; ++i)
            ea = _mm_or_si128(ea, _mm_cmpeq_epi16(a, firstVec[i]));
        __m128i eb = _mm_cmpeq_epi16(b, lastVec[0]);
        for (int i = 1; i < last.count; ++i)
            eb = _mm_or_si128(eb, _mm_cmpeq_epi16(b, lastVec[i]));
        // movemask sets two bits per 16-bit lane, so half the lowest set bit is the lane, and
        // candidates are tried from left to right.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ea, eb)));
        while (mask != 0) {
            const std::size_t q = p + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
            if (accept(q))
                return q;
            mask &= mask - 1;  // the two mask bits of one code unit
            mask &= mask - 1;
        }
    }
#endif
    // Handles the positions left after the last full block, or every position when SSE2 is absent.
    for (; p <= lastStart; ++p) {
        if (first.Has(s[p]) && last.Has(s[p + m - 1]) && accept(p))
            return p;
    }
    return npos;
}

bool IsAscii(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

void UnitSet::Add(char16_t u)
{
    // A duplicate takes no slot. Once all slots are full, a further distinct unit sets overflow
    // rather than being dropped.
    if (Has(u))
        return;
    if (count == kMax)
        overflow = true;
    else
        units[count++] = u;
}

bool UnitSet::Has(char16_t u) const { return std::find(units, units + count, u) != units + count; }

LiteralSearch::LiteralSearch(std::u16string_view find, bool caseSensitive, std::size_t maxResultUnits)
    : maxUnits_(maxResultUnits)
{
    if (caseSensitive) {
        kind_ = Kind::Exact;
        needle_ = find;
    } else if (IsAscii(find) && AsciiUpperIsBmpOnly()) {
        kind_ = Kind::AsciiCaseless;
        needle_.reserve(find.size());
        for (char16_t c : find)
            needle_.push_back(AsciiUpperOf(c));
    } else {
        kind_ = Kind::Caseless;
        needle_ = UpperOneToOne(find);
    }
    // An empty needle leaves both sets empty; every search returns npos before it would read them.
    if (needle_.empty())
        return;
    // The AsciiCaseless subject stays unconverted, so the end positions must accept every
    // preimage. The other kinds compare raw units, so one unit per end suffices.
    if (kind_ == Kind::AsciiCaseless) {
        first_ = SetOfPreimages(needle_.front());
        last_ = SetOfPreimages(needle_.back());
    } else {
        first_.Add(needle_.front());
        last_.Add(needle_.back());
    }
}

std::size_t LiteralSearch::FindPrepared(std::u16string_view text, std::size_t from) const
{
    const std::size_t m = needle_.size();
    if (m == 0)
        return npos;
    const char16_t* s = text.data();
    if (kind_ == Kind::AsciiCaseless) {
        // A unit without an ASCII upper case maps to kNotAscii, which never equals a needle unit
        // below 0x80.
        return NextCandidate(text, from, m, first_, last_, [&](std::size_t p) {
            for (std::size_t k = 0; k < m; ++k) {
                if (AsciiUpperOf(s[p + k]) != needle_[k])
                    return false;
            }
            return true;
        });
    }
    // Exact and Caseless both compare raw units; for Caseless, `text` is already the converted
    // subject.
    return NextCandidate(text, from, m, first_, last_, [&](std::size_t p) {
        return std::memcmp(s + p, needle_.data(), m * sizeof(char16_t)) == 0;
    });
}

std::u16string_view LiteralSearch::Prepared(std::u16string_view subject, std::u16string& converted) const
{
    if (kind_ != Kind::Caseless)
        return subject;
    // UpperOneToOne keeps lengths, so positions found in `converted` are positions in `subject`.
    converted = UpperOneToOne(subject);
    return converted;
}

std::size_t LiteralSearch::Find(std::u16string_view subject, std::size_t from) const
{
    if (kind_ != Kind::Caseless)
        return FindPrepared(subject, from);
    const std::u16string upper = UpperOneToOne(subject);
    return FindPrepared(upper, from);
}

std::optional<std::u16string> LiteralSearch::ReplaceIfFound(std::u16string_view subject,
                                                            std::u16string_view replacement) const
{
    if (subject.empty() || needle_.empty())
        return std::nullopt;
    std::u16string converted;
    std::u16string_view text = subject;
    if (kind_ == Kind::Caseless) {
        converted = UpperOneToOne(subject);
        text = converted;
    }
    std::size_t p = FindPrepared(text, 0);
    if (p == npos)
        return std::nullopt;
    std::u16string out;
    // An eighth more room is reserved only when each occurrence grows the text: an 800-unit
    // subject then reserves 900.
    out.reserve(subject.size() + (replacement.size() > needle_.size() ? subject.size() / 8 : 0));
    std::size_t copied = 0;
    do {
        // What the result will hold: what is out, the text up to the match,
        // the replacement and the rest after the match.
        CheckResultSize(out.size() + replacement.size() + (subject.size() - copied - needle_.size()), subject.size(),
                        maxUnits_);
        out.append(subject.substr(copied, p - copied));
        out.append(replacement);
        // The next search starts after the occurrence, so occurrences never overlap: "aaa" with
        // find text "aa" gives one occurrence, at 0.
        copied = p + needle_.size();
        p = FindPrepared(text, copied);
    } while (p != npos);
    out.append(subject.substr(copied));
    return out;
}

bool LiteralSearch::ReplaceInPieces(std::u16string_view subject, std::u16string_view replacement,
                                    const std::function<void(std::u16string_view)>& put) const
{
    return PutInPieces(
        subject, [&](const auto& edit) { return ForEachOccurrence(subject, replacement, edit); }, put);
}

bool PutInPieces(std::u16string_view subject, const OccurrenceWalk& walk,
                 const std::function<void(std::u16string_view)>& put)
{
    bool changed = false;
    std::size_t copied = 0;
    // Each occurrence first hands over the untouched stretch since the previous end, then its
    // replacement. `changed` turns true once some occurrence differs from its replacement.
    const bool found = walk([&](std::size_t begin, std::size_t end, std::u16string_view with) {
        if (begin != copied)
            put(subject.substr(copied, begin - copied));
        put(with);
        changed = changed || subject.substr(begin, end - begin) != with;
        copied = end;
    });
    if (!found)
        return false;  // nothing handed over: most files hold no occurrence
    if (copied != subject.size())
        put(subject.substr(copied));
    return changed;
}

bool LiteralSearch::ForEachOccurrence(
    std::u16string_view subject, std::u16string_view replacement,
    const std::function<void(std::size_t, std::size_t, std::u16string_view)>& edit) const
{
    if (subject.empty() || needle_.empty())
        return false;
    const std::size_t m = needle_.size();
    std::u16string converted;
    const std::u16string_view searched = Prepared(subject, converted);
    std::size_t p = FindPrepared(searched, 0);
    if (p == npos)
        return false;
    std::size_t produced = 0, copied = 0;
    // `produced` is the result's length up to this occurrence's end. Adding the unsearched
    // remainder gives the length the result would have if nothing further matched; this is checked
    // before `edit` sees the occurrence. For example, with 10 units, m = 2, a replacement of 5
    // units and p = 3: 8 + 5 = 13.
    for (; p != npos; p = FindPrepared(searched, copied)) {
        produced += p - copied + replacement.size();
        CheckResultSize(produced + (subject.size() - p - m), subject.size(), maxUnits_);
        edit(p, p + m, replacement);
        copied = p + m;
    }
    return true;
}

bool LiteralSearch::ReplaceInPlace(std::u16string& text, std::u16string_view replacement) const
{
    if (text.empty() || needle_.empty())
        return false;
    const std::size_t m = needle_.size();
    // The caseless search reads a converted copy; the others the text itself,
    // always beyond what has been written.
    std::u16string converted;
    const std::u16string_view searched = Prepared(text, converted);
    std::size_t p = FindPrepared(searched, 0);
    if (p == npos)
        return false;
    char16_t* s = text.data();
    std::size_t written = 0, copied = 0;
    // A replacement of another length always changes the text; one of equal length is compared
    // with each occurrence before overwriting it.
    bool changed = replacement.size() != m;
    do {
        // Until some occurrence has shrunk, written equals copied, and the text before the match
        // is already in place.
        if (written != copied)
            std::memmove(s + written, s + copied, (p - copied) * sizeof(char16_t));
        written += p - copied;
        if (!changed && std::u16string_view(s + p, m) != replacement)
            changed = true;
        std::memmove(s + written, replacement.data(), replacement.size() * sizeof(char16_t));
        written += replacement.size();
        copied = p + m;
        // For kinds other than Caseless, the search reads `text` itself. Since written never
        // passes copied while the replacement is no longer than m, the unsearched part stays
        // untouched.
        p = FindPrepared(searched, copied);
    } while (p != npos);
    if (written != copied)
        std::memmove(s + written, s + copied, (text.size() - copied) * sizeof(char16_t));
    // For example, with 10 units, m = 3, a one-unit replacement and occurrences at 2 and 6:
    // written ends at 5 and copied at 9, so the new size is 5 + 1 = 6.
    text.resize(written + (text.size() - copied));
    return changed;
}

}  // namespace sorvane::replace_detail
