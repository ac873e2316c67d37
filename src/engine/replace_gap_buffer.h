#pragma once
// The working text of the replace-all loop.
//
// Later searches must see the subject as already changed, yet rebuilding the
// subject after each of a million replacements would be quadratic. One buffer
// holds both halves instead: the changed text (output) grows at its front and
// the part of the subject not yet searched (rest) sits at its back, with a gap
// between them. Kept text moves from the front of the rest to the end of the
// output, so every code unit of the subject is moved once. When a replacement
// does not fit the gap the buffer grows to what the text is heading for: the
// output so far per code unit of subject consumed, projected over the rest
// (at most four times its size), and never by less than half its size, so
// that growing stays amortised linear and a text that grows steadily is moved
// about once.
//
// A search does not need the whole output in front of the rest, only as much
// of its end as the pattern can look behind. Window() copies that much into
// the gap, directly before the rest, and returns the two as one text.
#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane::replace_detail {

// The longest text one replace-all may produce: a pattern such as x*
// replaced by $_ doubles the text at every match and must fail its file
// within moments, before it takes the machine's memory. No real edit makes a
// text more than eight times as long plus 32 Mi code units (64 MB). A
// caller may set an absolute limit below that (`maxUnits`).
inline constexpr std::size_t kResultGrowth = 8;
inline constexpr std::size_t kResultAllowance = std::size_t{32} << 20;
// The limit for a text of `subjectUnits` code units.
std::size_t ResultLimit(std::size_t subjectUnits, std::size_t maxUnits);
// Throws Error when a text of `units` code units would pass the limit for its subject.
void CheckResultSize(std::size_t units, std::size_t subjectUnits, std::size_t maxUnits);

class GapBuffer {
public:
    GapBuffer(std::u16string_view subject, std::size_t slack, std::size_t maxUnits);

    std::u16string_view Output() const { return {buf_.data(), outLen_}; }
    std::u16string_view Rest() const { return {buf_.data() + restBegin_, buf_.size() - restBegin_}; }

    // The last `tail` code units of the output (at most its size) followed
    // by the rest. Valid until the next change.
    std::u16string_view Window(std::size_t tail);

    // Moves `count` code units from the front of the rest to the output.
    void Keep(std::size_t count);
    // Removes `count` code units from the front of the rest.
    void Drop(std::size_t count);
    // Appends to the output; `text` must not point into this buffer.
    void Append(std::u16string_view text);

    // Output followed by the rest.
    std::u16string Finish() &&;

private:
    std::size_t Gap() const { return restBegin_ - outLen_; }
    void Grow(std::size_t gapNeeded);

    std::u16string buf_;
    std::size_t outLen_ = 0;
    std::size_t restBegin_ = 0;
    std::size_t slack_;
    std::size_t subjectSize_;
    std::size_t maxUnits_;
};

}  // namespace sorvane::replace_detail
