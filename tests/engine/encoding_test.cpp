// Text files in their own encodings: detection, reading into the text
// matching sees, and writing back, checked byte by byte on disk.
#include "engine/encoding.h"
#include "files/rewrite.h"
#include "text/ansi_codepage.h"
#include "text/error.h"
#include "text/text.h"
#include "text/textcodec.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// These helpers wrap the mark constants in std::string so that rows can build byte strings with
// `+`.
std::string Utf8Mark() { return std::string(kUtf8Bom); }
std::string Utf16LEMark() { return std::string(kUtf16LEBom); }
std::string Utf16BEMark() { return std::string(kUtf16BEBom); }
std::string Utf32LEMark() { return std::string(kUtf32LEBom); }
std::string Utf32BEMark() { return std::string(kUtf32BEBom); }

// ASCII text as UTF-16 LE or BE bytes.
std::string Utf16(std::string_view ascii, bool bigEndian)
{
    // Only ASCII input is valid here. Each character becomes one 16-bit unit, with the zero byte
    // placed first for big-endian and second for little-endian: "a" gives "\0a" BE and "a\0" LE.
    std::string bytes;
    for (char c : ascii)
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

std::string Utf32(std::string_view ascii, bool bigEndian)
{
    // Same scheme with three zero bytes per character: "a" gives "\0\0\0a" BE and "a\0\0\0" LE.
    std::string bytes;
    for (char c : ascii)
        bytes += bigEndian ? std::string{'\0', '\0', '\0', c} : std::string{c, '\0', '\0', '\0'};
    return bytes;
}

class TextFile : public ::testing::Test {
protected:
    TempDir dir;
    // The code page ANSI files are read and written in.
    AnsiCodePage ansi = AnsiCodePage::Default();

    // Writes the raw bytes into the fixture directory and returns the path as UTF-16, the form the
    // engine's file functions take.
    std::u16string Write(const std::string& bytes, const std::string& name = "file.txt")
    {
        dir.Write(name, bytes);
        return dir.u16(name);
    }
    // Reads the file back byte for byte, so tests compare exactly what reached the disk.
    std::string Bytes(const std::string& name = "file.txt") const { return ReadBytes(dir / name); }

    // The run's round: detect, read, write the text back unchanged.
    std::string RoundTrip(const std::string& bytes, std::u16string* joined = nullptr)
    {
        // The write uses the same encoding the detection chose, so the result shows whether a file
        // keeps its encoding and mark. The joined text is handed out only when the caller asks for
        // it.
        const std::u16string path = Write(bytes);
        const TextEncoding encoding = DetectFileEncoding(path);
        const std::u16string text = ReadJoinedText(path, encoding, ansi);
        if (joined)
            *joined = text;
        WriteFileReplacing(path, EncodeTextFile(encoding, text, ansi), WriteSetup{});
        return Bytes();
    }

    // Checks that hold in every ANSI code page.
    void CheckUntouchedAnsiBytes();
    // Checks for legacy code pages, where UTF-8 is not the ANSI code page.
    void CheckUtf8SeenAsLegacyCharacters();
    // Checks that characters the code page cannot hold are written as one '?' each.
    void CheckUnholdableCharactersAsQuestionMarks();
};

struct DetectionRow {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
};

class TextFileDetectionTest : public TextFile, public ::testing::WithParamInterface<DetectionRow> {};

TEST_P(TextFileDetectionTest, DetectionByTheFirstBytes)
{
    const DetectionRow& row = GetParam();
    // The UTF-32 LE mark begins with the UTF-16 LE mark's bytes, so one row checks that the longer
    // mark wins. A UTF-16 LE mark plus one zero byte is too short to be a UTF-32 mark. Partial
    // marks, unmarked UTF-8, empty files and zeros all fall back to Ansi.
    EXPECT_EQ(DetectFileEncoding(Write(row.bytes)), row.encoding);
}

const DetectionRow kDetectionRows[] = {
    {"Utf8Mark", Utf8Mark() + "a", TextEncoding::Utf8},
    {"Utf8MarkAlone", Utf8Mark(), TextEncoding::Utf8},
    {"Utf32LeMarkBeforeUtf16Le", Utf32LEMark() + "a\0\0\0", TextEncoding::Utf32LE},
    {"Utf32BeMark", Utf32BEMark(), TextEncoding::Utf32BE},
    {"Utf16BeMark", Utf16BEMark() + Utf16("a", true), TextEncoding::Utf16BE},
    {"Utf16LeMark", Utf16LEMark() + Utf16("a", false), TextEncoding::Utf16LE},
    {"Utf16LeMarkWithOneZero", Utf16LEMark() + std::string(1, '\0'), TextEncoding::Utf16LE},
    {"Utf7Signature", "+/v8-Hi", TextEncoding::Utf7},
    {"Utf7SignatureAlone", "+/v", TextEncoding::Utf7},
    {"AlmostASignature", "+/w", TextEncoding::Ansi},
    {"HalfAUtf8Mark", "\xEF\xBB", TextEncoding::Ansi},
    {"Utf8WithoutMark", "caf\xC3\xA9", TextEncoding::Ansi},
    {"Empty", "", TextEncoding::Ansi},
    {"Zeros", std::string(4, '\0'), TextEncoding::Ansi},
};

INSTANTIATE_TEST_SUITE_P(Rows, TextFileDetectionTest, ::testing::ValuesIn(kDetectionRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TextFile, MissingFileFailsEveryStep)
{
    // A missing file throws at detection, at joined reading and at line reading.
    const std::u16string missing = dir.u16("missing.txt");
    EXPECT_THROW(DetectFileEncoding(missing), Error);
    EXPECT_THROW(ReadJoinedText(missing, TextEncoding::Ansi), Error);
    std::vector<std::u16string> lines{u"stale"};
    EXPECT_THROW(ReadTextLines(missing, TextEncoding::Ansi, lines), Error);
    // The vector was seeded with a line, so this shows ReadTextLines empties it even when the read
    // throws.
    EXPECT_TRUE(lines.empty());
}

struct RoundTripRow {
    const char* name;
    std::string bytes;
    std::u16string joined;
    std::string written;
};

// The joined text ends every line with CR LF, including a last line that had no break. A lone mark
// or an empty file stays as it was. In the odd-byte row, byte 0x42 becomes the lone unit 0xDC42
// and is written back little-endian as 0x42 0xDC, followed by CR LF.
const RoundTripRow kRoundTripRows[] = {
    {"Utf8WithLfBreaks", Utf8Mark() + "one\ntwo\n", u"one\r\ntwo\r\n", Utf8Mark() + "one\r\ntwo\r\n"},
    {"Utf8WithoutAFinalBreak", Utf8Mark() + "caf\xC3\xA9", u"caf\u00E9\r\n", Utf8Mark() + "caf\xC3\xA9\r\n"},
    {"Utf8MarkAlone", Utf8Mark(), u"", Utf8Mark()},
    {"Utf16LeWithCrBreaks", Utf16LEMark() + Utf16("a\rb\r", false), u"a\r\nb\r\n",
     Utf16LEMark() + Utf16("a\r\nb\r\n", false)},
    {"Utf16BeWithAPair", Utf16BEMark() + Utf16("a", true) + std::string("\xD8\x3D\xDE\x00", 4) + Utf16("\n", true),
     u"a\U0001F600\r\n",
     Utf16BEMark() + Utf16("a", true) + std::string("\xD8\x3D\xDE\x00", 4) + Utf16("\r\n", true)},
    {"Utf16LeOddFinalByteKeptAsALoneSurrogate", Utf16LEMark() + Utf16("A", false) + "B", u"A\xDC42\r\n",
     Utf16LEMark() + Utf16("A", false) + "B\xDC" + Utf16("\r\n", false)},
    {"Utf32Le", Utf32LEMark() + Utf32("a", false) + std::string("\x00\xF6\x01\x00", 4) + Utf32("\n", false),
     u"a\U0001F600\r\n",
     Utf32LEMark() + Utf32("a", false) + std::string("\x00\xF6\x01\x00", 4) + Utf32("\r\n", false)},
    {"Utf32Be", Utf32BEMark() + Utf32("x\r\ny", true), u"x\r\ny\r\n", Utf32BEMark() + Utf32("x\r\ny\r\n", true)},
    {"Utf32LeMarkAlone", Utf32LEMark(), u"", Utf32LEMark()},
    // The "-" that closes a base64 run is optional before a character outside base64.
    {"Utf7SignatureKeptAsTheFirstCharacter", "+/v8-Hi +AOk-\n", u"\uFEFFHi \u00E9\r\n",
     "+/v8-Hi +AOk\r\n"},
    {"AnsiWithEveryKindOfBreak", "a\r\nb\nc\rd", u"a\r\nb\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
    {"LfCrIsTwoBreaks", "a\n\rb", u"a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
    {"BlankLines", "\n\n", u"\r\n\r\n", "\r\n\r\n"},
    {"ZeroCharacterInsideALine", std::string("a\0b\n", 4), std::u16string(u"a\0b\r\n", 5),
     std::string("a\0b\r\n", 5)},
    {"Empty", "", u"", ""},
};

// Each round trip under the process's ANSI code page (no page named) and
// under each of the others the run must work in.
struct RoundTripUnderPageRow {
    std::string name;
    const char* page;
    RoundTripRow roundTrip;
};

// Builds the cross product of seven pages and the fifteen round-trip rows, 105 cases. The suffix
// keeps test names unique, and the null page keeps the fixture's default.
std::vector<RoundTripUnderPageRow> RoundTripUnderPageRows()
{
    const struct {
        const char* page;
        const char* suffix;
    } pages[] = {
        {nullptr, ""},
        {"windows-1252", "UnderWindows1252"},
        {"windows-1254", "UnderWindows1254"},
        {"windows-1253", "UnderWindows1253"},
        {"windows-932", "UnderWindows932"},
        {"windows-936", "UnderWindows936"},
        {"UTF-8", "UnderUtf8"},
    };
    std::vector<RoundTripUnderPageRow> rows;
    for (const auto& page : pages)
        for (const RoundTripRow& roundTrip : kRoundTripRows)
            rows.push_back({std::string(roundTrip.name) + page.suffix, page.page, roundTrip});
    return rows;
}

class TextFileRoundTripTest : public TextFile, public ::testing::WithParamInterface<RoundTripUnderPageRow> {};

TEST_P(TextFileRoundTripTest, RoundTripsKeepTheEncodingAndEndEveryLineWithCrLf)
{
    const RoundTripUnderPageRow& row = GetParam();
    // The same expectations hold under every page because the ANSI rows use only ASCII and zero
    // bytes.
    if (row.page)
        ansi = AnsiCodePage(row.page);
    std::u16string joined;
    EXPECT_EQ(RoundTrip(row.roundTrip.bytes, &joined), row.roundTrip.written);
    EXPECT_EQ(joined, row.roundTrip.joined);
}

INSTANTIATE_TEST_SUITE_P(Rows, TextFileRoundTripTest, ::testing::ValuesIn(RoundTripUnderPageRows()),
                         [](const auto& row) { return std::string(row.param.name); });

using Lines = std::vector<std::u16string>;

struct LinesRow {
    const char* name;
    std::string bytes;
    Lines lines;
};

class TextFileLinesTest : public TextFile, public ::testing::WithParamInterface<LinesRow> {};

TEST_P(TextFileLinesTest, ReadTextLinesSplitsAtEveryKindOfBreak)
{
    const LinesRow& row = GetParam();
    // The seeded line must vanish, which shows ReadTextLines replaces the vector's contents rather
    // than appending to it.
    Lines lines{u"left over"};
    ReadTextLines(Write(row.bytes), TextEncoding::Ansi, lines);
    EXPECT_EQ(lines, row.lines);
}

// A final break adds no empty line, but a file that is only "\n" gives one empty line. LF then CR
// counts as two breaks, so an empty line appears between. In the last row the file's mark
// overrides the Ansi that the test passes in.
const LinesRow kLinesRows[] = {
    {"Empty", "", Lines{}},
    {"OneLineWithoutBreak", "abc", Lines{u"abc"}},
    {"FinalBreakAddsNoLine", "abc\r\n", Lines{u"abc"}},
    {"LfCrLfCr", "a\nb\r\nc\rd", Lines{u"a", u"b", u"c", u"d"}},
    {"ALoneBreak", "\n", Lines{u""}},
    {"BlankLineBetween", "a\r\n\r\nb", Lines{u"a", u"", u"b"}},
    {"LfCr", "a\n\rb", Lines{u"a", u"", u"b"}},
    {"ZeroCharacter", std::string("a\0\nb", 4), Lines{std::u16string(u"a\0", 2), u"b"}},
    {"Utf8Mark", Utf8Mark() + "x\ny", Lines{u"x", u"y"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, TextFileLinesTest, ::testing::ValuesIn(kLinesRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct PassedRow {
    const char* name;
    TextEncoding passed;
};

class TextFileMarkOverrideTest : public TextFile, public ::testing::WithParamInterface<PassedRow> {};

TEST_P(TextFileMarkOverrideTest, MarkOverridesThePassedEncoding)
{
    // The file carries a UTF-16 BE mark, so every passed encoding, even UTF-32 LE or UTF-7, must
    // still give "hi" plus CR LF.
    const std::u16string path = Write(Utf16BEMark() + Utf16("hi", true));
    EXPECT_EQ(ReadJoinedText(path, GetParam().passed), u"hi\r\n");
}

const PassedRow kPassedRows[] = {
    {"Ansi", TextEncoding::Ansi},
    {"Utf8", TextEncoding::Utf8},
    {"Utf16Le", TextEncoding::Utf16LE},
    {"Utf7", TextEncoding::Utf7},
    {"Utf32Le", TextEncoding::Utf32LE},
};

INSTANTIATE_TEST_SUITE_P(Rows, TextFileMarkOverrideTest, ::testing::ValuesIn(kPassedRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TextFile, WithoutAMarkThePassedEncodingDecodesFromTheFirstByte)
{
    // Without a mark nothing is skipped: the bytes are decoded from offset zero in the encoding
    // the caller passes.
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
    EXPECT_THROW(ReadJoinedText(path, TextEncoding::Utf8, ansi), Error);
    // Both reads fail, and the file is checked afterwards to show that a failed read leaves its
    // bytes as they were.
    EXPECT_THROW(ReadJoinedText(path, TextEncoding::Ansi, ansi), Error);
    EXPECT_EQ(Bytes(), bytes);
}

TEST_F(TextFile, MalformedUtf8WithoutAMarkIsReadAsAnsiOnTheRetry)
{
    const std::u16string path = Write("caf\xE9\r\n");
    // Without a mark nothing overrides the passed encoding, so the Ansi retry succeeds. The result
    // equals the page's own decoding, with the LF already written as CR LF.
    EXPECT_THROW(ReadJoinedText(path, TextEncoding::Utf8, ansi), Error);
    EXPECT_EQ(ReadJoinedText(path, TextEncoding::Ansi, ansi), ansi.Decode("caf\xE9\r\n"));
}

struct BrokenUtf32Row {
    const char* name;
    std::string bytes;
};

class TextFileBrokenUtf32Test : public TextFile, public ::testing::WithParamInterface<BrokenUtf32Row> {};

TEST_P(TextFileBrokenUtf32Test, BrokenUtf32FailsTheReadAndStaysUntouched)
{
    const std::string& bytes = GetParam().bytes;
    const std::u16string path = Write(bytes);
    // The read fails both with the detected encoding and with Ansi, because the mark overrides the
    // passed encoding; the last check shows the failure leaves the file untouched.
    EXPECT_THROW(ReadJoinedText(path, DetectFileEncoding(path), ansi), Error);
    EXPECT_THROW(ReadJoinedText(path, TextEncoding::Ansi, ansi), Error);
    EXPECT_EQ(Bytes(), bytes);
}

// After the mark: the first row leaves five bytes, which is not a whole 4-byte unit; the second is
// the LE value 0x00110000; the third is the BE value 0xD800; the fourth is six bytes of UTF-16
// text.
const BrokenUtf32Row kBrokenUtf32Rows[] = {
    {"CutFinalUnit", Utf32LEMark() + Utf32("a", false) + "b"},
    {"AboveU10FFFF", Utf32LEMark() + std::string("\0\0\x11\0", 4)},
    {"Surrogate", Utf32BEMark() + std::string("\0\0\xD8\0", 4)},
    {"Utf16TextAfterTheUtf32LeMark", Utf32LEMark() + Utf16("ab", false) + Utf16("c", false)},
};

INSTANTIATE_TEST_SUITE_P(Rows, TextFileBrokenUtf32Test, ::testing::ValuesIn(kBrokenUtf32Rows),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- ANSI files

void TextFile::CheckUntouchedAnsiBytes()
{
    // Each of the three lines is "word " followed by every byte value from 0 to 255 except CR and
    // LF, then CR LF, so every such byte passes through a read and a write.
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
    std::u16string text = ReadJoinedText(path, TextEncoding::Ansi, ansi);
    // Change the ASCII word only; everything else must come back as it was.
    const size_t at = text.find(u"word ");
    // The word is ASCII and sits at offset 0, so its four characters line up with the first four
    // bytes on disk, and the expected bytes can be edited at the same place.
    ASSERT_EQ(at, 0u);
    text.replace(at, 4, u"WORD");
    WriteFileReplacing(path, EncodeTextFile(TextEncoding::Ansi, text, ansi), WriteSetup{});
    std::string expected = bytes;
    expected.replace(0, 4, "WORD");
    EXPECT_EQ(Bytes(), expected);
}

void TextFile::CheckUtf8SeenAsLegacyCharacters()
{
    // The input is UTF-8 with no mark, so it is detected as Ansi. "é" must not appear as one
    // character; only " 5" changes to " 6", and each LF comes back as CR LF.
    const std::string bytes = "h\xC3\xA9llo w\xC3\xB6rld\n\xE2\x82\xAC 5\n";
    const std::u16string path = Write(bytes);
    ASSERT_EQ(DetectFileEncoding(path), TextEncoding::Ansi);
    std::u16string text = ReadJoinedText(path, TextEncoding::Ansi, ansi);
    // Each multi-byte character is seen as the ANSI characters of its bytes.
    EXPECT_EQ(text.find(u"\u00E9"), std::u16string::npos);
    EXPECT_EQ(text, ansi.Decode("h\xC3\xA9llo w\xC3\xB6rld\r\n\xE2\x82\xAC 5\r\n"));
    text.replace(text.find(u" 5"), 2, u" 6");
    WriteFileReplacing(path, EncodeTextFile(TextEncoding::Ansi, text, ansi), WriteSetup{});
    EXPECT_EQ(Bytes(), "h\xC3\xA9llo w\xC3\xB6rld\r\n\xE2\x82\xAC 6\r\n");
}

void TextFile::CheckUnholdableCharactersAsQuestionMarks()
{
    const std::u16string path = Write("");
    // U+16A0 and the surrogate pair for U+1F600 each become a single '?', giving "a?b?c" followed
    // by CR LF.
    WriteFileReplacing(path, EncodeTextFile(TextEncoding::Ansi, u"a\u16A0b\U0001F600c", ansi), WriteSetup{});
    EXPECT_EQ(Bytes(), "a?b?c\r\n");
}

TEST_F(TextFile, AnsiFileKeepsEveryUntouchedByte)
{
    CheckUntouchedAnsiBytes();
}

TEST_F(TextFile, Utf8WithoutMarkIsAnsiAndItsCharactersAreWrittenBackUntouched)
{
    ansi = AnsiCodePage("windows-1252");
    CheckUtf8SeenAsLegacyCharacters();
}

TEST_F(TextFile, AnsiWritesWhatTheCodePageCannotHoldAsQuestionMarks)
{
    ansi = AnsiCodePage("windows-1252");
    CheckUnholdableCharactersAsQuestionMarks();
}

struct CodePageRow {
    const char* name;
    const char* page;
};

class TextFileCodePageTest : public TextFile, public ::testing::WithParamInterface<CodePageRow> {};

TEST_P(TextFileCodePageTest, AnsiFilesInOtherCodePages)
{
    // All three checks run under each listed page, including the multi-byte pages 932 and 936.
    ansi = AnsiCodePage(GetParam().page);
    CheckUntouchedAnsiBytes();
    CheckUtf8SeenAsLegacyCharacters();
    CheckUnholdableCharactersAsQuestionMarks();
}

const CodePageRow kCodePageRows[] = {
    {"Windows1252", "windows-1252"},
    {"Windows1254", "windows-1254"},
    {"Windows1253", "windows-1253"},
    {"Windows932", "windows-932"},
    {"Windows936", "windows-936"},
};

INSTANTIATE_TEST_SUITE_P(Rows, TextFileCodePageTest, ::testing::ValuesIn(kCodePageRows),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- ANSI in a UTF-8 locale

TEST_F(TextFile, AnsiUtf8KeepsEveryUntouchedByte)
{
    ansi = AnsiCodePage("UTF-8");
    CheckUntouchedAnsiBytes();
}

TEST_F(TextFile, AnsiUtf8ReadsUtf8WithoutMarkAndWritesNoMark)
{
    ansi = AnsiCodePage("UTF-8");
    // "é" is two bytes in the file but one character in the text, so "café" starts at index 3 and
    // spans four characters. The written file gets no mark, because the encoding stays Ansi.
    const std::u16string path = Write("un caf\xC3\xA9 noir\n");
    ASSERT_EQ(DetectFileEncoding(path), TextEncoding::Ansi);
    std::u16string text = ReadJoinedText(path, TextEncoding::Ansi, ansi);
    const size_t at = text.find(u"caf\u00E9");
    ASSERT_EQ(at, 3u);
    text.replace(at, 4, u"th\u00E9");
    WriteFileReplacing(path, EncodeTextFile(TextEncoding::Ansi, text, ansi), WriteSetup{});
    EXPECT_EQ(Bytes(), "un th\xC3\xA9 noir\r\n");
}

struct BesideAChangeRow {
    const char* name;
    std::string bytes;
    std::string written;
};

class TextFileAnsiUtf8Test : public TextFile, public ::testing::WithParamInterface<BesideAChangeRow> {};

TEST_P(TextFileAnsiUtf8Test, AnsiUtf8KeepsBytesThatAreNotUtf8BesideAChange)
{
    const BesideAChangeRow& row = GetParam();
    ansi = AnsiCodePage("UTF-8");
    const std::u16string path = Write(row.bytes);
    std::u16string text = ReadJoinedText(path, DetectFileEncoding(path), ansi);
    // The escapes stand only for their bytes: no letter matches them.
    EXPECT_EQ(text.find(u"\u00E9t"), std::u16string::npos);
    // The loop cannot run forever, because "blanc" does not contain "noir".
    for (size_t at; (at = text.find(u"noir")) != std::u16string::npos;)
        text.replace(at, 4, u"blanc");
    WriteFileReplacing(path, EncodeTextFile(TextEncoding::Ansi, text, ansi), WriteSetup{});
    EXPECT_EQ(Bytes(), row.written);
}

// The literals are split after each escape so that "\xE9" and "\x80" are not read as longer hex
// escapes together with the letter "b". Bytes that are not valid UTF-8, including a sequence cut
// off by the end of the file, come back unchanged.
const BesideAChangeRow kBesideAChangeRows[] = {
    {"Latin1Letters", "caf\xE9noir\n\xE9t\xE9 noir", "caf\xE9" "blanc\r\n\xE9t\xE9 blanc\r\n"},
    {"SequenceCutByTheEnd", "un caf\xC3\xA9 noir \xE2\x82", "un caf\xC3\xA9 blanc \xE2\x82\r\n"},
    {"StrayBytes", "\x80noir\xFF\xC0", "\x80" "blanc\xFF\xC0\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, TextFileAnsiUtf8Test, ::testing::ValuesIn(kBesideAChangeRows),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Boundaries: the decoders work in pieces of 4096 code units.

struct OffsetRow {
    const char* name;
    size_t offset;
};

class TextFileBufferBoundaryTest : public TextFile, public ::testing::WithParamInterface<OffsetRow> {};

TEST_P(TextFileBufferBoundaryTest, Utf8SequencesAtTheBufferBoundaries)
{
    const std::string sequence = "\xF0\x9F\x98\x80";
    const size_t offset = GetParam().offset;
    // The mark's three bytes plus offset − 3 letters place the four-byte sequence at file byte
    // `offset`. For 4095 it fills bytes 4095 to 4098, across the 4096 point.
    const std::string prefix = Utf8Mark() + std::string(offset - 3, 'a');
    const std::u16string expectedPrefix(offset - 3, u'a');
    EXPECT_TRUE(ReadJoinedText(Write(prefix + sequence + "\n"), TextEncoding::Utf8) ==
                expectedPrefix + u"\U0001F600\r\n");
    EXPECT_TRUE(ReadJoinedText(Write(prefix + sequence), TextEncoding::Utf8) == expectedPrefix + u"\U0001F600\r\n")
        << "at the end";
    // Every proper prefix of the sequence, one to three bytes long, must fail both at the end of
    // the file and just before a break.
    for (size_t cut = 1; cut < sequence.size(); ++cut) {
        EXPECT_THROW(ReadJoinedText(Write(prefix + sequence.substr(0, cut)), TextEncoding::Utf8), Error)
            << "cut at the end " << cut;
        EXPECT_THROW(ReadJoinedText(Write(prefix + sequence.substr(0, cut) + "\n"), TextEncoding::Utf8), Error)
            << "cut before a break " << cut;
    }
    // The three bytes ED A0 80 are the UTF-8 form of U+D800, and a surrogate is rejected.
    EXPECT_THROW(ReadJoinedText(Write(prefix + "\xED\xA0\x80" + "b"), TextEncoding::Utf8), Error) << "surrogate";
}

const OffsetRow kOffsetRows[] = {
    {"Offset4095", 4095u},
    {"Offset4096", 4096u},
    {"Offset4097", 4097u},
};

INSTANTIATE_TEST_SUITE_P(Rows, TextFileBufferBoundaryTest, ::testing::ValuesIn(kOffsetRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct PadRow {
    const char* name;
    size_t pad;
};

class TextFileCrLfBoundaryTest : public TextFile, public ::testing::WithParamInterface<PadRow> {};

TEST_P(TextFileCrLfBoundaryTest, CrLfSplitByTheBufferBoundaryIsOneBreak)
{
    const size_t pad = GetParam().pad;
    const std::string line(pad, 'a');
    const std::u16string expected = std::u16string(pad, u'a') + u"\r\nb\r\n";
    // Each read passes Ansi, and the marks choose the real encoding. The three pads move the CR
    // and LF across the 4096 point, and in each encoding the pair must give one break.
    EXPECT_TRUE(ReadJoinedText(Write(line + "\r\nb"), TextEncoding::Ansi) == expected) << "ANSI";
    EXPECT_TRUE(ReadJoinedText(Write(Utf8Mark() + line + "\r\nb"), TextEncoding::Ansi) == expected) << "UTF-8";
    EXPECT_TRUE(ReadJoinedText(Write(Utf16LEMark() + Utf16(line + "\r\nb", false)), TextEncoding::Ansi) == expected)
        << "UTF-16";
    EXPECT_TRUE(ReadJoinedText(Write(Utf32BEMark() + Utf32(line + "\r\nb", true)), TextEncoding::Ansi) == expected)
        << "UTF-32";
}

const PadRow kPadRows[] = {
    {"Pad4094", 4094u},
    {"Pad4095", 4095u},
    {"Pad4096", 4096u},
};

INSTANTIATE_TEST_SUITE_P(Rows, TextFileCrLfBoundaryTest, ::testing::ValuesIn(kPadRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TextFile, Utf16OddByteAtTheBoundary)
{
    // The 4095 units fill the piece, and the odd byte 'Z' (0x5A) is left without a partner, so it
    // becomes the lone unit 0xDC5A.
    const std::string units = Utf16(std::string(4095, 'a'), false);
    const std::u16string text = ReadJoinedText(Write(Utf16LEMark() + units + "Z"), TextEncoding::Ansi);
    EXPECT_TRUE(text == std::u16string(4095, u'a') + u"\xDC5A\r\n");
}

// ---- Writing

struct EncodeRow {
    const char* name;
    TextEncoding encoding;
    std::u16string text;
    std::string bytes;
};

class EncodeTextFileTest : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(EncodeTextFileTest, MarkThenEveryLineWithCrLf)
{
    const EncodeRow& row = GetParam();
    EXPECT_EQ(EncodeTextFile(row.encoding, row.text), row.bytes);
}

// The UTF-8, UTF-16 and UTF-32 rows are written with their marks; UTF-7 and ANSI have none. Empty
// text gives just the mark, or nothing, with no break added. In "a\r\r\nb" the lone CR and the CR
// LF each become one break.
const EncodeRow kEncodeRows[] = {
    {"Utf8", TextEncoding::Utf8, u"a\nb", Utf8Mark() + "a\r\nb\r\n"},
    {"Utf8EmptyText", TextEncoding::Utf8, u"", Utf8Mark()},
    {"Utf16LeEmptyText", TextEncoding::Utf16LE, u"", Utf16LEMark()},
    {"Utf16Be", TextEncoding::Utf16BE, u"x\r", Utf16BEMark() + Utf16("x\r\n", true)},
    {"Utf32Le", TextEncoding::Utf32LE, u"x", Utf32LEMark() + Utf32("x\r\n", false)},
    {"Utf32Be", TextEncoding::Utf32BE, u"x\n\n", Utf32BEMark() + Utf32("x\r\n\r\n", true)},
    {"Utf7HasNoMark", TextEncoding::Utf7, u"\u00E9", "+AOk\r\n"},
    {"AnsiHasNoMark", TextEncoding::Ansi, u"a\r\n", "a\r\n"},
    {"AnsiEmptyText", TextEncoding::Ansi, u"", ""},
    {"CrCrLf", TextEncoding::Ansi, u"a\r\r\nb", "a\r\n\r\nb\r\n"},
    {"ZeroCharacter", TextEncoding::Ansi, std::u16string(u"\0", 1), std::string("\0\r\n", 3)},
    {"ALoneBreak", TextEncoding::Ansi, u"\n", "\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, EncodeTextFileTest, ::testing::ValuesIn(kEncodeRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EncodeTextFile, BreaksAcrossLongTexts)
{
    // A CR LF whose halves fall on either side of the 65536-unit slices in
    // which a text is normalised, in a text that needs normalising.
    const std::u16string text = u"\n" + std::u16string(65534, u'a') + u"\r\nb";
    const std::string expected = Utf8Mark() + "\r\n" + std::string(65534, 'a') + "\r\nb\r\n";
    EXPECT_TRUE(EncodeTextFile(TextEncoding::Utf8, text) == expected);
}

TEST_F(TextFile, EncodedTextReplacesTheFile)
{
    const std::u16string path = Write("old content that is longer\r\n");
    // Writing the shorter UTF-16 text leaves none of the longer old content behind. The second
    // write shows the same call also creates a file that did not exist.
    WriteFileReplacing(path, EncodeTextFile(TextEncoding::Utf16LE, u"new"), WriteSetup{});
    EXPECT_EQ(Bytes(), Utf16LEMark() + Utf16("new\r\n", false));
    WriteFileReplacing(dir.u16("fresh.txt"), EncodeTextFile(TextEncoding::Utf8, u"x"), WriteSetup{});
    EXPECT_EQ(Bytes("fresh.txt"), Utf8Mark() + "x\r\n");
}

// The line breaks a file was written with, in every encoding's own units;
// kept, they give back the file's bytes from its joined text.
struct LineBreakRow {
    const char* name;
    std::string bytes;
    LineBreaks breaks;
};

// Besides the kind, each row's flag says whether the file ends in a break: "a\nb\n" sets it and
// "a\nb" does not. In the UTF-16 row the bytes 0A 01 form the unit 0x010A, not LF, so no break is
// found.
const LineBreakRow kLineBreakRows[] = {
    {"Empty", "", {LineBreakKind::None, false}},
    {"MarkOnly", Utf8Mark(), {LineBreakKind::None, false}},
    {"NoBreak", "abc", {LineBreakKind::None, false}},
    {"Lf", "a\nb\n", {LineBreakKind::Lf, true}},
    {"LfNoFinal", "a\nb", {LineBreakKind::Lf, false}},
    {"CrLf", "a\r\nb\r\n", {LineBreakKind::CrLf, true}},
    {"LoneCrAtTheEnd", "a\rb\r", {LineBreakKind::Cr, true}},
    {"CrThenLfApart", "a\r\rb\n", {LineBreakKind::Mixed, true}},
    {"LfCrIsTwoBreaks", "a\n\rb", {LineBreakKind::Mixed, false}},
    {"Utf16LELf", Utf16LEMark() + Utf16("a\nb\n", false), {LineBreakKind::Lf, true}},
    {"Utf16BECr", Utf16BEMark() + Utf16("a\rb", true), {LineBreakKind::Cr, false}},
    {"Utf16LEUnitsAreNotBytes", Utf16LEMark() + "\x0A\x01", {LineBreakKind::None, false}},
    {"Utf32BECrLf", Utf32BEMark() + Utf32("a\r\nb\r\n", true), {LineBreakKind::CrLf, true}},
    {"Utf32LEMixed", Utf32LEMark() + Utf32("a\r\nb\n", false), {LineBreakKind::Mixed, true}},
};

class LineBreaksTest : public ::testing::TestWithParam<LineBreakRow> {};

TEST_P(LineBreaksTest, DetectedAndKeptByteForByte)
{
    const LineBreakRow& row = GetParam();
    const TextEncoding encoding = DetectEncoding(row.bytes);
    const LineBreaks breaks = DetectLineBreaks(row.bytes, encoding);
    EXPECT_EQ(breaks, row.breaks);
    // Re-encoding is checked only for a single kind of break, since one kind cannot give back a
    // file whose breaks are mixed.
    if (breaks.kind != LineBreakKind::Mixed) {
        EXPECT_EQ(EncodeTextFileKeepingBreaks(encoding, DecodeJoinedText(row.bytes, encoding), breaks), row.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LineBreaksTest, ::testing::ValuesIn(kLineBreakRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EncodingNames, AsciiCompatibleCodePagesOnly)
{
    EXPECT_TRUE(IsAsciiCompatible(TextEncoding::Utf8));
    EXPECT_FALSE(IsAsciiCompatible(TextEncoding::Utf16LE));
    EXPECT_FALSE(IsAsciiCompatible(TextEncoding::Utf7));
    EXPECT_EQ(EncodingName(TextEncoding::Utf32BE), "UTF-32 BE");
    // For Ansi both the compatibility and the name come from the page given. ibm-037 keeps ASCII
    // characters at other byte values, so it is not compatible.
    for (const char* page : {"windows-1252", "Shift_JIS"}) {
        const AnsiCodePage ansi(page);
        EXPECT_TRUE(IsAsciiCompatible(TextEncoding::Ansi, ansi)) << page;
        EXPECT_EQ(EncodingName(TextEncoding::Ansi, ansi), ansi.Name()) << page;
    }
    EXPECT_FALSE(IsAsciiCompatible(TextEncoding::Ansi, AnsiCodePage("ibm-037")));
}

}  // namespace
}  // namespace sorvane
