/*
 * Tests reading version data from an ELF executable's section named kVersionSectionName, which
 * holds a version block. A small ELF writer builds files of either width and byte order with
 * chosen sections. ElfWithBlock places a written block after a .text section, and Block fills the
 * block with a version and strings under one translation. Table rows check the fields read, the
 * short version text and the error code and message per failure, along with damaged headers,
 * section lookup and the program's own block.
 */
#include "identity/version_info.h"

#include "identity/version_block.h"
#include "identity/elf_section.h"
#include "text/error.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace sorvane {
namespace {

using testing::TempDir;

// ---- A minimal ELF writer: a header, the section bytes, the name table and
// the section header table, nothing a loader would need.

struct ElfSection {
    std::string name;
    std::string bytes;
    std::uint32_t type = 1;  // PROGBITS
};

// wide picks ELF64 over ELF32 and bigEndian picks big-endian byte order; the default is 64-bit
// little-endian.
struct ElfShape {
    bool wide = true;
    bool bigEndian = false;
};

// Writes fixed-size integers into out in the chosen byte order.
class ElfBytes {
public:
    explicit ElfBytes(ElfShape shape) : shape_(shape) {}
    void Put(std::size_t at, std::uint64_t value, std::size_t size)
    {
        // Grows out with zero bytes when the field reaches past its end, so section table entries
        // can be written before the table's bytes exist.
        if (out.size() < at + size)
            out.resize(at + size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // Byte i of the value, counted from the least significant, lands at at + i, or
            // mirrored from the field's end for big-endian: 0x0102 in 2 bytes gives 02 01
            // little-endian and 01 02 big-endian.
            const std::size_t index = shape_.bigEndian ? at + size - 1 - i : at + i;
            out[index] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    }
    // A field 4 bytes wide in ELF32 and 8 in ELF64.
    void PutWord(std::size_t at32, std::size_t at64, std::size_t base, std::uint64_t value)
    {
        // at32 and at64 are the field's offsets in the two layouts, relative to base.
        if (shape_.wide)
            Put(base + at64, value, 8);
        else
            Put(base + at32, value, 4);
    }
    std::string out;

private:
    ElfShape shape_;
};

// The file is a header, then every section's bytes aligned to 8, then the section header table at
// the end. Index 0 is the null section and the last is the name table, whose index goes into the
// header. Each name is an offset into that table, and an empty name uses its leading zero byte.
// Only fields a section reader needs are filled; the rest stay zero.
std::string MakeElf(const std::vector<ElfSection>& userSections, ElfShape shape = {})
{
    std::vector<ElfSection> sections = {{"", "", 0}};
    sections.insert(sections.end(), userSections.begin(), userSections.end());
    std::string names(1, '\0');
    std::vector<std::size_t> nameOffsets;
    for (ElfSection& s : sections) {
        nameOffsets.push_back(s.name.empty() ? 0 : names.size());
        if (!s.name.empty())
            names += s.name + '\0';
    }
    nameOffsets.push_back(names.size());
    names += std::string(".shstrtab") + '\0';
    // Type 3 marks the name table. Its name offset was pushed just before, so nameOffsets keeps
    // one entry per section.
    sections.push_back({".shstrtab", names, 3});

    const std::size_t headerSize = shape.wide ? 64 : 52;
    const std::size_t entrySize = shape.wide ? 64 : 40;
    ElfBytes e(shape);
    e.out = std::string("\x7F" "ELF", 4);
    // After the magic come the class (2 for 64-bit, 1 for 32-bit), the data encoding (2 for
    // big-endian, 1 for little-endian), and version 1.
    e.out += static_cast<char>(shape.wide ? 2 : 1);
    e.out += static_cast<char>(shape.bigEndian ? 2 : 1);
    e.out += '\x01';
    e.out.resize(headerSize, '\0');

    std::vector<std::size_t> offsets;
    for (const ElfSection& s : sections) {
        while (e.out.size() % 8)
            e.out += '\0';
        offsets.push_back(e.out.size());
        if (s.type != 8)  // NOBITS sections take no room in the file
            e.out += s.bytes;
    }
    while (e.out.size() % 8)
        e.out += '\0';
    const std::size_t table = e.out.size();

    e.Put(16, 2, 2);   // executable
    e.Put(18, 62, 2);  // machine
    e.Put(20, 1, 4);   // version
    // The section table's offset, e_shoff, is at byte 32 in ELF32 and 40 in ELF64; a failure row
    // zeroes these 8 bytes to drop the table.
    e.PutWord(32, 40, 0, table);
    e.Put(shape.wide ? 52 : 40, headerSize, 2);
    e.Put(shape.wide ? 58 : 46, entrySize, 2);
    e.Put(shape.wide ? 60 : 48, sections.size(), 2);
    e.Put(shape.wide ? 62 : 50, sections.size() - 1, 2);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::size_t base = table + i * entrySize;
        e.Put(base, nameOffsets[i], 4);
        e.Put(base + 4, sections[i].type, 4);
        // The null section keeps offset 0. The size comes from bytes even for NOBITS, whose bytes
        // are not in the file.
        e.PutWord(16, 24, base, i == 0 ? 0 : offsets[i]);
        e.PutWord(20, 32, base, sections[i].bytes.size());
    }
    // The last entry's written fields end before its full size, so this pads the table to its
    // length with zeros.
    e.out.resize(table + sections.size() * entrySize, '\0');
    return e.out;
}

std::string ElfWithBlock(const VersionBlockContent& content, ElfShape shape = {})
{
    return MakeElf({{".text", std::string(24, '\x90')}, {kVersionSectionName, WriteVersionBlock(content)}}, shape);
}

// Both fixed versions are set to version. The strings go into one table keyed 040904E4, and the
// translation list names just that table.
VersionBlockContent Block(std::array<std::uint16_t, 4> version,
                           std::vector<std::pair<std::u16string, std::u16string>> strings)
{
    VersionBlockContent content;
    content.fixed.emplace();
    content.fixed->SetFileVersion(version);
    content.fixed->SetProductVersion(version);
    content.stringTables.push_back({u"040904E4", std::move(strings)});
    content.translations = {{{0x0409, 0x04E4}}};
    return content;
}

const std::vector<std::pair<std::u16string, std::u16string>> kAllStrings = {
    {u"CompanyName", u"ZANDREL"},        {u"FileDescription", u"Find and replace"},
    {u"FileVersion", u"2.3.0.0"},        {u"InternalName", u"Sorvane"},
    {u"LegalCopyright", u"(C) ZANDREL"}, {u"LegalTrademarks", u"TM"},
    {u"OriginalFileName", u"sorvane"},   {u"ProductName", u"Sorvane"},
    {u"ProductVersion", u"2.3.0.0"},     {u"Comments", u"Note"},
    {u"PrivateBuild", u"private"},       {u"SpecialBuild", u"special"},
};

// Holds kAllStrings's values for the rows that write all twelve strings; aggregate initialization
// assigns them in the order ExecutableVersionData declares its fields.
ExecutableVersionData AllFields()
{
    return {u"ZANDREL", u"Find and replace", u"2.3.0.0", u"Sorvane", u"(C) ZANDREL", u"TM",
            u"sorvane", u"Sorvane", u"2.3.0.0",          u"Note",    u"private",     u"special"};
}

// Compares the twelve fields one by one, as UTF-8, so a failure names the field that differs.
void ExpectSameData(const ExecutableVersionData& actual, const ExecutableVersionData& expected)
{
    EXPECT_EQ(ToUtf8(actual.CompanyName), ToUtf8(expected.CompanyName));
    EXPECT_EQ(ToUtf8(actual.FileDescription), ToUtf8(expected.FileDescription));
    EXPECT_EQ(ToUtf8(actual.FileVersion), ToUtf8(expected.FileVersion));
    EXPECT_EQ(ToUtf8(actual.InternalName), ToUtf8(expected.InternalName));
    EXPECT_EQ(ToUtf8(actual.LegalCopyright), ToUtf8(expected.LegalCopyright));
    EXPECT_EQ(ToUtf8(actual.LegalTrademarks), ToUtf8(expected.LegalTrademarks));
    EXPECT_EQ(ToUtf8(actual.OriginalFileName), ToUtf8(expected.OriginalFileName));
    EXPECT_EQ(ToUtf8(actual.ProductName), ToUtf8(expected.ProductName));
    EXPECT_EQ(ToUtf8(actual.ProductVersion), ToUtf8(expected.ProductVersion));
    EXPECT_EQ(ToUtf8(actual.Comments), ToUtf8(expected.Comments));
    EXPECT_EQ(ToUtf8(actual.PrivateBuild), ToUtf8(expected.PrivateBuild));
    EXPECT_EQ(ToUtf8(actual.SpecialBuild), ToUtf8(expected.SpecialBuild));
}

// ---- Reading executables that hold a block.

struct DataRow {
    const char* name;
    std::string file;
    ExecutableVersionData expected;
    std::string version;  // ShortVersionText of the fixed file version
};

std::vector<DataRow> DataRows()
{
    std::vector<DataRow> rows;
    rows.push_back({"all twelve strings", ElfWithBlock(Block({2, 3, 0, 0}, kAllStrings)), AllFields(), "2.3"});

    ExecutableVersionData someFields;
    someFields.CompanyName = u"ZANDREL";
    someFields.ProductName = u"Sorvane";
    rows.push_back({"missing strings stay empty",
                    ElfWithBlock(Block({2, 3, 0, 0}, {{u"CompanyName", u"ZANDREL"}, {u"ProductName", u"Sorvane"}})),
                    someFields, "2.3"});

    // Strings under the second translation are never looked at, even when
    // the first translation's table comes later in the block.
    VersionBlockContent two = Block({2, 3, 0, 0}, {{u"ProductName", u"Sorvane"}});
    two.stringTables.insert(two.stringTables.begin(),
                            VersionStringTable{u"040704B0", {{u"CompanyName", u"Zweite"}, {u"ProductName", u"X"}}});
    two.translations = {{{0x0409, 0x04E4}, {0x0407, 0x04B0}}};
    // 040704B0's table comes first in the block and holds a CompanyName, yet only ProductName is
    // expected.
    ExecutableVersionData productOnly;
    productOnly.ProductName = u"Sorvane";
    rows.push_back({"only the first translation counts", ElfWithBlock(two), productOnly, "2.3"});

    VersionBlockContent noFixed = Block({2, 3, 0, 0}, {{u"CompanyName", u"ZANDREL"}});
    noFixed.fixed.reset();
    ExecutableVersionData companyOnly;
    companyOnly.CompanyName = u"ZANDREL";
    // Without fixed info the short version is 65535.65535, while the strings are still read.
    rows.push_back({"no fixed version", ElfWithBlock(noFixed), companyOnly, "65535.65535"});

    rows.push_back({"version 2.10.0.0", ElfWithBlock(Block({2, 10, 0, 0}, {})), {}, "2.10"});
    rows.push_back({"version 10.0.5.7", ElfWithBlock(Block({10, 0, 5, 7}, {})), {}, "10.0"});
    // A major number of 65535 with minor 0 is shown as it is, not taken for the missing-version
    // text.
    rows.push_back({"version 65535.0", ElfWithBlock(Block({65535, 0, 1, 1}, {})), {}, "65535.0"});

    // Other tools write "OriginalFilename"; the field is filled either way.
    ExecutableVersionData original;
    original.OriginalFileName = u"sorvane";
    rows.push_back({"key in another letter case",
                    ElfWithBlock(Block({2, 3, 0, 0}, {{u"OriginalFilename", u"sorvane"}})), original, "2.3"});

    rows.push_back({"32-bit ELF", ElfWithBlock(Block({2, 3, 0, 0}, kAllStrings), {false, false}), AllFields(), "2.3"});
    rows.push_back({"big-endian ELF", ElfWithBlock(Block({2, 3, 0, 0}, kAllStrings), {true, true}), AllFields(), "2.3"});
    rows.push_back({"32-bit big-endian ELF", ElfWithBlock(Block({2, 3, 0, 0}, kAllStrings), {false, true}),
                    AllFields(), "2.3"});
    return rows;
}

TEST(ReadExecutableVersion, FillsTheFieldsOfTheFirstTranslation)
{
    TempDir dir;
    for (const DataRow& row : DataRows()) {
        SCOPED_TRACE(row.name);
        dir.Write("program", row.file);
        const std::u16string path = dir.u16("program");
        ExpectSameData(ReadExecutableVersion(path), row.expected);
        EXPECT_EQ(ToUtf8(ShortVersionText(ReadFixedFileVersion(path))), row.version);
    }
}

TEST(ReadFixedFileVersion, GivesAllFourNumbers)
{
    TempDir dir;
    dir.Write("program", ElfWithBlock(Block({10, 0, 5, 7}, {})));
    EXPECT_EQ(ReadFixedFileVersion(dir.u16("program")), (std::array<std::uint16_t, 4>{10, 0, 5, 7}));
}

// ---- Failures.

struct FailureRow {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file at all
    int code;
    std::string message;
    std::string version = "65535.65535";  // a block without translations may still hold the fixed version
};

std::vector<FailureRow> FailureRows()
{
    // The Error texts expected for the two resource failures; system failures expect SystemMessage
    // of their errno.
    const std::string typeText = "The specified resource type cannot be found in the image file.";
    const std::string nameText = "The specified resource name cannot be found in the image file.";
    VersionBlockContent noVar = Block({2, 3, 0, 0}, {{u"CompanyName", u"ZANDREL"}});
    // noVar has no translation list, while emptyVar has one with no entries. Both keep the fixed
    // info, so their short version stays 2.3.
    noVar.translations.reset();
    VersionBlockContent emptyVar = noVar;
    emptyVar.translations.emplace();
    std::string notABlock = WriteVersionBlock(Block({2, 3, 0, 0}, {}));
    // Spoils the root key, so the section exists but holds no block Parse accepts.
    notABlock[6] = 'X';
    std::string noSectionTable = ElfWithBlock(Block({2, 3, 0, 0}, {}));
    // Zeroes bytes 40 to 47, e_shoff in the 64-bit header, so the file claims no section header
    // table.
    noSectionTable.replace(40, 8, 8, '\0');  // e_shoff
    // A file that is not ELF, is empty or is cut short fails with ENOEXEC. An ELF without a usable
    // version section or block fails with the resource-type code, and a block without translations
    // fails with the resource-name code. MakeElf({}).substr(0, 64) keeps only the 64-byte header,
    // whose table offset then points past the end.
    return {
        {"no version section", MakeElf({{".text", "code"}}), kErrorResourceTypeNotFound, typeText},
        {"no section header table", noSectionTable, kErrorResourceTypeNotFound, typeText},
        {"section table cut off", MakeElf({}).substr(0, 64), ENOEXEC, SystemMessage(ENOEXEC)},
        {"empty version section", MakeElf({{kVersionSectionName, ""}}), kErrorResourceTypeNotFound, typeText},
        {"section without file bytes", MakeElf({{kVersionSectionName, "", 8}}), kErrorResourceTypeNotFound, typeText},
        {"section that holds no block", MakeElf({{kVersionSectionName, notABlock}}), kErrorResourceTypeNotFound,
         typeText},
        {"no translation table", ElfWithBlock(noVar), kErrorResourceNameNotFound, nameText, "2.3"},
        {"empty translation table", ElfWithBlock(emptyVar), kErrorResourceNameNotFound, nameText, "2.3"},
        {"not an ELF file", std::string("#!/bin/sh\necho hello\n"), ENOEXEC, SystemMessage(ENOEXEC)},
        {"empty file", std::string(), ENOEXEC, SystemMessage(ENOEXEC)},
        {"truncated ELF", ElfWithBlock(Block({2, 3, 0, 0}, {})).substr(0, 200), ENOEXEC, SystemMessage(ENOEXEC)},
        {"missing file", std::nullopt, ENOENT, SystemMessage(ENOENT)},
    };
}

TEST(ReadExecutableVersion, FailsWithACodeAndTheSystemText)
{
    for (const FailureRow& row : FailureRows()) {
        SCOPED_TRACE(row.name);
        // A fresh folder per row, so the missing-file row finds no program left by an earlier row.
        TempDir dir;
        if (row.file)
            dir.Write("program", *row.file);
        try {
            ReadExecutableVersion(dir.u16("program"));
            ADD_FAILURE() << "no failure";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), row.code);
            EXPECT_EQ(std::string(e.what()), row.message);
        }
        // The short version never fails: what cannot be read is 65535.65535.
        EXPECT_EQ(ToUtf8(ShortVersionText(ReadFixedFileVersion(dir.u16("program")))), row.version);
    }
}

