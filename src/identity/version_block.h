#pragma once
// The version block: a tree of nodes in the documented VS_VERSIONINFO layout,
// all numbers little-endian, all keys and texts UTF-16LE, every node starting
// on a 32-bit boundary counted from the start of the block.
//
//   node      = wLength, wValueLength, wType (three 16-bit words)
//               key (UTF-16, NUL-terminated), padding to 32 bits
//               value (wValueLength bytes for binary nodes, wValueLength
//               UTF-16 units for text nodes), padding to 32 bits
//               children (nodes) up to wLength
//   root      = "VS_VERSION_INFO", value: FixedFileInfo (may be absent)
//     "StringFileInfo" -> one table per translation keyed by eight hex digits
//                         ("040904E4") -> text nodes, one per string
//     "VarFileInfo"    -> "Translation", value: 32-bit entries, language in
//                         the low word, code page in the high word
//
// We carry the block in an ELF section of its own so that our programs hold
// the same version information a Windows build would, and so that one reader
// serves any block of this shape, wherever it was taken from.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

// Name of the ELF section that holds the block in our executables.
inline constexpr char kVersionSectionName[] = ".sorvane_version";

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kFixedFileInfoStrucVersion = 0x00010000;
inline constexpr std::size_t kFixedFileInfoSize = 13 * 4;

// The value of the root node, in the order its thirteen 32-bit words are stored.
struct FixedFileInfo {
    std::uint32_t signature = kFixedFileInfoSignature;
    std::uint32_t strucVersion = kFixedFileInfoStrucVersion;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0x3F;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 1;  // an application
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;

    // major.minor.build.revision, as the two halves hold them.
    std::array<std::uint16_t, 4> FileVersion() const;
    void SetFileVersion(const std::array<std::uint16_t, 4>& version);
    void SetProductVersion(const std::array<std::uint16_t, 4>& version);
};

// A parsed block. Queries walk the tree by key, one path component at a
// time, as "\", "\VarFileInfo\Translation" or "\StringFileInfo\040904E4\CompanyName".
class VersionBlock {
public:
    // nullopt when the bytes do not start with a well-formed "VS_VERSION_INFO"
    // root. Bytes after the root's length are ignored.
    static std::optional<VersionBlock> Parse(std::string bytes);

    // The value bytes of the node the path names; nullopt when no node has
    // that path. Empty components are skipped, so a trailing backslash is
    // harmless, and keys compare without regard to ASCII letter case, because
    // blocks written by other tools spell e.g. "OriginalFilename" differently.
    std::optional<std::string_view> QueryValue(std::u16string_view path) const;

    // The value of a text node up to its terminating NUL.
    std::optional<std::u16string> QueryText(std::u16string_view path) const;

    // The root's value, when it holds a complete fixed info with the signature.
    std::optional<FixedFileInfo> QueryFixedFileInfo() const;

    // Every entry of "\VarFileInfo\Translation" as (language, code page);
    // nullopt when the node is missing.
    std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> QueryTranslations() const;

private:
    explicit VersionBlock(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string bytes_;
};

// "%.4x%.4x" in upper case: the key of a translation's string table.
std::u16string TranslationKey(std::uint16_t language, std::uint16_t codePage);

// What a block holds, for writing one. Lists keep their order in the block.
struct VersionStringTable {
    std::u16string key;  // eight hex digits, e.g. "040904E4"
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};
struct VersionBlockContent {
    std::optional<FixedFileInfo> fixed;  // absent: the root has no value
    std::vector<VersionStringTable> stringTables;  // empty: no "StringFileInfo"
    // nullopt: no "VarFileInfo"; otherwise (language, code page) entries.
    std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> translations;
};

// The bytes of a block holding `content`. Throws std::length_error when a
// node outgrows the 16-bit length field.
std::string WriteVersionBlock(const VersionBlockContent& content);

}  // namespace sorvane
