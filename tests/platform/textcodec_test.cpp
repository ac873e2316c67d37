// Byte <-> UTF-16 conversions: the ANSI code pages, strict UTF-8, UTF-16,
// UTF-32, UTF-7 and the decoders of command-line and list files.
#include "platform/error.h"
#include "platform/text.h"
#include "platform/textcodec.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace sorvane {
namespace {

// Every byte value from 0 to 255 once and in order, so after a single-byte decode text[b] is the
// character for byte b.
std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// A fixed seed gives the same bytes on every run, so a failing round trip can be repeated.
std::string RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(random() & 0xFF));
    return bytes;
}

// A TextSink that appends every piece it is given, so that a test can compare the whole decoded
// text at once.
class CollectingSink final : public TextSink {
public:
    // Pieces are appended in the order the decoder hands them over.
    void Put(std::u16string_view piece) override { text.append(piece); }
    std::u16string text;
};

// ---- ANSI code pages

TEST(CodePage, Windows1252DecodesItsCharacters)
{
    // A single-byte page decodes each of the 256 bytes to exactly one unit.
    const std::u16string text = DecodeCodePage("windows-1252", AllBytes());
    // ASSERT stops the test if the size is wrong, before the checks below index text with values
    // up to 0xFF.
    ASSERT_EQ(text.size(), 256u);
    for (int b = 0; b < 0x80; ++b)
        EXPECT_EQ(text[b], b);
    EXPECT_EQ(text[0x80], u'\u20AC');
    EXPECT_EQ(text[0x9F], u'\u0178');
    EXPECT_EQ(text[0xE9], u'\u00E9');
    // ICU, like Windows, gives the five bytes without a letter the C1 control
    // of the same number, which encodes back to the byte.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(text[b], b) << b;
        EXPECT_EQ(EncodeCodePage("windows-1252", text.substr(b, 1)), std::string(1, static_cast<char>(b))) << b;
    }
}

// Bytes that a page leaves undefined decode to 0xDC00 plus the byte, as bad UTF-8 does, and encode
// back to that byte: 0xD2 in windows-1253 becomes 0xDCD2. In the windows-1255 row only the first
// byte is undefined and the second decodes to a letter.
TEST(CodePage, BytesWithoutACharacterDecodeToEscapesAndComeBack)
{
    const struct {
        const char* page;
        std::string bytes;
        std::u16string text;
    } rows[] = {
        {"windows-1253", "a\xD2\xFF", u"a\xDCD2\xDCFF"},
        {"windows-1255", "\xCA\xE0", u"\xDCCA\u05D0"},
        {"windows-1257", "\xA1\xA5", u"\xDCA1\xDCA5"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DecodeCodePage(row.page, row.bytes), row.text) << row.page;
        EXPECT_EQ(EncodeCodePage(row.page, row.text), row.bytes) << row.page;
    }
}

// The same six bytes are checked in both directions.
TEST(CodePage, Windows1254DecodesTurkishLetters)
{
    EXPECT_EQ(DecodeCodePage("windows-1254", "\xD0\xDD\xDE\xF0\xFD\xFE"), u"\u011E\u0130\u015E\u011F\u0131\u015F");
    EXPECT_EQ(EncodeCodePage("windows-1254", u"\u011E\u0130\u015E\u011F\u0131\u015F"), "\xD0\xDD\xDE\xF0\xFD\xFE");
}

// In windows-932 the bytes a and 0xB1 are one character each, while 82 A0 and 93 FA are two-byte
// characters; encoding must choose the same forms again.
TEST(CodePage, Windows932DecodesSingleAndDoubleByteCharacters)
{
    EXPECT_EQ(DecodeCodePage("windows-932", "a\x82\xA0\xB1\x93\xFA"), u"a\u3042\uFF71\u65E5");
    EXPECT_EQ(EncodeCodePage("windows-932", u"a\u3042\uFF71\u65E5"), "a\x82\xA0\xB1\x93\xFA");
}

// Defined or not, every byte survives decoding and then encoding, so text in any of these
// single-byte pages round-trips unchanged.
TEST(CodePage, EveryByteOfASingleByteCodePageComesBackUnchanged)
{
    for (const char* page : {"windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
                             "windows-1255", "windows-1256", "windows-1257", "windows-1258", "windows-874"}) {
        const std::u16string text = DecodeCodePage(page, AllBytes());
        EXPECT_EQ(text.size(), 256u) << page;
        EXPECT_EQ(EncodeCodePage(page, text), AllBytes()) << page;
    }
}