TEST(ReadExecutableVersion, AFolderIsNotAnExecutable)
{
    TempDir dir;
    dir.MakeFolder("folder");
    try {
        ReadExecutableVersion(dir.u16("folder"));
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), EISDIR);
    }
}

TEST(ReadExecutableVersion, DamagedHeadersFailCleanly)
{
    // Every byte of the headers and the section table in turn set to 0xFF:
    // the reader either refuses the file with Error or reads the very block
    // the intact file holds, never something else or out of bounds.
    TempDir dir;
    // One 64-bit little-endian and one 32-bit big-endian file, so both layouts and both byte
    // orders are damaged.
    for (const ElfShape shape : {ElfShape{true, false}, ElfShape{false, true}}) {
        const std::string good = ElfWithBlock(Block({2, 3, 0, 0}, kAllStrings), shape);
        dir.Write("program", good);
        ExpectSameData(ReadExecutableVersion(dir.u16("program")), AllFields());
        std::size_t refused = 0;
        const std::size_t headerSize = shape.wide ? 64 : 52;
        // MakeElf puts the section header table last; here it has four entries: null, .text, the
        // version section and the name table.
        const std::size_t tableSize = (shape.wide ? 64 : 40) * 4;
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < headerSize; ++i)
            positions.push_back(i);
        for (std::size_t i = good.size() - tableSize; i < good.size(); ++i)
            positions.push_back(i);
        for (const std::size_t at : positions) {
            std::string bad = good;
            bad[at] = '\xFF';
            dir.Write("program", bad);
            SCOPED_TRACE(at);
            try {
                // A read that succeeds must give every field of the intact file; only a thrown
                // Error counts as a refusal.
                ExpectSameData(ReadExecutableVersion(dir.u16("program")), AllFields());
            } catch (const Error&) {
                ++refused;
            }
        }
        // The magic number alone spoils four positions.
        EXPECT_GE(refused, 4u);
    }
}

