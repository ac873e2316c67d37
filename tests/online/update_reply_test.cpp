/*
 * Tests the pure helpers behind the update check. ExtractTag takes the text between a line's
 * opening and closing marks. CheckErrors gathers error messages into one text. ScrambleText and
 * UnscrambleText turn an address into hexadecimal and back. IsWebAddress decides which addresses
 * may be opened. Each table row names its case, and that name becomes the test's suffix.
 */
#include "online/update_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

struct TagRow {
    const char* name;
    std::u16string line;
    std::u16string tag;
    std::u16string value;
};

class ExtractTagTest : public ::testing::TestWithParam<TagRow> {};

TEST_P(ExtractTagTest, TakesTheTextBetweenExactMarks)
{
    EXPECT_EQ(ExtractTag(GetParam().line, GetParam().tag), GetParam().value);
}

// The tag name matches regardless of the case it is asked in, but the marks in the line must be
// lower case. The line must start with the opening mark and end with the closing one, so any blank
// outside them gives an empty result. Markup between the marks is kept.
const TagRow kTagRows[] = {
    {"Plain", u"<version>2.4</version>", u"version", u"2.4"},
    {"TagAskedInCapitals", u"<url>x</url>", u"URL", u"x"},
    {"CapitalisedInTheLine", u"<Version>2.4</Version>", u"version", u""},
    {"EmptyValue", u"<url></url>", u"url", u""},
    {"LeadingBlank", u" <url>x</url>", u"url", u""},
    {"TrailingBlank", u"<url>x</url> ", u"url", u""},
    {"OtherTag", u"<result>1</result>", u"url", u""},
    {"NoClosingMark", u"<url>x", u"url", u""},
    {"MarksOverlap", u"<url></url>", u"url", u""},
    {"OnlyTheOpeningMark", u"<url>", u"url", u""},
    {"MarkupInside", u"<important><b>hi</b></important>", u"important", u"<b>hi</b>"},
    {"EmptyLine", u"", u"url", u""},
    {"EmptyTag", u"<>x</>", u"", u""},
};
INSTANTIATE_TEST_SUITE_P(Rows, ExtractTagTest, ::testing::ValuesIn(kTagRows),
                         [](const auto& row) { return std::string(row.param.name); });

// A message of blanks alone sets no flag. Real messages join with two carriage returns, and
// clearing empties both the flag and the text.
TEST(CheckErrors, JoinsMessagesWithTwoCarriageReturnsAndIgnoresBlankOnes)
{
    CheckErrors errors;
    errors.RecordCheckError(u" \r\n\t");
    EXPECT_FALSE(errors.CheckErrorFlag());
    errors.RecordCheckError(u"HTTPS Response:\rrefused");
    errors.RecordCheckError(u"INVALIDSERVERRESPONSE");
    EXPECT_TRUE(errors.CheckErrorFlag());
    EXPECT_EQ(errors.CheckErrorText(), u"HTTPS Response:\rrefused\r\rINVALIDSERVERRESPONSE");
    errors.ClearCheckErrors();
    EXPECT_FALSE(errors.CheckErrorFlag());
    EXPECT_EQ(errors.CheckErrorText(), u"");
}

TEST(ScrambleText, IsUpperCaseHexadecimalThatTheInverseReadsBack)
{
    const std::u16string url = u"https://example.test/download?file=Sorvane 2.4 \u00e9.zip";
    const std::u16string scrambled = ScrambleText(url);
    // The test string has one character needing two UTF-8 bytes, so it holds size()+1 bytes, and
    // each byte becomes two hex digits.
    EXPECT_EQ(scrambled.size(), 2 * (url.size() + 1));  // the é is two bytes
    EXPECT_EQ(scrambled.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
    EXPECT_EQ(scrambled.find(u"6874747073"), std::u16string::npos);  // "https" in the clear
    EXPECT_EQ(UnscrambleText(scrambled), url);
    EXPECT_EQ(ScrambleText(u""), u"");
    // Empty text scrambles to empty, and input of odd length unscrambles to empty.
    EXPECT_EQ(UnscrambleText(u"ABC"), u"");
}

// The two inputs first differ at byte 7, so hex digits 0 to 13 match. From byte 8 on the text is
// identical, yet the tail from digit 16 must still differ.
TEST(ScrambleText, EachByteDependsOnAllBeforeIt)
{
    const std::u16string a = ScrambleText(u"http://a/xyz");
    const std::u16string b = ScrambleText(u"http://b/xyz");
    EXPECT_EQ(a.substr(0, 14), b.substr(0, 14));
    EXPECT_NE(a.substr(16), b.substr(16));
}

struct AddressRow {
    const char* name;
    std::u16string url;
    bool web;
};

class WebAddressTest : public ::testing::TestWithParam<AddressRow> {};

TEST_P(WebAddressTest, OnlyHttpAndHttpsAddressesMayBeOpened)
{
    EXPECT_EQ(IsWebAddress(GetParam().url), GetParam().web);
}

// The scheme is matched regardless of case and needs a host after it. Any blank, control or format
// character rejects the address, whether ASCII or not, and so does a lone surrogate. Letters
// beyond ASCII are allowed.
const AddressRow kAddressRows[] = {
    {"Https", u"https://example.test/get", true},
    {"Http", u"http://example.test", true},
    {"SchemeInCapitals", u"HTTPS://example.test/", true},
    {"File", u"file:///etc/passwd", false},
    {"JavaScript", u"javascript:alert(1)", false},
    {"NoScheme", u"example.test/get", false},
    {"ProgramPath", u"/usr/bin/xterm", false},
    {"NoHost", u"http:///etc/passwd", false},
    {"SchemeAlone", u"https://", false},
    {"Blank", u"http://example.test/a b", false},
    {"LineBreak", u"http://example.test/\nfile:///x", false},
    // Controls and blanks beyond ASCII: a next-line control, a no-break
    // space, an ideographic space, a line separator.
    {"NextLine", u"http://example.test/a\u0085b", false},
    {"NoBreakSpace", u"http://example.test/a\u00A0b", false},
    {"IdeographicSpace", u"http://example.test/a\u3000b", false},
    {"LineSeparator", u"http://example.test/a\u2028b", false},
    {"SoftHyphen", u"http://example.test/a\u00ADb", false},
    {"DirectionOverride", u"http://example.test/\u202Etxt.exe", false},
    {"HalfACharacter", u"http://example.test/a\xD800" u"b", false},
    {"LettersBeyondAscii", u"http://example.test/caf\u00E9", true},
    {"Empty", u"", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, WebAddressTest, ::testing::ValuesIn(kAddressRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane
