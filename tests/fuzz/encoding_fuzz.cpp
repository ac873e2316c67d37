// A file's bytes as a run reads them: its encoding told from its first
// bytes, its text decoded, its line breaks read. What README promises: a file
// that decodes losslessly and whose breaks are all of one kind is written
// back byte for byte from its own text (Keep Line Breaks changes only what
// matched), in every encoding; and decoding never reads past the bytes.
#include "engine/encoding.h"
#include "engine/lossless.h"
#include "fuzz_target.h"
#include "text/error.h"

#include <string>
#include <string_view>

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TextEncoding encoding = DetectEncoding(bytes);
    const LineBreaks breaks = DetectLineBreaks(bytes, encoding);
    std::u16string text;
    try {
        text = DecodeJoinedText(bytes, encoding);
    } catch (const Error&) {
        return 0;  // a file that is not its encoding (invalid UTF-32) fails its entry: no text to write back
    }
    if (breaks.kind == LineBreakKind::Mixed || !DecodesLosslessly(bytes, encoding))
        return 0;
    const std::string written = EncodeTextFileKeepingBreaks(encoding, text, breaks);
    if (encoding == TextEncoding::Utf7) {
        // UTF-7 spells a text more than one way and is written whole: what
        // comes back is the text, not the spelling.
        FUZZ_CHECK(DecodeJoinedText(written, encoding) == text);
        return 0;
    }
    FUZZ_CHECK(written == bytes);
    return 0;
}
