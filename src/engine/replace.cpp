/*
 * Compiles a find text and a replacement once into a Replacer and applies it to texts in four
 * forms: a new string, the same string changed in place, the new text in pieces, or a series of
 * edits. The constructor picks one engine, a RegexReplace for the regular-expression and
 * whole-word modes or a LiteralSearch for plain text, and every apply method branches on which one
 * Impl holds. The free functions take their Replacer from a ReplaceContext, which keeps the last
 * one and builds a new one only when the find text, the replacement or the options differ.
 */
#include "engine/replace.h"

#include "engine/activity_log.h"
#include "engine/replace_case.h"
#include "engine/replace_literal.h"
#include "engine/replace_regex.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace sorvane {

using replace_detail::CaseShape;
using replace_detail::LiteralSearch;
using replace_detail::ShapeOf;
using replace_detail::Shaped;
using replace_detail::RegexReplace;

// Also keeps the texts and options it was made from, which CachedReplacer compares to decide
// whether the replacer can be reused.
struct Replacer::Impl {
    std::u16string search, replacement;
    MatchOptions options;
    // Exactly one of the two, by mode.
    std::optional<RegexReplace> regex;
    std::optional<LiteralSearch> literal;
    // The literal mode's replacement in each case shape, indexed by
    // CaseShape, when case is preserved; empty otherwise.
    std::vector<std::u16string> shaped;

