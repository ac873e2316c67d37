// Byte <-> UTF-16 conversions: the ANSI code pages, strict UTF-8, UTF-16,
// UTF-32, UTF-7 and the decoders of command-line and list files.
#include "text/ansi_codepage.h"
#include "text/codepage.h"
#include "text/error.h"
#include "text/split_lines.h"
#include "text/text.h"
#include "text/textcodec.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// Both encode the way a run writes a file back: the ANSI one through the
// run's own encoder, a named page through that page's encoder.
std::string EncodeAnsi(std::u16string_view text)
{
    std::string out;
    AnsiCodePage::Default().EncodeTo(text, out);
    return out;
}

// Builds a fresh AnsiCodePage from the given name on every call. An unknown name surfaces as an
// Error, and UnknownNameIsAnError checks for that.
std::string EncodeCodePage(std::string_view page, std::u16string_view text)
{
    std::string out;
    AnsiCodePage(page).EncodeTo(text, out);
    return out;
}

// Returns the 256 byte values in order. For a single-byte page, index b of the decoded text
// therefore belongs to byte b, which the size-256 checks and text[b] lookups rely on.
std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// The generator is seeded, so the same seed always gives the same bytes. Failing round-trip checks
// print the seed to make the input reproducible. Only the low 8 bits of each draw are kept.
std::string RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(random() & 0xFF));
    return bytes;
}

// Joins every piece handed to Put, in order, so a streaming decoder's whole output can be compared
// with one expected string however many pieces it came in.
class CollectingSink final : public TextSink {
public:
    void Put(std::u16string_view piece) override { text.append(piece); }
    std::u16string text;
};

// ---- ANSI code pages

TEST(CodePage, Windows1252DecodesItsCharacters)
{
    // Decoding the 256 bytes must give exactly 256 units, one per byte. The bytes below 0x80
    // decode to the same number, and a few high bytes are checked against fixed characters.
    const std::u16string text = AnsiCodePage("windows-1252").Decode(AllBytes());
    ASSERT_EQ(text.size(), 256u);
    for (int b = 0; b < 0x80; ++b)
        EXPECT_EQ(text[b], b);
    EXPECT_EQ(text[0x80], u'\u20AC');
    EXPECT_EQ(text[0x9F], u'\u0178');
    EXPECT_EQ(text[0xE9], u'\u00E9');
}

// name becomes the test's suffix; byte is the value under test.
struct UnassignedByteRow {
    const char* name;
    int byte;
};

class Windows1252UnassignedByteTest : public ::testing::TestWithParam<UnassignedByteRow> {};

TEST_P(Windows1252UnassignedByteTest, DecodesToTheC1ControlOfTheSameNumberAndBack)
{
    // ICU, like Windows, gives the five bytes without a letter the C1 control
    // of the same number, which encodes back to the byte.
    const int b = GetParam().byte;
    const std::u16string text = AnsiCodePage("windows-1252").Decode(AllBytes());
    ASSERT_EQ(text.size(), 256u);
    // For example, 0x81 must decode to U+0081 and that one unit must encode back to the single
    // byte 0x81.
    EXPECT_EQ(text[b], b);
    EXPECT_EQ(EncodeCodePage("windows-1252", text.substr(b, 1)), std::string(1, static_cast<char>(b)));
}

const UnassignedByteRow kUnassignedByteRows[] = {
    {"Byte81", 0x81},
    {"Byte8D", 0x8D},
    {"Byte8F", 0x8F},
    {"Byte90", 0x90},
    {"Byte9D", 0x9D},
};

// The name generator returns each row's name. Test names must be unique and made only of letters,
// digits and underscores, so a new row needs a fresh name of that form.
INSTANTIATE_TEST_SUITE_P(Rows, Windows1252UnassignedByteTest, ::testing::ValuesIn(kUnassignedByteRows),
                         [](const auto& row) { return std::string(row.param.name); });

// bytes is both the decoder's input and the encoder's expected output; text is the expected
// decoding.
struct EscapeRow {
    const char* name;
    const char* page;
    std::string bytes;
    std::u16string text;
};

class EscapedBytesTest : public ::testing::TestWithParam<EscapeRow> {};

TEST_P(EscapedBytesTest, BytesWithoutACharacterDecodeToEscapesAndComeBack)
{
    const EscapeRow& row = GetParam();
    // A byte the page has no character for decodes to U+DC00 plus the byte. For example, 0xD2 in
    // windows-1253 gives U+DCD2, and encoding turns that escape back into 0xD2.
    EXPECT_EQ(AnsiCodePage(row.page).Decode(row.bytes), row.text);
    EXPECT_EQ(EncodeCodePage(row.page, row.text), row.bytes);
}