// For the double-byte pages, both random bytes and every pairing of a high lead byte with a trail
// byte must round-trip.
TEST(CodePage, AnyByteStringComesBackUnchangedInMultiByteCodePages)
{
    for (const char* page : {"windows-932", "windows-936", "windows-949", "windows-950"}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const std::string bytes = RandomBytes(20000, seed);
            EXPECT_EQ(EncodeCodePage(page, DecodeCodePage(page, bytes)), bytes) << page << " seed " << seed;
        }
        // Every lead byte with every trail byte, each pair after an ASCII letter.
        std::string pairs;
        // The lead runs from 0x80 to 0xFF and the trail over all 256 values, so pairs holds 128 *
        // 256 triples, or 98304 bytes.
        for (int lead = 0x80; lead < 0x100; ++lead)
            for (int trail = 0; trail < 0x100; ++trail)
                pairs += {'x', static_cast<char>(lead), static_cast<char>(trail)};
        EXPECT_EQ(EncodeCodePage(page, DecodeCodePage(page, pairs)), pairs) << page;
    }
}

// All rows are windows-932. Each must decode as shown and also round-trip: undefined or cut lead
// bytes become escapes, and a lead byte followed by a line break is escaped on its own so the
// break stays a break.
TEST(CodePage, MultiByteEdgeCasesKeepTheirBytes)
{
    const struct {
        const char* name;
        std::string bytes;
        std::u16string text;
    } rows[] = {
        // A second code for the same character: decoding it would write the other code back.
        {"duplicate code", "\x87\x90", u"\xDC87\xDC90"},
        {"its canonical code", "\x81\xE0", u"\u2252"},
        {"lead byte cut by the end", "ab\x82", u"ab\xDC82"},
        {"lead byte before a line feed", "\x82\n", u"\xDC82\n"},
        {"lead byte before a carriage return", "\x82\r\n", u"\xDC82\r\n"},
        {"undefined single byte", "\x80z", u"\xDC80z"},
        // Long ASCII runs skip ICU, but not an ASCII byte that completes a pair.
        {"pair with an ASCII trail before a long run", "\x83\x41" + std::string(20, 'a'),
         u"\u30A2" + std::u16string(20, u'a')},
        {"lead byte cut before a long run", "\x82" + std::string(20, '\n'),
         u"\xDC82" + std::u16string(20, u'\n')},
        // ICU's table swaps three control codes; they still come back as they were.
        {"swapped controls", "\x1A\x1C\x7F", u"\x1C\x7F\x1A"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DecodeCodePage("windows-932", row.bytes), row.text) << row.name;
        EXPECT_EQ(EncodeCodePage("windows-932", DecodeCodePage("windows-932", row.bytes)), row.bytes) << row.name;
    }
}

TEST(CodePage, MultiByteTextAcrossTheDecodingSteps)
{
    // 1024-byte steps go to ICU; a double-byte character cut by a step stays whole.
    for (size_t pad : {1022u, 1023u, 1024u, 1025u, 4095u, 4096u, 4097u}) {
        // With pad 1023 the first pair straddles a 1024-byte step, its lead being byte 1023 and
        // its trail byte 1024; the other pads move the pair to each side of the 1024 and 4096
        // boundaries.
        const std::string bytes = std::string(pad, 'a') + "\x82\xA0\x82\xA2" + "z";
        EXPECT_TRUE(DecodeCodePage("windows-932", bytes) == std::u16string(pad, u'a') + u"\u3042\u3044z") << pad;
        // The same with the pairs among other double-byte characters.
        std::string wide;
        // wide holds pad/2 two-byte characters, 511 of them or 1022 bytes for pad 1023, so the
        // later pair and the final lone lead byte fall at other offsets against the steps.
        for (size_t i = 0; i < pad / 2; ++i)
            wide += "\x93\xFA";
        // The final lead byte has nothing after it and must come out as its escape, 0xDC82.
        const std::string mixed = wide + "x\x82\xA0" + std::string(30, 'b') + "\x82";
        const std::u16string decoded = DecodeCodePage("windows-932", mixed);
        EXPECT_TRUE(decoded == std::u16string(pad / 2, u'\u65E5') + u"x\u3042" + std::u16string(30, u'b') + u"\xDC82")
            << pad;
        // The mixed text must also encode back to its exact bytes, escapes included.
        EXPECT_EQ(EncodeCodePage("windows-932", decoded), mixed) << pad;
    }
}

