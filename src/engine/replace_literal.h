#pragma once
// The plain mode: a literal find text, found left to right without overlap.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::replace_detail {

// The code units that may stand at one position of an occurrence. At most
// three in practice (I, i and U+0131); more than kMax makes the search test
// every position instead of using the vector scan.
struct UnitSet {
    static constexpr int kMax = 4;
    char16_t units[kMax] = {};
    int count = 0;
    bool overflow = false;

    void Add(char16_t u);
    bool Has(char16_t u) const;
};

// A find text prepared once for many subjects.
//
// The caseless comparison maps both texts through the simple upper case of
// each code point (see replace_case.h). Three strategies share one candidate
// scan (SSE2 where available: the first and the last code unit of a possible
// occurrence are tested eight positions at a time, and only candidates that
// pass both are compared in full):
//  - exact: the find text as it is;
//  - caseless with an ASCII find text: each subject code unit is looked up in
//    a table of the ASCII character it upper-cases to, so the subject is never
//    converted; the table also catches U+0131 and U+017F, whose upper cases
//    are I and S;
//  - caseless otherwise: the subject is converted once (same length) and
//    searched exactly for the converted find text.
class LiteralSearch {
public:
    // A replaced text may not pass ResultLimit(subject, maxResultUnits).
    LiteralSearch(std::u16string_view find, bool caseSensitive, std::size_t maxResultUnits = SIZE_MAX);

    // The subject with every occurrence replaced by `replacement`, inserted
    // literally; nullopt, without copying anything, when nothing was found
    // (always so for an empty subject or find text).
    std::optional<std::u16string> ReplaceIfFound(std::u16string_view subject, std::u16string_view replacement) const;

    // The same done in `text` itself, for a replacement no longer than the
    // find text: what is written never passes what is still to be searched,
    // so no second copy of a text is made. Returns whether the text changed
    // (some occurrence was not already the replacement).
    bool ReplaceInPlace(std::u16string& text, std::u16string_view replacement) const;
    bool ReplacesInPlace(std::u16string_view replacement) const { return replacement.size() <= needle_.size(); }

    // The subject with every occurrence replaced, handed to `put` in pieces
    // (in order, none split inside an occurrence) instead of built; nothing
    // is handed over when there is no occurrence. Returns whether the text
    // changed.
    bool ReplaceInPieces(std::u16string_view subject, std::u16string_view replacement,
                         const std::function<void(std::u16string_view)>& put) const;

    // Every occurrence, in order, as the span [start, end) of the subject it
    // takes; `edit` gets each with the replacement. Returns whether there was
    // one.
    bool ForEachOccurrence(std::u16string_view subject, std::u16string_view replacement,
                           const std::function<void(std::size_t, std::size_t, std::u16string_view)>& edit) const;

    // Start of the first occurrence at or after `from`, or npos.
    std::size_t Find(std::u16string_view subject, std::size_t from) const;

private:
    enum class Kind { Exact, AsciiCaseless, Caseless };

    // The text to search for `subject`: itself, or its upper case (held in
    // `converted`) for the Caseless kind.
    std::u16string_view Prepared(std::u16string_view subject, std::u16string& converted) const;
    // Find in a text already prepared for this kind (converted for Caseless).
    std::size_t FindPrepared(std::u16string_view text, std::size_t from) const;

    Kind kind_;
    std::u16string needle_;  // the find text, or its upper case for the caseless kinds
    UnitSet first_, last_;   // what may stand at the first and the last position
    std::size_t maxUnits_;
};

// Hands the occurrences of a search to an edit call, in order, as
// LiteralSearch::ForEachOccurrence does; returns whether there was one.
using OccurrenceWalk =
    std::function<bool(const std::function<void(std::size_t, std::size_t, std::u16string_view)>& edit)>;

// The subject with every occurrence the walk hands over replaced, handed to
// `put` in pieces (in order, none split inside an occurrence); nothing is
// handed over when there is no occurrence. Returns whether the text changed.
bool PutInPieces(std::u16string_view subject, const OccurrenceWalk& walk,
                 const std::function<void(std::u16string_view)>& put);

}  // namespace sorvane::replace_detail
