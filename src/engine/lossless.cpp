#include "engine/lossless.h"

namespace sorvane {
namespace {

bool IsBase64(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : 63;
}

// Every byte is 7-bit, every '+' starts a shifted run of base-64 digits or
// is "+-" (a '+' alone, at the end or before anything else, stands for
// nothing a decoder keeps), and every shifted run ends on a whole number of
// 16-bit units with its spare bits zero (fewer than six of them).
bool IsWellFormedUtf7(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80)
            return false;
        if (c != '+')
            continue;
        std::size_t bits = 0;
        unsigned last = 0;
        std::size_t j = i + 1;
        for (; j < bytes.size() && IsBase64(static_cast<unsigned char>(bytes[j])); ++j) {
            bits += 6;
            last = static_cast<unsigned>(Base64Value(static_cast<unsigned char>(bytes[j])));
        }
        if (bits == 0 && !(j < bytes.size() && bytes[j] == '-'))
            return false;
        const std::size_t spare = bits % 16;
        if (spare >= 6 || (spare != 0 && (last & ((1u << spare) - 1)) != 0))
            return false;
        i = (j < bytes.size() && bytes[j] == '-') ? j : j - 1;
    }
    return true;
}

}  // namespace

bool DecodesLosslessly(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return bytes.size() % 2 == 0;  // the mark is two bytes, every unit two more
    case TextEncoding::Utf7:
        return IsWellFormedUtf7(bytes);
    default:
        return true;
    }
}

}  // namespace sorvane
