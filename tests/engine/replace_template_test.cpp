// The replacement syntax: parsing once, expanding per match, and the case
// conversions it offers. Matches are built by hand here, so every row shows
// exactly which groups took part.
#include "engine/replace_case.h"
#include "engine/replace_template.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane::replace_detail {
namespace {

// Short name so the offset table reads as columns; a group whose pair holds it did not take part.
constexpr std::size_t U = kUnsetOffset;

// A match of "hello-WORLD" in the changed text "<<[ab]x hello-WORLD end",
// searched from after the copied tail "[ab]".
//   window:  [ab]x hello-WORLD end
//   offset:  0123456789012345678901
struct HandMadeMatch {
    // The changed text already written ahead of the window; it ends with [ab], the same units the
    // window starts with.
    std::u16string_view changedHead = u"<<[ab]";
    // Matching starts at offset 4, after the copied [ab]; the match is hello-WORLD at 6 to 17.
    std::u16string_view window = u"[ab]x hello-WORLD end";
    // Groups 0..12: 1 hello, 2 WORLD, 3 unset, 4 "x hello" (partly in the
    // searched text before the match, as a lookbehind may capture), 5..11
    // unset, 12 end.
    std::vector<std::size_t> offsets = {6, 17, 6, 11, 12, 17, U, U, 4, 11, U, U, U, U,
                                        U, U, U, U, U, U, U, U, U, U, 18, 21};

