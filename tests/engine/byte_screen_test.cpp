// The screen that rules files out from their bytes before they are decoded:
// it may let a file without a match through, but never rules out one with a
// match.
#include "engine/byte_screen.h"
#include "engine/encoding.h"
#include "engine/replace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sorvane {
namespace {

MatchOptions Plain(bool caseSensitive) { return {false, false, caseSensitive}; }
MatchOptions Regex(bool caseSensitive) { return {true, false, caseSensitive}; }
MatchOptions WholeWord(bool caseSensitive) { return {false, true, caseSensitive}; }

bool MayMatch(std::u16string_view find, const MatchOptions& options, std::string_view bytes,
              TextEncoding encoding = TextEncoding::Ansi)
{
    const ByteScreen screen(Replacer(find, u"x", options), true);
    return screen.MayMatch(bytes, encoding);
}

// What matching finds in the text the bytes decode to, without the screen.
bool TextMatches(std::u16string_view find, const MatchOptions& options, std::string_view bytes)
{
    const Replacer replacer(find, u"\uE000", options);
    return replacer.ApplyIfFound(DecodeJoinedText(bytes, TextEncoding::Ansi)).has_value();
}

struct ScreenRow {
    const char* name;
    std::u16string find;
    MatchOptions options;
    std::string bytes;
    TextEncoding encoding;
    bool mayMatch;
};

const ScreenRow kRows[] = {
    {"PlainFound", u"needle", Plain(true), "hay needle hay\n", TextEncoding::Ansi, true},
    {"PlainAbsent", u"needle", Plain(true), "hay Needle hay\n", TextEncoding::Ansi, false},
    {"PlainAcrossALineBreakIsNoMatch", u"needle", Plain(true), "nee\ndle\n", TextEncoding::Ansi, false},
    {"PlainNonAsciiByItsUtf8", u"caf\u00E9", Plain(true), "un caf\xC3\xA9\n", TextEncoding::Ansi, true},
    {"PlainNonAsciiAbsent", u"caf\u00E9", Plain(true), "un cafe\n", TextEncoding::Ansi, false},
    {"CaselessOtherCase", u"CaseTok", Plain(false), "x cAsEtOk y", TextEncoding::Ansi, true},
    {"CaselessAbsent", u"CaseTok", Plain(false), "x CaseTo k y", TextEncoding::Ansi, false},
    // The long s upper-cases to S and the dotless i to I: a file holding one
    // may match wherever it stands.
    {"CaselessLongS", u"Sa", Plain(false), "\xC5\xBF" "a", TextEncoding::Ansi, true},
    {"CaselessDotlessI", u"in", Plain(false), "\xC4\xB1n", TextEncoding::Ansi, true},
    {"CaselessPunctuationIsExact", u"a@b", Plain(false), "A`B", TextEncoding::Ansi, false},
    {"CaselessNonAsciiRulesNothingOut", u"\u00E9t\u00E9", Plain(false), "nothing", TextEncoding::Ansi, true},
    // A line break matches every kind of break, whatever its bytes.
    {"LineBreakInTheFindTextRulesNothingOut", u"a\r\nb", Plain(true), "a\nb", TextEncoding::Ansi, true},
    {"LoneSurrogateRulesNothingOut", u"\xDCFF", Plain(true), "\xFF", TextEncoding::Ansi, true},
    {"RegexRequiredPunctuationAbsent", u"(\\w+)@(\\w+)", Regex(true), "no at sign here\n", TextEncoding::Ansi,
     false},
    {"RegexRequiredPunctuationFound", u"(\\w+)@(\\w+)", Regex(true), "a@b\n", TextEncoding::Ansi, true},
    {"RegexRequiredLetterRulesNothingOut", u"fo+", Regex(false), "nothing", TextEncoding::Ansi, true},
    {"RegexWithoutRequiredUnitRulesNothingOut", u"\\d+", Regex(true), "nothing", TextEncoding::Ansi, true},
    {"WholeWordRequiredDigit", u"12-34", WholeWord(true), "12 3\n", TextEncoding::Ansi, false},
    {"WholeWordEndingInALetterRulesNothingOut", u"a-b", WholeWord(true), "a b\n", TextEncoding::Ansi, true},
    // Only files read in the ANSI code page are screened.
    {"Utf8WithMarkIsLetThrough", u"needle", Plain(true), "\xEF\xBB\xBFhay", TextEncoding::Utf8, true},
    {"Utf16IsLetThrough", u"needle", Plain(true), std::string("\xFF\xFEn\0", 4), TextEncoding::Utf16LE, true},
};

class ByteScreenRows : public ::testing::TestWithParam<ScreenRow> {};

TEST_P(ByteScreenRows, RulesOutOnlyFilesWithoutAMatch)
{
    const ScreenRow& row = GetParam();
    EXPECT_EQ(MayMatch(row.find, row.options, row.bytes, row.encoding), row.mayMatch);
    if (row.encoding == TextEncoding::Ansi && !row.mayMatch) {
        EXPECT_FALSE(TextMatches(row.find, row.options, row.bytes)) << "a file ruled out holds a match";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ByteScreenRows, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ByteScreen, AnotherAnsiCodePageRulesNothingOut)
{
    const ByteScreen screen(Replacer(u"needle", u"x", Plain(true)), false);
    EXPECT_FALSE(screen.Screens());
    EXPECT_TRUE(screen.MayMatch("nothing", TextEncoding::Ansi));
}

TEST(ByteScreen, FindsTheNeedleAtEveryPositionAndLength)
{
    // Both sides of every sixteen-byte step of the scan, and the tail after it.
    for (const bool caseSensitive : {true, false}) {
        for (std::size_t size = 7; size <= 70; ++size) {
            for (std::size_t at = 0; at + 7 <= size; ++at) {
                std::string bytes(size, '.');
                bytes.replace(at, 7, caseSensitive ? "needle!" : "NeEdLe!");
                EXPECT_TRUE(MayMatch(u"needle!", Plain(caseSensitive), bytes)) << size << " at " << at;
                bytes[at + 6] = '?';
                EXPECT_FALSE(MayMatch(u"needle!", Plain(caseSensitive), bytes)) << size << " at " << at;
            }
        }
    }
}

TEST(ByteScreen, FindsACharacterBeyondAsciiThatUpperCasesIntoTheFindTextAnywhere)
{
    // The long s stands for S; the scan for the find text itself tells on
    // the way whether the bytes hold any such character, at every position
    // of every step and of the tail.
    for (std::size_t size = 2; size <= 70; ++size) {
        for (std::size_t at = 0; at + 2 <= size; ++at) {
            std::string bytes(size, 't');
            bytes.replace(at, 2, "\xC5\xBF");
            EXPECT_TRUE(MayMatch(u"Stop", Plain(false), bytes)) << size << " at " << at;
            bytes.replace(at, 2, "\xC3\xA9");
            EXPECT_FALSE(MayMatch(u"Stop", Plain(false), bytes)) << size << " at " << at;
        }
    }
}

TEST(ByteScreen, NeverRulesOutAFileThatHoldsAMatch)
{
    // Random files of letters of both cases, line breaks of every kind,
    // multi-byte characters, the long s and bytes that are not UTF-8: where
    // the text holds a match, the screen lets the file through.
    const std::vector<std::string> pieces = {"a",  "A",  "b",        "B",        "s",  "S",    "\xC5\xBF", "i",
                                             "I",  "\xC4\xB1", "@", "-", " ",   "\n", "\r",   "\r\n",
                                             "\xC3\xA9", "\xC3", "\xFF", "\xE2\x82\xAC"};
    const struct {
        std::u16string find;
        MatchOptions options;
    } finds[] = {
        {u"ab", Plain(true)},          {u"aB", Plain(false)},     {u"si", Plain(false)},
        {u"a\u00E9", Plain(true)},     {u"b@a", Plain(false)},    {u"\u20AC", Plain(true)},
        {u"(\\w)@(\\w)", Regex(true)}, {u"a-b", WholeWord(false)}, {u"[ab]-", Regex(false)},
    };
    std::mt19937 random(20241213);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    int ruledOut = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string bytes;
        for (int n = length(random); n > 0; --n)
            bytes += pieces[pick(random)];
        for (const auto& find : finds) {
            if (!MayMatch(find.find, find.options, bytes)) {
                ++ruledOut;
                ASSERT_FALSE(TextMatches(find.find, find.options, bytes)) << "ruled out but matches: " << bytes;
            }
        }
    }
    EXPECT_GT(ruledOut, 0) << "the screen never ruled anything out";
}

}  // namespace
}  // namespace sorvane
