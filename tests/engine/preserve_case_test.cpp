// Preserving case: under a caseless match each replacement takes its
// match's case shape, in every mode and through every way a text is replaced.
#include "engine/replace.h"
#include "engine/replace_case.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

using replace_detail::CaseShape;
using replace_detail::ShapeOf;

TEST(PreserveCase, ShapeOfAMatch)
{
    const struct {
        std::u16string_view match;
        CaseShape shape;
    } rows[] = {
        {u"colour", CaseShape::Lower},     {u"COLOUR", CaseShape::Upper},
        {u"Colour", CaseShape::FirstUpper}, {u"cOLOUR", CaseShape::AsTyped},
        {u"CoLoUr", CaseShape::AsTyped},   {u"A", CaseShape::FirstUpper},
        {u"a", CaseShape::Lower},          {u"42", CaseShape::AsTyped},
        {u"'Tis", CaseShape::FirstUpper},  {u"ÉTÉ", CaseShape::Upper},
        {u"Été", CaseShape::FirstUpper},   {u"x-RAY", CaseShape::AsTyped},
        {u"DŽUNGLA", CaseShape::Upper},    {u"ǅungla", CaseShape::FirstUpper},
        {u"ΣΟΦΊΑ", CaseShape::Upper},      {u"", CaseShape::AsTyped},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(ToUtf8(row.match));
        EXPECT_EQ(ShapeOf(row.match), row.shape);
    }
}

struct ModeRow {
    const char* name;
    MatchOptions options;
    std::u16string_view find;
};

const ModeRow kModes[] = {
    {"Plain", {false, false, false, true}, u"colour"},
    {"WholeWord", {false, true, false, true}, u"colour"},
    {"Pattern", {true, false, false, true}, u"colou?r"},
};

class PreserveCaseModes : public ::testing::TestWithParam<ModeRow> {};

// Every shape in one text, replaced by each way the run uses; all agree.
TEST_P(PreserveCaseModes, EachReplacementTakesItsMatchsShape)
{
    const ModeRow& mode = GetParam();
    const std::u16string subject = u"colour Colour COLOUR cOlOuR\r\n(colour)";
    const std::u16string expected = u"color Color COLOR color\r\n(color)";
    const Replacer replacer(mode.find, u"color", mode.options);
    EXPECT_EQ(ToUtf8(replacer.Apply(subject)), ToUtf8(expected));

    std::u16string inPlace = subject;
    EXPECT_TRUE(replacer.ApplyInPlace(inPlace));
    EXPECT_EQ(ToUtf8(inPlace), ToUtf8(expected));

    std::u16string pieces;
    const std::optional<bool> changed =
        replacer.ApplyInPieces(subject, [&pieces](std::u16string_view piece) { pieces += piece; });
    if (changed) {
        EXPECT_TRUE(*changed);
        EXPECT_EQ(ToUtf8(pieces), ToUtf8(expected));
    }

    std::u16string edited = subject;
    std::ptrdiff_t shift = 0;
    replacer.ApplyAsEdits(subject, [&](std::size_t start, std::size_t end, std::u16string_view by) {
        edited.replace(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) + shift), end - start, by);
        shift += static_cast<std::ptrdiff_t>(by.size()) - static_cast<std::ptrdiff_t>(end - start);
    });
    EXPECT_EQ(ToUtf8(edited), ToUtf8(expected));
}

// A typed shape other than lower case: upper and lower replace it, a first
// capital only raises the first letter, a mixed match keeps it as typed.
TEST_P(PreserveCaseModes, AReplacementTypedInMixedCase)
{
    const ModeRow& mode = GetParam();
    const Replacer replacer(mode.find, u"gitHub", mode.options);
    EXPECT_EQ(ToUtf8(replacer.Apply(u"colour Colour COLOUR coLour")), "github GitHub GITHUB gitHub");
}

// Case-sensitive matching finds only the case typed: the replacement stays as typed.
TEST_P(PreserveCaseModes, NothingChangesUnderACaseSensitiveMatch)
{
    MatchOptions options = GetParam().options;
    options.caseSensitive = true;
    const Replacer replacer(GetParam().find, u"color", options);
    EXPECT_EQ(ToUtf8(replacer.Apply(u"colour Colour")), "color Colour");
}

INSTANTIATE_TEST_SUITE_P(Modes, PreserveCaseModes, ::testing::ValuesIn(kModes),
                         [](const auto& row) { return std::string(row.param.name); });

// The pattern's own case conversions come first; the shape then applies to
// the whole replacement.
TEST(PreserveCase, ShapeAppliesToTheExpandedReplacement)
{
    const Replacer replacer(u"(\\w+)@(\\w+)", u"$2 at $1", MatchOptions{true, false, false, true});
    EXPECT_EQ(ToUtf8(replacer.Apply(u"ANN@HOST ann@host Ann@host")), "HOST AT ANN host at ann Host at Ann");
}

}  // namespace
}  // namespace sorvane
