/*
 * Text helpers of the update check, none keeping state between calls. ExtractTag reads one tagged
 * reply line, and CheckErrors joins one check's error messages. ScrambleText and UnscrambleText
 * turn the stored download address into hexadecimal and back, and both must use the same
 * constants. IsWebAddress screens a reply's address before anything may open it.
 */
#include "online/update_reply.h"

#include "text/text.h"

#include <unicode/uchar.h>

#include <cstdint>

namespace sorvane {
namespace {

// The three constants of the scramble; whoever reads "CurrentURL" back must use the same.
constexpr std::uint16_t kScrambleSeed = 0x5A3C;
constexpr std::uint16_t kScrambleMultiplier = 0x6F2B;
constexpr std::uint16_t kScrambleAddend = 0x1D87;

std::uint16_t NextState(std::uint16_t state, unsigned char scrambled)
{
    // The state advances by the scrambled byte, which both directions know. ScrambleText has just
    // written it and UnscrambleText has just read it, so the two chains stay in step.
    return static_cast<std::uint16_t>((state + scrambled) * kScrambleMultiplier + kScrambleAddend);
}

int HexDigit(char16_t c)
{
    // Only upper-case digits are accepted, matching what ScrambleText writes; "a" gives -1 and
    // fails the unscramble.
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

}  // namespace

std::u16string ExtractTag(std::u16string_view line, std::u16string_view tag)
{
    if (line.empty() || tag.empty())
        return {};
    // The tag is lowered but the line is not. So with tag "version", "<VERSION>1</VERSION>" gives
    // "", while "<version>1</version>" gives "1".
    std::u16string lower(tag);
    for (char16_t& c : lower)
        c = AsciiLower(c);
    const std::u16string open = u"<" + lower + u">";
    const std::u16string close = u"</" + lower + u">";
    // The length test keeps the two marks from overlapping; "<url></url>" passes and gives "".
    if (line.size() < open.size() + close.size() || line.substr(0, open.size()) != open ||
        line.substr(line.size() - close.size()) != close)
        return {};
    return std::u16string(line.substr(open.size(), line.size() - open.size() - close.size()));
}

void CheckErrors::RecordCheckError(std::u16string_view message)
{
    // A blank message is dropped, so it can never set CheckErrorFlag.
    if (TrimControlAndBlank(message).empty())
        return;
    if (text_.empty())
        text_ = message;
    else
        text_ += u"\r\r" + std::u16string(message);
}

void CheckErrors::ClearCheckErrors()
{
    text_.clear();
}

std::u16string ScrambleText(std::u16string_view text)
{
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    std::uint16_t state = kScrambleSeed;
    for (const unsigned char byte : ToUtf8(text)) {
        const auto scrambled = static_cast<unsigned char>(byte ^ (state >> 8));
        out.push_back(kHex[scrambled >> 4]);
        out.push_back(kHex[scrambled & 15]);
        state = NextState(state, scrambled);
    }
    return out;
}

std::u16string UnscrambleText(std::u16string_view scrambled)
{
    // Two digits per byte, so an odd length cannot be whole.
    if (scrambled.size() % 2 != 0)
        return {};
    std::string bytes;
    std::uint16_t state = kScrambleSeed;
    for (size_t i = 0; i < scrambled.size(); i += 2) {
        const int high = HexDigit(scrambled[i]);
        const int low = HexDigit(scrambled[i + 1]);
        if (high < 0 || low < 0)
            return {};
        const auto stored = static_cast<unsigned char>(high * 16 + low);
        bytes.push_back(static_cast<char>(stored ^ (state >> 8)));
        state = NextState(state, stored);
    }
    return FromUtf8(bytes);
}

bool IsWebAddress(std::u16string_view url)
{
    size_t hostStart = 0;
    if (StartsWithAsciiNoCase(url, u"https://"))
        hostStart = 8;
    else if (StartsWithAsciiNoCase(url, u"http://"))
        hostStart = 7;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == u'/')
        return false;
    // No control or format character (C0, DEL, C1, a soft hyphen, a
    // direction override), no blank or separator of any script and no unit
    // that is half a character: none of them stands unescaped in an address.
    for (const char16_t c : url) {
        // Each UTF-16 unit is classified alone, so a surrogate gives U_SURROGATE. Any character
        // outside the Basic Multilingual Plane is therefore refused, paired or not.
        switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SURROGATE:
            return false;
        default:
            break;
        }
    }
    return true;
}

}  // namespace sorvane
