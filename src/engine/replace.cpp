#include "engine/replace.h"

#include "engine/activity_log.h"
#include "engine/replace_literal.h"
#include "engine/replace_regex.h"

#include <optional>

namespace sorvane {

using replace_detail::LiteralSearch;
using replace_detail::RegexReplace;

struct Replacer::Impl {
    std::u16string search, replacement;
    MatchOptions options;
    // Exactly one of the two, by mode.
    std::optional<RegexReplace> regex;
    std::optional<LiteralSearch> literal;
};

Replacer::Replacer(std::u16string_view search, std::u16string_view replacement, const MatchOptions& options,
                   std::size_t maxResultUnits)
    : impl_(std::make_unique<Impl>())
{
    impl_->search = search;
    impl_->replacement = replacement;
    impl_->options = options;
    // "Match Whole Word Only" counts only when "Use RegEx" is off.
    if (options.useRegex || options.wholeWord)
        impl_->regex.emplace(search, !options.useRegex, !options.caseSensitive, replacement, maxResultUnits);
    else
        impl_->literal.emplace(search, options.caseSensitive, maxResultUnits);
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
    return impl_->literal->ReplaceIfFound(subject, impl_->replacement);
}

bool Replacer::ApplyInPlace(std::u16string& text) const
{
    if (impl_->literal && impl_->literal->ReplacesInPlace(impl_->replacement))
        return impl_->literal->ReplaceInPlace(text, impl_->replacement);
    std::optional<std::u16string> replaced = ApplyIfFound(text);
    if (!replaced || *replaced == text)
        return false;
    text.swap(*replaced);
    return true;
}

std::optional<bool> Replacer::ApplyInPieces(std::u16string_view text,
                                            const std::function<void(std::u16string_view)>& put) const
{
    if (!impl_->literal)
        return std::nullopt;
    return impl_->literal->ReplaceInPieces(text, impl_->replacement, put);
}

bool Replacer::ApplyAsEdits(std::u16string_view text, const EditSink& edit) const
{
    if (impl_->literal)
        return impl_->literal->ForEachOccurrence(text, impl_->replacement, edit);
    return impl_->regex->ReplaceIfFound(text, &edit).has_value();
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

bool ReplaceAsEdits(ReplaceContext& context, const std::u16string& text, const std::u16string& find,
                    const std::u16string& replacement, const EditSink& edit)
{
    return CachedReplacer(context, find, replacement).ApplyAsEdits(text, edit);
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
    std::u16string line = LogTimeStamp();
    line.append(u" - ").append(find).append(u" found in \"").append(path);
    line.append(u"\" and replaced to ").append(replacement);
    return FlattenLogLine(line);
}

}  // namespace sorvane
