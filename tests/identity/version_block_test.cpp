/*
 * Tests writing and parsing the version block. WriteVersionBlock's bytes are checked word by word
 * against hand-worked offsets, then VersionBlock::Parse reads them back and path queries reach
 * strings, the fixed file info and the translation list. Damaged, truncated and prefix-cut blocks
 * must either be refused or parse into a block whose queries stay inside the given bytes.
 * OneString is a small block with one string and no fixed info; Full adds both fixed versions, two
 * strings and a second translation.
 */
#include "identity/version_block.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// Reads a little-endian 16-bit word at a byte offset; at() throws past the end, so a wrong offset
// fails the test instead of reading beyond the string.
std::uint16_t Word(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                      static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

VersionBlockContent OneString()
{
    VersionBlockContent content;
    content.stringTables.push_back({u"040904E4", {{u"A", u"B"}}});
    content.translations = {{{0x0409, 0x04E4}}};
    return content;
}

VersionBlockContent Full()
{
    VersionBlockContent content;
    content.fixed.emplace();
    content.fixed->SetFileVersion({2, 3, 0, 0});
    content.fixed->SetProductVersion({2, 3, 1, 4});
    content.stringTables.push_back({u"040904E4", {{u"CompanyName", u"ZANDREL"}, {u"ProductName", u"Sorvane"}}});
    content.translations = {{{0x0409, 0x04E4}, {0x0407, 0x04B0}}};
    return content;
}

// Offsets worked out by hand from the documented layout: every node starts on
// a 32-bit boundary, lengths leave out the padding after the last child.
TEST(VersionBlockLayout, NodesLieWhereTheLayoutPutsThem)
{
    const std::string b = WriteVersionBlock(OneString());
    ASSERT_EQ(b.size(), 184u);
    struct Row {
        const char* node;
        std::size_t at;
        std::uint16_t length, valueLength, type;
    };
    // Each node is a 6-byte header (length, value length, type), then its key in UTF-16 with a
    // terminator. The root key takes 16 units: 6 + 32 = 38, padded to 40, where StringFileInfo
    // starts. Then 40 + 6 + 30 = 76 for the table, and 76 + 6 + 18 = 100 for "A". A's header and
    // key end at 110 and pad to 112, where "B" and its terminator fill 4 bytes to 116. A's value
    // length 2 counts units; Translation's 4 counts bytes.
    const Row rows[] = {
        {"VS_VERSION_INFO", 0, 184, 0, 0}, {"StringFileInfo", 40, 76, 0, 1}, {"040904E4", 76, 40, 0, 1},
        {"A", 100, 16, 2, 1},              {"VarFileInfo", 116, 68, 0, 1},   {"Translation", 148, 36, 4, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.node);
        EXPECT_EQ(Word(b, row.at), row.length);
        EXPECT_EQ(Word(b, row.at + 2), row.valueLength);
        EXPECT_EQ(Word(b, row.at + 4), row.type);
        for (std::size_t i = 0; row.node[i]; ++i)
            EXPECT_EQ(Word(b, row.at + 6 + 2 * i), static_cast<std::uint16_t>(row.node[i]));
    }
    // VarFileInfo's key ends at 146, padded to 148 for Translation, whose key ends at 178, padded
    // to 180. There the language and code page words end the block at 184.
    EXPECT_EQ(Word(b, 112), u'B');
    EXPECT_EQ(Word(b, 114), 0);
    EXPECT_EQ(Word(b, 180), 0x0409);
    EXPECT_EQ(Word(b, 182), 0x04E4);
}

TEST(VersionBlockLayout, FixedInfoFollowsTheRootKeyWithItsSignature)
{
    const std::string b = WriteVersionBlock(Full());
    // The root's value length is the fixed info's size. The two signature words at 40 read as
    // 0xFEEF04BD taken together, low word first, and fileVersionMS lies 8 bytes further on.
    EXPECT_EQ(Word(b, 2), kFixedFileInfoSize);
    EXPECT_EQ(Word(b, 40), 0x04BD);
    EXPECT_EQ(Word(b, 42), 0xFEEF);
    EXPECT_EQ(Word(b, 48), 3);  // fileVersionMS: minor in the low word
    EXPECT_EQ(Word(b, 50), 2);
}

TEST(VersionBlockQuery, PathsReachTheirNodes)
{
    const auto block = VersionBlock::Parse(WriteVersionBlock(Full()));
    ASSERT_TRUE(block);
    struct Row {
        const char16_t* path;
        std::optional<std::u16string> text;
    };
    // Comments is never written, and 040704B0 appears only in the translation list, not as a
    // string table, so both give nullopt.
    const Row rows[] = {
        {u"\\StringFileInfo\\040904E4\\CompanyName", u"ZANDREL"},
        {u"\\StringFileInfo\\040904E4\\ProductName", u"Sorvane"},
        {u"\\stringfileinfo\\040904e4\\productname", u"Sorvane"},  // keys compare without letter case
        {u"\\StringFileInfo\\040904E4\\Comments", std::nullopt},
        {u"\\StringFileInfo\\040704B0\\CompanyName", std::nullopt},
        {u"\\StringFileInfo\\040904E4\\CompanyName\\", u"ZANDREL"},
        {u"\\Nothing", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path, row.path + std::char_traits<char16_t>::length(row.path)));
        EXPECT_EQ(block->QueryText(row.path), row.text);
    }
}

