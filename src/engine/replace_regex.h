#pragma once
// The regular-expression and whole-word modes: a PCRE2 pattern (16-bit
// library, UTF) and the replace-all loop over a changing subject.
#include "engine/replace_template.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::replace_detail {

class RegexReplace {
public:
    // Compiles `search` (between two \b in whole-word mode) and parses the
    // replacement against the pattern's group names. Throws Error with
    // PCRE2's message and the offset in `search` when it does not compile.
    // A replaced text may not pass ResultLimit(subject, maxResultUnits).
    // With `preserveCase` (under a caseless match), each replacement takes
    // its match's case shape.
    RegexReplace(std::u16string_view search, bool wholeWord, bool caseless, std::u16string_view replacement,
                 std::size_t maxResultUnits = SIZE_MAX, bool preserveCase = false);
    ~RegexReplace();
    RegexReplace(RegexReplace&&) noexcept;
    RegexReplace& operator=(RegexReplace&&) noexcept;

    // Every match replaced, each later search running in the text as already
    // changed; nullopt, without copying anything, when nothing matched. Safe
    // to call from several threads at once: the compiled pattern is shared,
    // match data and JIT stack belong to the call.
    // With `edit`, each match is also handed to it, as the span [start,
    // end) of the subject it took and the text that took its place. With
    // `emptyMatchAt`, an empty match is made only at a place of the subject
    // it allows; elsewhere nothing matched there. Nullopt also when every
    // match was refused.
    using EditCall = std::function<void(std::size_t, std::size_t, std::u16string_view)>;
    using PlaceCall = std::function<bool(std::size_t)>;
    std::optional<std::u16string> ReplaceIfFound(std::u16string_view subject, const EditCall* edit = nullptr,
                                                 const PlaceCall* emptyMatchAt = nullptr) const;

    // A code unit every match holds (PCRE2's first or last required code
    // unit), none when the pattern has no such unit. Under a caseless match
    // the unit stands for its other cases too.
    std::optional<char16_t> RequiredUnit() const;

private:
    struct Code;
    class Matcher;

    std::unique_ptr<Code> code_;
    bool jit_ = false;
    std::size_t tailUnits_ = 0;  // code units of changed text a search may look back on
    ReplacementTemplate template_;
    std::size_t maxUnits_;
    bool preserveCase_ = false;
};

}  // namespace sorvane::replace_detail