// Characters a page cannot hold, and lone surrogates, encode as a single question mark each, and a
// surrogate pair also gives just one. The escapes 0xDC81 and 0xDC41 write their bytes back in
// windows-1252, whereas in UTF-8 0xDC41 is replaced.
TEST(CodePage, CharactersTheCodePageCannotHoldBecomeQuestionMarks)
{
    const struct {
        const char* page;
        std::u16string text;
        std::string bytes;
    } rows[] = {
        {"windows-1252", u"a\u0100b", "a?b"},
        {"windows-1252", u"\U0001F600", "?"},
        {"windows-1252", u"\xD800x", "?x"},
        {"windows-1252", u"\xDE00x", "?x"},
        {"windows-1252", u"\xDC81\xDC41", "\x81\x41"},
        {"windows-1254", u"\u20AC\u0100", "\x80?"},
        {"windows-932", u"\u00E9\u3042", "?\x82\xA0"},
        {"windows-932", u"\U0001F600", "?"},
        {"windows-936", u"\u0E01", "?"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(EncodeCodePage(row.page, row.text), row.bytes) << row.page;
}

// Under both the names UTF-8 and utf8, every byte outside well-formed UTF-8 decodes to its escape,
// overlong forms and encoded surrogates included, and encoding restores the input. A leading EF BB
// BF stays in the text as U+FEFF.
TEST(CodePage, Utf8KeepsEveryByteThatIsNotUtf8AsItsEscape)
{
    const struct {
        const char* name;
        std::string bytes;
        std::u16string text;
    } rows[] = {
        {"well-formed", "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80", u"caf\u00E9 \u20AC\U0001F600"},
        {"latin-1 letter", "caf\xE9 noir", u"caf\xDCE9 noir"},
        {"cut sequence at the end", "th\xC3\xA9\xE2\x82", u"th\u00E9\xDCE2\xDC82"},
        {"stray trail byte", "a\x80" "b", u"a\xDC80" "b"},
        {"overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"mark kept as a character", "\xEF\xBB\xBFx", u"\uFEFFx"},
    };
    for (const char* page : {"UTF-8", "utf8"}) {
        for (const auto& row : rows) {
            EXPECT_EQ(DecodeCodePage(page, row.bytes), row.text) << page << " " << row.name;
            EXPECT_EQ(EncodeCodePage(page, row.text), row.bytes) << page << " " << row.name;
        }
    }
    // Random bytes, and then all 256 single bytes in one string, must come back exactly from a
    // decode and encode through UTF-8.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const std::string bytes = RandomBytes(20000, seed);
        EXPECT_EQ(EncodeCodePage("UTF-8", DecodeCodePage("UTF-8", bytes)), bytes) << seed;
    }
    EXPECT_EQ(EncodeCodePage("UTF-8", DecodeCodePage("UTF-8", AllBytes())), AllBytes());
}

TEST(CodePage, Utf8WritesEveryCharacterAndReplacesLoneSurrogates)
{
    // Characters of two, three and four bytes are each written in full.
    EXPECT_EQ(EncodeCodePage("UTF-8", u"\u0100\u16A0\U0001F600"), "\xC4\x80\xE1\x9A\xA0\xF0\x9F\x98\x80");
    // Only the escapes of bytes that cannot stand alone in UTF-8 are bytes.
    EXPECT_EQ(EncodeCodePage("UTF-8", u"\xD800|\xDC41|\xDE00"), "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD");
}

// Decoding with a page name that is not known throws Error instead of falling back to some other
// page.
TEST(CodePage, UnknownNameIsAnError)
{
    EXPECT_THROW(DecodeCodePage("no-such-code-page", "a"), Error);
}

// DecodeAnsi must match decoding by the page AnsiCodePageName reports, EncodeAnsi must bring every
// byte back, and the sink form DecodeAnsiTo must give the same text as the string form.
TEST(CodePage, AnsiFollowsTheProcessCodePage)
{
    const std::string bytes = AllBytes() + RandomBytes(5000, 9);
    EXPECT_EQ(DecodeAnsi(bytes), DecodeCodePage(AnsiCodePageName(), bytes));
    EXPECT_EQ(EncodeAnsi(DecodeAnsi(bytes)), bytes);
    CollectingSink sink;
    DecodeAnsiTo(bytes, sink);
    EXPECT_EQ(sink.text, DecodeAnsi(bytes));
}

// ---- Strict UTF-8

TEST(DecodeUtf8Strict, AcceptsWellFormedAndRejectsEverythingElse)
{
    // Strict decoding returns nullopt instead of escaping anything: for overlong forms, encoded
    // surrogates, values above U+10FFFF, leads from F5 up, lone trail bytes and cut sequences. A
    // zero byte and a leading EF BB BF are kept as characters.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::u16string> text;
    } rows[] = {
        {"empty", "", u""},
        {"ascii", "plain text\r\n", u"plain text\r\n"},
        {"zero byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"lowest of each length", std::string("\x00\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10),
         std::u16string(u"\0\u0080\u0800\U00010000", 5)},
        {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"mark kept as a character", "\xEF\xBB\xBF" "a", u"\uFEFFa"},
        {"overlong two bytes", "\xC0\x80", std::nullopt},
        {"overlong C1", "\xC1\xBF", std::nullopt},
        {"overlong three bytes", "\xE0\x80\x80", std::nullopt},
        {"overlong three bytes high", "\xE0\x9F\xBF", std::nullopt},
        {"overlong four bytes", "\xF0\x80\x80\x80", std::nullopt},
        {"high surrogate", "\xED\xA0\x80", std::nullopt},
        {"low surrogate", "\xED\xBF\xBF", std::nullopt},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"F5 lead", "\xF5\x80\x80\x80", std::nullopt},
        {"five bytes", "\xF8\x88\x80\x80\x80", std::nullopt},
        {"FF", "\xFF", std::nullopt},
        {"lone trail byte", "a\x80", std::nullopt},
        {"truncated two", "a\xC3", std::nullopt},
        {"truncated three", "\xE2\x82", std::nullopt},
        {"truncated four", "\xF0\x9F\x98", std::nullopt},
        {"missing trail before ASCII", "\xE2\x82z", std::nullopt},
        {"windows-1252 text", "caf\xE9", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DecodeUtf8Strict(row.bytes), row.text) << row.name;
}