TEST(VersionBlockQuery, FixedInfoAndTranslationsRoundTrip)
{
    const auto block = VersionBlock::Parse(WriteVersionBlock(Full()));
    ASSERT_TRUE(block);
    const auto fixed = block->QueryFixedFileInfo();
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->FileVersion(), (std::array<std::uint16_t, 4>{2, 3, 0, 0}));
    EXPECT_EQ(fixed->productVersionMS, 0x00020003u);
    EXPECT_EQ(fixed->productVersionLS, 0x00010004u);
    const auto translations = block->QueryTranslations();
    ASSERT_TRUE(translations);
    EXPECT_EQ(*translations,
              (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x0409, 0x04E4}, {0x0407, 0x04B0}}));
    // The translation table may also be asked for with a trailing backslash.
    EXPECT_TRUE(block->QueryValue(u"\\VarFileInfo\\Translation\\"));
}

TEST(VersionBlockQuery, RootWithoutValueHasNoFixedInfo)
{
    const auto block = VersionBlock::Parse(WriteVersionBlock(OneString()));
    ASSERT_TRUE(block);
    // OneString sets no fixed info, so the root's value length is 0, as the layout test shows, and
    // there is nothing to read.
    EXPECT_FALSE(block->QueryFixedFileInfo());
}

TEST(VersionBlockQuery, FixedInfoWithoutSignatureIsNotTrusted)
{
    // Only the signature changes; the block still parses.
    VersionBlockContent content = Full();
    content.fixed->signature = 0x12345678;
    const auto block = VersionBlock::Parse(WriteVersionBlock(content));
    ASSERT_TRUE(block);
    EXPECT_FALSE(block->QueryFixedFileInfo());
}

TEST(VersionBlockParse, DamagedBlocksAreRefusedOrReadSafely)
{
    const std::string good = WriteVersionBlock(Full());
    struct Row {
        const char* name;
        std::string bytes;
        bool parses;
    };
    std::string wrongKey = good;
    // Byte 6 is the low byte of the root key's first unit, so the key no longer matches.
    wrongKey[6] = 'X';
    std::string tooLong = good;
    // A root length of 0xFFFF claims more bytes than the block holds.
    tooLong[0] = static_cast<char>(0xFF);
    tooLong[1] = static_cast<char>(0xFF);
    std::string childOverruns = good;
    childOverruns[92] = static_cast<char>(0xFF);  // StringFileInfo's length, after the fixed info
    childOverruns[93] = static_cast<char>(0x7F);
    // Parse goes by the root length, so bytes after it are ignored. A child whose length overruns
    // its parent still parses, and the queries below must then keep within the bytes.
    const Row rows[] = {
        {"empty", "", false},
        {"header only", good.substr(0, 6), false},
        {"truncated", good.substr(0, good.size() - 1), false},
        {"other root key", wrongKey, false},
        {"length beyond the data", tooLong, false},
        {"trailing bytes ignored", good + std::string(8, '\x7F'), true},
        {"child overruns its parent", childOverruns, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto block = VersionBlock::Parse(row.bytes);
        EXPECT_EQ(block.has_value(), row.parses);
        if (block) {
            // Whatever the damage, queries stay inside the bytes.
            block->QueryText(u"\\StringFileInfo\\040904E4\\CompanyName");
            block->QueryTranslations();
        }
    }
}

TEST(VersionBlockParse, EveryPrefixOfABlockIsReadSafely)
{
    const std::string good = WriteVersionBlock(Full());
    const auto whole = VersionBlock::Parse(good);
    ASSERT_TRUE(whole);
    const std::u16string productPath = u"\\StringFileInfo\\040904E4\\ProductName";
    ASSERT_EQ(whole->QueryText(productPath), u"Sorvane");
    ASSERT_TRUE(whole->QueryFixedFileInfo());
    ASSERT_TRUE(whole->QueryTranslations());
    std::size_t parsed = 0;
    for (std::size_t size = 0; size <= good.size(); ++size) {
        SCOPED_TRACE(size);
        std::string cut = good.substr(0, size);
        // Claim the cut size, so the reader walks a tree that ends early.
        if (size >= 2) {
            cut[0] = static_cast<char>(size & 0xFF);
            cut[1] = static_cast<char>(size >> 8);
        }
        const auto block = VersionBlock::Parse(cut);
        // Cuts too short for the root header or key are refused and skipped.
        if (!block)
            continue;
        ++parsed;
        // A node the cut reaches into is missing, never read short or past the end.
        if (const auto fixed = block->QueryFixedFileInfo()) {
            // A node that survives the cut must read back exactly as in the whole block.
            EXPECT_EQ(fixed->FileVersion(), whole->QueryFixedFileInfo()->FileVersion());
        }
        if (const auto product = block->QueryText(productPath)) {
            EXPECT_EQ(*product, u"Sorvane");
        }
        if (const auto translations = block->QueryTranslations()) {
            EXPECT_EQ(*translations, *whole->QueryTranslations());
        }
    }
    // Cuts past the root's key parse, so the queries above walked cut trees.
    EXPECT_GT(parsed, good.size() / 2);
}

TEST(TranslationKeyText, IsEightUpperCaseHexDigitsLanguageFirst)
{
    // 0x0C0A and 0x04B0 give 0C0A04B0: each half has four digits with leading zeros.
    EXPECT_EQ(TranslationKey(0x0409, 0x04E4), u"040904E4");
    EXPECT_EQ(TranslationKey(0x0C0A, 0x04B0), u"0C0A04B0");
    EXPECT_EQ(TranslationKey(0x0000, 0xFFFF), u"0000FFFF");
}

}  // namespace
}  // namespace sorvane
