// The text kernel: UTF-8 both ways under each rule for bad input, paths as
// bytes, and line breaks made CR LF however the text arrives.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <random>

namespace sorvane {
namespace {

// A fixed seed makes mt19937 produce the same sequence on every run, so failures reproduce; the
// low eight bits of each draw make one byte.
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
    // Pieces are substrings of at most pieceSize units, and the last one may be shorter: 5 units
    // in pieces of 2 go as 2, 2, 1.
    CrLfSink sink(text.size());
    for (size_t at = 0; at < text.size(); at += pieceSize)
        sink.Put(text.substr(at, pieceSize));
    return sink.Finish(endLastLine);
}

// A row counts as well-formed exactly when its Replace and Escape results agree, and Fail must
// then succeed. Replace gives U+FFFD for each bad byte, and Escape gives 0xDC00 plus the byte, so
// 0xE9 becomes 0xDCE9. The last two checks tie FromUtf8 to Replace and FromNativePath to Escape.
TEST(DecodeUtf8To, EachRuleForBadBytes)
{
    const struct {
        const char* name;
        std::string bytes;
        std::u16string replaced;
        std::u16string escaped;
    } rows[] = {
        {"well-formed", "a\xC3\xA9\xF0\x9F\x98\x80", u"a\u00E9\U0001F600", u"a\u00E9\U0001F600"},
        {"latin-1 byte", "caf\xE9!", u"caf\uFFFD!", u"caf\xDCE9!"},
        {"cut at the end", "x\xE2\x82", u"x\uFFFD\uFFFD", u"x\xDCE2\xDC82"},
        {"cut before ASCII", "\xF0\x9F" "z", u"\uFFFD\uFFFDz", u"\xDCF0\xDC9Fz"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", u"\xDCED\xDCA0\xDC80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", u"\xDCF4\xDC90\xDC80\xDC80"},
    };
    for (const auto& row : rows) {
        const bool wellFormed = row.replaced == row.escaped;
        StringSink strict(0), replaced(0), escaped(0);
        EXPECT_EQ(DecodeUtf8To(row.bytes, strict, BadUtf8::Fail), wellFormed) << row.name;
        EXPECT_TRUE(DecodeUtf8To(row.bytes, replaced, BadUtf8::Replace)) << row.name;
        EXPECT_TRUE(DecodeUtf8To(row.bytes, escaped, BadUtf8::Escape)) << row.name;
        EXPECT_EQ(replaced.text, row.replaced) << row.name;
        EXPECT_EQ(escaped.text, row.escaped) << row.name;
        EXPECT_EQ(FromUtf8(row.bytes), row.replaced) << row.name;
        EXPECT_EQ(FromNativePath(row.bytes), row.escaped) << row.name;
    }
}

// Random bytes must survive FromNativePath followed by ToNativePath, because each byte that is not
// UTF-8 decodes to an escape that encodes back to itself.
TEST(NativePath, AnyBytesComeBackUnchanged)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        // Long enough to cross the decoder's pieces, with ASCII runs in between.
        std::string bytes = RandomBytes(9000, seed) + std::string(5000, 'a') + RandomBytes(3000, seed + 10);
        EXPECT_EQ(ToNativePath(FromNativePath(bytes)), bytes) << seed;
    }
}

// ToUtf8 replaces every lone surrogate with EF BF BD, while ToNativePath writes an escape of a
// high byte back as that byte. 0xDC41 would stand for the byte 0x41, which is valid UTF-8 on its
// own, so it is replaced like any other lone surrogate.
TEST(EncodeUtf8To, EveryRuleForLoneSurrogates)
{
    const struct {
        const char* name;
        std::u16string text;
        std::string replaced;
        std::string bytes;
    } rows[] = {
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"escape of a high byte", u"a\xDCE9", "a\xEF\xBF\xBD", "a\xE9"},
        {"escape of an ASCII byte", u"\xDC41", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"lone high surrogate", u"\xD83Dx", "\xEF\xBF\xBDx", "\xEF\xBF\xBDx"},
        {"other lone low surrogate", u"\xDE00", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ToUtf8(row.text), row.replaced) << row.name;
        EXPECT_EQ(ToNativePath(row.text), row.bytes) << row.name;
    }
}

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
    // out starts out non-empty to show that EncodeUtf8To appends after what is already there.
    std::string out = "head";
    EncodeUtf8To(text, out, LoneSurrogate::Replace);
    EXPECT_TRUE(out == "head" + expected);
    // Decoding only the appended part must give the text back.
    EXPECT_EQ(FromUtf8(out.substr(4)), text);
}

// LF, CR and CR LF each become one CR LF, and LF CR counts as two breaks. Feeding the text in
// pieces of 1, 2 and 3 units must match NormalizeLineBreaks on the whole text, so a CR LF split
// between two pieces still yields one break.
TEST(CrLfSink, EveryBreakBecomesCrLfWhateverThePieces)
{
    const struct {
        const char* name;
        std::u16string text;
        std::u16string normalized;
    } rows[] = {
        {"all kinds", u"a\nb\rc\r\nd\n", u"a\r\nb\r\nc\r\nd\r\n"},
        {"LF CR is two breaks", u"\n\r", u"\r\n\r\n"},
        {"CR CR LF", u"a\r\r\nb", u"a\r\n\r\nb"},
        {"zero character kept", std::u16string(u"x\0y", 3), std::u16string(u"x\0y", 3)},
        {"empty", u"", u""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NormalizeLineBreaks(row.text), row.normalized) << row.name;
        for (size_t pieceSize : {1u, 2u, 3u})
            EXPECT_EQ(Pieced(row.text, pieceSize, false), row.normalized) << row.name << " " << pieceSize;
    }
}

// With endLastLine, a last line without a break gets CR LF, a trailing CR is completed rather than
// doubled, and empty text stays empty.
TEST(CrLfSink, EndingTheLastLine)
{
    EXPECT_EQ(Pieced(u"a\nb", 1, true), u"a\r\nb\r\n");
    EXPECT_EQ(Pieced(u"a\r", 1, true), u"a\r\n");
    EXPECT_EQ(Pieced(u"", 1, true), u"");
    EXPECT_EQ(Pieced(u"a\nb", 1, false), u"a\r\nb");
}

}  // namespace
}  // namespace sorvane
