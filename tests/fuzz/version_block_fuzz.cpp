// The version block read from an executable, whoever built it: parsing any
// bytes and asking any path never reads outside them; a block written from
// texts reads back the same texts.
#include "fuzz_target.h"
#include "identity/version_block.h"

#include <stdexcept>
#include <string>

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<VersionBlock> block = VersionBlock::Parse(bytes)) {
        (void)block->QueryFixedFileInfo();
        if (const auto translations = block->QueryTranslations()) {
            for (const auto& [language, codePage] : *translations) {
                const std::u16string table = u"\\StringFileInfo\\" + TranslationKey(language, codePage) + u"\\";
                for (const char16_t* name : {u"CompanyName", u"ProductName", u"FileVersion", u""})
                    (void)block->QueryText(table + name);
            }
        }
        (void)block->QueryText(u"\\StringFileInfo\\040904E4\\ProductName");
        (void)block->QueryValue(u"\\\\\\");
    }

    // The same bytes as two texts (cut at the first zero byte, each byte a
    // unit), written into a block and read back.
    const std::size_t cut = bytes.find('\0');
    std::u16string company, product;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char16_t unit = static_cast<unsigned char>(bytes[i]);
        if (i < cut)
            company.push_back(unit);
        else if (i > cut && unit != 0)
            product.push_back(unit);
    }
    VersionBlockContent content;
    content.stringTables.push_back({u"040904E4", {{u"CompanyName", company}, {u"ProductName", product}}});
    content.translations = std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x0409, 0x04E4}};
    std::string written;
    try {
        written = WriteVersionBlock(content);
    } catch (const std::length_error&) {
        return 0;  // too long for a 16-bit length
    }
    const std::optional<VersionBlock> back = VersionBlock::Parse(written);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->QueryText(u"\\StringFileInfo\\040904E4\\CompanyName") == company);
    FUZZ_CHECK(back->QueryText(u"\\StringFileInfo\\040904E4\\ProductName") == product);
    return 0;
}
