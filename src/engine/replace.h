#pragma once
// Match and replace: the one replace routine of the program.
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// One replaced span of a text: [start, end) of the text as searched, and
// the text that takes its place (valid for the call only).
using EditSink = std::function<void(std::size_t start, std::size_t end, std::u16string_view replacement)>;

// Which places of a text (offsets in it) a match may take.
using PlaceFilter = std::function<bool(std::size_t at)>;

struct MatchOptions {
    bool useRegex = false;
    bool wholeWord = false;
    bool caseSensitive = false;
    // When case is ignored, each replacement takes its match's case shape:
    // "colour" to "color" makes "Colour" "Color" and "COLOUR" "COLOR"
    // (see CaseShape). Nothing changes under a case-sensitive match.
    bool preserveCase = false;

    bool operator==(const MatchOptions&) const = default;
};

// The find text compiled for one mode together with the parsed replacement.
// Compile once, apply to many subjects. Throws Error carrying PCRE2's message
// when the pattern of the regular-expression or whole-word mode does not compile.
class Replacer {
public:
    // A replaced text may not be longer than the engine's result limit for
    // its subject, nor than `maxResultUnits`.
    Replacer(std::u16string_view search, std::u16string_view replacement, const MatchOptions& options,
             std::size_t maxResultUnits = SIZE_MAX);
    ~Replacer();
    Replacer(Replacer&&) noexcept;
    Replacer& operator=(Replacer&&) noexcept;

    // Every occurrence in `subject` replaced. Returns the subject unchanged
    // (same content) when nothing was found.
    std::u16string Apply(std::u16string_view subject) const;
    // The same, or nullopt without copying the subject when nothing was found.
    std::optional<std::u16string> ApplyIfFound(std::u16string_view subject) const;
    // The same in `text` itself, without a second copy where the mode allows
    // (a literal find text and a replacement no longer than it). Returns
    // whether the text changed.
    bool ApplyInPlace(std::u16string& text) const;
    // The new text handed to `put` in pieces instead of built, for a literal
    // find text; nullopt, without a call, for a pattern. Otherwise whether the
    // text changed.
    std::optional<bool> ApplyInPieces(std::u16string_view text,
                                      const std::function<void(std::u16string_view)>& put) const;

    // Every match handed to `edit`, in order and without overlap, as the
    // span of `text` it takes and its replacement, instead of a new text
    // being the result (a pattern still builds it: later matches may look
    // back on replaced text). With `emptyMatchAt`, an empty match is made
    // only at a place it allows: elsewhere nothing matched there, and the
    // search goes on one character later. Returns whether anything matched.
    bool ApplyAsEdits(std::u16string_view text, const EditSink& edit, const PlaceFilter& emptyMatchAt = {}) const;

    const std::u16string& Search() const;
    const std::u16string& Replacement() const;
    const MatchOptions& Options() const;

    // A code unit that every match of the pattern holds, when the compiled
    // pattern shows one (the regular-expression and whole-word modes); none
    // in the plain mode, whose find text is all of that.
    std::optional<char16_t> RequiredUnit() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What ReplaceStr needs besides its texts. A run fills it once from the
// option boxes when it starts; the boxes are not read again while the run
// goes on.
struct ReplaceContext {
    MatchOptions options{};    // the mode: Use RegEx, Match Whole Word Only, Case Sensitive
    // A replaced text may not pass the engine's result limit; tests lower it.
    std::size_t maxResultUnits = SIZE_MAX;

    // The last compiled Replacer, reused while the texts and options stay the same.
    std::unique_ptr<Replacer> cached{};
};

// Replaces every occurrence of `find` in `text` by `replacement` in the
// context's mode.
std::u16string ReplaceStr(ReplaceContext& context, const std::u16string& text, const std::u16string& find,
                          const std::u16string& replacement);

// The line a run logs for a changed file: time stamp, the find text, the
// file's path and the replace text, flattened to one line.
std::u16string ReplacementLogLine(std::u16string_view path, const std::u16string& find,
                                  const std::u16string& replacement);

// ReplaceStr for callers that hold large texts: nullopt when the result equals
// `text`, so an unchanged file's text is never copied.
std::optional<std::u16string> ReplaceStrIfChanged(ReplaceContext& context, const std::u16string& text,
                                                  const std::u16string& find, const std::u16string& replacement);

// ReplaceStr done in `text` itself: the text a whole file
// becomes is not held twice where the mode allows it. Returns whether the
// text changed; an unchanged text is left exactly as it was.
bool ReplaceInPlace(ReplaceContext& context, std::u16string& text, const std::u16string& find,
                    const std::u16string& replacement);

// ReplaceStr with the new text handed to `put` in pieces (in
// order) instead of built; nullopt, without a call, where the mode has no such
// way (a pattern). Otherwise whether the text changed.
std::optional<bool> ReplaceInPieces(ReplaceContext& context, const std::u16string& text, const std::u16string& find,
                                    const std::u16string& replacement,
                                    const std::function<void(std::u16string_view)>& put);

// ReplaceStr with each match handed to `edit` as a span of
// `text` and its replacement (Replacer::ApplyAsEdits). Returns whether
// anything matched.
bool ReplaceAsEdits(ReplaceContext& context, std::u16string_view text, const std::u16string& find,
                    const std::u16string& replacement, const EditSink& edit, const PlaceFilter& emptyMatchAt = {});

}  // namespace sorvane