    // The group count comes from the caller, so one set of offsets serves as a 12-group and a
    // 2-group match.
    MatchView View(int groupCount) const { return MatchView{window, 4, offsets.data(), groupCount, changedHead}; }
};

// Each name lists its group numbers; dup names the unset group 3 before group 2, and gone names
// only the unset group 3.
const GroupNames kNames = {
    {u"first", {1}}, {u"second", {2}}, {u"gone", {3}}, {u"dup", {3, 2}}, {u"with_9", {12}},
};

// Parses the replacement with kNames and expands it against HandMadeMatch.
std::u16string Expand(std::u16string_view replacement, int groupCount)
{
    const ReplacementTemplate parsed(replacement, kNames);
    std::u16string out = u"=";  // expansion appends; what was there stays
    parsed.Expand(HandMadeMatch{}.View(groupCount), out);
    // Drops the marker, returning only what expansion added.
    return out.substr(1);
}

struct ExpandRow {
    const char* name;
    std::u16string_view replacement;
    std::u16string_view withTwelveGroups;  // group count 12
    std::u16string_view withTwoGroups;     // group count 2
};

// Two-digit references read both digits only when that group exists: $12 is group 12, end, with 12
// groups, and group 1 plus 2 with 2 groups. Groups above the count, like $4 with 2, insert
// nothing. Braces always take the whole number, so ${12} with 2 groups inserts nothing rather than
// hello2. $` joins changedHead with the window from offset 4 up to the match, giving <<[ab]x ; $_
// runs on to the window's end. $+ is the highest group that took part, 12 or 2.
const ExpandRow kExpandRows[] = {
    {"PlainText", u"abc", u"abc", u"abc"},
    {"Empty", u"", u"", u""},
    {"DollarDollar", u"$$", u"$", u"$"},
    {"BackslashDollar", u"\\$", u"$", u"$"},
    {"BackslashBackslash", u"\\\\", u"\\", u"\\"},
    {"EscapedDollarBeforeDigit", u"\\$1", u"$1", u"$1"},
    {"DollarDollarBeforeDigit", u"$$1", u"$1", u"$1"},
    {"DollarDigit", u"$1", u"hello", u"hello"},
    {"BackslashDigit", u"\\2", u"WORLD", u"WORLD"},
    {"GroupZero", u"$0", u"hello-WORLD", u"hello-WORLD"},
    {"TwoDigitsWithinTheGroupCount", u"$12", u"end", u"hello2"},
    {"TwoDigitsAboveTheGroupCount", u"$13", u"hello3", u"hello3"},
    {"TwoDigitsWithALeadingZero", u"$02", u"WORLD", u"WORLD"},
    {"BackslashTwoDigits", u"\\12", u"end", u"hello2"},
    {"DigitsBetweenText", u"<$1|$2>", u"<hello|WORLD>", u"<hello|WORLD>"},
    {"GroupThatDidNotTakePart", u"[$3]", u"[]", u"[]"},
    {"GroupAboveTheGroupCount", u"[$4]", u"[x hello]", u"[]"},
    {"GroupCapturedBeforeTheSearchStart", u"$4", u"x hello", u""},
    {"BracedNumber", u"${2}", u"WORLD", u"WORLD"},
    {"BracedTwoDigitNumberIgnoresTheGroupCount", u"${12}", u"end", u""},
    {"BracedNumberWithZeros", u"${0002}", u"WORLD", u"WORLD"},
    {"BracedNumberAboveAnyGroup", u"[${99999999999999999999}]", u"[]", u"[]"},
    {"BracedName", u"${first}", u"hello", u"hello"},
    {"BracedNameWithDigitAndUnderscore", u"${with_9}", u"end", u""},
    {"BracedUnknownNameStays", u"${x}", u"${x}", u"${x}"},
    {"BracedNameOfAGroupThatDidNotTakePart", u"[${gone}]", u"[]", u"[]"},
    {"DuplicateNameTakesTheGroupThatTookPart", u"${dup}", u"WORLD", u"WORLD"},
    {"BracesHoldingNoNameOrNumber", u"${1x}", u"${1x}", u"${1x}"},
    {"EmptyBraces", u"${}", u"${}", u"${}"},
    {"UnclosedBrace", u"${first", u"${first", u"${first"},
    {"GName", u"\\g<second>", u"WORLD", u"WORLD"},
    {"GUnknownNameInsertsNothing", u"[\\g<x>]", u"[]", u"[]"},
    {"GNameWithADigitIsNoReference", u"\\g<a1>", u"\\g<a1>", u"\\g<a1>"},
    {"GEmptyNameIsNoReference", u"\\g<>", u"\\g<>", u"\\g<>"},
    {"GWithoutAngleBracket", u"\\g1", u"\\g1", u"\\g1"},
    {"DollarAmpersand", u"$&", u"hello-WORLD", u"hello-WORLD"},
    {"BackslashAmpersand", u"\\&", u"hello-WORLD", u"hello-WORLD"},
    {"DollarBackquote", u"$`", u"<<[ab]x ", u"<<[ab]x "},
    {"BackslashBackquote", u"\\`", u"<<[ab]x ", u"<<[ab]x "},
    {"DollarQuote", u"$'", u" end", u" end"},
    {"BackslashQuote", u"\\'", u" end", u" end"},
    {"DollarPlus", u"$+", u"end", u"WORLD"},
    {"BackslashPlus", u"\\+", u"end", u"WORLD"},
    {"DollarUnderscore", u"$_", u"<<[ab]x hello-WORLD end", u"<<[ab]x hello-WORLD end"},
    {"BackslashUnderscoreHasNoMeaning", u"\\_", u"\\_", u"\\_"},
    {"Upper", u"\\U1", u"HELLO", u"HELLO"},
    {"UpperLowerCaseLetter", u"\\u1", u"HELLO", u"HELLO"},
    {"Lower", u"\\L2", u"world", u"world"},
    {"LowerLowerCaseLetter", u"\\l2", u"world", u"world"},
    {"FirstUpper", u"\\F2", u"World", u"World"},
    {"FirstUpperLowerCaseLetter", u"\\f1", u"Hello", u"Hello"},
    {"Words", u"\\I4", u"X Hello", u""},
    {"WordsLowerCaseLetter", u"\\i2", u"World", u"World"},
    {"ConversionWithTwoDigits", u"\\U12", u"END", u"HELLO2"},
    {"ConversionOfAGroupThatDidNotTakePart", u"[\\U3]", u"[]", u"[]"},
    {"ConversionWithoutADigit", u"\\Ux", u"\\Ux", u"\\Ux"},
    {"ConversionAtTheEnd", u"a\\U", u"a\\U", u"a\\U"},
    {"DollarAtTheEnd", u"a$", u"a$", u"a$"},
    {"BackslashAtTheEnd", u"a\\", u"a\\", u"a\\"},
    {"LoneDollar", u"$", u"$", u"$"},
    {"LoneBackslash", u"\\", u"\\", u"\\"},
    {"ReferenceThenTrailingDollar", u"$1$", u"hello$", u"hello$"},
    {"BackslashNIsNoLineBreak", u"\\n", u"\\n", u"\\n"},
    {"OtherDollar", u"$x", u"$x", u"$x"},
    {"OtherDollarSwallowsABackslash", u"$\\1", u"$\\1", u"$\\1"},
    {"EscapedDollarThenTrailingDollar", u"\\$$", u"$$", u"$$"},
    {"TwoDigitReferenceEndingTheText", u"a$12", u"aend", u"ahello2"},
};

class ReplaceTemplateTest : public ::testing::TestWithParam<ExpandRow> {};

TEST_P(ReplaceTemplateTest, ExpandsEveryRowOfTheSyntax)
{
    const ExpandRow& row = GetParam();
    // Every row is expanded twice, once with each group count.
    EXPECT_EQ(ToUtf8(Expand(row.replacement, 12)), ToUtf8(row.withTwelveGroups)) << "12 groups";
    EXPECT_EQ(ToUtf8(Expand(row.replacement, 2)), ToUtf8(row.withTwoGroups)) << "2 groups";
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceTemplateTest, ::testing::ValuesIn(kExpandRows),
                         [](const auto& row) { return std::string(row.param.name); });

// With no groups at all, $+ falls back to group 0.
TEST(ReplaceTemplate, DollarPlusWithoutGroupsIsTheWholeMatch)
{
    EXPECT_EQ(ToUtf8(Expand(u"$+", 0)), "hello-WORLD");
}

TEST(ReplaceTemplate, ParsesOnceIntoTokens)
{
    // $$ becomes $, the unknown ${x} stays as text and the unknown \g<x> adds nothing, so a$b${x}
    // merges into one literal token ahead of the group.
    const ReplacementTemplate parsed(u"a$$b${x}\\g<x>$1", kNames);
    ASSERT_EQ(parsed.Tokens().size(), 2u);
    EXPECT_EQ(parsed.Tokens()[0].kind, TokenKind::Literal);
    EXPECT_EQ(ToUtf8(parsed.Tokens()[0].text), "a$b${x}");
    EXPECT_EQ(parsed.Tokens()[1].kind, TokenKind::Group);
    EXPECT_EQ(parsed.Tokens()[1].group, 1);
    // -1 means no digit follows the first one.
    EXPECT_EQ(parsed.Tokens()[1].secondDigit, -1);

    // Group 1 plus a second digit 2 is kept unresolved, since whether it means group 12 depends on
    // the group count of each match.
    const ReplacementTemplate twoDigits(u"\\F12", kNames);
    ASSERT_EQ(twoDigits.Tokens().size(), 1u);
    EXPECT_EQ(twoDigits.Tokens()[0].group, 1);
    EXPECT_EQ(twoDigits.Tokens()[0].secondDigit, 2);
    EXPECT_EQ(twoDigits.Tokens()[0].conversion, CaseConversion::FirstUpper);
}

struct ConversionRow {
    const char* name;
    // Each converter appends the converted text to its first argument.
    void (*convert)(std::u16string&, std::u16string_view);
    std::u16string_view in;
    std::u16string_view out;
};

// Upper uses one-to-one mappings, so ß stays and lone surrogates pass through. FirstUpper lowers
// the rest and raises the first character only when it is an ASCII letter, leaving é but keeping
// É. Words capitalizes any letter, ASCII or not, after the text start or a listed start character.
// An apostrophe passes the pending capital on, and a digit or other unlisted character cancels it,
// as 'tis, 1st and o'neil show.
const ConversionRow kConversionRows[] = {
    {"UpperAscii", AppendUpper, u"Hello, World", u"HELLO, WORLD"},
    {"UpperAccented", AppendUpper, u"café", u"CAFÉ"},
    {"UpperKeepsLengthSharpS", AppendUpper, u"straße", u"STRAßE"},
    {"UpperOutsideTheBmp", AppendUpper, u"\U00010428", u"\U00010400"},
    {"UpperLoneSurrogate", AppendUpper, u"a\xD800", u"A\xD800"},
    {"Lower", AppendLower, u"ÀÉ Straße", u"àé straße"},
    {"LowerDottedCapitalI", AppendLower, u"\u0130", u"i"},
    {"FirstUpper", AppendFirstUpper, u"hELLO wORLD", u"Hello world"},
    {"FirstUpperLeavesANonAsciiFirstLetter", AppendFirstUpper, u"éCOLE", u"école"},
    {"FirstUpperKeepsACapitalNonAsciiFirstLetter", AppendFirstUpper, u"ÉCOLE", u"École"},
    {"FirstUpperAfterADigit", AppendFirstUpper, u"1ABC", u"1abc"},
    {"FirstUpperEmpty", AppendFirstUpper, u"", u""},
    {"Words", AppendWordsCapitalized, u"hello WORLD", u"Hello World"},
    {"WordsNonAscii", AppendWordsCapitalized, u"élan VITAL", u"Élan Vital"},
    {"WordsLeadingApostrophe", AppendWordsCapitalized, u"'tis", u"'Tis"},
    {"WordsApostropheInside", AppendWordsCapitalized, u"o'neil", u"O'neil"},
    {"WordsApostropheAfterASpace", AppendWordsCapitalized, u"a 'b", u"A 'B"},
    {"WordsDigitCancels", AppendWordsCapitalized, u"1st place", u"1st Place"},
    {"WordsClosingParenthesisStartsNothing", AppendWordsCapitalized, u"a(b)c", u"A(B)c"},
    {"Words42To46", AppendWordsCapitalized, u"a*b+c,d-e.f", u"A*B+C,D-E.F"},
    {"WordsSlashStartsNothing", AppendWordsCapitalized, u"a/b", u"A/b"},
    {"Words60And63And91And123", AppendWordsCapitalized, u"a<b?c[d{e", u"A<B?C[D{E"},
    {"Words61And62StartNothing", AppendWordsCapitalized, u"a=b>c", u"A=b>c"},
    {"WordsMiddleDot", AppendWordsCapitalized, u"a\u00B7b", u"A\u00B7B"},
    {"Words33To38", AppendWordsCapitalized, u"a!b\"c#d$e%f&g", u"A!B\"C#D$E%F&G"},
    {"WordsControlCharacters", AppendWordsCapitalized, u"a\tb\rc\x01" u"d", u"A\tB\rC\x01" u"D"},
    {"WordsNoBreakSpaceStartsNothing", AppendWordsCapitalized, u"a\u00A0b", u"A\u00A0b"},
    {"WordsUnderscoreStartsNothing", AppendWordsCapitalized, u"a_b", u"A_b"},
};

class ReplaceCaseTest : public ::testing::TestWithParam<ConversionRow> {};

TEST_P(ReplaceCaseTest, ConvertsEveryRow)
{
    const ConversionRow& row = GetParam();
    std::u16string out;
    // out starts empty, so it ends as exactly the converted text.
    row.convert(out, row.in);
    EXPECT_EQ(ToUtf8(out), ToUtf8(row.out));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceCaseTest, ::testing::ValuesIn(kConversionRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReplaceCase, WordStartsAreExactlyTheListedCodes)
{
    // Checks every code below 0x300. The starts are 0 to 38, which covers controls, space and ! to
    // &, then (, * to ., <, ?, [, { and the middle dot; apostrophe and ) are left out.
    for (char32_t c = 0; c < 0x300; ++c) {
        const bool listed = c <= 38 || c == 40 || (c >= 42 && c <= 46) || c == 60 || c == 63 || c == 91 ||
                            c == 123 || c == 183;
        EXPECT_EQ(StartsWordAfter(c), listed) << "code " << static_cast<unsigned>(c);
    }
}

TEST(ReplaceCase, OneToOneUpperKeepsPositions)
{
    EXPECT_EQ(ToUtf8(UpperOneToOne(u"straße ﬁ ı ſ \U00010428")), ToUtf8(u"STRAßE ﬁ I S \U00010400"));
    // A lone low surrogate is kept, so the length stays 2.
    EXPECT_EQ(UpperOneToOne(u"a\xDC00").size(), 2u);
}

TEST(ReplaceCase, AsciiUpperTableHoldsTheNonAsciiPreimages)
{
    // Gives the ASCII upper case of a unit whose upper case is ASCII, else kNotAscii.
    EXPECT_EQ(AsciiUpperOf(u'a'), u'A');
    EXPECT_EQ(AsciiUpperOf(u'A'), u'A');
    EXPECT_EQ(AsciiUpperOf(u'1'), u'1');
    EXPECT_EQ(AsciiUpperOf(u'\0'), u'\0');
    EXPECT_EQ(AsciiUpperOf(u'\u0131'), u'I');  // dotless i
    EXPECT_EQ(AsciiUpperOf(u'\u017F'), u'S');  // long s
    EXPECT_EQ(AsciiUpperOf(u'\u212A'), kNotAscii);  // Kelvin sign lower-cases to k but is its own upper case
    EXPECT_EQ(AsciiUpperOf(u'é'), kNotAscii);
    EXPECT_EQ(AsciiUpperOf(u'\xD800'), kNotAscii);
    // Expects no character outside the BMP to have an ASCII upper case.
    EXPECT_TRUE(AsciiUpperIsBmpOnly());
    // AsciiPreimages lists, in order, the units whose AsciiUpperOf is the given letter; K lacks
    // the Kelvin sign, which AsciiUpperOf rejects.
    EXPECT_EQ(AsciiPreimages(u'I'), u"Ii\u0131");
    EXPECT_EQ(AsciiPreimages(u'S'), u"Ss\u017F");
    EXPECT_EQ(AsciiPreimages(u'K'), u"Kk");
    EXPECT_EQ(AsciiPreimages(u'1'), u"1");
}

}  // namespace
}  // namespace sorvane::replace_detail
