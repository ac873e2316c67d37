// A lengthening replacement handed to the encoder piece by piece must write
// exactly what encoding the whole replaced text writes, in every encoding
// that takes pieces, next to characters outside the BMP and case-folded
// matches.
#include "engine/encoding.h"
#include "engine/replace.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

struct PieceRow {
    const char* name;
    TextEncoding encoding;
    std::u16string text, find, replace;
    bool caseSensitive;
};

class PieceEncoding : public ::testing::TestWithParam<PieceRow> {};

TEST_P(PieceEncoding, WritesWhatTheWholeTextWrites)
{
    const PieceRow& row = GetParam();
    ASSERT_TRUE(PieceEncoder::Handles(row.encoding));
    const Replacer replacer(row.find, row.replace, MatchOptions{false, false, row.caseSensitive});
    PieceEncoder out(row.encoding);
    const std::optional<bool> changed =
        replacer.ApplyInPieces(row.text, [&out](std::u16string_view piece) { out.Put(piece); });
    ASSERT_TRUE(changed.has_value());
    const std::u16string whole = replacer.Apply(row.text);
    EXPECT_EQ(*changed, whole != row.text);
    if (*changed) {
        EXPECT_EQ(std::move(out).Finish(), EncodeTextFile(row.encoding, whole));
    }
}

// As a read text is: every line ends in CR LF.
const std::u16string kText = u"cat \U0001F431cat\r\nCAT\u00e9 \u0130cat\r\nno match here\r\ncat\r\n";

const PieceRow kPieceRows[] = {
    {"utf8_mark", TextEncoding::Utf8, kText, u"cat", u"kitten", true},
    {"ansi", TextEncoding::Ansi, kText, u"cat", u"kitten", true},
    {"utf16_le", TextEncoding::Utf16LE, kText, u"cat", u"kitten", false},
    {"utf16_be", TextEncoding::Utf16BE, kText, u"cat", u"kit\U0001F408ten", false},
    {"utf32_le", TextEncoding::Utf32LE, kText, u"\u00e9", u"\u00e9\u00e9", false},
    {"utf32_be", TextEncoding::Utf32BE, kText, u"cat", u"kitten", true},
    {"caseless_beyond_ascii", TextEncoding::Utf8, kText, u"\u00c9 \u0130", u"e-acute dotted-I", false},
    {"match_at_both_ends", TextEncoding::Utf8, u"catcat\r\ncat\r\n", u"cat", u"kitten", true},
    {"no_match", TextEncoding::Utf8, kText, u"dog", u"puppy", true},
};

INSTANTIATE_TEST_SUITE_P(Rows, PieceEncoding, ::testing::ValuesIn(kPieceRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane
