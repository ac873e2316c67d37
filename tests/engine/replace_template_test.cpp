// The replacement syntax: parsing once, expanding per match, and the case
// conversions it offers. Matches are built by hand here, so every row shows
// exactly which groups took part.
#include "engine/replace_case.h"
#include "engine/replace_template.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorvane::replace_detail {
namespace {

constexpr std::size_t U = kUnsetOffset;

// A match of "hello-WORLD" in the changed text "<<[ab]x hello-WORLD end",
// searched from after the copied tail "[ab]".
//   window:  [ab]x hello-WORLD end
//   offset:  0123456789012345678901
struct HandMadeMatch {
    std::u16string_view changedHead = u"<<[ab]";
    std::u16string_view window = u"[ab]x hello-WORLD end";
    // Groups 0..12: 1 hello, 2 WORLD, 3 unset, 4 "x hello" (partly in the
    // searched text before the match, as a lookbehind may capture), 5..11
    // unset, 12 end.
    std::vector<std::size_t> offsets = {6, 17, 6, 11, 12, 17, U, U, 4, 11, U, U, U, U,
                                        U, U, U, U, U, U, U, U, U, U, 18, 21};

    MatchView View(int groupCount) const { return MatchView{window, 4, offsets.data(), groupCount, changedHead}; }
};

const GroupNames kNames = {
    {u"first", {1}}, {u"second", {2}}, {u"gone", {3}}, {u"dup", {3, 2}}, {u"with_9", {12}},
};

std::u16string Expand(std::u16string_view replacement, int groupCount)
{
    const ReplacementTemplate parsed(replacement, kNames);
    std::u16string out = u"=";  // expansion appends; what was there stays
    parsed.Expand(HandMadeMatch{}.View(groupCount), out);
    return out.substr(1);
}

struct ExpandRow {
    const char* name;
    std::u16string_view replacement;
    std::u16string_view withTwelveGroups;  // group count 12
    std::u16string_view withTwoGroups;     // group count 2
};

const ExpandRow kExpandRows[] = {
    {"plain text", u"abc", u"abc", u"abc"},
    {"empty", u"", u"", u""},
    {"dollar dollar", u"$$", u"$", u"$"},
    {"backslash dollar", u"\\$", u"$", u"$"},
    {"backslash backslash", u"\\\\", u"\\", u"\\"},
    {"escaped dollar before digit", u"\\$1", u"$1", u"$1"},
    {"dollar dollar before digit", u"$$1", u"$1", u"$1"},
    {"dollar digit", u"$1", u"hello", u"hello"},
    {"backslash digit", u"\\2", u"WORLD", u"WORLD"},
    {"group zero", u"$0", u"hello-WORLD", u"hello-WORLD"},
    {"two digits within the group count", u"$12", u"end", u"hello2"},
    {"two digits above the group count", u"$13", u"hello3", u"hello3"},
    {"two digits with a leading zero", u"$02", u"WORLD", u"WORLD"},
    {"backslash two digits", u"\\12", u"end", u"hello2"},
    {"digits between text", u"<$1|$2>", u"<hello|WORLD>", u"<hello|WORLD>"},
    {"group that did not take part", u"[$3]", u"[]", u"[]"},
    {"group above the group count", u"[$4]", u"[x hello]", u"[]"},
    {"group captured before the search start", u"$4", u"x hello", u""},
    {"braced number", u"${2}", u"WORLD", u"WORLD"},
    {"braced two-digit number ignores the group count", u"${12}", u"end", u""},
    {"braced number with zeros", u"${0002}", u"WORLD", u"WORLD"},
    {"braced number above any group", u"[${99999999999999999999}]", u"[]", u"[]"},
    {"braced name", u"${first}", u"hello", u"hello"},
    {"braced name with digit and underscore", u"${with_9}", u"end", u""},
    {"braced unknown name stays", u"${x}", u"${x}", u"${x}"},
    {"braced name of a group that did not take part", u"[${gone}]", u"[]", u"[]"},
    {"duplicate name takes the group that took part", u"${dup}", u"WORLD", u"WORLD"},
    {"braces holding no name or number", u"${1x}", u"${1x}", u"${1x}"},
    {"empty braces", u"${}", u"${}", u"${}"},
    {"unclosed brace", u"${first", u"${first", u"${first"},
    {"g name", u"\\g<second>", u"WORLD", u"WORLD"},
    {"g unknown name inserts nothing", u"[\\g<x>]", u"[]", u"[]"},
    {"g name with a digit is no reference", u"\\g<a1>", u"\\g<a1>", u"\\g<a1>"},
    {"g empty name is no reference", u"\\g<>", u"\\g<>", u"\\g<>"},
    {"g without angle bracket", u"\\g1", u"\\g1", u"\\g1"},
    {"dollar ampersand", u"$&", u"hello-WORLD", u"hello-WORLD"},
    {"backslash ampersand", u"\\&", u"hello-WORLD", u"hello-WORLD"},
    {"dollar backquote", u"$`", u"<<[ab]x ", u"<<[ab]x "},
    {"backslash backquote", u"\\`", u"<<[ab]x ", u"<<[ab]x "},
    {"dollar quote", u"$'", u" end", u" end"},
    {"backslash quote", u"\\'", u" end", u" end"},
    {"dollar plus", u"$+", u"end", u"WORLD"},
    {"backslash plus", u"\\+", u"end", u"WORLD"},
    {"dollar underscore", u"$_", u"<<[ab]x hello-WORLD end", u"<<[ab]x hello-WORLD end"},
    {"backslash underscore has no meaning", u"\\_", u"\\_", u"\\_"},
    {"upper", u"\\U1", u"HELLO", u"HELLO"},
    {"upper lower-case letter", u"\\u1", u"HELLO", u"HELLO"},
    {"lower", u"\\L2", u"world", u"world"},
    {"lower lower-case letter", u"\\l2", u"world", u"world"},
    {"first upper", u"\\F2", u"World", u"World"},
    {"first upper lower-case letter", u"\\f1", u"Hello", u"Hello"},
    {"words", u"\\I4", u"X Hello", u""},
    {"words lower-case letter", u"\\i2", u"World", u"World"},
    {"conversion with two digits", u"\\U12", u"END", u"HELLO2"},
    {"conversion of a group that did not take part", u"[\\U3]", u"[]", u"[]"},
    {"conversion without a digit", u"\\Ux", u"\\Ux", u"\\Ux"},
    {"conversion at the end", u"a\\U", u"a\\U", u"a\\U"},
    {"dollar at the end", u"a$", u"a$", u"a$"},
    {"backslash at the end", u"a\\", u"a\\", u"a\\"},
    {"lone dollar", u"$", u"$", u"$"},
    {"lone backslash", u"\\", u"\\", u"\\"},
    {"reference then trailing dollar", u"$1$", u"hello$", u"hello$"},
    {"backslash n is no line break", u"\\n", u"\\n", u"\\n"},
    {"other dollar", u"$x", u"$x", u"$x"},
    {"other dollar swallows a backslash", u"$\\1", u"$\\1", u"$\\1"},
    {"escaped dollar then trailing dollar", u"\\$$", u"$$", u"$$"},
    {"two-digit reference ending the text", u"a$12", u"aend", u"ahello2"},
};

TEST(ReplaceTemplate, ExpandsEveryRowOfTheSyntax)
{
    for (const ExpandRow& row : kExpandRows) {
        EXPECT_EQ(ToUtf8(Expand(row.replacement, 12)), ToUtf8(row.withTwelveGroups)) << row.name << " (12 groups)";
        EXPECT_EQ(ToUtf8(Expand(row.replacement, 2)), ToUtf8(row.withTwoGroups)) << row.name << " (2 groups)";
    }
}

TEST(ReplaceTemplate, DollarPlusWithoutGroupsIsTheWholeMatch)
{
    EXPECT_EQ(ToUtf8(Expand(u"$+", 0)), "hello-WORLD");
}

TEST(ReplaceTemplate, ParsesOnceIntoTokens)
{
    const ReplacementTemplate parsed(u"a$$b${x}\\g<x>$1", kNames);
    ASSERT_EQ(parsed.Tokens().size(), 2u);
    EXPECT_EQ(parsed.Tokens()[0].kind, TokenKind::Literal);
    EXPECT_EQ(ToUtf8(parsed.Tokens()[0].text), "a$b${x}");
    EXPECT_EQ(parsed.Tokens()[1].kind, TokenKind::Group);
    EXPECT_EQ(parsed.Tokens()[1].group, 1);
    EXPECT_EQ(parsed.Tokens()[1].secondDigit, -1);

    const ReplacementTemplate twoDigits(u"\\F12", kNames);
    ASSERT_EQ(twoDigits.Tokens().size(), 1u);
    EXPECT_EQ(twoDigits.Tokens()[0].group, 1);
    EXPECT_EQ(twoDigits.Tokens()[0].secondDigit, 2);
    EXPECT_EQ(twoDigits.Tokens()[0].conversion, CaseConversion::FirstUpper);
}

struct ConversionRow {
    const char* name;
    void (*convert)(std::u16string&, std::u16string_view);
    std::u16string_view in;
    std::u16string_view out;
};

const ConversionRow kConversionRows[] = {
    {"upper ascii", AppendUpper, u"Hello, World", u"HELLO, WORLD"},
    {"upper accented", AppendUpper, u"café", u"CAFÉ"},
    {"upper keeps length (sharp s)", AppendUpper, u"straße", u"STRAßE"},
    {"upper outside the BMP", AppendUpper, u"\U00010428", u"\U00010400"},
    {"upper lone surrogate", AppendUpper, u"a\xD800", u"A\xD800"},
    {"lower", AppendLower, u"ÀÉ Straße", u"àé straße"},
    {"lower dotted capital I", AppendLower, u"\u0130", u"i"},
    {"first upper", AppendFirstUpper, u"hELLO wORLD", u"Hello world"},
    {"first upper leaves a non-ASCII first letter", AppendFirstUpper, u"éCOLE", u"école"},
    {"first upper keeps a capital non-ASCII first letter", AppendFirstUpper, u"ÉCOLE", u"École"},
    {"first upper after a digit", AppendFirstUpper, u"1ABC", u"1abc"},
    {"first upper empty", AppendFirstUpper, u"", u""},
    {"words", AppendWordsCapitalized, u"hello WORLD", u"Hello World"},
    {"words non-ASCII", AppendWordsCapitalized, u"élan VITAL", u"Élan Vital"},
    {"words leading apostrophe", AppendWordsCapitalized, u"'tis", u"'Tis"},
    {"words apostrophe inside", AppendWordsCapitalized, u"o'neil", u"O'neil"},
    {"words apostrophe after a space", AppendWordsCapitalized, u"a 'b", u"A 'B"},
    {"words digit cancels", AppendWordsCapitalized, u"1st place", u"1st Place"},
    {"words closing parenthesis starts nothing", AppendWordsCapitalized, u"a(b)c", u"A(B)c"},
    {"words 42 to 46", AppendWordsCapitalized, u"a*b+c,d-e.f", u"A*B+C,D-E.F"},
    {"words slash starts nothing", AppendWordsCapitalized, u"a/b", u"A/b"},
    {"words 60 63 91 123", AppendWordsCapitalized, u"a<b?c[d{e", u"A<B?C[D{E"},
    {"words 61 62 starts nothing", AppendWordsCapitalized, u"a=b>c", u"A=b>c"},
    {"words middle dot", AppendWordsCapitalized, u"a\u00B7b", u"A\u00B7B"},
    {"words 33 to 38", AppendWordsCapitalized, u"a!b\"c#d$e%f&g", u"A!B\"C#D$E%F&G"},
    {"words control characters", AppendWordsCapitalized, u"a\tb\rc\x01" u"d", u"A\tB\rC\x01" u"D"},
    {"words no-break space starts nothing", AppendWordsCapitalized, u"a\u00A0b", u"A\u00A0b"},
    {"words underscore starts nothing", AppendWordsCapitalized, u"a_b", u"A_b"},
};

TEST(ReplaceCase, ConvertsEveryRow)
{
    for (const ConversionRow& row : kConversionRows) {
        std::u16string out;
        row.convert(out, row.in);
        EXPECT_EQ(ToUtf8(out), ToUtf8(row.out)) << row.name;
    }
}

TEST(ReplaceCase, WordStartsAreExactlyTheListedCodes)
{
    for (char32_t c = 0; c < 0x300; ++c) {
        const bool listed = c <= 38 || c == 40 || (c >= 42 && c <= 46) || c == 60 || c == 63 || c == 91 ||
                            c == 123 || c == 183;
        EXPECT_EQ(StartsWordAfter(c), listed) << "code " << static_cast<unsigned>(c);
    }
}

TEST(ReplaceCase, OneToOneUpperKeepsPositions)
{
    EXPECT_EQ(ToUtf8(UpperOneToOne(u"straße ﬁ ı ſ \U00010428")), ToUtf8(u"STRAßE ﬁ I S \U00010400"));
    EXPECT_EQ(UpperOneToOne(u"a\xDC00").size(), 2u);
}

TEST(ReplaceCase, AsciiUpperTableHoldsTheNonAsciiPreimages)
{
    EXPECT_EQ(AsciiUpperOf(u'a'), u'A');
    EXPECT_EQ(AsciiUpperOf(u'A'), u'A');
    EXPECT_EQ(AsciiUpperOf(u'1'), u'1');
    EXPECT_EQ(AsciiUpperOf(u'\0'), u'\0');
    EXPECT_EQ(AsciiUpperOf(u'\u0131'), u'I');  // dotless i
    EXPECT_EQ(AsciiUpperOf(u'\u017F'), u'S');  // long s
    EXPECT_EQ(AsciiUpperOf(u'\u212A'), kNotAscii);  // Kelvin sign lower-cases to k but is its own upper case
    EXPECT_EQ(AsciiUpperOf(u'é'), kNotAscii);
    EXPECT_EQ(AsciiUpperOf(u'\xD800'), kNotAscii);
    EXPECT_TRUE(AsciiUpperIsBmpOnly());
    EXPECT_EQ(AsciiPreimages(u'I'), u"Ii\u0131");
    EXPECT_EQ(AsciiPreimages(u'S'), u"Ss\u017F");
    EXPECT_EQ(AsciiPreimages(u'K'), u"Kk");
    EXPECT_EQ(AsciiPreimages(u'1'), u"1");
}

}  // namespace
}  // namespace sorvane::replace_detail
