#include "engine/replace_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "engine/replace_case.h"
#include "engine/replace_gap_buffer.h"
#include "text/error.h"
#include "text/text.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sorvane::replace_detail {
namespace {

// Groups 0 to 99 are reported. A match in which a higher group takes part
// overflows this vector, which PCRE2 reports as 0: counted as no match.
constexpr std::uint32_t kReportedGroups = 100;

static_assert(PCRE2_UNSET == kUnsetOffset, "MatchView reads PCRE2's ovector as it is");

std::string Pcre2Message(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (n < 0)
        return "PCRE2 error " + std::to_string(code);
    return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n)));
}

PCRE2_SPTR Units(std::u16string_view text)
{
    // PCRE2 wants a real pointer even for an empty subject.
    static const char16_t empty[1] = {};
    return reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : empty);
}

GroupNames ReadGroupNames(const pcre2_code* code)
{
    std::uint32_t count = 0, entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
    GroupNames names;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each entry: the group number in one code unit, then the name, zero-terminated.
        const PCRE2_SPTR entry = table + i * entrySize;
        const auto* name = reinterpret_cast<const char16_t*>(entry + 1);
        names[std::u16string(name)].push_back(entry[0]);
    }
    for (auto& [name, groups] : names)
        std::sort(groups.begin(), groups.end());
    return names;
}

// How many lookbehind assertions the pattern may hold: every opening that
// starts one, counted without parsing (so also inside a class or after a
// backslash). Only used for an upper bound, where counting too many is safe.
std::size_t CountLookbehindOpenings(std::u16string_view pattern)
{
    static constexpr std::u16string_view verbs[] = {
        u"(*plb:", u"(*nlb:", u"(*naplb:", u"(*positive_lookbehind:", u"(*negative_lookbehind:",
        u"(*non_atomic_positive_lookbehind:",
    };
    std::size_t count = 0;
    for (std::size_t at = pattern.find(u'('); at != std::u16string_view::npos; at = pattern.find(u'(', at + 1)) {
        const std::u16string_view from = pattern.substr(at);
        if (from.size() >= 4 && from[1] == u'?' && from[2] == u'<' &&
            (from[3] == u'=' || from[3] == u'!' || from[3] == u'*')) {
            ++count;
            continue;
        }
        for (const std::u16string_view verb : verbs) {
            if (from.substr(0, verb.size()) == verb)
                ++count;
        }
    }
    return count;
}

// The positions of the units of `text` that are no text: lone surrogates,
// among them the escapes of bytes that no character stands for. Most texts
// hold none, which a quick look for any surrogate shows: every subject of
// the pattern modes gets it, so it looks at a block of units at once.
std::vector<std::size_t> GapsOf(std::u16string_view text)
{
    std::vector<std::size_t> gaps;
    const auto isSurrogate = [](char16_t c) { return (c & 0xF800) == 0xD800; };
    constexpr std::size_t kBlock = 64;
    std::size_t first = 0;
    for (; first + kBlock <= text.size(); first += kBlock) {
        bool any = false;
        for (std::size_t k = 0; k < kBlock; ++k)
            any |= isSurrogate(text[first + k]);
        if (any)
            break;
    }
    for (std::size_t at = first; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (!isSurrogate(c))
            continue;
        if (IsHighSurrogate(c) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]))
            ++at;  // a pair: one character
        else
            gaps.push_back(at);
    }
    return gaps;
}

// Whether a surrogate pair starts the text.
bool StartsWithPair(std::u16string_view text)
{
    return text.size() >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF;
}

}  // namespace

struct RegexReplace::Code {
    pcre2_code* code = nullptr;
    // The same pattern for the runs of text between units that are no text
    // (see ReplaceIfFound), made when a text first holds such a unit. A
    // search also starts right after such a unit, where PCRE2 would try a
    // pattern that starts with .* only if a line started there; and a run
    // that ends with a line break before one is no subject's end, so a
    // multi-line ^ holds after that break.
    pcre2_code* beforeGap = nullptr;
    pcre2_code* afterGaps = nullptr;
    std::once_flag gapsCompiled;
    std::u16string pattern;
    std::uint32_t options = 0;

    ~Code()
    {
        pcre2_code_free(afterGaps);
        pcre2_code_free(beforeGap);
        pcre2_code_free(code);
    }

    // The pattern compiled with `extra` options as well; null when it cannot be.
    pcre2_code* Compile(std::uint32_t extra, int& error, PCRE2_SIZE& offset) const
    {
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        if (!context)
            return nullptr;
        pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
        pcre2_code* compiled = pcre2_compile(Units(pattern), pattern.size(), options | extra, &error, &offset, context);
        pcre2_compile_context_free(context);
        return compiled;
    }

    void CompileForGaps()
    {
        std::call_once(gapsCompiled, [this] {
            int error = 0;
            PCRE2_SIZE offset = 0;
            beforeGap = Compile(PCRE2_NO_DOTSTAR_ANCHOR | PCRE2_ALT_CIRCUMFLEX, error, offset);
            afterGaps = Compile(PCRE2_NO_DOTSTAR_ANCHOR, error, offset);
            if (!beforeGap || !afterGaps)
                throw Error("Out of memory for the regular expression");
            pcre2_jit_compile(beforeGap, PCRE2_JIT_COMPLETE);
            pcre2_jit_compile(afterGaps, PCRE2_JIT_COMPLETE);
        });
    }
};

