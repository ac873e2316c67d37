// The regular-expression and whole-word modes through Replacer: pattern
// settings, the replace-all loop over the changing subject, and its edges.
#include "engine/replace.h"
#include "platform/error.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

constexpr MatchOptions kRegex{true, false, true};
constexpr MatchOptions kRegexCaseless{true, false, false};
constexpr MatchOptions kRegexAndWord{true, true, true};
constexpr MatchOptions kWord{false, true, true};
constexpr MatchOptions kWordCaseless{false, true, false};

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

const Row kRows[] = {
    // Whole word.
    {"whole word cat", kWord, u"cat", u"dog", u"cat catalog (cat) concat", u"dog catalog (dog) concat"},
    {"whole word keeps the dot's meaning", kWord, u"a.c", u"X", u"abc abcd a-c", u"X abcd X"},
    {"whole word after a non-ASCII letter never matches", kWord, u"café", u"X", u"un café au lait",
     u"un café au lait"},
    {"whole word café at the end never matches", kWord, u"café", u"X", u"café", u"café"},
    {"whole word is case-sensitive", kWord, u"cat", u"dog", u"Cat cat", u"Cat dog"},
    {"whole word caseless", kWordCaseless, u"cat", u"dog", u"Cat CAT cats", u"dog dog cats"},
    {"whole word uses the replacement syntax", kWord, u"(\\w)at", u"$1og", u"cat bat", u"cog bog"},
    {"whole word find text is not escaped", kWord, u"a|b", u"X", u"ab a b", u"XX X X"},
    {"regex wins over whole word", kRegexAndWord, u"cat", u"dog", u"concat cat", u"condog dog"},
    // Pattern settings.
    {"caret only at the very start", kRegex, u"^abc", u"X", u"abc abc\r\nabc", u"X abc\r\nabc"},
    {"caret not after a replacement", kRegex, u"^a|b", u"X", u"aab", u"XaX"},
    {"dollar at the very end", kRegex, u"abc$", u"X", u"abc\r\nabc", u"abc\r\nX"},
    {"dollar before the final line break", kRegex, u"abc$", u"X", u"abc\r\nabc\r\n", u"abc\r\nX\r\n"},
    {"dollar not before an inner line break", kRegex, u"abc$", u"X", u"abc\r\nabc\r\n\r\n", u"abc\r\nabc\r\n\r\n"},
    {"dot matches no newline of any kind", kRegex, u"a.c", u"X",
     u"a\nc a\rc a\x0B" u"c a\x0C" u"c a\x85" u"c a\u2028" u"c a\u2029" u"c abc", u"a\nc a\rc a\x0B" u"c a\x0C"
     u"c a\x85" u"c a\u2028" u"c a\u2029" u"c X"},
    {"CR LF pattern matches every line break", kRegex, u"\\r\\n", u"|", u"a\r\nb\r\n", u"a|b|"},
    {"inline multi-line caret", kRegex, u"(?m)^", u">", u"a\r\nb\nc", u">a\r\n>b\n>c"},
    {"case-sensitive", kRegex, u"ABC", u"X", u"abc ABC", u"abc X"},
    {"caseless", kRegexCaseless, u"ABC", u"X", u"abc ABC aBc", u"X X X"},
    {"caseless beyond ASCII", kRegexCaseless, u"é", u"e", u"É é", u"e e"},
    {"word characters are ASCII only", kRegex, u"\\w+", u"X", u"café naïve", u"Xé XïX"},
    {"property escapes", kRegex, u"\\p{Lu}", u"_", u"aÉbC", u"a_b_"},
    // Replacement syntax examples.
    {"swap two words", kRegex, u"(\\w+)-(\\w+)", u"$2-$1", u"hello-world foo-bar", u"world-hello bar-foo"},
    {"upper-case group 1", kRegex, u"(\\w+)", u"\\U1", u"ab cd", u"AB CD"},
    {"missing group 3 inserts nothing", kRegex, u"(a)(b)", u"[$3]", u"ab", u"[]"},
    {"unknown braced name stays", kRegex, u"(a)", u"${x}", u"a", u"${x}"},
    {"unknown g name disappears", kRegex, u"(a)", u"[\\g<x>]", u"a", u"[]"},
    {"named group", kRegex, u"(?<word>\\w+)", u"${word}!\\g<word>", u"ab", u"ab!ab"},
    {"duplicate names", kRegex, u"(?J)(?<n>a)|(?<n>b)", u"[${n}]", u"ab", u"[a][b]"},
    {"trailing dollar is literal", kRegex, u"a", u"b$", u"a", u"b$"},
    {"trailing backslash is literal", kRegex, u"a", u"b\\", u"a", u"b\\"},
    {"two-digit reference follows the match's group count", kRegex, u"(a)(b)?", u"$12", u"a", u"a2"},
    // The loop.
    {"empty matches", kRegex, u"x*", u"-", u"abc\r\n", u"-a-b-c-\r-\n-"},
    {"empty subject", kRegex, u"x*", u"-", u"", u"-"},
    {"empty match after a match", kRegex, u"a*", u"-", u"baaac", u"-b--c-"},
    {"empty match at the end after a match", kRegex, u"a|", u"-", u"a", u"--"},
    {"empty match before a surrogate pair", kRegex, u"x*", u"-", u"a\U0001F600b", u"-a-\U0001F600-b-"},
    {"surrogate pair is one character", kRegex, u".", u"<$&>", u"\U0001F600a", u"<\U0001F600><a>"},
    {"nothing found", kRegex, u"z", u"y", u"abc", u"abc"},
    {"replaced by itself", kRegex, u"b", u"$&", u"abc", u"abc"},
    // Later searches see the changed subject.
    {"negative lookbehind sees the replacement", kRegex, u"(?<!x)a", u"x", u"aaa", u"xax"},
    {"lookbehind sees the replacement", kRegex, u"(?<=x)a|^a", u"x", u"aaaa", u"xxxx"},
    {"word boundary sees the replacement", kRegex, u"\\ba", u" ", u"aaa", u"   "},
    {"whole word sees the replacement", kWord, u"a|\\bb", u" ", u"ab", u"  "},
    {"backquote sees the changed text", kRegex, u"b", u"[$`]", u"abab", u"a[a]a[a[a]a]"},
    {"underscore sees the changed text", kRegex, u"b", u"($_)", u"bb", u"(bb)((bb)b)"},
    {"quote sees the rest", kRegex, u"b", u"<$'>", u"abcbd", u"a<cbd>c<d>d"},
    {"lookahead sees the real rest", kRegex, u"a(?=b)", u"X", u"abacab", u"XbacXb"},
    {"lookbehind over a surrogate pair", kRegex, u"(?<=\U0001F600)a", u"b", u"\U0001F600a\U0001F600a",
     u"\U0001F600b\U0001F600b"},
    {"anchored lookbehind only at the start", kRegex, u"(?<=\\A..)x|y", u"Z", u"yyx", u"ZZZ"},
    {"anchored lookbehind not after the start", kRegex, u"(?<=\\A..)x|y", u"Z", u"yyyyx", u"ZZZZx"},
    {"nested lookbehind reaches further back", kRegex,
     u"(?<=(?<=\U0001F600\U0001F600\U0001F600)\U0001F600\U0001F600\U0001F600)x|y", u"\U0001F600", u"yyyyyyx",
     u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"},
    {"word boundary inside a lookbehind", kRegex, u"(?<=\\b\U0001F600)x|y", u"a", u"yy\U0001F600x", u"aa\U0001F600a"},
    {"lookbehind captures the replacement", kRegex, u"(?<=(.))b", u"[$1]", u"abb", u"a[a][]]"},
};

TEST(ReplaceRegex, EveryRow)
{
    for (const Row& row : kRows) {
        try {
            EXPECT_EQ(ToUtf8(Apply(row.options, row.search, row.replacement, row.subject)), ToUtf8(row.expected))
                << row.name;
        } catch (const Error& e) {
            ADD_FAILURE() << row.name << ": " << e.what();
        }
    }
}

TEST(ReplaceRegex, InvalidPatternThrowsPcre2Message)
{
    for (const MatchOptions& options : {kRegex, kWord, kWordCaseless}) {
        try {
            Replacer(u"a(b", u"x", options);
            ADD_FAILURE() << "a(b compiled";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "missing closing parenthesis at offset 3");
        }
    }
}

