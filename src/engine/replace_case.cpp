/*
 * Provides case-mapping helpers for the replace engine, using ICU's simple one-to-one mappings
 * applied code point by code point over UTF-16 text. ShapeOf sorts a match into a CaseShape, and
 * Shaped rewrites a replacement into that shape. Other helpers upper-case, lower-case or
 * capitalise text as they append it. A table, built on first use, maps each BMP code unit whose
 * uppercase is ASCII to that letter, and lists for each ASCII character every unit that uppercases
 * to it.
 */
#include "engine/replace_case.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace sorvane::replace_detail {
namespace {

void AppendCodePoint(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        out.push_back(static_cast<char16_t>(U16_LEAD(c)));
        out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
}

// Calls f(codePoint) for each code point; a lone surrogate is one code point.
template <typename F>
void ForEachCodePoint(std::u16string_view text, F&& f)
{
    const char16_t* s = text.data();
    const int32_t n = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(s, i, n, c);
        f(static_cast<char32_t>(c));
    }
}

template <typename Map>
void AppendMapped(std::u16string& out, std::u16string_view text, Map map)
{
    ForEachCodePoint(text, [&](char32_t c) { AppendCodePoint(out, map(c)); });
}

// u_toupper and u_tolower give the simple mapping, one code point to one, so "ß" stays "ß" and
// does not become "SS".
char32_t Upper(char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); }
char32_t Lower(char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); }

// upper[c] is the ASCII uppercase of unit c, or kNotAscii. preimages[a] lists every BMP unit whose
// uppercase is a: preimages['S'] holds 'S', 's' and U+017F long s.
struct AsciiUpperTable {
    std::array<char16_t, 0x10000> upper{};
    std::array<std::u16string, 0x80> preimages;
    bool bmpOnly = true;

    AsciiUpperTable()
    {
        upper.fill(kNotAscii);
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char32_t u = Upper(c);
            if (u < 0x80) {
                upper[c] = static_cast<char16_t>(u);
                preimages[u].push_back(static_cast<char16_t>(c));
            }
        }
        // bmpOnly is true when no supplementary code point uppercases into ASCII, that is, when
        // the table alone covers every such character.
        bmpOnly = !AnySupplementaryUppersToAscii();
    }

    // Only a character that changes under some case mapping can have an
    // upper case other than itself, so the ranges of those are enough; the
    // whole range is walked only when the library cannot give them.
    static bool AnySupplementaryUppersToAscii()
    {
        UErrorCode status = U_ZERO_ERROR;
        const USet* cased = u_getBinaryPropertySet(UCHAR_CHANGES_WHEN_CASEMAPPED, &status);
        if (U_FAILURE(status) || cased == nullptr)
            return AnyUppersToAscii(0x10000, 0x10FFFF);
        const int32_t ranges = uset_getItemCount(cased);
        for (int32_t i = 0; i < ranges; ++i) {
            UChar32 first = 0;
            UChar32 last = 0;
            status = U_ZERO_ERROR;
            // A nonzero length is a string of the set, not a range of code points.
            if (uset_getItem(cased, i, &first, &last, nullptr, 0, &status) != 0 || U_FAILURE(status))
                continue;
            // A range can straddle 0x10000, so its start is clamped and only supplementary code
            // points are tested.
            if (last >= 0x10000 &&
                AnyUppersToAscii(static_cast<char32_t>(std::max<UChar32>(first, 0x10000)), static_cast<char32_t>(last)))
                return true;
        }
        return false;
    }

    static bool AnyUppersToAscii(char32_t first, char32_t last)
    {
        for (char32_t c = first; c <= last; ++c) {
            if (Upper(c) < 0x80)
                return true;
        }
        return false;
    }
};

const AsciiUpperTable& Table()
{
    // Built once, on first use, by thread-safe static initialisation that walks all 65536 units.
    static const AsciiUpperTable table;
    return table;
}

}  // namespace

std::u16string UpperOneToOne(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](char32_t c) {
        const char32_t u = Upper(c);
        // The uppercase is taken only when it needs as many units as the original, so the output
        // has exactly text.size() units and offsets stay aligned. A lone surrogate maps to itself.
        AppendCodePoint(out, (u < 0x10000) == (c < 0x10000) ? u : c);
    });
    return out;
}

