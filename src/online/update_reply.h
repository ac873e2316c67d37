#pragma once
// The pieces of the update check that work on texts alone: reading a tagged
// reply line, the error record of one check and the scrambled form in which
// the last download address is kept.
#include <string>
#include <string_view>

namespace sorvane {

// The text between "<tag>" and "</tag>" (tag in lower case) when the line
// starts and ends with exactly those marks; empty otherwise, and for an empty
// line or tag.
std::u16string ExtractTag(std::u16string_view line, std::u16string_view tag);

// The error record of one check. While it holds anything the reply is not used.
class CheckErrors {
public:
    // A message that is blank once trimmed is ignored; the others are joined
    // by two carriage returns.
    void RecordCheckError(std::u16string_view message);
    void ClearCheckErrors();

    bool CheckErrorFlag() const { return !text_.empty(); }
    const std::u16string& CheckErrorText() const { return text_; }

private:
    std::u16string text_;
};

// The address's UTF-8 bytes, each XOR-ed with the high byte of a 16-bit state
// that then moves on by the byte written, as two upper-case hexadecimal
// digits per byte. Not secret, only not readable at a glance.
std::u16string ScrambleText(std::u16string_view text);
// The inverse; malformed input (odd length, a non-hexadecimal digit) gives "".
std::u16string UnscrambleText(std::u16string_view scrambled);

// Whether an address from a reply may be handed to the desktop shell: an
// http or https URL with a host and no blank or control character. Anything
// else (file:, javascript:, a program's path) must never be opened.
bool IsWebAddress(std::u16string_view url);

}  // namespace sorvane