TEST(ReplaceRegex, LoneSurrogateInSubjectIsSearchedAround)
{
    const std::u16string subject = u"a\xD800" u"b\xDC00" u"b";
    EXPECT_EQ(Apply(kRegex, u"b", u"B", subject), u"a\xD800" u"B\xDC00" u"B");
    const std::u16string dashed = Apply(kRegex, u"x*", u"-", subject);
    EXPECT_NE(dashed.find(u'\xD800'), std::u16string::npos);
    EXPECT_NE(dashed.find(u'\xDC00'), std::u16string::npos);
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
    std::u16string pattern;
    for (int i = 0; i < 99; ++i)
        pattern += u"()";
    return pattern;
}

TEST(ReplaceRegex, GroupHundredTakingPartCountsAsNoMatch)
{
    const std::u16string pattern = NinetyNineEmptyGroups() + u"(?:(b)|c)";
    // c: groups 1 to 99 took part, group 100 did not.
    EXPECT_EQ(Apply(kRegex, pattern, u"[$99]", u"xc"), u"x[]");
    EXPECT_EQ(Apply(kRegex, pattern, u"R", u"xcc"), u"xRR");
    // b: group 100 took part; the loop ends there, the c behind it stays.
    EXPECT_EQ(Apply(kRegex, pattern, u"R", u"xcbc"), u"xRbc");
    EXPECT_EQ(Apply(kRegex, pattern, u"R", u"bc"), u"bc");
}

TEST(ReplaceRegex, GroupCountNinetyNineAllowsTwoDigitReferences)
{
    std::u16string pattern;
    for (int i = 0; i < 98; ++i)
        pattern += u"()";
    pattern += u"(z)";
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
    EXPECT_EQ(Apply(kRegex, u"(?<!x)a", u"x", as), alternating);
    EXPECT_EQ(Apply(kRegex, u"(?<=x)a|^a", u"x", as), std::u16string(n, u'x'));

    std::u16string longer;
    for (std::size_t i = 0; i < n; ++i)
        longer += u"<a:0123456789>";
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
    EXPECT_EQ(Apply(kRegex, u"x*", u"-", subject), expected);
    EXPECT_EQ(Apply(kRegex, u"[ab]+", u"", subject).size(), 100000u);
}

TEST(ReplaceRegex, ReplacerIsReusable)
{
    const Replacer replacer(u"(a)", u"<$1>", kRegex);
    EXPECT_EQ(replacer.Apply(u"a"), u"<a>");
    EXPECT_EQ(replacer.Apply(u"ba"), u"b<a>");
    EXPECT_EQ(replacer.Search(), u"(a)");
    EXPECT_EQ(replacer.Replacement(), u"<$1>");
    EXPECT_EQ(replacer.Options(), kRegex);
}

}  // namespace
}  // namespace sorvane