void AppendUpper(std::u16string& out, std::u16string_view text) { AppendMapped(out, text, Upper); }

void AppendLower(std::u16string& out, std::u16string_view text) { AppendMapped(out, text, Lower); }

void AppendFirstUpper(std::u16string& out, std::u16string_view text)
{
    bool first = true;
    AppendMapped(out, text, [&first](char32_t c) {
        if (!first)
            return Lower(c);
        first = false;
        // Only a to z are raised on the first code point; anything else there stays as typed. So
        // "hELLO" gives "Hello" and "1ABC" gives "1abc".
        return (c >= U'a' && c <= U'z') ? static_cast<char32_t>(c - 0x20) : c;
    });
}

CaseShape ShapeOf(std::u16string_view match)
{
    std::size_t upper = 0, lower = 0;
    bool firstUpper = false;
    ForEachCodePoint(match, [&](char32_t c) {
        const auto point = static_cast<UChar32>(c);
        // A title-case letter (U+01C5) is the upper case of a word's first letter.
        const bool isUpper = u_hasBinaryProperty(point, UCHAR_UPPERCASE) || u_istitle(point);
        const bool isLower = !isUpper && u_hasBinaryProperty(point, UCHAR_LOWERCASE);
        // firstUpper marks an upper-case letter seen before any other cased letter; caseless
        // characters such as digits count neither way.
        if (isUpper && upper + lower == 0)
            firstUpper = true;
        upper += isUpper ? 1 : 0;
        lower += isLower ? 1 : 0;
    });
    if (upper + lower == 0)
        return CaseShape::AsTyped;
    // "Colour" gives FirstUpper, and so does a single capital such as "C". "COLOUR" gives Upper
    // and "colour" gives Lower. "cOLOUR", "ColoUr" and "123" stay AsTyped.
    if (upper == 1 && firstUpper)
        return CaseShape::FirstUpper;
    if (lower == 0)
        return CaseShape::Upper;
    return upper == 0 ? CaseShape::Lower : CaseShape::AsTyped;
}

std::u16string Shaped(std::u16string_view text, CaseShape shape)
{
    std::u16string out;
    out.reserve(text.size());
    switch (shape) {
    case CaseShape::AsTyped:
        out.assign(text);
        break;
    case CaseShape::Upper:
        AppendUpper(out, text);
        break;
    case CaseShape::Lower:
        AppendLower(out, text);
        break;
    // Unlike AppendFirstUpper, this title-cases the first cased code point wherever it sits and
    // keeps the rest as typed: "3d model" becomes "3D model".
    case CaseShape::FirstUpper: {
        bool done = false;
        AppendMapped(out, text, [&done](char32_t c) {
            if (done || !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED))
                return c;
            done = true;
            return static_cast<char32_t>(u_totitle(static_cast<UChar32>(c)));
        });
        break;
    }
    }
    return out;
}

bool StartsWordAfter(char32_t c)
{
    // Controls, blank, !"#$%& ( *+,-. < ? [ { and the middle dot.
    return c <= U'&' || c == U'(' || (c >= U'*' && c <= U'.') || c == U'<' || c == U'?' || c == U'[' ||
           c == U'{' || c == U'\u00B7';
}

void AppendWordsCapitalized(std::u16string& out, std::u16string_view text)
{
    bool wordStart = true;
    AppendMapped(out, text, [&wordStart](char32_t c) {
        // The apostrophe is transparent: "'tis" still capitalises the t.
        if (c == U'\'')
            return c;
        // "hello-WORLD" gives "Hello-World", since '-' makes the next character start a word.
        const char32_t mapped = wordStart ? Upper(c) : Lower(c);
        wordStart = StartsWordAfter(c);
        return mapped;
    });
}

char16_t AsciiUpperOf(char16_t unit) { return Table().upper[unit]; }

std::u16string_view AsciiPreimages(char16_t asciiUpper)
{
    // The view points into the static table and stays valid for the rest of the program. A
    // non-ASCII argument gives an empty view.
    return asciiUpper < 0x80 ? std::u16string_view(Table().preimages[asciiUpper]) : std::u16string_view();
}

bool AsciiUpperIsBmpOnly() { return Table().bmpOnly; }

}  // namespace sorvane::replace_detail
