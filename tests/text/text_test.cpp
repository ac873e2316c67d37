// The text kernel: UTF-8 both ways under each rule for bad input, paths as
// bytes, and line breaks made CR LF however the text arrives.
#include "text/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sorvane {
namespace {

std::string RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(random() & 0xFF));
    return bytes;
}

// Hands a text to a sink in pieces of the given size.
std::u16string Pieced(std::u16string_view text, size_t pieceSize, bool endLastLine)
{
    CrLfSink sink(text.size());
    for (size_t at = 0; at < text.size(); at += pieceSize)
        sink.Put(text.substr(at, pieceSize));
    return sink.Finish(endLastLine);
}

struct DecodeRow {
    const char* name;
    std::string bytes;
    std::u16string replaced;
    std::u16string escaped;
};

class DecodeUtf8ToTest : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(DecodeUtf8ToTest, EachRuleForBadBytes)
{
    const DecodeRow& row = GetParam();
    const bool wellFormed = row.replaced == row.escaped;
    StringSink strict(0), replaced(0), escaped(0);
    EXPECT_EQ(DecodeUtf8To(row.bytes, strict, BadUtf8::Fail), wellFormed);
    EXPECT_TRUE(DecodeUtf8To(row.bytes, replaced, BadUtf8::Replace));
    EXPECT_TRUE(DecodeUtf8To(row.bytes, escaped, BadUtf8::Escape));
    EXPECT_EQ(replaced.text, row.replaced);
    EXPECT_EQ(escaped.text, row.escaped);
    EXPECT_EQ(FromUtf8(row.bytes), row.replaced);
    EXPECT_EQ(FromNativePath(row.bytes), row.escaped);
}

const DecodeRow kDecodeRows[] = {
    {"WellFormed", "a\xC3\xA9\xF0\x9F\x98\x80", u"a\u00E9\U0001F600", u"a\u00E9\U0001F600"},
    {"Latin1Byte", "caf\xE9!", u"caf\uFFFD!", u"caf\xDCE9!"},
    {"CutAtTheEnd", "x\xE2\x82", u"x\uFFFD\uFFFD", u"x\xDCE2\xDC82"},
    {"CutBeforeAscii", "\xF0\x9F" "z", u"\uFFFD\uFFFDz", u"\xDCF0\xDC9Fz"},
    {"Surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", u"\xDCED\xDCA0\xDC80"},
    {"AboveU10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", u"\xDCF4\xDC90\xDC80\xDC80"},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecodeUtf8ToTest, ::testing::ValuesIn(kDecodeRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(NativePath, AnyBytesComeBackUnchanged)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        // Long enough to cross the decoder's pieces, with ASCII runs in between.
        std::string bytes = RandomBytes(9000, seed) + std::string(5000, 'a') + RandomBytes(3000, seed + 10);
        EXPECT_EQ(ToNativePath(FromNativePath(bytes)), bytes) << seed;
    }
}

struct EncodeRow {
    const char* name;
    std::u16string text;
    std::string replaced;
    std::string bytes;
};

class EncodeUtf8ToTest : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(EncodeUtf8ToTest, EveryRuleForLoneSurrogates)
{
    const EncodeRow& row = GetParam();
    EXPECT_EQ(ToUtf8(row.text), row.replaced);
    EXPECT_EQ(ToNativePath(row.text), row.bytes);
}