namespace {

// Match data and a JIT stack. Making a JIT stack maps memory and freeing it
// unmaps it, which costs more than searching a small file: each thread keeps
// one set for its searches.
struct MatchScratch {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    bool inUse = false;

    MatchScratch() : data(pcre2_match_data_create(kReportedGroups, nullptr))
    {
        if (!data)
            throw Error("Out of memory for the regular expression's match data");
    }
    ~MatchScratch()
    {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
    MatchScratch(const MatchScratch&) = delete;
    MatchScratch& operator=(const MatchScratch&) = delete;

    // The context that hands the JIT its stack; null when there is none.
    pcre2_match_context* JitContext()
    {
        if (!context) {
            // The default JIT stack (32 KB on the machine stack) is too small
            // for patterns with deep backtracking over whole files.
            context = pcre2_match_context_create(nullptr);
            stack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
            if (context && stack)
                pcre2_jit_stack_assign(context, nullptr, stack);
        }
        return context;
    }
};

}  // namespace

// The match data and JIT stack of one Replace call: the thread's own set,
// or a set of the call's own when a search on this thread already holds it.
class RegexReplace::Matcher {
public:
    explicit Matcher(const RegexReplace& owner) : code_(owner.code_->code)
    {
        thread_local MatchScratch threadScratch;
        if (threadScratch.inUse) {
            own_ = std::make_unique<MatchScratch>();
            scratch_ = own_.get();
        } else {
            scratch_ = &threadScratch;
        }
        scratch_->inUse = true;
        data_ = scratch_->data;
        context_ = owner.jit_ ? scratch_->JitContext() : nullptr;
    }
    ~Matcher()
    {
        if (!own_)
            scratch_->inUse = false;
    }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // The number of the highest group that took part plus one; 0 for "no
    // match" (none found, or a group of 100 or more took part). A failure
    // other than "no match" (a resource limit) throws: ending the loop there
    // would silently leave the later occurrences unreplaced.
    int Match(std::u16string_view text, std::size_t start) { return Match(code_, text, start, 0); }

    // The same with `code` in the text's first `text.size()` units, under
    // PCRE2's `options`.
    int Match(const pcre2_code* code, std::u16string_view text, std::size_t start, std::uint32_t options)
    {
        int rc = pcre2_match(code, Units(text), text.size(), start, options, data_, context_);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match(code, Units(text), text.size(), start, options | PCRE2_NO_JIT, data_, context_);
        if (rc == PCRE2_ERROR_NOMATCH)
            return 0;
        if (rc < 0)
            throw Error(Pcre2Message(rc), rc);
        return rc;
    }

