// Every mode through Replacer, one table of cases with the mode in a column:
// the plain mode (literal find text, exact or by one-to-one upper case), and
// the whole-word and regular-expression modes (pattern settings, the
// replace-all loop over the changing subject, and its edges).
#include "engine/replace.h"
#include "engine/replace_literal.h"
#include "text/error.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// Fields in order: regex, whole word, case sensitive.
constexpr MatchOptions kExact{false, false, true};
constexpr MatchOptions kCaseless{false, false, false};
constexpr MatchOptions kRegex{true, false, true};
constexpr MatchOptions kRegexCaseless{true, false, false};
constexpr MatchOptions kRegexAndWord{true, true, true};
constexpr MatchOptions kWord{false, true, true};
constexpr MatchOptions kWordCaseless{false, true, false};

// Builds a new Replacer for each call, so nothing is cached between rows.
std::u16string Apply(const MatchOptions& options, std::u16string_view search, std::u16string_view replacement,
                     std::u16string_view subject)
{
    return Replacer(search, replacement, options).Apply(subject);
}

struct Row {
    const char* name;
    MatchOptions options;  // the mode
    std::u16string_view search;
    std::u16string_view replacement;
    std::u16string_view subject;
    std::u16string_view expected;
};

const Row kRows[] = {
    // Plain.
    {"Exact", kExact, u"cat", u"dog", u"Cat cat CAT", u"Cat dog CAT"},
    {"Caseless", kCaseless, u"cat", u"dog", u"Cat cat CAT", u"dog dog dog"},
    {"NoOverlap", kExact, u"aa", u"X", u"aaa", u"Xa"},
    {"NoOverlapCaseless", kCaseless, u"aA", u"X", u"aaaa", u"XX"},
    {"NothingFound", kExact, u"z", u"y", u"abc", u"abc"},
    {"EmptyFindText", kExact, u"", u"y", u"abc", u"abc"},
    {"EmptyFindTextCaseless", kCaseless, u"", u"y", u"abc", u"abc"},
    {"EmptySubject", kExact, u"a", u"y", u"", u""},
    {"EmptyReplacement", kExact, u"b", u"", u"abcb", u"ac"},
    {"ReplacementIsLiteral", kExact, u"a", u"$1\\U1$&", u"a", u"$1\\U1$&"},
    {"FindTextIsLiteral", kExact, u"a.c", u"X", u"abc a.c", u"abc X"},
    {"WholeSubject", kExact, u"abc", u"X", u"abc", u"X"},
    {"OtherCharactersKeepTheirCase", kCaseless, u"b", u"x", u"ABC", u"AxC"},
    {"AcrossALineBreak", kExact, u"a\r\nb", u"-", u"a\r\nb\r\n", u"-\r\n"},
    {"SharpSIsNotSs", kCaseless, u"straße", u"X", u"STRASSE", u"STRASSE"},
    {"SharpSMatchesItselfInCapitals", kCaseless, u"straße", u"X", u"STRAßE", u"X"},
    {"AccentedCaseless", kCaseless, u"é", u"e", u"É é", u"e e"},
    {"AccentedFindTextWithAsciiSubjectLetters", kCaseless, u"ÉCOLE", u"x", u"école Ecole", u"x Ecole"},
    {"DotlessIMatchesI", kCaseless, u"i", u"-", u"iIı", u"---"},
    {"LongSMatchesS", kCaseless, u"S", u"-", u"sSſ", u"---"},
    {"DotlessIInALongerFindText", kCaseless, u"bit", u"-", u"BıT bİt", u"- bİt"},
    {"LongSAtTheEndOfTheFindText", kCaseless, u"as", u"-", u"aſ", u"-"},
    {"DotlessIFindTextMatchesI", kCaseless, u"ı", u"-", u"iIı", u"---"},
    {"DotlessIExact", kExact, u"i", u"-", u"iIı", u"-Iı"},
    {"KelvinSignIsNotK", kCaseless, u"k", u"-", u"kK\u212A", u"--\u212A"},
    {"KelvinSignFindText", kCaseless, u"\u212A", u"-", u"kK\u212A", u"kK-"},
    {"SurrogatePair", kExact, u"\U0001F600", u"x", u"a\U0001F600b", u"axb"},
    {"CaselessOutsideTheBmp", kCaseless, u"\U00010428", u"x", u"\U00010400\U00010428", u"xx"},
    {"NulInTheFindText", kCaseless, std::u16string_view(u"a\0b", 3), u"x", std::u16string_view(u"A\0B", 3),
     u"x"},
    {"CaselessDigitsAndSigns", kCaseless, u"1+1", u"2", u"1+1=2", u"2=2"},
    // Whole word.
    {"WholeWordCat", kWord, u"cat", u"dog", u"cat catalog (cat) concat", u"dog catalog (dog) concat"},
    {"WholeWordKeepsTheDotsMeaning", kWord, u"a.c", u"X", u"abc abcd a-c", u"X abcd X"},
    {"WholeWordAfterANonAsciiLetterNeverMatches", kWord, u"café", u"X", u"un café au lait",
     u"un café au lait"},
    {"WholeWordCafeAtTheEndNeverMatches", kWord, u"café", u"X", u"café", u"café"},
    {"WholeWordIsCaseSensitive", kWord, u"cat", u"dog", u"Cat cat", u"Cat dog"},
    {"WholeWordCaseless", kWordCaseless, u"cat", u"dog", u"Cat CAT cats", u"dog dog cats"},
    {"WholeWordUsesTheReplacementSyntax", kWord, u"(\\w)at", u"$1og", u"cat bat", u"cog bog"},
    {"WholeWordFindTextIsNotEscaped", kWord, u"a|b", u"X", u"ab a b", u"XX X X"},
    {"RegexWinsOverWholeWord", kRegexAndWord, u"cat", u"dog", u"concat cat", u"condog dog"},
    // Pattern settings.
    {"CaretOnlyAtTheVeryStart", kRegex, u"^abc", u"X", u"abc abc\r\nabc", u"X abc\r\nabc"},
    {"CaretNotAfterAReplacement", kRegex, u"^a|b", u"X", u"aab", u"XaX"},
    {"DollarAtTheVeryEnd", kRegex, u"abc$", u"X", u"abc\r\nabc", u"abc\r\nX"},
    {"DollarBeforeTheFinalLineBreak", kRegex, u"abc$", u"X", u"abc\r\nabc\r\n", u"abc\r\nX\r\n"},
    {"DollarNotBeforeAnInnerLineBreak", kRegex, u"abc$", u"X", u"abc\r\nabc\r\n\r\n", u"abc\r\nabc\r\n\r\n"},
    {"DotMatchesNoNewlineOfAnyKind", kRegex, u"a.c", u"X",
     u"a\nc a\rc a\x0B" u"c a\x0C" u"c a\x85" u"c a\u2028" u"c a\u2029" u"c abc", u"a\nc a\rc a\x0B" u"c a\x0C"
     u"c a\x85" u"c a\u2028" u"c a\u2029" u"c X"},
    {"CrLfPatternMatchesEveryLineBreak", kRegex, u"\\r\\n", u"|", u"a\r\nb\r\n", u"a|b|"},
    {"InlineMultiLineCaret", kRegex, u"(?m)^", u">", u"a\r\nb\nc", u">a\r\n>b\n>c"},
    {"RegexCaseSensitive", kRegex, u"ABC", u"X", u"abc ABC", u"abc X"},
    {"RegexCaseless", kRegexCaseless, u"ABC", u"X", u"abc ABC aBc", u"X X X"},
    {"CaselessBeyondAscii", kRegexCaseless, u"é", u"e", u"É é", u"e e"},
    {"WordCharactersAreAsciiOnly", kRegex, u"\\w+", u"X", u"café naïve", u"Xé XïX"},
    {"PropertyEscapes", kRegex, u"\\p{Lu}", u"_", u"aÉbC", u"a_b_"},
    // Replacement syntax examples.
    {"SwapTwoWords", kRegex, u"(\\w+)-(\\w+)", u"$2-$1", u"hello-world foo-bar", u"world-hello bar-foo"},
    {"UpperCaseGroup1", kRegex, u"(\\w+)", u"\\U1", u"ab cd", u"AB CD"},
    {"MissingGroup3InsertsNothing", kRegex, u"(a)(b)", u"[$3]", u"ab", u"[]"},
    {"UnknownBracedNameStays", kRegex, u"(a)", u"${x}", u"a", u"${x}"},
    {"UnknownGNameDisappears", kRegex, u"(a)", u"[\\g<x>]", u"a", u"[]"},
    {"NamedGroup", kRegex, u"(?<word>\\w+)", u"${word}!\\g<word>", u"ab", u"ab!ab"},
    {"DuplicateNames", kRegex, u"(?J)(?<n>a)|(?<n>b)", u"[${n}]", u"ab", u"[a][b]"},
    {"TrailingDollarIsLiteral", kRegex, u"a", u"b$", u"a", u"b$"},
    {"TrailingBackslashIsLiteral", kRegex, u"a", u"b\\", u"a", u"b\\"},
    {"TwoDigitReferenceFollowsTheMatchsGroupCount", kRegex, u"(a)(b)?", u"$12", u"a", u"a2"},
    // The loop.
    {"EmptyMatches", kRegex, u"x*", u"-", u"abc\r\n", u"-a-b-c-\r-\n-"},
    {"EmptyMatchInAnEmptySubject", kRegex, u"x*", u"-", u"", u"-"},
    {"EmptyMatchAfterAMatch", kRegex, u"a*", u"-", u"baaac", u"-b--c-"},
    {"EmptyMatchAtTheEndAfterAMatch", kRegex, u"a|", u"-", u"a", u"--"},
    {"EmptyMatchBeforeASurrogatePair", kRegex, u"x*", u"-", u"a\U0001F600b", u"-a-\U0001F600-b-"},
    {"SurrogatePairIsOneCharacter", kRegex, u".", u"<$&>", u"\U0001F600a", u"<\U0001F600><a>"},
    {"RegexNothingFound", kRegex, u"z", u"y", u"abc", u"abc"},
    {"ReplacedByItself", kRegex, u"b", u"$&", u"abc", u"abc"},
    // Later searches see the changed subject.
    {"NegativeLookbehindSeesTheReplacement", kRegex, u"(?<!x)a", u"x", u"aaa", u"xax"},
    {"LookbehindSeesTheReplacement", kRegex, u"(?<=x)a|^a", u"x", u"aaaa", u"xxxx"},
    {"WordBoundarySeesTheReplacement", kRegex, u"\\ba", u" ", u"aaa", u"   "},
    {"WholeWordSeesTheReplacement", kWord, u"a|\\bb", u" ", u"ab", u"  "},
    {"BackquoteSeesTheChangedText", kRegex, u"b", u"[$`]", u"abab", u"a[a]a[a[a]a]"},
    {"UnderscoreSeesTheChangedText", kRegex, u"b", u"($_)", u"bb", u"(bb)((bb)b)"},
    {"QuoteSeesTheRest", kRegex, u"b", u"<$'>", u"abcbd", u"a<cbd>c<d>d"},
    {"LookaheadSeesTheRealRest", kRegex, u"a(?=b)", u"X", u"abacab", u"XbacXb"},
    {"LookbehindOverASurrogatePair", kRegex, u"(?<=\U0001F600)a", u"b", u"\U0001F600a\U0001F600a",
     u"\U0001F600b\U0001F600b"},
    {"AnchoredLookbehindOnlyAtTheStart", kRegex, u"(?<=\\A..)x|y", u"Z", u"yyx", u"ZZZ"},
    {"AnchoredLookbehindNotAfterTheStart", kRegex, u"(?<=\\A..)x|y", u"Z", u"yyyyx", u"ZZZZx"},
    {"NestedLookbehindReachesFurtherBack", kRegex,
     u"(?<=(?<=\U0001F600\U0001F600\U0001F600)\U0001F600\U0001F600\U0001F600)x|y", u"\U0001F600", u"yyyyyyx",
     u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"},
    {"WordBoundaryInsideALookbehind", kRegex, u"(?<=\\b\U0001F600)x|y", u"a", u"yy\U0001F600x", u"aa\U0001F600a"},
    {"LookbehindCapturesTheReplacement", kRegex, u"(?<=(.))b", u"[$1]", u"abb", u"a[a][]]"},
};

class ReplacerTest : public ::testing::TestWithParam<Row> {};

TEST_P(ReplacerTest, EveryRow)
{
    const Row& row = GetParam();
    // An Error from compiling or applying is reported as the row's failure, with its message.
    try {
        EXPECT_EQ(ToUtf8(Apply(row.options, row.search, row.replacement, row.subject)), ToUtf8(row.expected));
    } catch (const Error& e) {
        ADD_FAILURE() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplacerTest, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- The plain mode.

// The obvious implementation, to compare the vector scan with.
std::u16string NaiveReplace(std::u16string_view subject, std::u16string_view find, std::u16string_view replacement,
                            bool caseSensitive)
{
    // Caseless compares u_toupper of single UTF-16 units, ICU's simple one-to-one mapping.
    auto same = [&](char16_t a, char16_t b) {
        return caseSensitive ? a == b : u_toupper(a) == u_toupper(b);
    };
    std::u16string out;
    std::size_t i = 0;
    while (i < subject.size()) {
        // A find text that would run past the end never matches here.
        bool found = i + find.size() <= subject.size();
        for (std::size_t k = 0; found && k < find.size(); ++k)
            found = same(subject[i + k], find[k]);
        if (found) {
            out += replacement;
            // Resumes after the match, so matches never overlap.
            i += find.size();
        } else {
            // Copies one unit and tries again from the next.
            out += subject[i++];
        }
    }
    return out;
}

// The vector scan must give what NaiveReplace gives for random texts in both case modes.
TEST(ReplacePlain, AgreesWithTheObviousImplementation)
{
    // Small alphabets make many near misses, the lengths cross the vector
    // scan's blocks of eight.
    const std::u16string alphabet = u"aAbBiIıſsS\u212Ak é";
    // A fixed seed makes every run see the same texts.
    std::mt19937 random(12345);
    auto text = [&](std::size_t length) {
        std::u16string t;
        for (std::size_t i = 0; i < length; ++i)
            t += alphabet[random() % alphabet.size()];
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        // Find texts of 1 to 4 units, subjects of 0 to 69.
        const std::u16string find = text(1 + random() % 4);
        const std::u16string subject = text(random() % 70);
        for (bool caseSensitive : {true, false}) {
            const MatchOptions options{false, false, caseSensitive};
            // ASSERT stops at the first disagreement, and the message names the inputs.
            ASSERT_EQ(ToUtf8(Apply(options, find, u"<>", subject)),
                      ToUtf8(NaiveReplace(subject, find, u"<>", caseSensitive)))
                << "find \"" << ToUtf8(find) << "\" in \"" << ToUtf8(subject) << "\", case "
                << (caseSensitive ? "sensitive" : "insensitive");
        }
    }
}

TEST(ReplacePlain, FindsFromAPosition)
{
    // Find returns the index of the first match at or after the given position, or npos.
    const replace_detail::LiteralSearch exact(u"ab", true);
    EXPECT_EQ(exact.Find(u"abxxab", 0), 0u);
    EXPECT_EQ(exact.Find(u"abxxab", 1), 4u);
    // From 5 only b remains, too short for ab.
    EXPECT_EQ(exact.Find(u"abxxab", 5), std::u16string_view::npos);
    const replace_detail::LiteralSearch caseless(u"é", false);
    // The É at index 10 lies past a first block of eight units.
    EXPECT_EQ(caseless.Find(u"xxxxxxxxxxÉ", 0), 10u);
}

// A long subject runs both plain modes over many vector blocks.
TEST(ReplacePlain, LongSubject)
{
    std::u16string subject, expected;
    // 100,000 copies of a 22-unit line, 2.2 million units.
    for (int i = 0; i < 100000; ++i) {
        subject += u"Lorem ipsum DOLOR sit ";
        expected += u"Lorem ipsum [] sit ";
    }
    EXPECT_EQ(Apply(kCaseless, u"dolor", u"[]", subject), expected);
    // Exact matching never meets DOLOR, so the subject returns unchanged.
    EXPECT_EQ(Apply(kExact, u"dolor", u"[]", subject), subject);
}

// ---- The whole-word and regular-expression modes.

struct InvalidPatternRow {
    const char* name;
    MatchOptions options;
};

class ReplaceRegexInvalidPatternTest : public ::testing::TestWithParam<InvalidPatternRow> {};

TEST_P(ReplaceRegexInvalidPatternTest, InvalidPatternThrowsPcre2Message)
{
    try {
        Replacer(u"a(b", u"x", GetParam().options);
        ADD_FAILURE() << "a(b compiled";
    } catch (const Error& e) {
        // The offset is 3 in the whole-word modes too, the same as in the find text as typed.
        EXPECT_EQ(std::string(e.what()), "missing closing parenthesis at offset 3");
    }
}

const InvalidPatternRow kInvalidPatternRows[] = {
    {"Regex", kRegex},
    {"WholeWord", kWord},
    {"WholeWordCaseless", kWordCaseless},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceRegexInvalidPatternTest, ::testing::ValuesIn(kInvalidPatternRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct LimitRow {
    const char* name;
    MatchOptions options;
};

class ResultLimitEdgeTest : public ::testing::TestWithParam<LimitRow> {};

// A result may be exactly as long as the limit and not one unit longer, in
// every mode, however much room the replacement loop gave itself.
TEST_P(ResultLimitEdgeTest, AResultOneUnitOverTheLimitFails)
{
    std::u16string subject;
    for (int i = 0; i < 1000; ++i)
        subject += u"a ";
    const std::u16string replacement(17, u'b');  // 18,000 units in all, with the spaces
    // 18000 fits exactly; 17999 is one unit short and 17990 further short, and both must throw.
    for (const std::size_t limit : {std::size_t{18000}, std::size_t{17999}, std::size_t{17990}}) {
        SCOPED_TRACE(limit);
        ReplaceContext context;
        context.options = GetParam().options;
        // maxResultUnits caps the result length in UTF-16 units.
        context.maxResultUnits = limit;
        if (limit >= 18000) {
            // Each of the 1,000 a becomes 17 b, and the 1,000 spaces remain.
            EXPECT_EQ(ReplaceStr(context, subject, u"a", replacement).size(), 18000u);
        } else {
            EXPECT_THROW(ReplaceStr(context, subject, u"a", replacement), Error);
        }
    }
}

// Each row adds a fourth flag, set only in the last row, which also turns whole word on without
// regex and with case ignored.
INSTANTIATE_TEST_SUITE_P(Modes, ResultLimitEdgeTest,
                         ::testing::Values(LimitRow{"Plain", {false, false, true, false}},
                                           LimitRow{"Regex", {true, false, true, false}},
                                           LimitRow{"RegexCaseless", {true, false, false, false}},
                                           LimitRow{"WholeWordPreservingCase", {false, true, false, true}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReplaceRegex, LoneSurrogateInSubjectIsSearchedAround)
{
    // Two lone surrogates, a high one after a and a low one after the first b.
    const std::u16string subject = u"a\xD800" u"b\xDC00" u"b";
    // Each b is replaced and the lone units are copied around it.
    EXPECT_EQ(Apply(kRegex, u"b", u"B", subject), u"a\xD800" u"B\xDC00" u"B");
    // The empty matches at every position keep both lone units in the result.
    const std::u16string dashed = Apply(kRegex, u"x*", u"-", subject);
    EXPECT_NE(dashed.find(u'\xD800'), std::u16string::npos);
    EXPECT_NE(dashed.find(u'\xDC00'), std::u16string::npos);
    // Dot matches only the a and the two b, so removing them leaves the lone units, now side by
    // side.
    EXPECT_EQ(Apply(kRegex, u".", u"", subject), u"\xD800\xDC00");
}

TEST(ReplaceRegex, ReplacementJoiningSurrogateHalvesDoesNotBreakTheLoop)
{
    // The inserted high surrogate and the subject's lone low one form a pair.
    const std::u16string result = Apply(kRegex, u"x", u"\xD83D", u"ax\xDE00" u"x\xDE00");
    EXPECT_EQ(result, u"a\xD83D\xDE00\xD83D\xDE00");
}

// Groups 1 to 99, each empty and so taking part in any match.
std::u16string NinetyNineEmptyGroups()
{
    std::u16string pattern;
    for (int i = 0; i < 99; ++i)
        pattern += u"()";
    return pattern;
}

// A match in which group 100 took part is treated as no match, which ends the loop.
TEST(ReplaceRegex, GroupHundredTakingPartCountsAsNoMatch)
{
    // Group 100 is (b).
    const std::u16string pattern = NinetyNineEmptyGroups() + u"(?:(b)|c)";
    // c: groups 1 to 99 took part, group 100 did not.
    EXPECT_EQ(Apply(kRegex, pattern, u"[$99]", u"xc"), u"x[]");
    // Both c are replaced while group 100 stays unset.
    EXPECT_EQ(Apply(kRegex, pattern, u"R", u"xcc"), u"xRR");
    // b: group 100 took part; the loop ends there, the c behind it stays.
    EXPECT_EQ(Apply(kRegex, pattern, u"R", u"xcbc"), u"xRbc");
    // The first match is b, so nothing at all is replaced.
    EXPECT_EQ(Apply(kRegex, pattern, u"R", u"bc"), u"bc");
}

TEST(ReplaceRegex, GroupCountNinetyNineAllowsTwoDigitReferences)
{
    std::u16string pattern;
    for (int i = 0; i < 98; ++i)
        pattern += u"()";
    pattern += u"(z)";
    // With exactly 99 groups, $99 is one two-digit reference, ${99} agrees, and $+ picks group 99,
    // the last that took part.
    EXPECT_EQ(Apply(kRegex, pattern, u"[$99|${99}|$+]", u"z"), u"[z|z|z]");
}

// A long subject crosses many windows and growths of the working buffer.
TEST(ReplaceRegex, LongSubjectKeepsTheChangedSubjectRule)
{
    const std::size_t n = 200000;
    const std::u16string as(n, u'a');
    std::u16string alternating;
    for (std::size_t i = 0; i < n; ++i)
        alternating += (i % 2 == 0) ? u'x' : u'a';
    // Each a is replaced only when the unit before it is still an a, so replaced and kept
    // alternate, starting with a replacement.
    EXPECT_EQ(Apply(kRegex, u"(?<!x)a", u"x", as), alternating);
    // ^a takes the first a, and every later one then sits after an x.
    EXPECT_EQ(Apply(kRegex, u"(?<=x)a|^a", u"x", as), std::u16string(n, u'x'));

    std::u16string longer;
    for (std::size_t i = 0; i < n; ++i)
        longer += u"<a:0123456789>";
    // $& inserts the matched a, so every a grows to 14 units.
    EXPECT_EQ(Apply(kRegex, u"a", u"<$&:0123456789>", as), longer);
    // Each occurrence is replaced only when the one before it was not: a
    // replaced one leaves "a", not "0123456789>", in front of the next.
    std::u16string everyOther;
    for (std::size_t i = 0; i < n; ++i)
        everyOther += (i % 2 == 0) ? u"<a:0123456789>" : u"a";
    EXPECT_EQ(Apply(kRegex, u"(?<=0123456789>)<a:0123456789>", u"a", longer), everyOther);
}

TEST(ReplaceRegex, LongSubjectWithShrinkingAndEmptyMatches)
{
    std::u16string subject, expected = u"-";
    for (int i = 0; i < 50000; ++i) {
        subject += u"ab\U0001F600";
        expected += u"a-b-\U0001F600-";
    }
    // x* matches empty at the start and after each character, but never inside the surrogate pair.
    EXPECT_EQ(Apply(kRegex, u"x*", u"-", subject), expected);
    // Removing each ab leaves 50,000 two-unit emoji.
    EXPECT_EQ(Apply(kRegex, u"[ab]+", u"", subject).size(), 100000u);
}

TEST(ReplaceRegex, ReplacerIsReusable)
{
    // A const Replacer can be applied again, and its accessors return the texts and options it was
    // built with.
    const Replacer replacer(u"(a)", u"<$1>", kRegex);
    EXPECT_EQ(replacer.Apply(u"a"), u"<a>");
    EXPECT_EQ(replacer.Apply(u"ba"), u"b<a>");
    EXPECT_EQ(replacer.Search(), u"(a)");
    EXPECT_EQ(replacer.Replacement(), u"<$1>");
    EXPECT_EQ(replacer.Options(), kRegex);
}

}  // namespace
}  // namespace sorvane
