// The regular-expression and whole-word modes through Replacer: pattern
// settings, the replace-all loop over the changing subject, and its edges.
#include "engine/replace.h"
#include "platform/error.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

// The fields are read by position: the first picks pattern mode, the second whole words, the third
// case sensitivity. kRegexAndWord sets both of the first two, and the row RegexWinsOverWholeWord
// shows that the pattern mode then decides.
constexpr MatchOptions kRegex{true, false, true};
constexpr MatchOptions kRegexCaseless{true, false, false};
constexpr MatchOptions kRegexAndWord{true, true, true};
constexpr MatchOptions kWord{false, true, true};
constexpr MatchOptions kWordCaseless{false, true, false};

// Builds a fresh Replacer for each call and returns the whole replaced subject.
std::u16string Apply(const MatchOptions& options, std::u16string_view search, std::u16string_view replacement,
                     std::u16string_view subject)
{
    return Replacer(search, replacement, options).Apply(subject);
}

struct Row {
    const char* name;
    MatchOptions options;
    std::u16string_view search;
    std::u16string_view replacement;
    std::u16string_view subject;
    std::u16string_view expected;
};

// Worked examples. EmptyMatchAfterAMatch: "a*" on "baaac" matches empty at 0, then b is copied,
// then "aaa" is replaced, then it matches empty right after that match before c, and empty again
// at the end, which gives "-b--c-". BackquoteSeesTheChangedText: the first b has "a" before it,
// giving "a[a]ab"; the second b's $` is then "a[a]a". TwoDigitReferenceFollowsTheMatchsGroupCount:
// with only two groups, $12 is read as $1 followed by a literal 2.
const Row kRows[] = {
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
    {"CaseSensitive", kRegex, u"ABC", u"X", u"abc ABC", u"abc X"},
    {"Caseless", kRegexCaseless, u"ABC", u"X", u"abc ABC aBc", u"X X X"},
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
    {"EmptySubject", kRegex, u"x*", u"-", u"", u"-"},
    {"EmptyMatchAfterAMatch", kRegex, u"a*", u"-", u"baaac", u"-b--c-"},
    {"EmptyMatchAtTheEndAfterAMatch", kRegex, u"a|", u"-", u"a", u"--"},
    {"EmptyMatchBeforeASurrogatePair", kRegex, u"x*", u"-", u"a\U0001F600b", u"-a-\U0001F600-b-"},
    {"SurrogatePairIsOneCharacter", kRegex, u".", u"<$&>", u"\U0001F600a", u"<\U0001F600><a>"},
    {"NothingFound", kRegex, u"z", u"y", u"abc", u"abc"},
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

class ReplaceRegexTest : public ::testing::TestWithParam<Row> {};

TEST_P(ReplaceRegexTest, EveryRow)
{
    const Row& row = GetParam();
    // An Error thrown by the constructor, for example when a pattern fails to compile, becomes a
    // failure of this row that carries its message instead of an uncaught exception.
    try {
        EXPECT_EQ(ToUtf8(Apply(row.options, row.search, row.replacement, row.subject)), ToUtf8(row.expected));
    } catch (const Error& e) {
        ADD_FAILURE() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplaceRegexTest, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct InvalidPatternRow {
    const char* name;
    MatchOptions options;
};

class ReplaceRegexInvalidPatternTest : public ::testing::TestWithParam<InvalidPatternRow> {};

TEST_P(ReplaceRegexInvalidPatternTest, InvalidPatternThrowsPcre2Message)
{
    try {
        // Only construction is under test: the temporary Replacer is thrown away, and the
        // constructor must throw before the failure line is reached.
        Replacer(u"a(b", u"x", GetParam().options);
        ADD_FAILURE() << "a(b compiled";
    } catch (const Error& e) {
        // PCRE2's own message is passed through word for word. Offset 3 is the length of "a(b",
        // and the same offset is expected in the whole-word rows, because their find text is
        // compiled as a pattern without escaping.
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

TEST(ReplaceRegex, LoneSurrogateInSubjectIsSearchedAround)
{
    // Holds a lone high surrogate after "a" and a lone low surrogate between the two b's; neither
    // of them is part of a pair.
    const std::u16string subject = u"a\xD800" u"b\xDC00" u"b";
    // Both b's are replaced and both lone halves are kept in their places.
    EXPECT_EQ(Apply(kRegex, u"b", u"B", subject), u"a\xD800" u"B\xDC00" u"B");
    // The empty-match loop has to step over each lone half without dropping it; both must still be
    // in the result.
    const std::u16string dashed = Apply(kRegex, u"x*", u"-", subject);
    EXPECT_NE(dashed.find(u'\xD800'), std::u16string::npos);
    EXPECT_NE(dashed.find(u'\xDC00'), std::u16string::npos);
    // "." matches a and both b's but never a lone half, so only the two halves are left, and they
    // now stand side by side.
    EXPECT_EQ(Apply(kRegex, u".", u"", subject), u"\xD800\xDC00");
}

TEST(ReplaceRegex, ReplacementJoiningSurrogateHalvesDoesNotBreakTheLoop)
{
    // The inserted high surrogate and the subject's lone low one form a pair.
    const std::u16string result = Apply(kRegex, u"x", u"\xD83D", u"ax\xDE00" u"x\xDE00");
    EXPECT_EQ(result, u"a\xD83D\xDE00\xD83D\xDE00");
}

std::u16string NinetyNineEmptyGroups()
{
    // Appends 99 empty groups, numbered 1 to 99.
    std::u16string pattern;
    for (int i = 0; i < 99; ++i)
        pattern += u"()";
    return pattern;
}

TEST(ReplaceRegex, GroupHundredTakingPartCountsAsNoMatch)
{
    // The 100th group is (b), so it only takes part when the match is a b.
    const std::u16string pattern = NinetyNineEmptyGroups() + u"(?:(b)|c)";
    // c: groups 1 to 99 took part, group 100 did not.
    EXPECT_EQ(Apply(kRegex, pattern, u"[$99]", u"xc"), u"x[]");
    EXPECT_EQ(Apply(kRegex, pattern, u"R", u"xcc"), u"xRR");
    // b: group 100 took part; the loop ends there, the c behind it stays.
    EXPECT_EQ(Apply(kRegex, pattern, u"R", u"xcbc"), u"xRbc");
    // The b comes first, so nothing at all is replaced, even though a c follows it.
    EXPECT_EQ(Apply(kRegex, pattern, u"R", u"bc"), u"bc");
}

TEST(ReplaceRegex, GroupCountNinetyNineAllowsTwoDigitReferences)
{
    std::u16string pattern;
    for (int i = 0; i < 98; ++i)
        pattern += u"()";
    // 98 empty groups and then (z) bring the count to exactly 99, so $99 is read as the two-digit
    // reference to group 99.
    pattern += u"(z)";
    // $99, ${99} and $+ all give the z captured by group 99.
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
    // Each a that is replaced becomes an x, so the next a has an x before it and stays; the result
    // alternates, starting with x.
    EXPECT_EQ(Apply(kRegex, u"(?<!x)a", u"x", as), alternating);
    // ^a replaces the first a, and each later a then matches the lookbehind on the x just written
    // before it.
    EXPECT_EQ(Apply(kRegex, u"(?<=x)a|^a", u"x", as), std::u16string(n, u'x'));

    std::u16string longer;
    for (std::size_t i = 0; i < n; ++i)
        longer += u"<a:0123456789>";
    // Each a grows into 14 units, so the output reaches 2.8 million units and the working buffer
    // must keep growing.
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
    // 50000 copies of "ab" plus one surrogate pair, 4 units each.
    for (int i = 0; i < 50000; ++i) {
        subject += u"ab\U0001F600";
        expected += u"a-b-\U0001F600-";
    }
    // An empty match falls between each pair of characters and at both ends, and the surrogate
    // pair is stepped over as one character.
    EXPECT_EQ(Apply(kRegex, u"x*", u"-", subject), expected);
    // Removing every a and b leaves the 50000 pairs, which is 100000 units.
    EXPECT_EQ(Apply(kRegex, u"[ab]+", u"", subject).size(), 100000u);
}

TEST(ReplaceRegex, ReplacerIsReusable)
{
    const Replacer replacer(u"(a)", u"<$1>", kRegex);
    // The two Apply calls on one constant Replacer return independent results, so nothing from the
    // first subject carries over into the second.
    EXPECT_EQ(replacer.Apply(u"a"), u"<a>");
    EXPECT_EQ(replacer.Apply(u"ba"), u"b<a>");
    // The accessors return the find text, the replacement and the options exactly as they were
    // passed to the constructor.
    EXPECT_EQ(replacer.Search(), u"(a)");
    EXPECT_EQ(replacer.Replacement(), u"<$1>");
    EXPECT_EQ(replacer.Options(), kRegex);
}

}  // namespace
}  // namespace sorvane
