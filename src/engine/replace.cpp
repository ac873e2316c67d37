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

Replacer::Replacer(std::u16string_view search, std::u16string_view replacement, const MatchOptions& options)
    : impl_(std::make_unique<Impl>())
{
    impl_->search = search;
    impl_->replacement = replacement;
    impl_->options = options;
    // "Match Whole Word Only" counts only when "Use RegEx" is off.
    if (options.useRegex || options.wholeWord)
        impl_->regex.emplace(search, !options.useRegex, !options.caseSensitive, replacement);
    else
        impl_->literal.emplace(search, options.caseSensitive);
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

const std::u16string& Replacer::Search() const { return impl_->search; }
const std::u16string& Replacer::Replacement() const { return impl_->replacement; }
const MatchOptions& Replacer::Options() const { return impl_->options; }

std::u16string ReplaceStr(ReplaceContext& context, const std::u16string& St, const std::u16string& Search,
                          const std::u16string& New, bool logIfChanged)
{
    std::optional<std::u16string> changed = ReplaceStrIfChanged(context, St, Search, New, logIfChanged);
    return changed ? std::move(*changed) : St;
}

std::optional<std::u16string> ReplaceStrIfChanged(ReplaceContext& context, const std::u16string& St,
                                                  const std::u16string& Search, const std::u16string& New,
                                                  bool logIfChanged)
{
    const MatchOptions& options = context.options;
    const Replacer* replacer = context.cached.get();
    if (!replacer || replacer->Options() != options || replacer->Search() != Search ||
        replacer->Replacement() != New) {
        context.cached = std::make_unique<Replacer>(Search, New, options);
        replacer = context.cached.get();
    }

    std::optional<std::u16string> result = replacer->ApplyIfFound(St);
    if (result && *result == St)
        result.reset();  // every match was replaced by itself
    if (logIfChanged && result) {
        // Set before writing: a failed log write still leaves the text marked as changed.
        context.textChanged = true;
        LogWriteLine(context.logFile, ReplacementLogLine(context, Search, New));
    }
    return result;
}

std::u16string ReplacementLogLine(const ReplaceContext& context, const std::u16string& Search,
                                  const std::u16string& New)
{
    std::u16string line = LogTimeStamp();
    line.append(u" - ").append(Search).append(u" found in \"").append(context.entryPath);
    line.append(u"\" and replaced to ").append(New);
    return FlattenLogLine(line);
}

}  // namespace sorvane
