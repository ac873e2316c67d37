/*
 * Reads and writes a version-resource block, a tree of nodes each made of a 6-byte header, a
 * NUL-terminated UTF-16 key, a value and child nodes, with value and children starting on 4-byte
 * boundaries from the block start. Parse checks the root node and keeps only its bytes; QueryValue
 * walks a backslash-separated path from the root through FindChild, and the other queries
 * interpret the bytes it returns as text, fixed file information or translation pairs.
 * WriteVersionBlock builds an OutNode tree from the content and WriteNode serializes it
 * depth-first, filling in each node's length afterwards.
 */
#include "identity/version_block.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

// Kept free of everything but the standard library: the build's version
// block generator compiles this file on its own.

namespace sorvane {
namespace {

// The three header fields are little-endian 16-bit numbers: total length, value length, and type.
constexpr std::size_t kHeaderSize = 6;  // wLength, wValueLength, wType
constexpr std::uint16_t kBinaryType = 0;
constexpr std::uint16_t kTextType = 1;

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
constexpr std::size_t AlignUp(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Little-endian; the caller must ensure two bytes exist at `at`.
std::uint16_t Read16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t Read32(std::string_view bytes, std::size_t at)
{
    return Read16(bytes, at) | static_cast<std::uint32_t>(Read16(bytes, at + 2)) << 16;
}

void Append16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void Append32(std::string& out, std::uint32_t value)
{
    Append16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Append16(out, static_cast<std::uint16_t>(value >> 16));
}

// Only A to Z are folded, so key matching ignores case for ASCII letters alone.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameKey(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// One node as it lies in the block. Offsets are from the start of the block.
struct Node {
    std::u16string key;
    std::uint16_t type = 0;
    // valueBegin and valueEnd bound the value bytes, childrenBegin is where the first child may
    // start, and end is one past the node's last byte.
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
    std::size_t childrenBegin = 0;
    std::size_t end = 0;
};

// Reads the node at `at`, which must end by `limit`. Lengths that point past
// the limit make the node unreadable rather than being trusted.
std::optional<Node> ReadNode(std::string_view bytes, std::size_t at, std::size_t limit)
{
    if (at + kHeaderSize > limit)
        return std::nullopt;
    const std::size_t length = Read16(bytes, at);
    const std::size_t valueLength = Read16(bytes, at + 2);
    Node node;
    node.type = Read16(bytes, at + 4);
    node.end = at + length;
    // Requiring at least a header's worth of length also guarantees FindChild moves forward, since
    // every child ends at least 6 bytes after it starts.
    if (length < kHeaderSize || node.end > limit)
        return std::nullopt;

    std::size_t pos = at + kHeaderSize;
    // Reads 16-bit units until a zero unit; a key with no terminator before the node's end makes
    // the whole node unreadable.
    for (;; pos += 2) {
        if (pos + 2 > node.end)
            return std::nullopt;  // a key must be terminated inside its node
        const char16_t c = static_cast<char16_t>(Read16(bytes, pos));
        if (c == 0)
            break;
        node.key.push_back(c);
    }
    node.valueBegin = AlignUp(pos + 2);
    // Tools disagree on whether a text value's length counts units or bytes;
    // clamping to the node keeps either reading inside it.
    const std::size_t valueBytes = node.type == kTextType ? valueLength * 2 : valueLength;
    // An empty value, or a key that fills the node, leaves an empty value range placed no further
    // than the node's end.
    if (valueBytes == 0 || node.valueBegin >= node.end) {
        node.valueBegin = std::min(node.valueBegin, node.end);
        node.valueEnd = node.valueBegin;
    } else {
        node.valueEnd = std::min(node.valueBegin + valueBytes, node.end);
    }
    node.childrenBegin = AlignUp(node.valueEnd);
    return node;
}

std::optional<Node> FindChild(std::string_view bytes, const Node& parent, std::u16string_view key)
{
    // The first unreadable child ends the search with nullopt, so siblings after it are never
    // examined.
    for (std::size_t at = parent.childrenBegin; at < parent.end;) {
        const std::optional<Node> child = ReadNode(bytes, at, parent.end);
        if (!child)
            return std::nullopt;
        if (SameKey(child->key, key))
            return child;
        // The next sibling starts at the first 4-byte boundary after this child's end, since its
        // length leaves out trailing padding.
        at = AlignUp(child->end);
    }
    return std::nullopt;
}

std::string Utf16Bytes(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text)
        Append16(out, c);
    return out;
}

// A node to be written: its value bytes and the number stored in wValueLength.
struct OutNode {
    std::u16string key;
    std::uint16_t type = kTextType;
    std::string value;
    std::size_t valueLength = 0;
    std::vector<OutNode> children;
};

// Writes a zero length first, then header, key, terminator, padding, value and each child, and
// overwrites the length once the node's size is known; either length above 0xFFFF throws
// length_error.
void WriteNode(std::string& out, const OutNode& node)
{
    const std::size_t begin = out.size();
    Append16(out, 0);  // length, filled in below
    if (node.valueLength > 0xFFFF)
        throw std::length_error("version block value too long");
    Append16(out, static_cast<std::uint16_t>(node.valueLength));
    Append16(out, node.type);
    out += Utf16Bytes(node.key);
    Append16(out, 0);
    // Padding is measured from the node's start; the root starts at offset 0 of an empty string,
    // so this matches the block-relative alignment the reader uses.
    out.resize(begin + AlignUp(out.size() - begin), '\0');
    out += node.value;
    for (const OutNode& child : node.children) {
        out.resize(begin + AlignUp(out.size() - begin), '\0');
        WriteNode(out, child);
    }
    // The length leaves out the padding after the last child, as the layout
    // is documented; the next sibling starts at the next 32-bit boundary anyway.
    const std::size_t length = out.size() - begin;
    if (length > 0xFFFF)
        throw std::length_error("version block node too long");
    out[begin] = static_cast<char>(length & 0xFF);
    out[begin + 1] = static_cast<char>(length >> 8);
}

OutNode TextNode(std::u16string key, std::u16string_view text)
{
    // valueLength counts UTF-16 units including the terminator added below, so "1.0" stores 4,
    // matching the doubling ReadNode applies to text values.
    OutNode node{std::move(key), kTextType, Utf16Bytes(text), text.size() + 1, {}};
    Append16(node.value, 0);
    return node;
}

std::string FixedInfoBytes(const FixedFileInfo& f)
{
    std::string out;
    // Thirteen 32-bit words, 52 bytes, in the same order QueryFixedFileInfo reads them back.
    for (const std::uint32_t word : {f.signature, f.strucVersion, f.fileVersionMS, f.fileVersionLS,
                                     f.productVersionMS, f.productVersionLS, f.fileFlagsMask, f.fileFlags,
                                     f.fileOS, f.fileType, f.fileSubtype, f.fileDateMS, f.fileDateLS})
        Append32(out, word);
    return out;
}

// Packs two parts per word: {1, 2, 3, 4} gives 0x00010002 from High and 0x00030004 from Low.
std::uint32_t High(const std::array<std::uint16_t, 4>& v) { return std::uint32_t{v[0]} << 16 | v[1]; }
std::uint32_t Low(const std::array<std::uint16_t, 4>& v) { return std::uint32_t{v[2]} << 16 | v[3]; }

}  // namespace

std::array<std::uint16_t, 4> FixedFileInfo::FileVersion() const
{
    return {static_cast<std::uint16_t>(fileVersionMS >> 16), static_cast<std::uint16_t>(fileVersionMS & 0xFFFF),
            static_cast<std::uint16_t>(fileVersionLS >> 16), static_cast<std::uint16_t>(fileVersionLS & 0xFFFF)};
}

void FixedFileInfo::SetFileVersion(const std::array<std::uint16_t, 4>& version)
{
    fileVersionMS = High(version);
    fileVersionLS = Low(version);
}

void FixedFileInfo::SetProductVersion(const std::array<std::uint16_t, 4>& version)
{
    productVersionMS = High(version);
    productVersionLS = Low(version);
}

std::optional<VersionBlock> VersionBlock::Parse(std::string bytes)
{
    // The root key is compared ignoring ASCII case; bytes after the root's end are dropped, so
    // later queries see exactly the root node.
    const std::optional<Node> root = ReadNode(bytes, 0, bytes.size());
    if (!root || !SameKey(root->key, u"VS_VERSION_INFO"))
        return std::nullopt;
    bytes.resize(root->end);
    return VersionBlock(std::move(bytes));
}

std::optional<std::string_view> VersionBlock::QueryValue(std::u16string_view path) const
{
    // Empty path segments are skipped, so "\\" alone yields the root and
    // "\\VarFileInfo\\Translation" descends through two children, each matched ignoring ASCII
    // case.
    std::optional<Node> node = ReadNode(bytes_, 0, bytes_.size());
    while (node && !path.empty()) {
        const std::size_t slash = path.find(u'\\');
        const std::u16string_view key = path.substr(0, slash);
        path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
        if (!key.empty())
            node = FindChild(bytes_, *node, key);
    }
    if (!node)
        return std::nullopt;
    return std::string_view(bytes_).substr(node->valueBegin, node->valueEnd - node->valueBegin);
}

std::optional<std::u16string> VersionBlock::QueryText(std::u16string_view path) const
{
    const std::optional<std::string_view> value = QueryValue(path);
    if (!value)
        return std::nullopt;
    std::u16string text;
    // Stops at the first zero unit or at the end of the value; a trailing odd byte is ignored.
    for (std::size_t at = 0; at + 2 <= value->size(); at += 2) {
        const char16_t c = static_cast<char16_t>(Read16(*value, at));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::optional<FixedFileInfo> VersionBlock::QueryFixedFileInfo() const
{
    const std::optional<std::string_view> value = QueryValue(u"\\");
    // The value must hold at least kFixedFileInfoSize bytes and begin with
    // kFixedFileInfoSignature, or no fixed information is returned.
    if (!value || value->size() < kFixedFileInfoSize || Read32(*value, 0) != kFixedFileInfoSignature)
        return std::nullopt;
    FixedFileInfo f;
    std::uint32_t* const words[] = {&f.signature,        &f.strucVersion,     &f.fileVersionMS, &f.fileVersionLS,
                                    &f.productVersionMS, &f.productVersionLS, &f.fileFlagsMask, &f.fileFlags,
                                    &f.fileOS,           &f.fileType,         &f.fileSubtype,   &f.fileDateMS,
                                    &f.fileDateLS};
    for (std::size_t i = 0; i < std::size(words); ++i)
        *words[i] = Read32(*value, i * 4);
    return f;
}

std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> VersionBlock::QueryTranslations() const
{
    const std::optional<std::string_view> value = QueryValue(u"\\VarFileInfo\\Translation");
    if (!value)
        return std::nullopt;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> entries;
    // Each entry is four bytes, a language then a code page; leftover bytes shorter than an entry
    // are ignored.
    for (std::size_t at = 0; at + 4 <= value->size(); at += 4)
        entries.emplace_back(Read16(*value, at), Read16(*value, at + 2));
    return entries;
}

// Eight upper-case hexadecimal digits, four for the language then four for the code page: language
// 0x0001 with code page 0x00AB gives "000100AB".
std::u16string TranslationKey(std::uint16_t language, std::uint16_t codePage)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string key;
    for (const std::uint16_t part : {language, codePage})
        for (int shift = 12; shift >= 0; shift -= 4)
            key.push_back(kDigits[(part >> shift) & 0xF]);
    return key;
}

std::string WriteVersionBlock(const VersionBlockContent& content)
{
    // The root is binary; its value is the fixed information when present, otherwise empty with a
    // value length of 0.
    OutNode root{u"VS_VERSION_INFO", kBinaryType, {}, 0, {}};
    if (content.fixed) {
        root.value = FixedInfoBytes(*content.fixed);
        root.valueLength = root.value.size();
    }
    if (!content.stringTables.empty()) {
        // StringFileInfo holds one child per table, keyed by the table's key, and each string
        // becomes a text child of that table.
        OutNode stringFileInfo{u"StringFileInfo", kTextType, {}, 0, {}};
        for (const VersionStringTable& table : content.stringTables) {
            OutNode tableNode{table.key, kTextType, {}, 0, {}};
            for (const auto& [name, text] : table.strings)
                tableNode.children.push_back(TextNode(name, text));
            stringFileInfo.children.push_back(std::move(tableNode));
        }
        root.children.push_back(std::move(stringFileInfo));
    }
    // The Translation value holds four bytes per pair and, being binary, its value length counts
    // bytes rather than units.
    if (content.translations) {
        OutNode translation{u"Translation", kBinaryType, {}, 0, {}};
        for (const auto& [language, codePage] : *content.translations) {
            Append16(translation.value, language);
            Append16(translation.value, codePage);
        }
        translation.valueLength = translation.value.size();
        root.children.push_back(OutNode{u"VarFileInfo", kTextType, {}, 0, {std::move(translation)}});
    }
    std::string out;
    WriteNode(out, root);
    return out;
}

}  // namespace sorvane
