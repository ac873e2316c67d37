// The update service's reply and the kept download address, as a stranger
// on the network could shape them: a tag's text is exactly what stands
// between its marks, the kept address comes back from its scrambled form,
// unscrambling anything never fails otherwise than with "", and an address
// let through to the desktop is an http(s) address without blanks or
// control characters.
#include "fuzz_target.h"
#include "online/update_reply.h"

#include <unicode/uchar.h>

#include <string>

using namespace sorvane;

namespace {

bool IsSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = UnitsOf(data, size);
    // Also the bytes one a unit, as a reply line in ASCII would come.
    const std::u16string ascii = BytesAsUnits(std::string_view(reinterpret_cast<const char*>(data), size));

    for (const std::u16string& line : {text, ascii}) {
        for (const std::u16string tag : {u"url", u"version", u"x"}) {
            const std::u16string inner = ExtractTag(line, tag);
            if (!inner.empty())
                FUZZ_CHECK(line == u"<" + tag + u">" + inner + u"</" + tag + u">");
        }
        bool valid = true;
        for (const char16_t unit : line)
            valid = valid && !IsSurrogate(unit);
        if (valid)
            FUZZ_CHECK(UnscrambleText(ScrambleText(line)) == line);
        (void)UnscrambleText(line);
        if (IsWebAddress(line)) {
            std::u16string scheme = line.substr(0, 8);
            for (char16_t& unit : scheme)
                unit = unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
            FUZZ_CHECK(scheme.starts_with(u"http://") || scheme.starts_with(u"https://"));
            // Blanks and controls as the Unicode database has them.
            for (const char16_t unit : line) {
                if (u_iscntrl(unit) || u_isUWhiteSpace(unit) || u_isblank(unit))
                    std::fprintf(stderr, "let through: U+%04X\n", static_cast<unsigned>(unit));
                FUZZ_CHECK(!u_iscntrl(unit) && !u_isUWhiteSpace(unit) && !u_isblank(unit));
            }
        }
    }
    return 0;
}
