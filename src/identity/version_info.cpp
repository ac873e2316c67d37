#include "identity/version_info.h"

#include "identity/version_block.h"
#include "identity/elf_section.h"
#include "text/error.h"
#include "text/text.h"

#include <cstdio>

namespace sorvane {
namespace {

// The messages Windows gives for these codes; callers show them as they are.
constexpr char kResourceTypeNotFoundText[] = "The specified resource type cannot be found in the image file.";
constexpr char kResourceNameNotFoundText[] = "The specified resource name cannot be found in the image file.";

// The root's length is a 16-bit field, so nothing past this belongs to a block.
constexpr std::size_t kMaxBlockSize = 0x10000;

VersionBlock ReadVersionBlock(const std::u16string& path)
{
    std::optional<std::string> bytes = ReadElfSection(path, kVersionSectionName, kMaxBlockSize);
    std::optional<VersionBlock> block;
    if (bytes)
        block = VersionBlock::Parse(std::move(*bytes));
    if (!block)
        throw Error(kResourceTypeNotFoundText, kErrorResourceTypeNotFound);
    return std::move(*block);
}

}  // namespace

ExecutableVersionData ReadExecutableVersion(const std::u16string& path)
{
    const VersionBlock block = ReadVersionBlock(path);

    // A table with no entry has nothing to take "the first entry" from, which
    // is the same failure for the caller as a missing table.
    const auto translations = block.QueryTranslations();
    if (!translations || translations->empty())
        throw Error(kResourceNameNotFoundText, kErrorResourceNameNotFound);
    const auto [language, codePage] = translations->front();
    const std::u16string prefix = u"\\StringFileInfo\\" + TranslationKey(language, codePage);

    ExecutableVersionData data;
    const std::pair<std::u16string ExecutableVersionData::*, const char16_t*> fields[] = {
        {&ExecutableVersionData::CompanyName, u"\\CompanyName"},
        {&ExecutableVersionData::FileDescription, u"\\FileDescription"},
        {&ExecutableVersionData::FileVersion, u"\\FileVersion"},
        {&ExecutableVersionData::InternalName, u"\\InternalName"},
        {&ExecutableVersionData::LegalCopyright, u"\\LegalCopyright"},
        {&ExecutableVersionData::LegalTrademarks, u"\\LegalTrademarks"},
        {&ExecutableVersionData::OriginalFileName, u"\\OriginalFileName"},
        {&ExecutableVersionData::ProductName, u"\\ProductName"},
        {&ExecutableVersionData::ProductVersion, u"\\ProductVersion"},
        {&ExecutableVersionData::Comments, u"\\Comments"},
        {&ExecutableVersionData::PrivateBuild, u"\\PrivateBuild"},
        {&ExecutableVersionData::SpecialBuild, u"\\SpecialBuild"},
    };
    for (const auto& [field, name] : fields) {
        if (std::optional<std::u16string> text = block.QueryText(prefix + name))
            data.*field = std::move(*text);
    }
    return data;
}

std::optional<std::array<std::uint16_t, 4>> ReadFixedFileVersion(const std::u16string& path)
{
    try {
        const std::optional<FixedFileInfo> fixed = ReadVersionBlock(path).QueryFixedFileInfo();
        if (!fixed)
            return std::nullopt;
        return fixed->FileVersion();
    } catch (const Error&) {
        // Silence is the contract here: a version that cannot be read shows as 65535.65535.
        return std::nullopt;
    }
}

std::u16string ShortVersionText(const std::optional<std::array<std::uint16_t, 4>>& version)
{
    const unsigned major = version ? (*version)[0] : 0xFFFF;
    const unsigned minor = version ? (*version)[1] : 0xFFFF;
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u", major, minor);
    return Ascii16(text);
}

}  // namespace sorvane