    // The literal mode's occurrences, each with its replacement.
    bool Occurrences(std::u16string_view text, const EditSink& edit) const
    {
        // Without case shapes, every occurrence takes the one replacement as typed.
        if (shaped.empty())
            return literal->ForEachOccurrence(text, replacement, edit);
        // The longest shape stands for all in the check of the result's length.
        const std::u16string& longest =
            *std::max_element(shaped.begin(), shaped.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
        // The callback ignores the replacement it is handed and picks the shape of the matched
        // span: with "colour" to "color", the match "COLOUR" has ShapeOf Upper and takes the Upper
        // entry, "COLOR".
        return literal->ForEachOccurrence(text, longest, [&](std::size_t start, std::size_t end, std::u16string_view) {
            edit(start, end, shaped[static_cast<std::size_t>(ShapeOf(text.substr(start, end - start)))]);
        });
    }
};

Replacer::Replacer(std::u16string_view search, std::u16string_view replacement, const MatchOptions& options,
                   std::size_t maxResultUnits)
    : impl_(std::make_unique<Impl>())
{
    impl_->search = search;
    impl_->replacement = replacement;
    impl_->options = options;
    // "Match Whole Word Only" counts only when "Use RegEx" is off.
    if (options.useRegex || options.wholeWord) {
        // The second argument is true in the whole-word mode, where the find text is taken
        // literally and not as a pattern.
        impl_->regex.emplace(search, !options.useRegex, !options.caseSensitive, replacement, maxResultUnits,
                             options.preserveCase);
    } else {
        impl_->literal.emplace(search, options.caseSensitive, maxResultUnits);
        // Shapes are built only when case is ignored, since a case-sensitive match always has the
        // find text's own case.
        if (options.preserveCase && !options.caseSensitive) {
            // The push order must follow CaseShape's numbering, because Occurrences indexes shaped
            // by the cast value of ShapeOf.
            for (const CaseShape shape : {CaseShape::AsTyped, CaseShape::Upper, CaseShape::Lower, CaseShape::FirstUpper})
                impl_->shaped.push_back(Shaped(replacement, shape));
        }
    }
}

Replacer::~Replacer() = default;
Replacer::Replacer(Replacer&&) noexcept = default;
Replacer& Replacer::operator=(Replacer&&) noexcept = default;

std::u16string Replacer::Apply(std::u16string_view subject) const
{
    std::optional<std::u16string> replaced = ApplyIfFound(subject);
    return replaced ? std::move(*replaced) : std::u16string(subject);
}

std::optional<std::u16string> Replacer::ApplyIfFound(std::u16string_view subject) const
{
    if (impl_->regex)
        return impl_->regex->ReplaceIfFound(subject);
    // Only the case-preserving literal mode builds its result here, from the pieces that
    // ApplyInPieces hands out.
    if (impl_->shaped.empty())
        return impl_->literal->ReplaceIfFound(subject, impl_->replacement);
    // Pieces are handed over only when something was found.
    std::optional<std::u16string> out;
    // The first piece creates the string, so out stays nullopt when no piece arrives.
    ApplyInPieces(subject, [&out](std::u16string_view piece) { (out ? *out : out.emplace()).append(piece); });
    return out;
}

bool Replacer::ApplyInPlace(std::u16string& text) const
{
    // The fast path needs a literal search with one fixed replacement that LiteralSearch can write
    // over the text in place; every other mode builds a full copy first.
    if (impl_->literal && impl_->shaped.empty() && impl_->literal->ReplacesInPlace(impl_->replacement))
        return impl_->literal->ReplaceInPlace(text, impl_->replacement);
    std::optional<std::u16string> replaced = ApplyIfFound(text);
    // A result equal to the text (each match replaced by itself) counts as no change, and the text
    // is left untouched.
    if (!replaced || *replaced == text)
        return false;
    text.swap(*replaced);
    return true;
}

std::optional<bool> Replacer::ApplyInPieces(std::u16string_view text,
                                            const std::function<void(std::u16string_view)>& put) const
{
    // A pattern may look back on text that was already replaced, so it gets no piecewise output.
    if (!impl_->literal)
        return std::nullopt;
    if (impl_->shaped.empty())
        return impl_->literal->ReplaceInPieces(text, impl_->replacement, put);
    // PutInPieces walks the edits that Occurrences reports and hands out the unchanged stretches
    // and the shaped replacements in order.
    return replace_detail::PutInPieces(
        text, [&](const EditSink& edit) { return impl_->Occurrences(text, edit); }, put);
}

bool Replacer::ApplyAsEdits(std::u16string_view text, const EditSink& edit, const PlaceFilter& emptyMatchAt) const
{
    // A literal find text is never empty: no match of it is.
    if (impl_->literal)
        return impl_->Occurrences(text, edit);
    // An empty filter is passed as null. A value from ReplaceIfFound means that at least one match
    // was made.
    return impl_->regex->ReplaceIfFound(text, &edit, emptyMatchAt ? &emptyMatchAt : nullptr).has_value();
}

const std::u16string& Replacer::Search() const { return impl_->search; }
const std::u16string& Replacer::Replacement() const { return impl_->replacement; }
const MatchOptions& Replacer::Options() const { return impl_->options; }

std::optional<char16_t> Replacer::RequiredUnit() const
{
    if (!impl_->regex)
        return std::nullopt;
    return impl_->regex->RequiredUnit();
}

std::u16string ReplaceStr(ReplaceContext& context, const std::u16string& text, const std::u16string& find,
                          const std::u16string& replacement)
{
    std::optional<std::u16string> changed = ReplaceStrIfChanged(context, text, find, replacement);
    return changed ? std::move(*changed) : text;
}

namespace {

// The context's replacer for these texts, made again only when they or the mode changed.
const Replacer& CachedReplacer(ReplaceContext& context, const std::u16string& find, const std::u16string& replacement)
{
    const Replacer* replacer = context.cached.get();
    // When the constructor throws (a pattern that does not compile), the assignment never happens,
    // so the previous replacer stays cached.
    if (!replacer || replacer->Options() != context.options || replacer->Search() != find ||
        replacer->Replacement() != replacement)
        context.cached = std::make_unique<Replacer>(find, replacement, context.options, context.maxResultUnits);
    return *context.cached;
}

}  // namespace

bool ReplaceInPlace(ReplaceContext& context, std::u16string& text, const std::u16string& find,
                    const std::u16string& replacement)
{
    return CachedReplacer(context, find, replacement).ApplyInPlace(text);
}

std::optional<bool> ReplaceInPieces(ReplaceContext& context, const std::u16string& text, const std::u16string& find,
                                    const std::u16string& replacement,
                                    const std::function<void(std::u16string_view)>& put)
{
    return CachedReplacer(context, find, replacement).ApplyInPieces(text, put);
}

bool ReplaceAsEdits(ReplaceContext& context, std::u16string_view text, const std::u16string& find,
                    const std::u16string& replacement, const EditSink& edit, const PlaceFilter& emptyMatchAt)
{
    return CachedReplacer(context, find, replacement).ApplyAsEdits(text, edit, emptyMatchAt);
}

std::optional<std::u16string> ReplaceStrIfChanged(ReplaceContext& context, const std::u16string& text,
                                                  const std::u16string& find, const std::u16string& replacement)
{
    std::optional<std::u16string> result = CachedReplacer(context, find, replacement).ApplyIfFound(text);
    if (result && *result == text)
        result.reset();  // every match was replaced by itself
    return result;
}

std::u16string ReplacementLogLine(std::u16string_view path, const std::u16string& find,
                                  const std::u16string& replacement)
{
    // For find "a", replacement "b" and path x.txt, this gives the stamp followed by: - a found in
    // "x.txt" and replaced to b.
    std::u16string line = LogTimeStamp();
    line.append(u" - ").append(find).append(u" found in \"").append(path);
    line.append(u"\" and replaced to ").append(replacement);
    return FlattenLogLine(line);
}

}  // namespace sorvane
