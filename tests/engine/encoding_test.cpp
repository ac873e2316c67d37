// Text files in their own encodings: detection, reading into the text
// matching sees, and writing back, checked byte by byte on disk.
#include "engine/encoding.h"
#include "platform/ansi_codepage.h"
#include "platform/error.h"
#include "platform/text.h"
#include "platform/textcodec.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using testing::ReadBytes;
using testing::TempDir;

std::string Utf8Mark() { return std::string(kUtf8Bom); }
std::string Utf16LEMark() { return std::string(kUtf16LEBom); }
std::string Utf16BEMark() { return std::string(kUtf16BEBom); }
std::string Utf32LEMark() { return std::string(kUtf32LEBom); }
std::string Utf32BEMark() { return std::string(kUtf32BEBom); }

// ASCII text as UTF-16 LE or BE bytes.
std::string Utf16(std::string_view ascii, bool bigEndian)
{
    std::string bytes;
    for (char c : ascii)
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

std::string Utf32(std::string_view ascii, bool bigEndian)
{
    std::string bytes;
    for (char c : ascii)
        bytes += bigEndian ? std::string{'\0', '\0', '\0', c} : std::string{c, '\0', '\0', '\0'};
    return bytes;
}

class TextFile : public ::testing::Test {
protected:
    TempDir dir;

    std::u16string Write(const std::string& bytes, const std::string& name = "file.txt")
    {
        dir.Write(name, bytes);
        return dir.u16(name);
    }
    std::string Bytes(const std::string& name = "file.txt") const { return ReadBytes(dir / name); }

    // The run's round: detect, read, write the text back unchanged.
    std::string RoundTrip(const std::string& bytes, std::u16string* joined = nullptr)
    {
        const std::u16string path = Write(bytes);
        const TextEncoding encoding = DetectFileEncoding(path);
        const std::u16string text = ReadJoinedText(path, encoding);
        if (joined)
            *joined = text;
        WriteTextLines(path, encoding, text);
        return Bytes();
    }

    // Checks that hold in every ANSI code page.
    void CheckRoundTrips();
    void CheckUntouchedAnsiBytes();
    // Checks for legacy code pages, where UTF-8 is not the ANSI code page.
    void CheckUtf8SeenAsLegacyCharacters();
    void CheckUnholdableCharactersAsQuestionMarks();
};

TEST_F(TextFile, DetectionByTheFirstBytes)
{
    const struct {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
    } rows[] = {
        {"UTF-8 mark", Utf8Mark() + "a", TextEncoding::Utf8},
        {"UTF-8 mark alone", Utf8Mark(), TextEncoding::Utf8},
        {"UTF-32 LE mark before UTF-16 LE", Utf32LEMark() + "a\0\0\0", TextEncoding::Utf32LE},
        {"UTF-32 BE mark", Utf32BEMark(), TextEncoding::Utf32BE},
        {"UTF-16 BE mark", Utf16BEMark() + Utf16("a", true), TextEncoding::Utf16BE},
        {"UTF-16 LE mark", Utf16LEMark() + Utf16("a", false), TextEncoding::Utf16LE},
        {"UTF-16 LE mark with one zero", Utf16LEMark() + std::string(1, '\0'), TextEncoding::Utf16LE},
        {"UTF-7 signature", "+/v8-Hi", TextEncoding::Utf7},
        {"UTF-7 signature alone", "+/v", TextEncoding::Utf7},
        {"almost a signature", "+/w", TextEncoding::Ansi},
        {"half a UTF-8 mark", "\xEF\xBB", TextEncoding::Ansi},
        {"UTF-8 without mark", "caf\xC3\xA9", TextEncoding::Ansi},
        {"empty", "", TextEncoding::Ansi},
        {"zeros", std::string(4, '\0'), TextEncoding::Ansi},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DetectFileEncoding(Write(row.bytes)), row.encoding) << row.name;
}

TEST_F(TextFile, MissingFileFailsEveryStep)
{
    const std::u16string missing = dir.u16("missing.txt");
    EXPECT_THROW(DetectFileEncoding(missing), Error);
    EXPECT_THROW(ReadJoinedText(missing, TextEncoding::Ansi), Error);
    std::vector<std::u16string> lines{u"stale"};
    EXPECT_THROW(ReadTextLines(missing, TextEncoding::Ansi, lines), Error);
    EXPECT_TRUE(lines.empty());
}

void TextFile::CheckRoundTrips()
{
    const struct {
        const char* name;
        std::string bytes;
        std::u16string joined;
        std::string written;
    } rows[] = {
        {"UTF-8 with LF breaks", Utf8Mark() + "one\ntwo\n", u"one\r\ntwo\r\n", Utf8Mark() + "one\r\ntwo\r\n"},
        {"UTF-8 without a final break", Utf8Mark() + "caf\xC3\xA9", u"caf\u00E9\r\n", Utf8Mark() + "caf\xC3\xA9\r\n"},
        {"UTF-8 mark alone", Utf8Mark(), u"", Utf8Mark()},
        {"UTF-16 LE with CR breaks", Utf16LEMark() + Utf16("a\rb\r", false), u"a\r\nb\r\n",
         Utf16LEMark() + Utf16("a\r\nb\r\n", false)},
        {"UTF-16 BE with a pair", Utf16BEMark() + Utf16("a", true) + std::string("\xD8\x3D\xDE\x00", 4) + Utf16("\n", true),
         u"a\U0001F600\r\n",
         Utf16BEMark() + Utf16("a", true) + std::string("\xD8\x3D\xDE\x00", 4) + Utf16("\r\n", true)},
        {"UTF-16 LE odd final byte kept as a lone surrogate", Utf16LEMark() + Utf16("A", false) + "B", u"A\xDC42\r\n",
         Utf16LEMark() + Utf16("A", false) + "B\xDC" + Utf16("\r\n", false)},
        {"UTF-32 LE", Utf32LEMark() + Utf32("a", false) + std::string("\x00\xF6\x01\x00", 4) + Utf32("\n", false),
         u"a\U0001F600\r\n",
         Utf32LEMark() + Utf32("a", false) + std::string("\x00\xF6\x01\x00", 4) + Utf32("\r\n", false)},
        {"UTF-32 BE", Utf32BEMark() + Utf32("x\r\ny", true), u"x\r\ny\r\n", Utf32BEMark() + Utf32("x\r\ny\r\n", true)},
        {"UTF-32 LE mark alone", Utf32LEMark(), u"", Utf32LEMark()},
        // The "-" that closes a base64 run is optional before a character outside base64.
        {"UTF-7 signature kept as the first character", "+/v8-Hi +AOk-\n", u"\uFEFFHi \u00E9\r\n",
         "+/v8-Hi +AOk\r\n"},
        {"ANSI with every kind of break", "a\r\nb\nc\rd", u"a\r\nb\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
        {"LF CR is two breaks", "a\n\rb", u"a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
        {"blank lines", "\n\n", u"\r\n\r\n", "\r\n\r\n"},
        {"zero character inside a line", std::string("a\0b\n", 4), std::u16string(u"a\0b\r\n", 5),
         std::string("a\0b\r\n", 5)},
        {"empty", "", u"", ""},
    };
    for (const auto& row : rows) {
        std::u16string joined;
        EXPECT_EQ(RoundTrip(row.bytes, &joined), row.written) << row.name;
        EXPECT_EQ(joined, row.joined) << row.name;
    }
}

TEST_F(TextFile, RoundTripsKeepTheEncodingAndEndEveryLineWithCrLf)
{
    CheckRoundTrips();
}

TEST_F(TextFile, ReadTextLinesSplitsAtEveryKindOfBreak)
{
    using Lines = std::vector<std::u16string>;
    const struct {
        const char* name;
        std::string bytes;
        Lines lines;
    } rows[] = {
        {"empty", "", Lines{}},
        {"one line without break", "abc", Lines{u"abc"}},
        {"final break adds no line", "abc\r\n", Lines{u"abc"}},
        {"LF, CR LF, CR", "a\nb\r\nc\rd", Lines{u"a", u"b", u"c", u"d"}},
        {"a lone break", "\n", Lines{u""}},
        {"blank line between", "a\r\n\r\nb", Lines{u"a", u"", u"b"}},
        {"LF CR", "a\n\rb", Lines{u"a", u"", u"b"}},
        {"zero character", std::string("a\0\nb", 4), Lines{std::u16string(u"a\0", 2), u"b"}},
        {"UTF-8 mark", Utf8Mark() + "x\ny", Lines{u"x", u"y"}},
    };
    for (const auto& row : rows) {
        Lines lines{u"left over"};
        ReadTextLines(Write(row.bytes), TextEncoding::Ansi, lines);
        EXPECT_EQ(lines, row.lines) << row.name;
    }
}

TEST_F(TextFile, MarkOverridesThePassedEncoding)
{
    const std::u16string path = Write(Utf16BEMark() + Utf16("hi", true));
    for (TextEncoding passed : {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf7,
                                TextEncoding::Utf32LE})
        EXPECT_EQ(ReadJoinedText(path, passed), u"hi\r\n");
}

TEST_F(TextFile, WithoutAMarkThePassedEncodingDecodesFromTheFirstByte)
{
    EXPECT_EQ(ReadJoinedText(Write(Utf16("ab", false)), TextEncoding::Utf16LE), u"ab\r\n");
    EXPECT_EQ(ReadJoinedText(Write(Utf16("ab", true)), TextEncoding::Utf16BE), u"ab\r\n");
    EXPECT_EQ(ReadJoinedText(Write(Utf32("ab", true)), TextEncoding::Utf32BE), u"ab\r\n");
    EXPECT_EQ(ReadJoinedText(Write("caf\xC3\xA9"), TextEncoding::Utf8), u"caf\u00E9\r\n");
}

TEST_F(TextFile, MalformedUtf8AfterTheMarkFailsEveryRead)
{
    const std::string bytes = Utf8Mark() + "caf\xE9\r\n";
    const std::u16string path = Write(bytes);
    ASSERT_EQ(DetectFileEncoding(path), TextEncoding::Utf8);
    // The run retries as ANSI; the mark still chooses UTF-8.
    EXPECT_THROW(ReadJoinedText(path, TextEncoding::Utf8), Error);
    EXPECT_THROW(ReadJoinedText(path, TextEncoding::Ansi), Error);
    EXPECT_EQ(Bytes(), bytes);
}

TEST_F(TextFile, MalformedUtf8WithoutAMarkIsReadAsAnsiOnTheRetry)
{
    const std::u16string path = Write("caf\xE9\r\n");
    EXPECT_THROW(ReadJoinedText(path, TextEncoding::Utf8), Error);
    EXPECT_EQ(ReadJoinedText(path, TextEncoding::Ansi), DecodeAnsi("caf\xE9\r\n"));
}

TEST_F(TextFile, BrokenUtf32FailsTheReadAndStaysUntouched)
{
    const std::string rows[] = {
        Utf32LEMark() + Utf32("a", false) + "b",                        // cut final unit
        Utf32LEMark() + std::string("\0\0\x11\0", 4),                   // above U+10FFFF
        Utf32BEMark() + std::string("\0\0\xD8\0", 4),                   // surrogate
        Utf32LEMark() + Utf16("ab", false) + Utf16("c", false),        // UTF-16 text after FF FE 00 00
    };
    for (const std::string& bytes : rows) {
        const std::u16string path = Write(bytes);
        EXPECT_THROW(ReadJoinedText(path, DetectFileEncoding(path)), Error);
        EXPECT_THROW(ReadJoinedText(path, TextEncoding::Ansi), Error);
        EXPECT_EQ(Bytes(), bytes);
    }
}

// ---- ANSI files

void TextFile::CheckUntouchedAnsiBytes()
{
    std::string bytes;
    for (int round = 0; round < 3; ++round) {
        bytes += "word ";
        for (int b = 0; b < 256; ++b)
            if (b != '\r' && b != '\n')
                bytes.push_back(static_cast<char>(b));
        bytes += "\r\n";
    }
    const std::u16string path = Write(bytes);
    ASSERT_EQ(DetectFileEncoding(path), TextEncoding::Ansi);
    std::u16string text = ReadJoinedText(path, TextEncoding::Ansi);
    // Change the ASCII word only; everything else must come back as it was.
    const size_t at = text.find(u"word ");
    ASSERT_EQ(at, 0u);
    text.replace(at, 4, u"WORD");
    WriteTextLines(path, TextEncoding::Ansi, text);
    std::string expected = bytes;
    expected.replace(0, 4, "WORD");
    EXPECT_EQ(Bytes(), expected);
}

void TextFile::CheckUtf8SeenAsLegacyCharacters()
{
    const std::string bytes = "h\xC3\xA9llo w\xC3\xB6rld\n\xE2\x82\xAC 5\n";
    const std::u16string path = Write(bytes);
    ASSERT_EQ(DetectFileEncoding(path), TextEncoding::Ansi);
    std::u16string text = ReadJoinedText(path, TextEncoding::Ansi);
    // Each multi-byte character is seen as the ANSI characters of its bytes.
    EXPECT_EQ(text.find(u"\u00E9"), std::u16string::npos);
    EXPECT_EQ(text, DecodeAnsi("h\xC3\xA9llo w\xC3\xB6rld\r\n\xE2\x82\xAC 5\r\n"));
    text.replace(text.find(u" 5"), 2, u" 6");
    WriteTextLines(path, TextEncoding::Ansi, text);
    EXPECT_EQ(Bytes(), "h\xC3\xA9llo w\xC3\xB6rld\r\n\xE2\x82\xAC 6\r\n");
}

void TextFile::CheckUnholdableCharactersAsQuestionMarks()
{
    const std::u16string path = Write("");
    WriteTextLines(path, TextEncoding::Ansi, u"a\u16A0b\U0001F600c");
    EXPECT_EQ(Bytes(), "a?b?c\r\n");
}

TEST_F(TextFile, AnsiFileKeepsEveryUntouchedByte)
{
    CheckUntouchedAnsiBytes();
}

TEST_F(TextFile, Utf8WithoutMarkIsAnsiAndItsCharactersAreWrittenBackUntouched)
{
    const ScopedAnsiCodePage western("windows-1252");
    CheckUtf8SeenAsLegacyCharacters();
}

TEST_F(TextFile, AnsiWritesWhatTheCodePageCannotHoldAsQuestionMarks)
{
    const ScopedAnsiCodePage western("windows-1252");
    CheckUnholdableCharactersAsQuestionMarks();
}

TEST_F(TextFile, AnsiFilesInOtherCodePages)
{
    for (const char* page : {"windows-1252", "windows-1254", "windows-1253", "windows-932", "windows-936"}) {
        SCOPED_TRACE(page);
        const ScopedAnsiCodePage ansi(page);
        CheckRoundTrips();
        CheckUntouchedAnsiBytes();
        CheckUtf8SeenAsLegacyCharacters();
        CheckUnholdableCharactersAsQuestionMarks();
    }
}

// ---- ANSI in a UTF-8 locale

TEST_F(TextFile, AnsiUtf8KeepsEveryUntouchedByte)
{
    const ScopedAnsiCodePage utf8("UTF-8");
    CheckRoundTrips();
    CheckUntouchedAnsiBytes();
}

TEST_F(TextFile, AnsiUtf8ReadsUtf8WithoutMarkAndWritesNoMark)
{
    const ScopedAnsiCodePage utf8("UTF-8");
    const std::u16string path = Write("un caf\xC3\xA9 noir\n");
    ASSERT_EQ(DetectFileEncoding(path), TextEncoding::Ansi);
    std::u16string text = ReadJoinedText(path, TextEncoding::Ansi);
    const size_t at = text.find(u"caf\u00E9");
    ASSERT_EQ(at, 3u);
    text.replace(at, 4, u"th\u00E9");
    WriteTextLines(path, TextEncoding::Ansi, text);
    EXPECT_EQ(Bytes(), "un th\xC3\xA9 noir\r\n");
}

TEST_F(TextFile, AnsiUtf8KeepsBytesThatAreNotUtf8BesideAChange)
{
    const ScopedAnsiCodePage utf8("UTF-8");
    const struct {
        const char* name;
        std::string bytes;
        std::string written;
    } rows[] = {
        {"latin-1 letters", "caf\xE9noir\n\xE9t\xE9 noir", "caf\xE9" "blanc\r\n\xE9t\xE9 blanc\r\n"},
        {"sequence cut by the end", "un caf\xC3\xA9 noir \xE2\x82", "un caf\xC3\xA9 blanc \xE2\x82\r\n"},
        {"stray bytes", "\x80noir\xFF\xC0", "\x80" "blanc\xFF\xC0\r\n"},
    };
    for (const auto& row : rows) {
        const std::u16string path = Write(row.bytes);
        std::u16string text = ReadJoinedText(path, DetectFileEncoding(path));
        // The escapes stand only for their bytes: no letter matches them.
        EXPECT_EQ(text.find(u"\u00E9t"), std::u16string::npos) << row.name;
        for (size_t at; (at = text.find(u"noir")) != std::u16string::npos;)
            text.replace(at, 4, u"blanc");
        WriteTextLines(path, TextEncoding::Ansi, text);
        EXPECT_EQ(Bytes(), row.written) << row.name;
    }
}

// ---- Boundaries: the decoders work in pieces of 4096 code units.

TEST_F(TextFile, Utf8SequencesAtTheBufferBoundaries)
{
    const std::string sequence = "\xF0\x9F\x98\x80";
    for (size_t offset : {4095u, 4096u, 4097u}) {
        const std::string prefix = Utf8Mark() + std::string(offset - 3, 'a');
        const std::u16string expectedPrefix(offset - 3, u'a');
        EXPECT_TRUE(ReadJoinedText(Write(prefix + sequence + "\n"), TextEncoding::Utf8) ==
                    expectedPrefix + u"\U0001F600\r\n")
            << offset;
        EXPECT_TRUE(ReadJoinedText(Write(prefix + sequence), TextEncoding::Utf8) == expectedPrefix + u"\U0001F600\r\n")
            << "at the end " << offset;
        for (size_t cut = 1; cut < sequence.size(); ++cut) {
            EXPECT_THROW(ReadJoinedText(Write(prefix + sequence.substr(0, cut)), TextEncoding::Utf8), Error)
                << "cut at the end " << offset;
            EXPECT_THROW(ReadJoinedText(Write(prefix + sequence.substr(0, cut) + "\n"), TextEncoding::Utf8), Error)
                << "cut before a break " << offset;
        }
        EXPECT_THROW(ReadJoinedText(Write(prefix + "\xED\xA0\x80" + "b"), TextEncoding::Utf8), Error)
            << "surrogate " << offset;
    }
}

TEST_F(TextFile, CrLfSplitByTheBufferBoundaryIsOneBreak)
{
    for (size_t pad : {4094u, 4095u, 4096u}) {
        const std::string line(pad, 'a');
        const std::u16string expected = std::u16string(pad, u'a') + u"\r\nb\r\n";
        EXPECT_TRUE(ReadJoinedText(Write(line + "\r\nb"), TextEncoding::Ansi) == expected) << "ANSI " << pad;
        EXPECT_TRUE(ReadJoinedText(Write(Utf8Mark() + line + "\r\nb"), TextEncoding::Ansi) == expected)
            << "UTF-8 " << pad;
        EXPECT_TRUE(ReadJoinedText(Write(Utf16LEMark() + Utf16(line + "\r\nb", false)), TextEncoding::Ansi) ==
                    expected)
            << "UTF-16 " << pad;
        EXPECT_TRUE(ReadJoinedText(Write(Utf32BEMark() + Utf32(line + "\r\nb", true)), TextEncoding::Ansi) ==
                    expected)
            << "UTF-32 " << pad;
    }
}

TEST_F(TextFile, Utf16OddByteAtTheBoundary)
{
    const std::string units = Utf16(std::string(4095, 'a'), false);
    const std::u16string text = ReadJoinedText(Write(Utf16LEMark() + units + "Z"), TextEncoding::Ansi);
    EXPECT_TRUE(text == std::u16string(4095, u'a') + u"\xDC5A\r\n");
}

// ---- Writing

TEST(EncodeTextFile, MarkThenEveryLineWithCrLf)
{
    const struct {
        const char* name;
        TextEncoding encoding;
        std::u16string text;
        std::string bytes;
    } rows[] = {
        {"UTF-8", TextEncoding::Utf8, u"a\nb", Utf8Mark() + "a\r\nb\r\n"},
        {"UTF-8 empty text", TextEncoding::Utf8, u"", Utf8Mark()},
        {"UTF-16 LE empty text", TextEncoding::Utf16LE, u"", Utf16LEMark()},
        {"UTF-16 BE", TextEncoding::Utf16BE, u"x\r", Utf16BEMark() + Utf16("x\r\n", true)},
        {"UTF-32 LE", TextEncoding::Utf32LE, u"x", Utf32LEMark() + Utf32("x\r\n", false)},
        {"UTF-32 BE", TextEncoding::Utf32BE, u"x\n\n", Utf32BEMark() + Utf32("x\r\n\r\n", true)},
        {"UTF-7 has no mark", TextEncoding::Utf7, u"\u00E9", "+AOk\r\n"},
        {"ANSI has no mark", TextEncoding::Ansi, u"a\r\n", "a\r\n"},
        {"ANSI empty text", TextEncoding::Ansi, u"", ""},
        {"CR CR LF", TextEncoding::Ansi, u"a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"zero character", TextEncoding::Ansi, std::u16string(u"\0", 1), std::string("\0\r\n", 3)},
        {"a lone break", TextEncoding::Ansi, u"\n", "\r\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(EncodeTextFile(row.encoding, row.text), row.bytes) << row.name;
}

TEST(EncodeTextFile, BreaksAcrossLongTexts)
{
    // A CR LF whose halves fall on either side of the 65536-unit slices in
    // which a text is normalised, in a text that needs normalising.
    const std::u16string text = u"\n" + std::u16string(65534, u'a') + u"\r\nb";
    const std::string expected = Utf8Mark() + "\r\n" + std::string(65534, 'a') + "\r\nb\r\n";
    EXPECT_TRUE(EncodeTextFile(TextEncoding::Utf8, text) == expected);
}

TEST_F(TextFile, WriteTextLinesReplacesTheFile)
{
    const std::u16string path = Write("old content that is longer\r\n");
    WriteTextLines(path, TextEncoding::Utf16LE, u"new");
    EXPECT_EQ(Bytes(), Utf16LEMark() + Utf16("new\r\n", false));
    WriteTextLines(dir.u16("fresh.txt"), TextEncoding::Utf8, u"x");
    EXPECT_EQ(Bytes("fresh.txt"), Utf8Mark() + "x\r\n");
}

}  // namespace
}  // namespace sorvane