const EncodeRow kEncodeRows[] = {
    {"Pair", u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"EscapeOfAHighByte", u"a\xDCE9", "a\xEF\xBF\xBD", "a\xE9"},
    {"EscapeOfAnAsciiByte", u"\xDC41", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"LoneHighSurrogate", u"\xD83Dx", "\xEF\xBF\xBDx", "\xEF\xBF\xBDx"},
    {"OtherLoneLowSurrogate", u"\xDE00", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
};

INSTANTIATE_TEST_SUITE_P(Rows, EncodeUtf8ToTest, ::testing::ValuesIn(kEncodeRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EncodeUtf8To, TextsOfWideCharactersGrowTheOutput)
{
    // Three and four bytes for each one or two units, after an ASCII start,
    // appended to bytes already there.
    std::u16string text = u"start ";
    std::string expected = "start ";
    for (int i = 0; i < 3000; ++i) {
        text += i % 3 == 0 ? u"\U0001F600" : u"\u20AC";
        expected += i % 3 == 0 ? "\xF0\x9F\x98\x80" : "\xE2\x82\xAC";
    }
    std::string out = "head";
    EncodeUtf8To(text, out, LoneSurrogate::Replace);
    EXPECT_TRUE(out == "head" + expected);
    EXPECT_EQ(FromUtf8(out.substr(4)), text);
}

struct BreakRow {
    const char* name;
    std::u16string text;
    std::u16string normalized;
};

class CrLfSinkTest : public ::testing::TestWithParam<BreakRow> {};

TEST_P(CrLfSinkTest, NormalizeLineBreaksMakesEveryBreakCrLf)
{
    const BreakRow& row = GetParam();
    EXPECT_EQ(NormalizeLineBreaks(row.text), row.normalized);
}

const BreakRow kBreakRows[] = {
    {"AllKinds", u"a\nb\rc\r\nd\n", u"a\r\nb\r\nc\r\nd\r\n"},
    {"LfCrIsTwoBreaks", u"\n\r", u"\r\n\r\n"},
    {"CrCrLf", u"a\r\r\nb", u"a\r\n\r\nb"},
    {"ZeroCharacterKept", std::u16string(u"x\0y", 3), std::u16string(u"x\0y", 3)},
    {"Empty", u"", u""},
};

INSTANTIATE_TEST_SUITE_P(Rows, CrLfSinkTest, ::testing::ValuesIn(kBreakRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Each row handed to the sink in pieces of one, two and three units.
struct PiecesRow {
    std::string name;
    size_t pieceSize;
    BreakRow row;
};

std::vector<PiecesRow> PiecesRows()
{
    std::vector<PiecesRow> rows;
    for (const BreakRow& row : kBreakRows)
        for (size_t pieceSize : {1u, 2u, 3u})
            rows.push_back({std::string(row.name) + "InPiecesOf" + std::to_string(pieceSize), pieceSize, row});
    return rows;
}

class CrLfSinkPiecesTest : public ::testing::TestWithParam<PiecesRow> {};

TEST_P(CrLfSinkPiecesTest, EveryBreakBecomesCrLfWhateverThePieces)
{
    const PiecesRow& row = GetParam();
    EXPECT_EQ(Pieced(row.row.text, row.pieceSize, false), row.row.normalized);
}

INSTANTIATE_TEST_SUITE_P(Rows, CrLfSinkPiecesTest, ::testing::ValuesIn(PiecesRows()),
                         [](const auto& row) { return std::string(row.param.name); });

// Random UTF-8 of every kind of piece: ASCII runs longer and shorter than a
// vector step, every line break, characters of two, three and four bytes,
// and bytes that are no UTF-8 (stray, cut, a surrogate).
std::string RandomUtf8(std::size_t pieces, std::mt19937& random)
{
    static const char* const kPieces[] = {"a", "0123456789abcdefghij", "x y", "\r", "\n", "\r\n", "\n\r",
                                          "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xC3",
                                          "\xE2\x82", "\xED\xA0\x80", "\t"};
    std::string bytes;
    for (std::size_t i = 0; i < pieces; ++i)
        bytes += kPieces[random() % std::size(kPieces)];
    return bytes;
}

TEST(CrLfSink, DecodingUtf8StraightIntoItMatchesDecodingThenJoiningTheBreaks)
{
    std::mt19937 random(7);
    std::vector<std::string> inputs = {"", "\r", "\n", std::string(100, 'a') + "\r"};
    for (int i = 0; i < 400; ++i)
        inputs.push_back(RandomUtf8(random() % 120, random));
    inputs.push_back(RandomUtf8(30000, random));  // past one slice of input
    for (const std::string& bytes : inputs) {
        for (const BadUtf8 rule : {BadUtf8::Fail, BadUtf8::Replace, BadUtf8::Escape}) {
            // Decoded as pieces, in two parts split anywhere, then joined.
            const std::size_t split = bytes.empty() ? 0 : random() % (bytes.size() + 1);
            StringSink plain(0);
            const bool wellFormed = DecodeUtf8To(bytes.substr(0, split), plain, rule) &&
                                    DecodeUtf8To(bytes.substr(split), plain, rule);
            const std::u16string expected = wellFormed ? Pieced(plain.text, plain.text.size() + 1, true) : u"";
            // Sized exactly for the bytes (as a byte encoding's text is), or grown as it goes.
            for (const bool bounded : {true, false}) {
                CrLfSink sink(bounded ? bytes.size() + CountLineBreakBytes(bytes) : 0, bounded);
                const bool decoded = DecodeUtf8To(bytes.substr(0, split), sink, rule) &&
                                     DecodeUtf8To(bytes.substr(split), sink, rule);
                ASSERT_EQ(decoded, wellFormed) << bytes.size() << " bytes split at " << split;
                if (decoded) {
                    ASSERT_EQ(sink.Finish(true), expected) << bytes.size() << " bytes split at " << split;
                }
            }
        }
    }
}

TEST(CrLfSink, EndingTheLastLine)
{
    EXPECT_EQ(Pieced(u"a\nb", 1, true), u"a\r\nb\r\n");
    EXPECT_EQ(Pieced(u"a\r", 1, true), u"a\r\n");
    EXPECT_EQ(Pieced(u"", 1, true), u"");
    EXPECT_EQ(Pieced(u"a\nb", 1, false), u"a\r\nb");
}

}  // namespace
}  // namespace sorvane
