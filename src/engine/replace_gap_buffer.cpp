#include "engine/replace_gap_buffer.h"

#include "text/error.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <cstring>

namespace sorvane::replace_detail {
namespace {

void MoveUnits(char16_t* to, const char16_t* from, std::size_t count)
{
    if (count != 0)
        std::memmove(to, from, count * sizeof(char16_t));
}

}  // namespace

GapBuffer::GapBuffer(std::u16string_view subject, std::size_t slack, std::size_t maxUnits)
    : slack_(std::max<std::size_t>(slack, 16)), subjectSize_(subject.size()), maxUnits_(maxUnits)
{
    buf_.resize(subject.size() + slack_);
    restBegin_ = slack_;
    MoveUnits(buf_.data() + restBegin_, subject.data(), subject.size());
}

std::u16string_view GapBuffer::Window(std::size_t tail)
{
    tail = std::min(tail, outLen_);
    // With no gap the output already ends where the rest begins. Otherwise
    // the copy must land in the gap, never on the output it is copied from.
    if (Gap() != 0) {
        if (Gap() < tail)
            Grow(tail);
        MoveUnits(buf_.data() + restBegin_ - tail, buf_.data() + outLen_ - tail, tail);
    }
    return std::u16string_view(buf_).substr(restBegin_ - tail);
}

void GapBuffer::Keep(std::size_t count)
{
    // Source and destination may overlap when the gap is narrower than
    // `count`; the gap itself keeps its width.
    MoveUnits(buf_.data() + outLen_, buf_.data() + restBegin_, count);
    outLen_ += count;
    restBegin_ += count;
}

void GapBuffer::Drop(std::size_t count) { restBegin_ += count; }

void GapBuffer::Append(std::u16string_view text)
{
    if (Gap() < text.size())
        Grow(text.size());
    else  // the room the buffer was given may pass the limit; what it holds may not
        CheckResultSize(outLen_ + text.size() + (buf_.size() - restBegin_), subjectSize_, maxUnits_);
    MoveUnits(buf_.data() + outLen_, text.data(), text.size());
    outLen_ += text.size();
}

std::size_t ResultLimit(std::size_t subjectUnits, std::size_t maxUnits)
{
    const std::size_t relative = subjectUnits <= (SIZE_MAX - kResultAllowance) / kResultGrowth
                                     ? subjectUnits * kResultGrowth + kResultAllowance
                                     : SIZE_MAX;
    return std::min(maxUnits, relative);
}

void CheckResultSize(std::size_t units, std::size_t subjectUnits, std::size_t maxUnits)
{
    const std::size_t limit = ResultLimit(subjectUnits, maxUnits);
    if (units > limit)
        throw Error("The replaced text would be longer than " + std::to_string(limit) + " characters");
}

void GapBuffer::Grow(std::size_t gapNeeded)
{
    const std::size_t restLen = buf_.size() - restBegin_;
    const std::size_t consumed = subjectSize_ - restLen;
    const std::size_t needed = outLen_ + gapNeeded + restLen + slack_;
    CheckResultSize(outLen_ + gapNeeded + restLen, subjectSize_, maxUnits_);
    std::size_t size = std::max(needed, buf_.size() + buf_.size() / 2);
    if (consumed != 0) {
        // Early on (one long replacement near the start) the projection can
        // be wild; it may raise the size to four times the present one at most.
        const double perUnit = static_cast<double>(outLen_ + gapNeeded) / static_cast<double>(consumed);
        const double projected = static_cast<double>(outLen_ + gapNeeded) + perUnit * static_cast<double>(restLen);
        const double cap = static_cast<double>(std::max(needed, buf_.size() * 4));
        size = std::max(size, static_cast<std::size_t>(std::min(projected * 1.125, cap)) + slack_);
    }
    // Never more room than the longest text allowed can use.
    size = std::max(needed, std::min(size, ResultLimit(subjectSize_, maxUnits_) + slack_));
    std::u16string grown(size, u'\0');
    MoveUnits(grown.data(), buf_.data(), outLen_);
    MoveUnits(grown.data() + size - restLen, buf_.data() + restBegin_, restLen);
    restBegin_ = size - restLen;
    buf_.swap(grown);
}

std::u16string GapBuffer::Finish() &&
{
    const std::size_t restLen = buf_.size() - restBegin_;
    MoveUnits(buf_.data() + outLen_, buf_.data() + restBegin_, restLen);
    const std::size_t length = outLen_ + restLen;
    buf_.resize(length);
    // The gap and the doublings may have left much more room than the text
    // needs; the result lives on, the room would not be used.
    if (buf_.capacity() - length > length / 4 + 4096)
        buf_.shrink_to_fit();
    outLen_ = restBegin_ = 0;
    return std::move(buf_);
}

}  // namespace sorvane::replace_detail
