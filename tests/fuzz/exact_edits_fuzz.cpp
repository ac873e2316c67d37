// Exact edits (Keep Line Breaks, binary files) against the plainest
// reference there is: for a case-sensitive literal Find and Replace without
// line breaks, splicing the replacements into an ASCII file's bytes gives
// what replacing the Find bytes by the Replace bytes from left to right
// gives, whatever breaks (LF, CR LF, lone CR, none at the end) the file has.
// Every byte outside a match stays as it was.
#include "engine/byte_splice.h"
#include "engine/read_ahead.h"
#include "fuzz_target.h"

#include <optional>
#include <string>

using namespace sorvane;

namespace {

// Printable ASCII and the three break bytes only, and never a NUL: the file is text.
char AsFileByte(std::uint8_t byte)
{
    switch (byte % 8) {
    case 0:
        return '\n';
    case 1:
        return '\r';
    default:
        return static_cast<char>(' ' + byte % 95);
    }
}

std::string ReplaceBytes(const std::string& bytes, const std::string& find, const std::string& replace)
{
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = bytes.find(find, at)) != std::string::npos; at = hit + find.size())
        out.append(bytes, at, hit - at).append(replace);
    return out.append(bytes, at, std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // Lengths of Find (1..4) and Replace (0..4), then the Find, the Replace
    // and the file's bytes.
    const std::size_t findSize = 1 + data[0] % 4;
    const std::size_t replaceSize = data[1] % 5;
    if (size < 2 + findSize + replaceSize)
        return 0;
    std::string find, replace, bytes;
    for (std::size_t i = 0; i < findSize; ++i)
        find.push_back(static_cast<char>('a' + data[2 + i] % 3));  // a small alphabet makes matches
    for (std::size_t i = 0; i < replaceSize; ++i)
        replace.push_back(static_cast<char>('a' + data[2 + findSize + i] % 4));
    for (std::size_t i = 2 + findSize + replaceSize; i < size; ++i)
        bytes.push_back(data[i] % 2 ? static_cast<char>('a' + data[i] / 2 % 3) : AsFileByte(data[i]));

    FileText file = DecodeFileText(std::string(bytes), FileVersion{}, true);
    ReplaceContext context;
    context.options.caseSensitive = true;
    const std::u16string find16(find.begin(), find.end());
    const std::u16string replace16(replace.begin(), replace.end());
    const std::optional<std::string> spliced =
        SpliceReplacements(context, file.bytes, file.encoding, file.text, find16, replace16);
    const std::string expected = ReplaceBytes(bytes, find, replace);
    FUZZ_CHECK((spliced ? *spliced : bytes) == expected);
    return 0;
}