// The windows-1255 row puts an escape before a real letter (0xE0 to U+05D0), showing that an
// escaped byte does not swallow or change the byte after it.
const EscapeRow kEscapeRows[] = {
    {"Windows1253", "windows-1253", "a\xD2\xFF", u"a\xDCD2\xDCFF"},
    {"Windows1255", "windows-1255", "\xCA\xE0", u"\xDCCA\u05D0"},
    {"Windows1257", "windows-1257", "\xA1\xA5", u"\xDCA1\xDCA5"},
};

INSTANTIATE_TEST_SUITE_P(Rows, EscapedBytesTest, ::testing::ValuesIn(kEscapeRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CodePage, Windows1254DecodesTurkishLetters)
{
    EXPECT_EQ(AnsiCodePage("windows-1254").Decode("\xD0\xDD\xDE\xF0\xFD\xFE"), u"\u011E\u0130\u015E\u011F\u0131\u015F");
    EXPECT_EQ(EncodeCodePage("windows-1254", u"\u011E\u0130\u015E\u011F\u0131\u015F"), "\xD0\xDD\xDE\xF0\xFD\xFE");
}

TEST(CodePage, Windows932DecodesSingleAndDoubleByteCharacters)
{
    // The bytes are 'a' (one byte), 0x82 0xA0 (a pair), 0xB1 (one byte) and 0x93 0xFA (a pair):
    // six bytes give four units, and the encoder must rebuild the same six.
    EXPECT_EQ(AnsiCodePage("windows-932").Decode("a\x82\xA0\xB1\x93\xFA"), u"a\u3042\uFF71\u65E5");
    EXPECT_EQ(EncodeCodePage("windows-932", u"a\u3042\uFF71\u65E5"), "a\x82\xA0\xB1\x93\xFA");
}

struct SingleBytePageRow {
    const char* name;
    const char* page;
};

class SingleByteCodePageTest : public ::testing::TestWithParam<SingleBytePageRow> {};

TEST_P(SingleByteCodePageTest, EveryByteComesBackUnchanged)
{
    const char* page = GetParam().page;
    // The size check means each byte yields exactly one unit, either a character or an escape. So
    // pages with unassigned bytes, such as 1253 and 1257, must still round-trip all 256 bytes.
    const std::u16string text = AnsiCodePage(page).Decode(AllBytes());
    EXPECT_EQ(text.size(), 256u);
    EXPECT_EQ(EncodeCodePage(page, text), AllBytes());
}

const SingleBytePageRow kSingleBytePageRows[] = {
    {"Windows1250", "windows-1250"},
    {"Windows1251", "windows-1251"},
    {"Windows1252", "windows-1252"},
    {"Windows1253", "windows-1253"},
    {"Windows1254", "windows-1254"},
    {"Windows1255", "windows-1255"},
    {"Windows1256", "windows-1256"},
    {"Windows1257", "windows-1257"},
    {"Windows1258", "windows-1258"},
    {"Windows874", "windows-874"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SingleByteCodePageTest, ::testing::ValuesIn(kSingleBytePageRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct MultiBytePageRow {
    const char* name;
    const char* page;
};

class MultiByteCodePageTest : public ::testing::TestWithParam<MultiBytePageRow> {};

// Random bytes include lead bytes with bad or missing trail bytes. Whatever the decoder makes of
// them, encoding the result must give back the original bytes.
TEST_P(MultiByteCodePageTest, AnyByteStringComesBackUnchanged)
{
    const char* page = GetParam().page;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const std::string bytes = RandomBytes(20000, seed);
        EXPECT_EQ(EncodeCodePage(page, AnsiCodePage(page).Decode(bytes)), bytes) << "seed " << seed;
    }
    // Every lead byte with every trail byte, each pair after an ASCII letter.
    std::string pairs;
    // 128 lead bytes times 256 trail bytes, three bytes per entry, makes 98304 bytes. The only
    // check is that the whole string round-trips.
    for (int lead = 0x80; lead < 0x100; ++lead)
        for (int trail = 0; trail < 0x100; ++trail)
            pairs += {'x', static_cast<char>(lead), static_cast<char>(trail)};
    EXPECT_EQ(EncodeCodePage(page, AnsiCodePage(page).Decode(pairs)), pairs);
}

const MultiBytePageRow kMultiBytePageRows[] = {
    {"Windows932", "windows-932"},
    {"Windows936", "windows-936"},
    {"Windows949", "windows-949"},
    {"Windows950", "windows-950"},
};

INSTANTIATE_TEST_SUITE_P(Rows, MultiByteCodePageTest, ::testing::ValuesIn(kMultiBytePageRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct EdgeRow {
    const char* name;
    std::string bytes;
    std::u16string text;
};

class MultiByteEdgeCaseTest : public ::testing::TestWithParam<EdgeRow> {};

TEST_P(MultiByteEdgeCaseTest, KeepsItsBytes)
{
    const EdgeRow& row = GetParam();
    // Decoding must give the row's text, and encoding that decoded text must reproduce the exact
    // input bytes.
    EXPECT_EQ(AnsiCodePage("windows-932").Decode(row.bytes), row.text);
    EXPECT_EQ(EncodeCodePage("windows-932", AnsiCodePage("windows-932").Decode(row.bytes)), row.bytes);
}

// The other rows cover lead bytes with no usable trail byte (at the end, before LF or before CR)
// and an undefined single byte. Each becomes an escape, while the byte after it still decodes on
// its own.
const EdgeRow kEdgeRows[] = {
    // A second code for the same character: decoding it would write the other code back.
    {"DuplicateCode", "\x87\x90", u"\xDC87\xDC90"},
    {"ItsCanonicalCode", "\x81\xE0", u"\u2252"},
    {"LeadByteCutByTheEnd", "ab\x82", u"ab\xDC82"},
    {"LeadByteBeforeALineFeed", "\x82\n", u"\xDC82\n"},
    {"LeadByteBeforeACarriageReturn", "\x82\r\n", u"\xDC82\r\n"},
    {"UndefinedSingleByte", "\x80z", u"\xDC80z"},
    // Long ASCII runs skip ICU, but not an ASCII byte that completes a pair.
    {"PairWithAnAsciiTrailBeforeALongRun", "\x83\x41" + std::string(20, 'a'),
     u"\u30A2" + std::u16string(20, u'a')},
    {"LeadByteCutBeforeALongRun", "\x82" + std::string(20, '\n'),
     u"\xDC82" + std::u16string(20, u'\n')},
    // ICU's table swaps three control codes; they still come back as they were.
    {"SwappedControls", "\x1A\x1C\x7F", u"\x1C\x7F\x1A"},
};

INSTANTIATE_TEST_SUITE_P(Rows, MultiByteEdgeCaseTest, ::testing::ValuesIn(kEdgeRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct StepRow {
    const char* name;
    size_t pad;
};

class MultiByteDecodingStepTest : public ::testing::TestWithParam<StepRow> {};

TEST_P(MultiByteDecodingStepTest, TextAcrossTheDecodingSteps)
{
    // 1024-byte steps go to ICU; a double-byte character cut by a step stays whole.
    const size_t pad = GetParam().pad;
    // With pad 1023, the first lead byte is the last byte of the first 1024-byte step and its
    // trail byte opens the next step. Pads 1022 and 1024 put the pairs just inside and just after
    // that boundary.
    const std::string bytes = std::string(pad, 'a') + "\x82\xA0\x82\xA2" + "z";
    // EXPECT_TRUE on == prints only true or false on failure, not the strings of several thousand
    // units.
    EXPECT_TRUE(AnsiCodePage("windows-932").Decode(bytes) == std::u16string(pad, u'a') + u"\u3042\u3044z");
    // The same with the pairs among other double-byte characters.
    std::string wide;
    // pad/2 pairs of two bytes make pad or pad-1 bytes. For example, pad 1023 gives 511 pairs
    // (1022 bytes), so 'x' sits at 1022 and the pair 0x82 0xA0 spans bytes 1023 and 1024. Pad 1024
    // gives 512 pairs ending exactly at the step.
    for (size_t i = 0; i < pad / 2; ++i)
        wide += "\x93\xFA";
    // The final 0x82 has nothing after it, so it must come back as the escape U+DC82.
    const std::string mixed = wide + "x\x82\xA0" + std::string(30, 'b') + "\x82";
    const std::u16string decoded = AnsiCodePage("windows-932").Decode(mixed);
    EXPECT_TRUE(decoded == std::u16string(pad / 2, u'\u65E5') + u"x\u3042" + std::u16string(30, u'b') + u"\xDC82");
    // The whole mixed input, escape included, must encode back to the same bytes.
    EXPECT_EQ(EncodeCodePage("windows-932", decoded), mixed);
}

const StepRow kStepRows[] = {
    {"Pad1022", 1022u},
    {"Pad1023", 1023u},
    {"Pad1024", 1024u},
    {"Pad1025", 1025u},
    {"Pad4095", 4095u},
    {"Pad4096", 4096u},
    {"Pad4097", 4097u},
};

INSTANTIATE_TEST_SUITE_P(Rows, MultiByteDecodingStepTest, ::testing::ValuesIn(kStepRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct UnholdableRow {
    const char* name;
    const char* page;
    std::u16string text;
    std::string bytes;
};

class UnholdableCharacterTest : public ::testing::TestWithParam<UnholdableRow> {};

TEST_P(UnholdableCharacterTest, BecomesAQuestionMark)
{
    const UnholdableRow& row = GetParam();
    // Encoding is checked alone, since '?' cannot decode back to the character it replaced.
    EXPECT_EQ(EncodeCodePage(row.page, row.text), row.bytes);
}

// A character the page lacks becomes '?'. A non-BMP character is one '?' for its two units, and
// each lone surrogate is one '?'. The escapes U+DC81 and U+DC41, however, are written as the raw
// bytes 0x81 and 0x41.
const UnholdableRow kUnholdableRows[] = {
    {"Windows1252Macron", "windows-1252", u"a\u0100b", "a?b"},
    {"Windows1252OutsideTheBmp", "windows-1252", u"\U0001F600", "?"},
    {"Windows1252LoneHighSurrogate", "windows-1252", u"\xD800x", "?x"},
    {"Windows1252LoneLowSurrogate", "windows-1252", u"\xDE00x", "?x"},
    {"Windows1252ByteEscapes", "windows-1252", u"\xDC81\xDC41", "\x81\x41"},
    {"Windows1254EuroAndMacron", "windows-1254", u"\u20AC\u0100", "\x80?"},
    {"Windows932AccentAndHiragana", "windows-932", u"\u00E9\u3042", "?\x82\xA0"},
    {"Windows932OutsideTheBmp", "windows-932", u"\U0001F600", "?"},
    {"Windows936Thai", "windows-936", u"\u0E01", "?"},
};

INSTANTIATE_TEST_SUITE_P(Rows, UnholdableCharacterTest, ::testing::ValuesIn(kUnholdableRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct Utf8PageRow {
    const char* name;
    std::string bytes;
    std::u16string text;
};

// Every byte that is not part of well-formed UTF-8 becomes its own escape: the overlong C0 AF
// gives two escapes and the encoded surrogate ED A0 80 gives three. A leading EF BB BF stays in
// the text as U+FEFF.
const Utf8PageRow kUtf8PageRows[] = {
    {"WellFormed", "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80", u"caf\u00E9 \u20AC\U0001F600"},
    {"Latin1Letter", "caf\xE9 noir", u"caf\xDCE9 noir"},
    {"CutSequenceAtTheEnd", "th\xC3\xA9\xE2\x82", u"th\u00E9\xDCE2\xDC82"},
    {"StrayTrailByte", "a\x80" "b", u"a\xDC80" "b"},
    {"Overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"EncodedSurrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
    {"MarkKeptAsACharacter", "\xEF\xBB\xBFx", u"\uFEFFx"},
};

// Each row under both spellings of the code page's name.
struct Utf8SpellingRow {
    // The row name, with SpelledUtf8 added for the utf8 spelling so the two copies of a row get
    // different test names.
    std::string name;
    const char* page;
    Utf8PageRow row;
};

// Two spellings times the seven rows of kUtf8PageRows gives fourteen rows. Both spellings must
// behave the same.
std::vector<Utf8SpellingRow> Utf8SpellingRows()
{
    std::vector<Utf8SpellingRow> rows;
    for (const char* page : {"UTF-8", "utf8"})
        for (const Utf8PageRow& row : kUtf8PageRows)
            rows.push_back({std::string(row.name) + (page == std::string("utf8") ? "SpelledUtf8" : ""), page, row});
    return rows;
}

class Utf8CodePageTest : public ::testing::TestWithParam<Utf8SpellingRow> {};

TEST_P(Utf8CodePageTest, KeepsEveryByteThatIsNotUtf8AsItsEscape)
{
    const Utf8SpellingRow& row = GetParam();
    EXPECT_EQ(AnsiCodePage(row.page).Decode(row.row.bytes), row.row.text);
    EXPECT_EQ(EncodeCodePage(row.page, row.row.text), row.row.bytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf8CodePageTest, ::testing::ValuesIn(Utf8SpellingRows()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CodePage, Utf8KeepsAnyByteString)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const std::string bytes = RandomBytes(20000, seed);
        // Even random bytes, which are mostly not UTF-8, must survive decode and encode under the
        // UTF-8 page thanks to the escapes.
        EXPECT_EQ(EncodeCodePage("UTF-8", AnsiCodePage("UTF-8").Decode(bytes)), bytes) << seed;
    }
    EXPECT_EQ(EncodeCodePage("UTF-8", AnsiCodePage("UTF-8").Decode(AllBytes())), AllBytes());
}

TEST(CodePage, Utf8WritesEveryCharacterAndReplacesLoneSurrogates)
{
    EXPECT_EQ(EncodeCodePage("UTF-8", u"\u0100\u16A0\U0001F600"), "\xC4\x80\xE1\x9A\xA0\xF0\x9F\x98\x80");
    // Only the escapes of bytes that cannot stand alone in UTF-8 are bytes.
    EXPECT_EQ(EncodeCodePage("UTF-8", u"\xD800|\xDC41|\xDE00"), "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD");
}

TEST(CodePage, UnknownNameIsAnError)
{
    // The throw may come from the constructor or from Decode; both run inside EXPECT_THROW, so
    // either passes.
    EXPECT_THROW(AnsiCodePage("no-such-code-page").Decode("a"), Error);
}

TEST(CodePage, AnsiFollowsTheProcessCodePage)
{
    // The default page must decode like a page built from its own Name(). It must round-trip all
    // 256 bytes plus 5000 random ones, and DecodeTo through a sink must give the same text as
    // Decode.
    const AnsiCodePage ansi = AnsiCodePage::Default();
    const std::string bytes = AllBytes() + RandomBytes(5000, 9);
    EXPECT_EQ(ansi.Decode(bytes), AnsiCodePage(ansi.Name()).Decode(bytes));
    EXPECT_EQ(EncodeAnsi(ansi.Decode(bytes)), bytes);
    CollectingSink sink;
    ansi.DecodeTo(bytes, sink);
    EXPECT_EQ(sink.text, ansi.Decode(bytes));
}

// ---- Strict UTF-8

struct StrictRow {
    const char* name;
    std::string bytes;
    // nullopt means the decoder must reject the input as a whole rather than escape its bad bytes.
    std::optional<std::u16string> text;
};

class DecodeUtf8StrictTest : public ::testing::TestWithParam<StrictRow> {};

TEST_P(DecodeUtf8StrictTest, AcceptsWellFormedAndRejectsEverythingElse)
{
    const StrictRow& row = GetParam();
    // Unlike the UTF-8 code page, DecodeUtf8Strict gives no escapes: any ill-formed byte makes the
    // result nullopt.
    EXPECT_EQ(DecodeUtf8Strict(row.bytes), row.text);
}

// Accepted rows show that a zero byte and a leading EF BB BF stay in the text as characters.
// Overlong forms, surrogates, values above U+10FFFF, bytes F5 to FF, stray trail bytes and cut
// sequences are all rejected.
const StrictRow kStrictRows[] = {
    {"Empty", "", u""},
    {"Ascii", "plain text\r\n", u"plain text\r\n"},
    {"ZeroByte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"TwoBytes", "\xC3\xA9", u"\u00E9"},
    {"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
    {"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"LowestOfEachLength", std::string("\x00\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10),
     std::u16string(u"\0\u0080\u0800\U00010000", 5)},
    {"Highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"MarkKeptAsACharacter", "\xEF\xBB\xBF" "a", u"\uFEFFa"},
    {"OverlongTwoBytes", "\xC0\x80", std::nullopt},
    {"OverlongC1", "\xC1\xBF", std::nullopt},
    {"OverlongThreeBytes", "\xE0\x80\x80", std::nullopt},
    {"OverlongThreeBytesHigh", "\xE0\x9F\xBF", std::nullopt},
    {"OverlongFourBytes", "\xF0\x80\x80\x80", std::nullopt},
    {"HighSurrogate", "\xED\xA0\x80", std::nullopt},
    {"LowSurrogate", "\xED\xBF\xBF", std::nullopt},
    {"AboveU10FFFF", "\xF4\x90\x80\x80", std::nullopt},
    {"F5Lead", "\xF5\x80\x80\x80", std::nullopt},
    {"FiveBytes", "\xF8\x88\x80\x80\x80", std::nullopt},
    {"ByteFF", "\xFF", std::nullopt},
    {"LoneTrailByte", "a\x80", std::nullopt},
    {"TruncatedTwo", "a\xC3", std::nullopt},
    {"TruncatedThree", "\xE2\x82", std::nullopt},
    {"TruncatedFour", "\xF0\x9F\x98", std::nullopt},
    {"MissingTrailBeforeAscii", "\xE2\x82z", std::nullopt},
    {"Windows1252Text", "caf\xE9", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecodeUtf8StrictTest, ::testing::ValuesIn(kStrictRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Each multi-byte sequence after runs of ASCII that end around the decoder's pieces.
struct BoundaryRow {
    std::string name;
    size_t pad;
    std::string sequence;
    std::u16string character;
};

// Seven pads times three sequences gives 21 rows. For example, pad 4095 with the three-byte
// sequence puts its bytes at 4095 to 4097, across offset 4096, while pad 4096 starts it exactly
// there.
std::vector<BoundaryRow> BoundaryRows()
{
    const struct {
        const char* name;
        const char* sequence;
        const char16_t* character;
    } sequences[] = {
        {"TwoBytes", "\xC3\xA9", u"\u00E9"},
        {"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
        {"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    std::vector<BoundaryRow> rows;
    for (size_t pad : {4093u, 4094u, 4095u, 4096u, 4097u, 8191u, 8192u})
        for (const auto& sequence : sequences)
            rows.push_back({std::string(sequence.name) + "After" + std::to_string(pad), pad, sequence.sequence,
                            sequence.character});
    return rows;
}

class Utf8PieceBoundaryTest : public ::testing::TestWithParam<BoundaryRow> {};

TEST_P(Utf8PieceBoundaryTest, SequencesAroundPieceBoundaries)
{
    const BoundaryRow& row = GetParam();
    const std::string& seq = row.sequence;
    const std::string prefix(row.pad, 'a');
    EXPECT_EQ(DecodeUtf8Strict(prefix + seq + "z"), std::u16string(row.pad, u'a') + row.character + u"z");
    EXPECT_EQ(DecodeUtf8Strict(prefix + seq), std::u16string(row.pad, u'a') + row.character);
    // Every proper prefix of the sequence must be rejected, both at the very end and followed by
    // 'z'; the four-byte sequence is cut after 1, 2 and 3 bytes.
    for (size_t cut = 1; cut < seq.size(); ++cut) {
        EXPECT_EQ(DecodeUtf8Strict(prefix + seq.substr(0, cut)), std::nullopt) << "cut at end " << cut;
        EXPECT_EQ(DecodeUtf8Strict(prefix + seq.substr(0, cut) + "z"), std::nullopt) << "cut " << cut;
    }
    // An overlong pair right after the pad must also be rejected, whichever piece it lands in.
    EXPECT_EQ(DecodeUtf8Strict(prefix + "\xC0\xAF" + "z"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf8PieceBoundaryTest, ::testing::ValuesIn(BoundaryRows()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DecodeUtf8Strict, LongMixedTextMatchesTheLenientDecoder)
{
    std::string bytes;
    // When i is a multiple of 7 a three-byte character is added, otherwise when it is a multiple
    // of 11 a four-byte one, else ten ASCII letters; i = 0 and i = 77 take the three-byte branch.
    // On well-formed input the strict decoder must equal FromUtf8.
    for (int i = 0; i < 5000; ++i)
        bytes += i % 7 == 0 ? "\xE4\xB8\xAD" : i % 11 == 0 ? "\xF0\x9F\x98\x80" : "abcdefghij";
    EXPECT_EQ(DecodeUtf8Strict(bytes), FromUtf8(bytes));
}

// ---- UTF-16, UTF-32, UTF-7

struct Utf16Row {
    const char* name;
    std::string bytes;
    bool bigEndian;
    std::u16string text;
};

class DecodeUtf16Test : public ::testing::TestWithParam<Utf16Row> {};

TEST_P(DecodeUtf16Test, BothByteOrdersAndAnOddFinalByte)
{
    const Utf16Row& row = GetParam();
    CollectingSink sink;
    // The second argument picks the byte order (true for big-endian), and the sink gets the text.
    DecodeUtf16To(row.bytes, row.bigEndian, sink);
    EXPECT_EQ(sink.text, row.text);
}

// An odd final byte becomes its escape, so "A\0B" gives 'A' then U+DC42. A lone surrogate unit is
// passed through unchanged, not replaced or rejected.
const Utf16Row kUtf16Rows[] = {
    {"LittleEndian", std::string("A\0\xAC\x20", 4), false, u"A\u20AC"},
    {"BigEndian", std::string("\0A\x20\xAC", 4), true, u"A\u20AC"},
    {"Pair", std::string("\x3D\xD8\x00\xDE", 4), false, u"\U0001F600"},
    {"LoneSurrogateKept", std::string("\x00\xDC", 2), false, u"\xDC00"},
    {"OddFinalByte", std::string("A\0B", 3), false, u"A\xDC42"},
    {"OddFinalByteBigEndian", std::string("\0AB", 3), true, u"A\xDC42"},
    {"OneByte", "\x0A", false, u"\xDC0A"},
    {"Empty", "", false, u""},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecodeUtf16Test, ::testing::ValuesIn(kUtf16Rows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DecodeUtf16, PairAcrossThePieceBoundary)
{
    std::string bytes;
    // 4095 little-endian 'a' units take 8190 bytes, so the high surrogate is the 4096th unit and
    // the low surrogate the 4097th; the sink's joined text must hold the whole pair.
    for (int i = 0; i < 4095; ++i)
        bytes += std::string("a\0", 2);
    bytes += std::string("\x3D\xD8\x00\xDE", 4);
    CollectingSink sink;
    DecodeUtf16To(bytes, false, sink);
    EXPECT_TRUE(sink.text == std::u16string(4095, u'a') + u"\U0001F600");
}

struct Utf32Row {
    const char* name;
    std::string bytes;
    bool bigEndian;
    std::optional<std::u16string> text;
};

class DecodeUtf32Test : public ::testing::TestWithParam<Utf32Row> {};

TEST_P(DecodeUtf32Test, ValidUnitsOnly)
{
    const Utf32Row& row = GetParam();
    CollectingSink sink;
    // true means every unit was valid. On false the sink's contents are not checked.
    const bool ok = DecodeUtf32To(row.bytes, row.bigEndian, sink);
    EXPECT_EQ(ok, row.text.has_value());
    if (ok) {
        EXPECT_EQ(sink.text, *row.text);
    }
}

// Values above U+10FFFF, surrogate values and a length that is not a multiple of four all fail.
// This differs from UTF-16, where an odd final byte becomes an escape.
const Utf32Row kUtf32Rows[] = {
    {"LittleEndian", std::string("A\0\0\0\x00\xF6\x01\x00", 8), false, u"A\U0001F600"},
    {"BigEndian", std::string("\0\0\0A\x00\x01\xF6\x00", 8), true, u"A\U0001F600"},
    {"Empty", "", false, u""},
    {"AboveU10FFFF", std::string("\0\0\x11\0", 4), false, std::nullopt},
    {"Surrogate", std::string("\0\xD8\0\0", 4), false, std::nullopt},
    {"CutFinalUnit", std::string("A\0\0\0B\0", 6), false, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecodeUtf32Test, ::testing::ValuesIn(kUtf32Rows),
                         [](const auto& row) { return std::string(row.param.name); });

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

    std::string lone8, lone16, lone32;
    // Each form treats lone surrogates its own way: UTF-8 with Replace writes EF BF BD, UTF-16
    // writes the unit unchanged, and UTF-32 writes U+FFFD (00 00 FF FD big-endian).
    EncodeUtf8To(u"\xDC42", lone8, LoneSurrogate::Replace);
    EncodeUtf16To(u"\xDC42", false, lone16);
    EncodeUtf32To(u"\xD800", true, lone32);
    EXPECT_EQ(lone8, "\xEF\xBF\xBD");
    EXPECT_EQ(lone16, "\x42\xDC");
    EXPECT_EQ(lone32, std::string("\0\0\xFF\xFD", 4));
}

TEST(Utf7, SignatureDecodesToTheByteOrderMarkAndIsWrittenAgain)
{
    CollectingSink sink;
    // "+/v8-" decodes to U+FEFF, which stays in the text. The encoder must write those same five
    // bytes first, and decoding its output must give the text again.
    DecodeUtf7To("+/v8-Hi +AOk-!", sink);
    EXPECT_EQ(sink.text, u"\uFEFFHi \u00E9!");
    std::string bytes;
    EncodeUtf7To(sink.text, bytes);
    EXPECT_EQ(bytes.substr(0, 5), "+/v8-");
    CollectingSink again;
    DecodeUtf7To(bytes, again);
    EXPECT_EQ(again.text, sink.text);
}

TEST(Utf7, BytesThatAreNotUtf7DoNotFailTheDecoding)
{
    CollectingSink sink;
    // A byte outside UTF-7, such as 0x80, becomes its escape U+DC80 instead of stopping the
    // decoding.
    DecodeUtf7To("a\x80" "b", sink);
    EXPECT_EQ(sink.text, u"a\xDC80" "b");
}

// ---- Command-line and list files

struct MarkRow {
    const char* name;
    std::string bytes;
    std::u16string text;
};

class DecodeByMarkTest : public ::testing::TestWithParam<MarkRow> {};

TEST_P(DecodeByMarkTest, MarkChoosesTheDecodingAndIsDropped)
{
    const MarkRow& row = GetParam();
    // EF BB BF selects UTF-8, FF FE UTF-16 little-endian and FE FF UTF-16 big-endian; the mark
    // itself never appears in the text. Without a mark, the bytes go to the ANSI page.
    EXPECT_EQ(DecodeByMark(row.bytes), row.text);
}

const MarkRow kMarkRows[] = {
    {"Utf8", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", u"caf\u00E9\r\n"},
    {"Utf16Le", std::string("\xFF\xFE" "a\0\xE9\0", 6), u"a\u00E9"},
    {"Utf16Be", std::string("\xFE\xFF\0a\0\xE9", 6), u"a\u00E9"},
    {"OnlyAMark", "\xEF\xBB\xBF", u""},
    {"Empty", "", u""},
    {"AsciiWithoutMark", "abc\n", u"abc\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecodeByMarkTest, ::testing::ValuesIn(kMarkRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DecodeByMark, WithoutAMarkTheBytesAreAnsi)
{
    // Without a mark the bytes are ANSI, even when they would be UTF-8.
    EXPECT_EQ(DecodeByMark("caf\xC3\xA9"), AnsiCodePage::Default().Decode("caf\xC3\xA9"));
    // The second argument replaces the default ANSI page. Under windows-1252 the UTF-8 pair C3 A9
    // decodes as the two characters U+00C3 U+00A9.
    EXPECT_EQ(DecodeByMark("caf\xC3\xA9", AnsiCodePage("windows-1252")), u"caf\u00C3\u00A9");
}

TEST(DecodeByMark, MalformedUtf8AfterTheMarkIsAnError)
{
    // After a UTF-8 mark the rest must be well-formed UTF-8; a stray 0xE9 throws Error rather than
    // becoming an escape.
    EXPECT_THROW(DecodeByMark("\xEF\xBB\xBF" "caf\xE9"), Error);
}

struct ListFileRow {
    const char* name;
    std::string bytes;
    std::u16string text;
};

class DecodeListFileTest : public ::testing::TestWithParam<ListFileRow> {};

TEST_P(DecodeListFileTest, Utf8FirstThenByMark)
{
    const ListFileRow& row = GetParam();
    // Unmarked well-formed UTF-8 is read as UTF-8 here, unlike DecodeByMark, which would hand it
    // to ANSI.
    EXPECT_EQ(DecodeListFile(row.bytes), row.text);
}

const ListFileRow kListFileRows[] = {
    {"Utf8WithMark", "\xEF\xBB\xBF/a/\xC3\xA9\r\n/b\r\n", u"/a/\u00E9\r\n/b\r\n"},
    {"Utf8WithoutMark", "/a/\xC3\xA9\n", u"/a/\u00E9\n"},
    {"Utf16Le", std::string("\xFF\xFE/\0\xE9\0", 6), u"/\u00E9"},
    {"Utf16Be", std::string("\xFE\xFF\0/\0\xE9", 6), u"/\u00E9"},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecodeListFileTest, ::testing::ValuesIn(kListFileRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DecodeListFile, AnsiWhenNotUtf8AndAnErrorAfterAUtf8Mark)
{
    EXPECT_EQ(DecodeListFile("/caf\xE9\r\n"), AnsiCodePage::Default().Decode("/caf\xE9\r\n"));
    EXPECT_EQ(DecodeListFile("/caf\xE9\r\n", AnsiCodePage("windows-1252")), u"/caf\u00E9\r\n");
    // The third check shows that a UTF-8 mark makes the file UTF-8 only: the ANSI page is not
    // tried as a fallback.
    EXPECT_THROW(DecodeListFile("\xEF\xBB\xBF/caf\xE9"), Error);
}

struct AnsiUtf8ListRow {
    const char* name;
    std::string bytes;
};

class DecodeListFileUnderUtf8Test : public ::testing::TestWithParam<AnsiUtf8ListRow> {};

TEST_P(DecodeListFileUnderUtf8Test, AgreesWithTheReadingByMarkWhenAnsiIsUtf8)
{
    const AnsiCodePage utf8("UTF-8");
    // With a UTF-8 ANSI page both routes must agree. This includes the Latin-1 line and the cut
    // sequence, which are not UTF-8 and so reach the ANSI page, where they become escapes.
    EXPECT_EQ(DecodeListFile(GetParam().bytes, utf8), DecodeByMark(GetParam().bytes, utf8));
}

const AnsiUtf8ListRow kAnsiUtf8ListRows[] = {
    {"Utf8Lines", "/caf\xC3\xA9\r\n/b\n"},
    {"Latin1Line", "/caf\xE9\r\n"},
    {"CutSequence", "/cut\xC3"},
    {"Utf8Mark", "\xEF\xBB\xBF/a\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, DecodeListFileUnderUtf8Test, ::testing::ValuesIn(kAnsiUtf8ListRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DecodeByMark, AnsiUtf8KeepsUtf8AndLegacyBytes)
{
    const AnsiCodePage utf8("UTF-8");
    EXPECT_EQ(DecodeByMark("/caf\xC3\xA9", utf8), u"/caf\u00E9");
    // A path in a legacy character set reaches the file system as the same bytes.
    EXPECT_EQ(ToNativePath(DecodeByMark("/caf\xE9.txt", utf8)), "/caf\xE9.txt");
}

TEST(SplitLinesByMark, GivesTheLinesOfTheDecodedText)
{
    // Marks, every line break, zero bytes, UTF-8 and bytes that are none,
    // under a UTF-8 and a legacy code page.
    const std::string pieces[] = {"/a",         "b",        "\r",  "\n",   "\r\n",
                                  "\n\r",       {"\0", 1}, "\xC3\xA9", "\xE2\x82\xAC", "\xE9",
                                  "\xC3", "\xF0\x9F\x98\x80"};
    std::mt19937 random(11);
    // The fixed inputs are empty text, a lone CRLF, a UTF-8 marked file and a UTF-16 little-endian
    // marked file; 300 random joins of the pieces are added after them.
    std::vector<std::string> inputs = {"", "\r\n", "\xEF\xBB\xBF/a\r\n/b", "\xFF\xFE/\0a\0\r\0\n\0"};
    for (int i = 0; i < 300; ++i) {
        std::string bytes;
        // Each random input has 0 to 39 pieces, so some are empty.
        for (std::size_t k = random() % 40; k != 0; --k)
            bytes += pieces[random() % std::size(pieces)];
        inputs.push_back(bytes);
    }
    for (const char* page : {"UTF-8", "windows-1252"}) {
        const AnsiCodePage ansi(page);
        for (const std::string& bytes : inputs) {
            std::optional<std::vector<std::u16string>> expected;
            // If DecodeByMark throws, expected stays empty, and SplitLinesByMark must then throw
            // too. Otherwise it must give the same lines as SplitLines on the decoded text.
            try {
                expected = SplitLines(DecodeByMark(bytes, ansi));
            } catch (const Error&) {
            }
            if (expected)
                EXPECT_EQ(SplitLinesByMark(bytes, ansi), *expected) << page << ": " << bytes;
            else
                EXPECT_THROW(SplitLinesByMark(bytes, ansi), Error) << page << ": " << bytes;
        }
    }
}

}  // namespace
}  // namespace sorvane