TEST(ReadElfSection, FindsASectionAmongMany)
{
    TempDir dir;
    std::vector<ElfSection> sections;
    // Section i holds i copies of the letter 'a' + i % 26, so .s27 holds 27 'b's and .s2 two 'c's.
    for (int i = 0; i < 40; ++i)
        sections.push_back({".s" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'a' + i % 26)});
    dir.Write("program", MakeElf(sections));
    EXPECT_EQ(ReadElfSection(dir.u16("program"), ".s27", 1000), std::string(27, 'b'));
    // The third argument caps the bytes returned: 5 gives the first 5 of the 27.
    EXPECT_EQ(ReadElfSection(dir.u16("program"), ".s27", 5), std::string(5, 'b'));
    EXPECT_EQ(ReadElfSection(dir.u16("program"), ".s2", 1000), std::string(2, 'c'));
    // Names must match whole: .s begins every name but names no section.
    EXPECT_FALSE(ReadElfSection(dir.u16("program"), ".s", 1000));
}

TEST(ShortVersionText, IsMajorDotMinorWithoutLeadingZeros)
{
    EXPECT_EQ(ShortVersionText(std::array<std::uint16_t, 4>{2, 3, 0, 0}), u"2.3");
    EXPECT_EQ(ShortVersionText(std::array<std::uint16_t, 4>{2, 10, 0, 0}), u"2.10");
    EXPECT_EQ(ShortVersionText(std::array<std::uint16_t, 4>{10, 0, 5, 7}), u"10.0");
    EXPECT_EQ(ShortVersionText(std::nullopt), u"65535.65535");
}

// ---- The block our own build puts into the programs.

TEST(OwnVersionBlock, SorvaneCliCarriesTheProductsIdentity)
{
    const std::u16string cli = FromNativePath(SORVANE_CLI);
    const ExecutableVersionData data = ReadExecutableVersion(cli);
    EXPECT_EQ(data.CompanyName, u"ZANDREL");
    EXPECT_EQ(data.ProductName, u"Sorvane");
    EXPECT_EQ(data.FileVersion, u"2.3.0.0");
    EXPECT_EQ(data.ProductVersion, u"2.3.0.0");
    EXPECT_FALSE(data.FileDescription.empty());
    EXPECT_FALSE(data.LegalCopyright.empty());
    EXPECT_TRUE(data.LegalTrademarks.empty());
    EXPECT_EQ(ReadFixedFileVersion(cli), (std::array<std::uint16_t, 4>{2, 3, 0, 0}));
    EXPECT_EQ(ShortVersionText(ReadFixedFileVersion(cli)), u"2.3");
}

}  // namespace
}  // namespace sorvane
