// The plain mode: literal find text, exact or by one-to-one upper case.
#include "engine/replace.h"
#include "engine/replace_literal.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// The three fields are read by position: the first two false select the plain mode, neither a
// pattern nor whole words, and the third picks case-sensitive matching, as the random test's
// options built from a caseSensitive flag show.
constexpr MatchOptions kExact{false, false, true};
constexpr MatchOptions kCaseless{false, false, false};

// A new Replacer is built for every call, so each row covers construction as well as the
// replace-all pass, and the whole replaced text comes back.
std::u16string Apply(const MatchOptions& options, std::u16string_view search, std::u16string_view replacement,
                     std::u16string_view subject)
{
    return Replacer(search, replacement, options).Apply(subject);
}

// The views point at string literals, which live for the whole run, so the table can be a constant
// array; the name becomes the test name and must be unique and made only of letters, digits and
// underscores.
struct Row {
    const char* name;
    MatchOptions options;
    std::u16string_view search;
    std::u16string_view replacement;
    std::u16string_view subject;
    std::u16string_view expected;
};

const Row kRows[] = {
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
};

class ReplacePlainTest : public ::testing::TestWithParam<Row> {};

TEST_P(ReplacePlainTest, EveryRow)
{
    const Row& row = GetParam();
    // Comparing as UTF-8 makes a failure print readable text instead of raw code units.
    EXPECT_EQ(ToUtf8(Apply(row.options, row.search, row.replacement, row.subject)), ToUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplacePlainTest, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The obvious implementation, to compare the vector scan with.
std::u16string NaiveReplace(std::u16string_view subject, std::u16string_view find, std::u16string_view replacement,
                            bool caseSensitive)
{
    // Compares one code unit at a time by u_toupper, the same one-to-one upper-case rule that the
    // plain mode's caseless search is checked against.
    auto same = [&](char16_t a, char16_t b) {
        return caseSensitive ? a == b : u_toupper(a) == u_toupper(b);
    };
    std::u16string out;
    std::size_t i = 0;
    // Scans from left to right and never overlaps: after a match it jumps past the whole find
    // text, otherwise it copies one unit and tries again one unit further on.
    while (i < subject.size()) {
        // When fewer units are left than the find text holds, the match fails at once. Callers
        // pass a non-empty find text, because i only moves by find.size() after a match.
        bool found = i + find.size() <= subject.size();
        for (std::size_t k = 0; found && k < find.size(); ++k)
            found = same(subject[i + k], find[k]);
        if (found) {
            out += replacement;
            i += find.size();
        } else {
            out += subject[i++];
        }
    }
    return out;
}

TEST(ReplacePlain, AgreesWithTheObviousImplementation)
{
    // Small alphabets make many near misses, the lengths cross the vector
    // scan's blocks of eight.
    const std::u16string alphabet = u"aAbBiIıſsS\u212Ak é";
    // The fixed seed makes a failing round come back the same on every run.
    std::mt19937 random(12345);
    auto text = [&](std::size_t length) {
        std::u16string t;
        for (std::size_t i = 0; i < length; ++i)
            t += alphabet[random() % alphabet.size()];
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        // The find text is 1 to 4 units long, never empty, as NaiveReplace needs; the subject is 0
        // to 69 units long.
        const std::u16string find = text(1 + random() % 4);
        const std::u16string subject = text(random() % 70);
        for (bool caseSensitive : {true, false}) {
            const MatchOptions options{false, false, caseSensitive};
            // The replacement "<>" has no letters, so no case rule can make the two sides differ
            // through it.
            ASSERT_EQ(ToUtf8(Apply(options, find, u"<>", subject)),
                      ToUtf8(NaiveReplace(subject, find, u"<>", caseSensitive)))
                << "find \"" << ToUtf8(find) << "\" in \"" << ToUtf8(subject) << "\", case "
                << (caseSensitive ? "sensitive" : "insensitive");
        }
    }
}

TEST(ReplacePlain, FindsFromAPosition)
{
    const replace_detail::LiteralSearch exact(u"ab", true);
    EXPECT_EQ(exact.Find(u"abxxab", 0), 0u);
    // Starting at 1 skips the match at 0, so the next one found is at 4.
    EXPECT_EQ(exact.Find(u"abxxab", 1), 4u);
    // From 5 only "b" is left, shorter than the find text, so nothing is found.
    EXPECT_EQ(exact.Find(u"abxxab", 5), std::u16string_view::npos);
    const replace_detail::LiteralSearch caseless(u"é", false);
    // The É at index 10 lies past the first block of eight units, so the caseless search has to go
    // beyond that block to find it.
    EXPECT_EQ(caseless.Find(u"xxxxxxxxxxÉ", 0), 10u);
}

TEST(ReplacePlain, LongSubject)
{
    std::u16string subject, expected;
    // 100000 copies of a 22-unit phrase make a subject of 2.2 million units.
    for (int i = 0; i < 100000; ++i) {
        subject += u"Lorem ipsum DOLOR sit ";
        expected += u"Lorem ipsum [] sit ";
    }
    EXPECT_EQ(Apply(kCaseless, u"dolor", u"[]", subject), expected);
    // The subject only holds the upper-case "DOLOR", so an exact search for "dolor" finds nothing
    // and the text comes back unchanged.
    EXPECT_EQ(Apply(kExact, u"dolor", u"[]", subject), subject);
}

}  // namespace
}  // namespace sorvane
