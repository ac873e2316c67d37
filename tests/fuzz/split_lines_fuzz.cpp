// The line-splitting rule every list goes through (list files, the
// clipboard, the command line's list): the lines and their breaks put back
// together give the text up to its first zero character; no line holds a
// break or a zero; only the last line may lack a break; the text of bytes
// cuts where the text of units does; and joined lines split back into the
// same lines. A list file's lines, cut from its bytes without decoding the
// whole text, are the lines of its decoded text. A list of names ended by
// zero bytes (-0) carries every name's bytes losslessly, text or not.
#include "fuzz_target.h"
#include "text/ansi_codepage.h"
#include "text/error.h"
#include "text/text.h"
#include "text/split_lines.h"
#include "text/textcodec.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = UnitsOf(data, size);
    const std::vector<std::u16string> lines = SplitLines(text);

    const std::u16string_view upToZero = std::u16string_view(text).substr(0, text.find(u'\0'));
    std::size_t at = 0;
    for (std::size_t k = 0; k != lines.size(); ++k) {
        const std::u16string& line = lines[k];
        FUZZ_CHECK(line.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string::npos);
        FUZZ_CHECK(upToZero.substr(at, line.size()) == line);
        at += line.size();
        // The break after it: CR LF, LF or CR; none only after the last line.
        std::size_t brk = 0;
        if (at < upToZero.size() && upToZero[at] == u'\r')
            ++brk;
        if (at + brk < upToZero.size() && upToZero[at + brk] == u'\n')
            ++brk;
        FUZZ_CHECK(brk != 0 || k + 1 == lines.size());
        at += brk;
    }
    FUZZ_CHECK(at == upToZero.size());

    // The bytes, cut by the same rule, give the same lines when each byte is a unit.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::u16string> fromBytes;
    ForEachLine(bytes, [&](std::string_view line) { fromBytes.push_back(BytesAsUnits(line)); });
    FUZZ_CHECK(fromBytes == SplitLines(BytesAsUnits(bytes)));

    // Lines without breaks or zeros come back from their joined text.
    FUZZ_CHECK(SplitLines(JoinLines(lines)) == lines);

    // -0: each name, the file system's bytes, back to the same bytes.
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        const std::string_view name = bytes.substr(start, end - start);
        FUZZ_CHECK(ToNativePath(FromNativePath(name)) == name);
        start = end + 1;
    }

    // A file of lines by its mark (UTF-8 in a UTF-8 locale: cut first, then
    // each line decoded) against the whole text decoded, then cut.
    static const AnsiCodePage utf8("UTF-8");
    std::optional<std::u16string> whole;
    try {
        whole = DecodeByMark(bytes, utf8);
    } catch (const Error&) {
        return 0;  // malformed UTF-8 after a UTF-8 mark: refused whichever way
    }
    FUZZ_CHECK(SplitLinesByMark(bytes, utf8) == SplitLines(*whole));
    (void)SplitLines(DecodeListFile(bytes, utf8));
    return 0;
}
