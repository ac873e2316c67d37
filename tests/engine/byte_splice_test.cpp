// Replacements written into a file's own bytes: every byte that no match
// touched stays as it was, in every encoding a file is written back in.
#include "engine/byte_splice.h"
#include "engine/read_ahead.h"
#include "engine/replace.h"
#include "text/ansi_codepage.h"
#include "text/error.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvane {
namespace {

// ASCII text as UTF-16 or UTF-32 code units, little or big endian.
std::string Wide(std::string_view ascii, std::size_t width, bool bigEndian)
{
    std::string bytes;
    for (const char c : ascii) {
        std::string unit(width, '\0');
        unit[bigEndian ? width - 1 : 0] = c;
        bytes += unit;
    }
    return bytes;
}
std::string Utf16LE(std::string_view ascii)
{
    return std::string(kUtf16LEBom) + Wide(ascii, 2, false);
}
std::string Utf16BE(std::string_view ascii)
{
    return std::string(kUtf16BEBom) + Wide(ascii, 2, true);
}
std::string Utf32LE(std::string_view ascii)
{
    return std::string(kUtf32LEBom) + Wide(ascii, 4, false);
}
std::string Utf32BE(std::string_view ascii)
{
    return std::string(kUtf32BEBom) + Wide(ascii, 4, true);
}

// Many lines with the match far apart, so that whole stretches of lines
// lie between two matches.
std::string ManyLines(std::string_view lineBreak, std::string_view word)
{
    std::string text;
    for (int line = 0; line < 300; ++line) {
        text += "line " + std::to_string(line);
        if (line == 2 || line == 17 || line == 18 || line == 250)
            text += " " + std::string(word);
        text += lineBreak;
    }
    return text;
}

struct SpliceRow {
    const char* name;
    std::string before;
    std::string find;  // UTF-8; a line break of the text matching sees is CR LF
    std::string replace;
    bool regex = false;
    const char* codePage = nullptr;  // the ANSI code page; the test locale's (UTF-8) when null
    std::string after;
};

const SpliceRow kSpliceRows[] = {
    {"Lf", "one colour\ntwo colour\n", "colour", "color", false, nullptr, "one color\ntwo color\n"},
    {"CrLf", "one colour\r\ntwo\r\n", "colour", "color", false, nullptr, "one color\r\ntwo\r\n"},
    {"Cr", "one\rtwo colour\r", "colour", "color", false, nullptr, "one\rtwo color\r"},
    {"MixedBreaksStay", "a colour\nb\r\nc colour\rd\n\re", "colour", "color", false, nullptr,
     "a color\nb\r\nc color\rd\n\re"},
    {"NoFinalBreak", "one\ntwo colour", "colour", "color", false, nullptr, "one\ntwo color"},
    {"NulBytes", std::string("a\0colour\0b\n", 11), "colour", "color", false, nullptr,
     std::string("a\0color\0b\n", 10)},
    {"Latin1ByteInUtf8", "caf\xE9 colour\xE9\r\n\xFF", "colour", "color", false, nullptr, "caf\xE9 color\xE9\r\n\xFF"},
    {"Utf8WithMark",
     "\xEF\xBB\xBF"
     "d\xC3\xA9j\xC3\xA0 colour\nx",
     "colour", "color", false, nullptr,
     "\xEF\xBB\xBF"
     "d\xC3\xA9j\xC3\xA0 color\nx"},
    {"Utf16LE", Utf16LE("a colour\nb\r\nc"), "colour", "color", false, nullptr, Utf16LE("a color\nb\r\nc")},
    {"Utf16BE", Utf16BE("a colour\rb\n"), "colour", "color", false, nullptr, Utf16BE("a color\rb\n")},
    {"Utf32LE", Utf32LE("x\ncolour"), "colour", "color", false, nullptr, Utf32LE("x\ncolor")},
    {"Utf32BE", Utf32BE("colour\r\n"), "colour", "color", false, nullptr, Utf32BE("color\r\n")},
    {"CodePage1252", "na\xEFve colour\r\x81\n", "colour", "color", false, "windows-1252", "na\xEFve color\r\x81\n"},
    // Shift-JIS: two-byte characters on both sides of the match.
    {"CodePage932",
     "\x82\xA0"
     "colour"
     "\x82\xA2\n",
     "colour", "color", false, "windows-932",
     "\x82\xA0"
     "color"
     "\x82\xA2\n"},
    {"InsertedBreakTakesTheFilesKind", "a\nb\r\nc colour\n", "colour", "col\r\nour", false, nullptr,
     "a\nb\r\nc col\nour\n"},
    {"InsertedBreakInAFileWithoutOne", "colour", "colour", "col\r\nour", false, nullptr, "col\nour"},
    {"InsertedBreakInUtf16", Utf16BE("a\r\ncolour"), "colour", "col\r\nour", false, nullptr,
     Utf16BE("a\r\ncol\r\nour")},
    {"MatchAcrossABreak", "end of line\rnext colour\r", "line\r\nnext", "line next", false, nullptr,
     "end of line next colour\r"},
    {"MatchTakesTheLastBreak", "a\nb\n", "b\r\n", "c", false, nullptr, "a\nc"},
    {"MatchTakesTheBreakTheTextAdded", "colour", "colour\r\n", "colour", false, nullptr, "colour"},
    {"RegexGroupsAcrossLines", "ann@host\nbob@box\r\n", "(\\w+)@(\\w+)", "$2 at $1", true, nullptr,
     "host at ann\nbox at bob\r\n"},
    {"RegexHalfABreak", "a\nb\r\nc\rd", "\\n", "", true, nullptr, "a\nb\r\nc\rd"},
    {"RegexEmptyMatchesAtLineStarts", "a\nb\r\nc", "(?m)^", "> ", true, nullptr, "> a\n> b\r\n> c"},
    {"RegexWholeBreaks", "a\nb\r\nc\rd", "\\R", ";", true, nullptr, "a;b;c;d"},
    {"ManyLinesLf", ManyLines("\n", "colour"), "colour", "color", false, nullptr, ManyLines("\n", "color")},
    {"ManyLinesCrLf", ManyLines("\r\n", "colour"), "colour", "color", false, nullptr, ManyLines("\r\n", "color")},
    {"ManyLinesCr", ManyLines("\r", "colour"), "colour", "color", false, nullptr, ManyLines("\r", "color")},
    {"ManyLinesMixed", ManyLines("\n", "colour") + ManyLines("\r", "colour"), "colour", "color", false, nullptr,
     ManyLines("\n", "color") + ManyLines("\r", "color")},
    {"ManyLinesUtf16", Utf16BE(ManyLines("\r\n", "colour")), "colour", "color", false, nullptr,
     Utf16BE(ManyLines("\r\n", "color"))},
    {"RegexEveryCharacter", "\xF0\x9F\x98\x80z\n", ".", "[$0]", true, nullptr, "[\xF0\x9F\x98\x80][z]\n"},
    // Only what the file holds is matched: no break after a last line that
    // has none, and no place between the CR and the LF that stand for one
    // byte (the place before the break is matched once, as itself).
    {"RegexNoBreakTheFileLacks", "ab", "\\n", "X", true, nullptr, "ab"},
    {"RegexNoSpaceAndBreakTheFileLacks", "ab  ", "\\s+$", "", true, nullptr, "ab"},
    {"RegexLineEndsOfLf", "one\ntwo\n", "(?m)$", ";", true, nullptr, "one;\ntwo;\n;"},
    {"RegexLineEndsOfCr", "one\rtwo", "(?m)$", ";", true, nullptr, "one;\rtwo;"},
    {"RegexEmptyMatchesOfLf", "ab\n", "x*", "-", true, nullptr, "-a-b-\n-"},
    {"RegexEmptyMatchesOfCr", "a\rb", "x*", "-", true, nullptr, "-a-\r-b-"},
    {"RegexEmptyMatchesOfMixedBreaks", "a\r\nb\nc", "x*", "-", true, nullptr, "-a-\r-\n-b-\n-c-"},
    {"RegexEmptyMatchesOfUtf16", Utf16LE("a\r\nb\nc"), "x*", "-", true, nullptr, Utf16LE("-a-\r-\n-b-\n-c-")},
    {"RegexSpansAroundBreaksOfBothKinds", "a\nb\r\nc", "a\\r|(?<=\\r)", "A", true, nullptr, "A\nb\rA\nc"},
    {"RegexSpaceBeforeABreakOfOneByte", "a \n\nb", "(?m)\\s+$", "", true, nullptr, "a\nb"},
    // Bytes that are no text match nothing, and the places beside them are searched.
    {"RegexAfterANonTextByte", "caf\xE9 colour\n", ".*colour", "[$0]", true, nullptr, "caf\xE9[ colour]\n"},
    {"RegexBeforeANonTextByte", "ce\xE9x", "(?<=e)", "|", true, nullptr, "ce|\xE9x"},
};

class Splice : public ::testing::TestWithParam<SpliceRow> {};

TEST_P(Splice, KeepsEveryByteNoMatchTouched)
{
    const SpliceRow& row = GetParam();
    const AnsiCodePage page = row.codePage ? AnsiCodePage(row.codePage) : AnsiCodePage::Default();
    const FileText file = DecodeFileText(row.before, FileVersion{}, page);
    ASSERT_TRUE(SplicesBytes(file.encoding, page));
    ReplaceContext context;
    context.options = MatchOptions{row.regex, false, true};
    const std::optional<std::string> after = SpliceReplacements(context, row.before, file.encoding, file.text,
                                                                FromUtf8(row.find), FromUtf8(row.replace), {}, page);
    EXPECT_EQ(after.value_or(row.before), row.after);
}

INSTANTIATE_TEST_SUITE_P(Files, Splice, ::testing::ValuesIn(kSpliceRows),
                         [](const auto& row) { return std::string(row.param.name); });

// A span that ends inside a line break or a character takes it whole.
TEST(SpliceSpans, HalfABreakOrCharacterIsTakenWhole)
{
    const std::string bytes = "a\nb\xF0\x9F\x98\x80"
                              "c\n";
    const FileText file = DecodeFileText(bytes, FileVersion{});
    ASSERT_EQ(file.text, u"a\r\nb\U0001F600c\r\n");
    {
        ByteSplicer splice(bytes, file.encoding, file.text);
        splice.Replace(2, 3, u"");  // the LF of the first break: the CR left is a break again
        EXPECT_EQ(std::move(splice).Finish(), bytes);
    }
    {
        ByteSplicer splice(bytes, file.encoding, file.text);
        splice.Replace(4, 5, u"x");  // the high half of the pair
        splice.Replace(5, 6, u"y");  // and the low half: one span, written once
        EXPECT_EQ(std::move(splice).Finish(), "a\nbxyc\n");
    }
}

TEST(SpliceSpans, PrevailingBreakIsTheMostCommonKind)
{
    const struct {
        std::string body;
        TextEncoding encoding;
        std::u16string_view kind;
    } rows[] = {
        {"", TextEncoding::Ansi, u"\n"},
        {"a\r\nb\r\nc\nd\r", TextEncoding::Ansi, u"\r\n"},
        {"a\rb\rc\r\n", TextEncoding::Ansi, u"\r"},
        {"a\nb\r\n", TextEncoding::Ansi, u"\n"},
        {Wide("a\rb\rc\n", 2, true), TextEncoding::Utf16BE, u"\r"},
        {Wide("a\r\nb\r\nc\n", 4, false), TextEncoding::Utf32LE, u"\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(PrevailingLineBreak(row.body, row.encoding), row.kind);
    }
}

TEST(SpliceSpans, Utf7IsWrittenWhole)
{
    EXPECT_FALSE(SplicesBytes(TextEncoding::Utf7));
    EXPECT_TRUE(SplicesBytes(TextEncoding::Utf16LE));
    EXPECT_TRUE(SplicesBytes(TextEncoding::Ansi));
}

}  // namespace
}  // namespace sorvane
