#pragma once
// Case mappings of the replace engine.
//
// Every mapping here is ICU's simple (one code point to one code point)
// mapping, applied code point by code point with no locale and no context.
// That keeps lengths stable, which the caseless plain search relies on (the
// replacements are made in the unconverted text at the positions found in the
// converted one), and it keeps the \U \L \F \I conversions in step with it:
// "straße" upper-cases to "STRAßE", never to "STRASSE". Lone surrogates pass
// through unchanged.
#include <string>
#include <string_view>

namespace sorvane::replace_detail {

// The text with every code point mapped to its simple upper case. A mapping
// that would change the number of UTF-16 code units keeps the original code
// point, so positions in the result equal positions in `text`.
std::u16string UpperOneToOne(std::u16string_view text);

// The conversions of the replacement syntax, appended to `out`.
void AppendUpper(std::u16string& out, std::u16string_view text);        // \U
void AppendLower(std::u16string& out, std::u16string_view text);        // \L
void AppendFirstUpper(std::u16string& out, std::u16string_view text);   // \F
void AppendWordsCapitalized(std::u16string& out, std::u16string_view text);  // \I

// The case shape of a matched text, which a replacement takes when case is
// preserved: every cased letter upper, every one lower, the first upper and
// the rest lower (also a lone capital: "A" is a word's first letter), or
// none of these (mixed, or no cased letter), when the replacement stays as
// typed.
enum class CaseShape { AsTyped, Upper, Lower, FirstUpper };
CaseShape ShapeOf(std::u16string_view match);

// `text` given the shape: all upper, all lower, or its first cased letter
// upper and the rest as typed; as it is for AsTyped.
std::u16string Shaped(std::u16string_view text, CaseShape shape);

// True for the characters after which conversion I starts a new word.
bool StartsWordAfter(char32_t c);

// For the caseless search of an ASCII find text: the ASCII character that a
// UTF-16 code unit upper-cases to, or kNotAscii when its upper case is not
// ASCII (or the code unit is a surrogate). Besides the ASCII letters this covers the
// few non-ASCII characters whose simple upper case is ASCII (U+0131 dotless
// i, U+017F long s); they are found from ICU's tables, not listed by hand.
inline constexpr char16_t kNotAscii = 0xFFFF;
char16_t AsciiUpperOf(char16_t unit);

// Every code unit whose AsciiUpperOf is `asciiUpper` (below 0x80).
std::u16string_view AsciiPreimages(char16_t asciiUpper);

// False if some character outside the BMP upper-cases to ASCII, which would
// break the one-code-unit-per-character assumption of the ASCII fast path.
bool AsciiUpperIsBmpOnly();

}  // namespace sorvane::replace_detail