// Pads near multiples of 4096 put each sequence at a different offset against those multiples.
// Whole sequences decode, any cut prefix fails both at the end and before z, and an overlong pair
// fails at the same spot.
TEST(DecodeUtf8Strict, SequencesAroundPieceBoundaries)
{
    const std::string sequences[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    const std::u16string characters[] = {u"\u00E9", u"\u20AC", u"\U0001F600"};
    for (size_t pad : {4093u, 4094u, 4095u, 4096u, 4097u, 8191u, 8192u}) {
        for (size_t s = 0; s < 3; ++s) {
            const std::string& seq = sequences[s];
            const std::string prefix(pad, 'a');
            // Each sequence is checked followed by z and again at the very end of the input.
            EXPECT_EQ(DecodeUtf8Strict(prefix + seq + "z"), std::u16string(pad, u'a') + characters[s] + u"z")
                << pad << " " << s;
            EXPECT_EQ(DecodeUtf8Strict(prefix + seq), std::u16string(pad, u'a') + characters[s]) << pad << " " << s;
            for (size_t cut = 1; cut < seq.size(); ++cut) {
                EXPECT_EQ(DecodeUtf8Strict(prefix + seq.substr(0, cut)), std::nullopt) << "cut at end " << pad;
                EXPECT_EQ(DecodeUtf8Strict(prefix + seq.substr(0, cut) + "z"), std::nullopt) << "cut " << pad;
            }
            EXPECT_EQ(DecodeUtf8Strict(prefix + "\xC0\xAF" + "z"), std::nullopt) << pad;
        }
    }
}

// On well-formed input the strict and lenient decoders must agree. There are 5000 chunks: every
// seventh is a three-byte character, every eleventh of the rest is a four-byte character, and all
// others are ten ASCII letters.
TEST(DecodeUtf8Strict, LongMixedTextMatchesTheLenientDecoder)
{
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += i % 7 == 0 ? "\xE4\xB8\xAD" : i % 11 == 0 ? "\xF0\x9F\x98\x80" : "abcdefghij";
    EXPECT_EQ(DecodeUtf8Strict(bytes), FromUtf8(bytes));
}

// ---- UTF-16, UTF-32, UTF-7

TEST(DecodeUtf16, BothByteOrdersAndAnOddFinalByte)
{
    // An odd final byte becomes 0xDC00 plus that byte in either byte order, so 0x42 gives 0xDC42.
    // A lone surrogate unit in the input passes through as it is.
    const struct {
        const char* name;
        std::string bytes;
        bool bigEndian;
        std::u16string text;
    } rows[] = {
        {"little-endian", std::string("A\0\xAC\x20", 4), false, u"A\u20AC"},
        {"big-endian", std::string("\0A\x20\xAC", 4), true, u"A\u20AC"},
        {"pair", std::string("\x3D\xD8\x00\xDE", 4), false, u"\U0001F600"},
        {"lone surrogate kept", std::string("\x00\xDC", 2), false, u"\xDC00"},
        {"odd final byte", std::string("A\0B", 3), false, u"A\xDC42"},
        {"odd final byte big-endian", std::string("\0AB", 3), true, u"A\xDC42"},
        {"one byte", "\x0A", false, u"\xDC0A"},
        {"empty", "", false, u""},
    };
    for (const auto& row : rows) {
        CollectingSink sink;
        DecodeUtf16To(row.bytes, row.bigEndian, sink);
        EXPECT_EQ(sink.text, row.text) << row.name;
    }
}

// 4095 two-byte units fill 8190 bytes, so the four-byte pair runs from byte 8190 to past 8192 and
// must still come out as one character.
TEST(DecodeUtf16, PairAcrossThePieceBoundary)
{
    std::string bytes;
    for (int i = 0; i < 4095; ++i)
        bytes += std::string("a\0", 2);
    bytes += std::string("\x3D\xD8\x00\xDE", 4);
    CollectingSink sink;
    DecodeUtf16To(bytes, false, sink);
    EXPECT_TRUE(sink.text == std::u16string(4095, u'a') + u"\U0001F600");
}

// Unlike UTF-16, UTF-32 decoding can fail: a value above U+10FFFF, a surrogate or a final unit
// shorter than four bytes makes DecodeUtf32To return false.
TEST(DecodeUtf32, ValidUnitsOnly)
{
    const struct {
        const char* name;
        std::string bytes;
        bool bigEndian;
        std::optional<std::u16string> text;
    } rows[] = {
        {"little-endian", std::string("A\0\0\0\x00\xF6\x01\x00", 8), false, u"A\U0001F600"},
        {"big-endian", std::string("\0\0\0A\x00\x01\xF6\x00", 8), true, u"A\U0001F600"},
        {"empty", "", false, u""},
        {"above U+10FFFF", std::string("\0\0\x11\0", 4), false, std::nullopt},
        {"surrogate", std::string("\0\xD8\0\0", 4), false, std::nullopt},
        {"cut final unit", std::string("A\0\0\0B\0", 6), false, std::nullopt},
    };
    for (const auto& row : rows) {
        CollectingSink sink;
        const bool ok = DecodeUtf32To(row.bytes, row.bigEndian, sink);
        // ok must match whether a text is expected, and the decoded text is compared only when
        // decoding succeeded.
        EXPECT_EQ(ok, row.text.has_value()) << row.name;
        if (ok) {
            EXPECT_EQ(sink.text, *row.text) << row.name;
        }
    }
}

// U+1F600 is one four-byte unit in UTF-32 and a surrogate pair in UTF-16, written in whichever
// byte order is asked for.
TEST(Encoders, WriteEveryUnicodeForm)
{
    const std::u16string text = u"A\u00E9\U0001F600";
    std::string utf8, le, be, le32, be32;
    EncodeUtf8To(text, utf8, LoneSurrogate::Replace);
    EncodeUtf16To(text, false, le);
    EncodeUtf16To(text, true, be);
    EncodeUtf32To(text, false, le32);
    EncodeUtf32To(text, true, be32);
    EXPECT_EQ(utf8, "A\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(le, std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(be, std::string("\0A\0\xE9\xD8\x3D\xDE\x00", 8));
    EXPECT_EQ(le32, std::string("A\0\0\0\xE9\0\0\0\x00\xF6\x01\x00", 12));
    EXPECT_EQ(be32, std::string("\0\0\0A\0\0\0\xE9\x00\x01\xF6\x00", 12));

    // Lone surrogates are handled differently by form: UTF-8 and UTF-32 write U+FFFD, while UTF-16
    // writes the unit itself.
    std::string lone8, lone16, lone32;
    EncodeUtf8To(u"\xDC42", lone8, LoneSurrogate::Replace);
    EncodeUtf16To(u"\xDC42", false, lone16);
    EncodeUtf32To(u"\xD800", true, lone32);
    EXPECT_EQ(lone8, "\xEF\xBF\xBD");
    EXPECT_EQ(lone16, "\x42\xDC");
    EXPECT_EQ(lone32, std::string("\0\0\xFF\xFD", 4));
}

// +/v8- decodes to U+FEFF, which stays in the text, and encoding that text writes the same five
// bytes at its start again.
TEST(Utf7, SignatureDecodesToTheByteOrderMarkAndIsWrittenAgain)
{
    CollectingSink sink;
    DecodeUtf7To("+/v8-Hi +AOk-!", sink);
    EXPECT_EQ(sink.text, u"\uFEFFHi \u00E9!");
    std::string bytes;
    EncodeUtf7To(sink.text, bytes);
    EXPECT_EQ(bytes.substr(0, 5), "+/v8-");
    CollectingSink again;
    DecodeUtf7To(bytes, again);
    // Decoding the encoded bytes must give the first text back, mark included.
    EXPECT_EQ(again.text, sink.text);
}

// 0x80 is not a UTF-7 byte; it decodes to its escape 0xDC80, and the bytes around it still decode.
TEST(Utf7, BytesThatAreNotUtf7DoNotFailTheDecoding)
{
    CollectingSink sink;
    DecodeUtf7To("a\x80" "b", sink);
    EXPECT_EQ(sink.text, u"a\xDC80" "b");
}

// ---- Command-line and list files

TEST(DecodeByMark, MarkChoosesTheDecodingAndIsDropped)
{
    // A UTF-8 or UTF-16 mark chooses the decoding and is removed from the text, so a file holding
    // only a mark gives an empty text.
    const struct {
        const char* name;
        std::string bytes;
        std::u16string text;
    } rows[] = {
        {"UTF-8", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", u"caf\u00E9\r\n"},
        {"UTF-16 LE", std::string("\xFF\xFE" "a\0\xE9\0", 6), u"a\u00E9"},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0\xE9", 6), u"a\u00E9"},
        {"only a mark", "\xEF\xBB\xBF", u""},
        {"empty", "", u""},
        {"ASCII without mark", "abc\n", u"abc\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DecodeByMark(row.bytes), row.text) << row.name;
    // Without a mark the bytes are ANSI, even when they would be UTF-8.
    EXPECT_EQ(DecodeByMark("caf\xC3\xA9"), DecodeAnsi("caf\xC3\xA9"));
}

// After a UTF-8 mark, malformed bytes throw Error rather than turning into escapes.
TEST(DecodeByMark, MalformedUtf8AfterTheMarkIsAnError)
{
    EXPECT_THROW(DecodeByMark("\xEF\xBB\xBF" "caf\xE9"), Error);
}

// Without a mark, well-formed UTF-8 is read as UTF-8 and only other bytes fall back to ANSI. A
// UTF-8 mark followed by malformed bytes still throws.
TEST(DecodeListFile, Utf8FirstThenByMarkThenAnsi)
{
    const struct {
        const char* name;
        std::string bytes;
        std::u16string text;
    } rows[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF/a/\xC3\xA9\r\n/b\r\n", u"/a/\u00E9\r\n/b\r\n"},
        {"UTF-8 without mark", "/a/\xC3\xA9\n", u"/a/\u00E9\n"},
        {"UTF-16 LE", std::string("\xFF\xFE/\0\xE9\0", 6), u"/\u00E9"},
        {"UTF-16 BE", std::string("\xFE\xFF\0/\0\xE9", 6), u"/\u00E9"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DecodeListFile(row.bytes), row.text) << row.name;
    EXPECT_EQ(DecodeListFile("/caf\xE9\r\n"), DecodeAnsi("/caf\xE9\r\n"));
    EXPECT_THROW(DecodeListFile("\xEF\xBB\xBF/caf\xE9"), Error);
}

TEST(DecodeListFile, AgreesWithTheReadingByMarkWhenAnsiIsUtf8)
{
    // With the ANSI page set to UTF-8 inside this test, list-file and by-mark decoding must agree
    // on each sample, including the malformed one and the one cut short.
    const ScopedAnsiCodePage utf8("UTF-8");
    for (const std::string bytes : {"/caf\xC3\xA9\r\n/b\n", "/caf\xE9\r\n", "/cut\xC3", "\xEF\xBB\xBF/a\r\n"})
        EXPECT_EQ(DecodeListFile(bytes), DecodeByMark(bytes)) << bytes;
    EXPECT_EQ(DecodeByMark("/caf\xC3\xA9"), u"/caf\u00E9");
    // A path in a legacy character set reaches the file system as the same bytes.
    EXPECT_EQ(ToNativePath(DecodeByMark("/caf\xE9.txt")), "/caf\xE9.txt");
}

}  // namespace
}  // namespace sorvane
