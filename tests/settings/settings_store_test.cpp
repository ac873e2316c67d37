/*
 * Tests SettingsStore, a file with a [Settings] section of Name=value lines. Opening creates the
 * missing folders and the file, and writes replace a value in place or append it while keeping
 * other sections and comments. Texts are stored as UTF-8 with line breaks flattened, and a damaged
 * file reads as having no values until the next write repairs it. The file also covers
 * ParseWholeNumber's accepted forms and two writers sharing one file. Each test works in its own
 * TempDir.
 */
#include "settings/settings_store.h"

#include "text/error.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace sorvane {
namespace {

using testing::ReadBytes;
using testing::TempDir;

TEST(SettingsStore, OpeningCreatesTheFolderAndAnEmptyStore)
{
    TempDir dir;
    // Neither folder on this path exists before the store is opened.
    SettingsStore store(dir.u16("config/ZANDREL/Sorvane.ini"));
    EXPECT_TRUE(testing::Exists(dir / "config/ZANDREL/Sorvane.ini"));
    EXPECT_EQ(store.ReadText(u"LastUpdateCheck"), std::nullopt);
    // A value that is not in the file reads as the default passed in.
    EXPECT_EQ(store.ReadInteger(u"ShowUpdate", 1), 1);
}

TEST(SettingsStore, OpeningFailsWhereNoFolderCanBeMade)
{
    TempDir dir;
    dir.Write("file", "x");
    // "file" is a regular file, so no folder can be made beneath it and the constructor throws
    // Error.
    EXPECT_THROW(SettingsStore(dir.u16("file/ZANDREL/Sorvane.ini")), Error);
}

TEST(SettingsStore, WritesOneNameValueLinePerValueUnderSettings)
{
    TempDir dir;
    SettingsStore store(dir.u16("Sorvane.ini"));
    store.WriteInteger(u"HowMany", 3);
    store.WriteText(u"InstalledVersion", u"2.3");
    // An empty value is written as "CurrentVersion=" and reads back as an empty string, not as
    // nullopt, so empty and missing stay distinct.
    store.WriteText(u"CurrentVersion", u"");
    EXPECT_EQ(ReadBytes(dir / "Sorvane.ini"), "[Settings]\nHowMany=3\nInstalledVersion=2.3\nCurrentVersion=\n");
    EXPECT_EQ(store.ReadInteger(u"HowMany", 0), 3);
    EXPECT_EQ(store.ReadText(u"CurrentVersion"), u"");
    // Rewriting a value keeps its position: HowMany stays on the first line after the header.
    store.WriteInteger(u"HowMany", 4);
    EXPECT_EQ(ReadBytes(dir / "Sorvane.ini"), "[Settings]\nHowMany=4\nInstalledVersion=2.3\nCurrentVersion=\n");
}

TEST(SettingsStore, KeepsOtherSectionsAndCommentsWhenWriting)
{
    TempDir dir;
    dir.Write("Sorvane.ini", "# kept\n[Other]\nA=1\n\n[Settings]\nShowUpdate=0\n");
    SettingsStore store(dir.u16("Sorvane.ini"));
    store.WriteText(u"LastUpdateCheck", u"12/13/26");
    // The expected bytes show a blank line put before [Other] after the comment, the existing
    // blank before [Settings] kept single, and the new name appended at the end of the Settings
    // section.
    EXPECT_EQ(ReadBytes(dir / "Sorvane.ini"),
              "# kept\n\n[Other]\nA=1\n\n[Settings]\nShowUpdate=0\nLastUpdateCheck=12/13/26\n");
}

TEST(SettingsStore, ALongValueIsKeptWhole)
{
    TempDir dir;
    SettingsStore store(dir.u16("Sorvane.ini"));
    // 3000 characters, followed by another write, checks that the value is neither cut short nor
    // lost when the file is rewritten.
    const std::u16string longValue(3000, u'A');
    store.WriteText(u"CurrentURL", longValue);
    store.WriteInteger(u"HowMany", 2);
    EXPECT_EQ(store.ReadText(u"CurrentURL"), longValue);
    EXPECT_EQ(store.ReadInteger(u"HowMany", 0), 2);
}

TEST(SettingsStore, TextsAreUtf8AndLineBreaksCannotSplitALine)
{
    TempDir dir;
    SettingsStore store(dir.u16("Sorvane.ini"));
    store.WriteText(u"CurrentVersion", u"2.4 \u00e9\u20ac\r\nShowUpdate=0");
    // Each of CR and LF becomes one space, so the injected "ShowUpdate=0" stays part of this value
    // and ShowUpdate still reads as its default 1; é and € appear as their UTF-8 bytes.
    EXPECT_EQ(ReadBytes(dir / "Sorvane.ini"), "[Settings]\nCurrentVersion=2.4 \xC3\xA9\xE2\x82\xAC  ShowUpdate=0\n");
    EXPECT_EQ(store.ReadInteger(u"ShowUpdate", 1), 1);
}

struct DamagedRow {
    const char* name;
    std::string bytes;
};

class DamagedStore : public ::testing::TestWithParam<DamagedRow> {};

// A single malformed line anywhere makes every value read as missing, even ShowUpdate=0 or
// HowMany=7 lying under a valid [Settings] header. After one write, the file reads normally again.
TEST_P(DamagedStore, ReadsAsMissingValuesAndIsRepairedByTheNextWrite)
{
    TempDir dir;
    dir.Write("Sorvane.ini", GetParam().bytes);
    SettingsStore store(dir.u16("Sorvane.ini"));
    EXPECT_EQ(store.ReadInteger(u"ShowUpdate", 1), 1);
    EXPECT_EQ(store.ReadInteger(u"HowMany", 0), 0);
    store.WriteInteger(u"HowMany", 1);
    EXPECT_EQ(store.ReadInteger(u"HowMany", 0), 1);
    EXPECT_EQ(store.ReadInteger(u"ShowUpdate", 1), 1);
}

const DamagedRow kDamagedRows[] = {
    {"ValueBeforeAnySection", "ShowUpdate=0\n[Settings]\nHowMany=7\n"},
    {"BinaryGarbage", std::string("\x00\xff\xfe[Sett\x01\x02=\x03", 12)},
    {"CutInsideTheSectionName", "[Settings]\nShowUpdate=0\n[Sett"},
    {"UnclosedSectionName", "[Settings\nShowUpdate=0\nHowMany=7\n"},
};
// The lambda names each instance after its row, for example
// Rows/DamagedStore.ReadsAsMissingValuesAndIsRepairedByTheNextWrite/BinaryGarbage.
INSTANTIATE_TEST_SUITE_P(Rows, DamagedStore, ::testing::ValuesIn(kDamagedRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct NumberRow {
    const char* name;
    std::u16string text;
    std::optional<int> value;
};

class WholeNumber : public ::testing::TestWithParam<NumberRow> {};

TEST_P(WholeNumber, ParsesOnlyWholeNumbersInRange)
{
    EXPECT_EQ(ParseWholeNumber(GetParam().text), GetParam().value);
}

// Only an optional + or - followed by ASCII digits within int range is accepted. 2147483647 is the
// int maximum, and one more is rejected rather than wrapped; spaces, fractions, hex and non-ASCII
// digits give nullopt.
const NumberRow kNumberRows[] = {
    {"Plain", u"12", 12},
    {"Negative", u"-3", -3},
    {"PlusSign", u"+4", 4},
    {"Largest", u"2147483647", 2147483647},
    {"TooLarge", u"2147483648", std::nullopt},
    {"Empty", u"", std::nullopt},
    {"SignAlone", u"-", std::nullopt},
    {"Fraction", u"1.5", std::nullopt},
    {"LeadingSpace", u" 1", std::nullopt},
    {"Hexadecimal", u"0x10", std::nullopt},
    {"ArabicIndicDigit", u"\u0661", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Rows, WholeNumber, ::testing::ValuesIn(kNumberRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Two programs with the store open at once: every write re-reads the file
// under the lock, so neither loses the other's values.
TEST(SettingsStore, ConcurrentWritersKeepEachOthersValues)
{
    TempDir dir;
    const std::u16string path = dir.u16("Sorvane.ini");
    constexpr int kWrites = 40;
    // Each thread opens its own store, as a separate program would, and writes 40 distinct names
    // such as x0..x39 or y0..y39.
    auto writer = [&path](char16_t prefix) {
        SettingsStore store(path);
        for (int i = 0; i < kWrites; ++i)
            store.WriteInteger(std::u16string(1, prefix) + Ascii16(std::to_string(i)), i);
    };
    std::thread first(writer, u'x');
    std::thread second(writer, u'y');
    first.join();
    second.join();
    // A fresh store opened after both threads join must see all 80 values.
    SettingsStore store(path);
    for (int i = 0; i < kWrites; ++i) {
        const std::u16string suffix = Ascii16(std::to_string(i));
        EXPECT_EQ(store.ReadInteger(u"x" + suffix, -1), i);
        EXPECT_EQ(store.ReadInteger(u"y" + suffix, -1), i);
    }
}

}  // namespace
}  // namespace sorvane
