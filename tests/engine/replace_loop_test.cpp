// The replace-all loop against the obvious way of doing the same: rebuild the
// whole subject after every replacement and search it again from just after
// the replacement. The loop under test only shows each search the end of the
// changed text that the pattern can look back on; both must agree.
#include "engine/replace.h"
#include "engine/replace_gap_buffer.h"
#include "engine/replace_template.h"
#include "text/text.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace sorvane {
namespace {

using replace_detail::GapBuffer;
using replace_detail::MatchView;
using replace_detail::ReplacementTemplate;

bool PairAt(const std::u16string& s, std::size_t i)
{
    return i + 1 < s.size() && s[i] >= 0xD800 && s[i] <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
}

using Code = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;

Code Compile(std::u16string_view pattern, std::uint32_t extra)
{
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                            PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | extra, &error, &offset, context),
              pcre2_code_free);
    pcre2_compile_context_free(context);
    if (code)
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    return code;
}

bool LoneAt(const std::u16string& s, std::size_t i)
{
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF)
        return !PairAt(s, i);
    return c >= 0xDC00 && c <= 0xDFFF && !(i > 0 && PairAt(s, i - 1));
}

std::u16string ObviousReplace(std::u16string_view pattern, std::u16string_view replacement, std::u16string_view subject)
{
    const Code code = Compile(pattern, 0);
    // A lone surrogate matches nothing, and the text before it is searched as
    // a subject that ends there, though not as a line or a text ends.
    const Code beforeGap = Compile(pattern, PCRE2_NO_DOTSTAR_ANCHOR | PCRE2_ALT_CIRCUMFLEX);
    const Code afterGaps = Compile(pattern, PCRE2_NO_DOTSTAR_ANCHOR);
    EXPECT_TRUE(code) << ToUtf8(pattern);
    if (!code)
        return {};
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(pcre2_match_data_create(100, nullptr),
                                                                            pcre2_match_data_free);
    const ReplacementTemplate parsed(replacement, {});
    std::u16string s(subject);
    bool gaps = false;
    for (std::size_t i = 0; i < s.size(); ++i)
        gaps = gaps || LoneAt(s, i);
    std::size_t from = 0;
    for (;;) {
        // Replacements hold no lone surrogate of their own, but $` and $' copy them: only those ahead count.
        int rc = 0;
        for (std::size_t at = from;;) {
            std::size_t gap = at;
            while (gap < s.size() && !LoneAt(s, gap))
                ++gap;
            const auto units = reinterpret_cast<PCRE2_SPTR>(s.data());
            if (!gaps) {
                rc = pcre2_match(code.get(), units, s.size(), at, 0, data.get(), nullptr);
                break;
            }
            if (gap == s.size()) {
                rc = pcre2_match(afterGaps.get(), units, s.size(), at, 0, data.get(), nullptr);
                break;
            }
            rc = pcre2_match(beforeGap.get(), units, gap, at, PCRE2_NOTEOL, data.get(), nullptr);
            if (rc > 0)
                break;
            at = gap + 1;
        }
        if (rc <= 0)
            break;
        const std::size_t* offsets = pcre2_get_ovector_pointer(data.get());
        const std::size_t start = offsets[0], end = offsets[1];
        std::u16string inserted;
        parsed.Expand(MatchView{s, 0, offsets, rc - 1, {}}, inserted);
        s = s.substr(0, start) + inserted + s.substr(end);
        from = start + inserted.size();
        if (start == end) {
            if (from >= s.size())
                break;
            from += PairAt(s, from) ? 2 : 1;
        }
    }
    return s;
}

TEST(ReplaceLoop, AgreesWithRebuildingTheSubject)
{
    const std::u16string_view patterns[] = {
        u"(?<!x)a", u"(?<=x)a|^a", u"\\ba", u"a\\b", u"\\b", u"\\B", u"x*", u"a*", u"^|$", u"(?m)^", u"(?m)$",
        u"(?<=ab)c|b", u"(?<=(?<=a)b)a|c", u"(?<=\\ba)b|a", u"(?<!\U0001F600)\U0001F600", u"(?<=\U0001F600\U0001F600)a",
        u"(?<=\\A.{2})a|b", u"\\Aa|b", u"(?<=[ab]{4})a", u"\\r|\\n", u"(?<=\\r)\\n|\\r", u"a(?=b)|b(?<=ab)", u"(a)|(b)",
    };
    const std::u16string_view replacements[] = {
        u"x", u"", u"ab", u"\U0001F600", u" ", u"$&$&", u"[$1$2]", u"<$`>", u"($')", u"$+",
        u"\\r\\n", u"a\r\n", u"b\U0001F600x",
    };
    const std::u16string alphabet = u"aabbx \r\n\U0001F600";
    std::mt19937 random(424242);
    for (int round = 0; round < 4000; ++round) {
        const std::u16string_view pattern = patterns[random() % std::size(patterns)];
        const std::u16string_view replacement = replacements[random() % std::size(replacements)];
        // Each $` copies the whole text before it: the text doubles with
        // every match, so only short subjects with it.
        const bool doubling = replacement.find(u"$`") != std::u16string_view::npos;
        std::u16string subject;
        const std::size_t length = random() % (doubling ? 8 : 40);
        while (subject.size() < length) {
            const std::size_t i = random() % alphabet.size();
            // Take a surrogate pair whole, mostly.
            if (alphabet[i] >= 0xD800 && alphabet[i] <= 0xDBFF && random() % 8 != 0)
                subject += alphabet.substr(i, 2);
            else
                subject += alphabet[i];
        }
        const std::u16string expected = ObviousReplace(pattern, replacement, subject);
        const std::u16string actual = Replacer(pattern, replacement, MatchOptions{true, false, true}).Apply(subject);
        ASSERT_EQ(actual, expected) << "pattern " << ToUtf8(pattern) << ", replacement " << ToUtf8(replacement)
                                    << ", subject \"" << ToUtf8(subject) << "\"";
    }
}

TEST(ReplaceLoop, GapBufferWindowsAndGrowth)
{
    GapBuffer text(u"abcdef", 2, SIZE_MAX);  // the smallest slack is 16 units
    EXPECT_EQ(text.Window(5), u"abcdef");
    text.Keep(2);
    EXPECT_EQ(text.Output(), u"ab");
    EXPECT_EQ(text.Window(1), u"bcdef");
    EXPECT_EQ(text.Window(9), u"abcdef");
    text.Drop(1);
    EXPECT_EQ(text.Rest(), u"def");
    text.Append(std::u16string(40, u'x'));  // more than the gap holds
    EXPECT_EQ(text.Output(), u"ab" + std::u16string(40, u'x'));
    EXPECT_EQ(text.Window(3), u"xxxdef");
    text.Keep(3);
    // Without a gap the output already ends where the (empty) rest begins.
    EXPECT_EQ(text.Window(4), u"xdef");
    EXPECT_EQ(std::move(text).Finish(), u"ab" + std::u16string(40, u'x') + u"def");
}

}  // namespace
}  // namespace sorvane
