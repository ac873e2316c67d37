#pragma once
// The executable's own version information and the identity derived from it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvane {

struct ExecutableVersionData {
    std::u16string CompanyName;
    std::u16string FileDescription;
    std::u16string FileVersion;
    std::u16string InternalName;
    std::u16string LegalCopyright;
    std::u16string LegalTrademarks;
    std::u16string OriginalFileName;
    std::u16string ProductName;
    std::u16string ProductVersion;
    std::u16string Comments;
    std::u16string PrivateBuild;
    std::u16string SpecialBuild;
};

// Codes ReadExecutableVersion fails with besides the errno of an unreadable or
// non-ELF file. They are the codes the same failures carry on Windows, and lie
// far above every errno value, so a caller can tell the two kinds apart.
inline constexpr int kErrorResourceTypeNotFound = 1813;  // the file holds no version block
inline constexpr int kErrorResourceNameNotFound = 1814;  // the block has no translation table

// Reads the version block of the executable at `path`. Throws Error (with a
// code and the system-style message) when there is no block or no translation table.
// Strings are taken from the string table of the first translation entry
// only; a string that table lacks leaves its field empty.
ExecutableVersionData ReadExecutableVersion(const std::u16string& path);

// The four numbers of the fixed file version, or nullopt when it cannot be read.
std::optional<std::array<std::uint16_t, 4>> ReadFixedFileVersion(const std::u16string& path);

// "%d.%d" of major and minor; "65535.65535" for nullopt.
std::u16string ShortVersionText(const std::optional<std::array<std::uint16_t, 4>>& version);

}  // namespace sorvane