    const std::size_t* Offsets() const { return pcre2_get_ovector_pointer(data_); }

private:
    const pcre2_code* code_;
    MatchScratch* scratch_ = nullptr;
    std::unique_ptr<MatchScratch> own_;
    pcre2_match_data* data_ = nullptr;
    pcre2_match_context* context_ = nullptr;
};

RegexReplace::RegexReplace(std::u16string_view search, bool wholeWord, bool caseless,
                           std::u16string_view replacement, std::size_t maxResultUnits, bool preserveCase)
    : code_(std::make_unique<Code>()), maxUnits_(maxResultUnits), preserveCase_(preserveCase && caseless)
{
    std::u16string pattern;
    if (wholeWord)
        pattern.append(u"\\b").append(search).append(u"\\b");
    else
        pattern.assign(search);

    // PCRE2_MATCH_INVALID_UTF: a subject with a lone surrogate is searched
    // around it instead of being refused as a whole.
    code_->options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (caseless ? PCRE2_CASELESS : 0);
    code_->pattern = pattern;
    int error = PCRE2_ERROR_NOMEMORY;
    PCRE2_SIZE offset = 0;
    code_->code = code_->Compile(0, error, offset);
    if (!code_->code) {
        // The offset counts in the find text as typed, not in the pattern with its added \b.
        const std::size_t shift = wholeWord ? 2 : 0;
        const std::size_t at = std::min(offset > shift ? offset - shift : 0, search.size());
        throw Error(Pcre2Message(error) + " at offset " + std::to_string(at), error);
    }
    jit_ = pcre2_jit_compile(code_->code, PCRE2_JIT_COMPLETE) == 0;
    std::uint32_t maxLookbehind = 0;
    pcre2_pattern_info(code_->code, PCRE2_INFO_MAXLOOKBEHIND, &maxLookbehind);
    // How much of the changed text each search must see behind its start.
    // PCRE2 reports the longest single lookbehind, in characters. A nested
    // one reaches further back (each level up to that length again), and a
    // \b, a multi-line ^ or \A at the innermost point looks one character
    // more; hence one length per lookbehind the pattern may hold, plus one.
    // Every character may take two code units. The one unit more keeps the
    // window's first position out of reach of all of them, so that ^ and \A,
    // which hold only at a window's first position, can hold only when the
    // window starts at the true start of the text.
    const std::size_t levels = std::max<std::size_t>(CountLookbehindOpenings(pattern), 1);
    tailUnits_ = 2 * (levels * maxLookbehind + 1) + 1;
    template_ = ReplacementTemplate(replacement, ReadGroupNames(code_->code));
}

std::optional<char16_t> RegexReplace::RequiredUnit() const
{
    std::uint32_t type = 0;
    std::uint32_t unit = 0;
    if (pcre2_pattern_info(code_->code, PCRE2_INFO_LASTCODETYPE, &type) == 0 && type == 1 &&
        pcre2_pattern_info(code_->code, PCRE2_INFO_LASTCODEUNIT, &unit) == 0)
        return static_cast<char16_t>(unit);
    // Type 2 only says a match starts a line: no unit.
    if (pcre2_pattern_info(code_->code, PCRE2_INFO_FIRSTCODETYPE, &type) == 0 && type == 1 &&
        pcre2_pattern_info(code_->code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0)
        return static_cast<char16_t>(unit);
    return std::nullopt;
}

RegexReplace::~RegexReplace() = default;
RegexReplace::RegexReplace(RegexReplace&&) noexcept = default;
RegexReplace& RegexReplace::operator=(RegexReplace&&) noexcept = default;

std::optional<std::u16string> RegexReplace::ReplaceIfFound(std::u16string_view subject, const EditCall* edit,
                                                           const PlaceCall* emptyMatchAt) const
{
    Matcher matcher(*this);
    // A unit that is no text matches nothing, yet the places beside it are
    // places like any other. PCRE2 reads such a subject as runs of text
    // between them, and where a run ends its searches disagree (an empty
    // match there is found only from some starts); so each run is searched
    // as a subject of its own, whose end is no end of a line.
    const std::vector<std::size_t> gaps = GapsOf(subject);
    std::size_t nextGap = 0;
    if (!gaps.empty())
        code_->CompileForGaps();
    // `window` holds the subject's rest from `windowStart` on, which is `rest` in the subject.
    const auto search = [&](std::u16string_view window, std::size_t windowStart, std::size_t rest) {
        if (gaps.empty())
            return matcher.Match(window, windowStart);
        std::size_t start = windowStart;
        for (;;) {
            const std::size_t at = rest + (start - windowStart);
            while (nextGap < gaps.size() && gaps[nextGap] < at)
                ++nextGap;
            if (nextGap == gaps.size())
                return matcher.Match(code_->afterGaps, window, start, 0);
            const std::size_t end = start + (gaps[nextGap] - at);
            const int rc = matcher.Match(code_->beforeGap, window.substr(0, end), start, PCRE2_NOTEOL);
            if (rc != 0 || end == window.size())
                return rc;
            start = end + 1;
        }
    };

    int rc = search(subject, 0, 0);
    if (rc == 0)
        return std::nullopt;

    const std::size_t tailMax = tailUnits_;
    GapBuffer text(subject, subject.size() / 8 + 4 * tailMax, maxUnits_);
    // The first match ran on the subject itself, whose offsets are those of the first window.
    std::u16string_view window = text.Window(0);
    std::size_t searchStart = 0;
    std::size_t consumed = 0;  // units of the subject kept or dropped so far: where the rest begins in it
    bool replaced = false;
    std::u16string replacement;
    for (;;) {
        const std::size_t* offsets = matcher.Offsets();
        const std::size_t start = offsets[0], end = offsets[1];
        if (start < searchStart || end < start)
            break;  // only a \K in a lookaround could do this; treated as no match
        if (start == end && emptyMatchAt && !(*emptyMatchAt)(consumed + (start - searchStart))) {
            // A place the caller refuses: as if nothing matched there.
            text.Keep(start - searchStart);
            consumed += start - searchStart;
        } else {
            replacement.clear();
            template_.Expand(MatchView{window, searchStart, offsets, rc - 1, text.Output()}, replacement);
            if (preserveCase_) {
                const CaseShape shape = ShapeOf(window.substr(start, end - start));
                if (shape != CaseShape::AsTyped)
                    replacement = Shaped(replacement, shape);
            }
            // A match lies in the rest, never in replaced text: its span in the subject is known.
            if (edit)
                (*edit)(consumed + (start - searchStart), consumed + (end - searchStart), replacement);
            text.Keep(start - searchStart);
            text.Drop(end - start);
            text.Append(replacement);
            consumed += end - searchStart;
            replaced = true;
        }
        if (start == end) {
            // The character after an empty match never starts a match; a
            // surrogate pair is one character and is stepped over whole.
            const std::u16string_view rest = text.Rest();
            if (rest.empty())
                break;
            const std::size_t step = StartsWithPair(rest) ? 2 : 1;
            text.Keep(step);
            consumed += step;
        }
        searchStart = std::min(text.Output().size(), tailMax);
        window = text.Window(searchStart);
        rc = search(window, searchStart, consumed);
        if (rc == 0)
            break;
    }
    if (!replaced)
        return std::nullopt;
    return std::move(text).Finish();
}

}  // namespace sorvane::replace_detail
