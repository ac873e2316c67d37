// The choices the desktop keeps in its settings file are the command line's
// defaults too, and its switches override them for one run.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

// One case: the settings file text, the switches put before the Find and Replace arguments, the
// expected exit status, and the file's bytes after the run.
struct DefaultRow {
    const char* name;
    const char* settings;  // the settings file's content; nullptr: no file
    std::vector<std::string> switches;
    int exitCode;
    const char* after;  // the file after the run; nullptr: as before
};

class SettingsDefault : public CliFixture, public ::testing::WithParamInterface<DefaultRow> {};

TEST_P(SettingsDefault, ComesFromTheSettingsUnlessASwitchSaysOtherwise)
{
    const DefaultRow& row = GetParam();
    // Without settings text no settings file is written, so the built-in defaults apply.
    if (row.settings)
        dir.Write("config/ZANDREL/Sorvane.ini", row.settings);
    // "Cat" is capitalised, so preserving case shows as "Dog" where the plain replacement gives
    // "dog". Find "cat" matches it in every row that runs.
    const std::string file = WriteWork("a.txt", "one Cat\ntwo\n");
    const std::string list = WriteWork("list.txt", file + "\n");
    std::vector<std::string> args = row.switches;
    for (const char* tail : {"--find", "cat", "--replace", "dog"})
        args.push_back(tail);
    args.push_back(list);
    args.push_back("-execute");
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
    // Rows that end in a usage error expect the file untouched.
    EXPECT_EQ(ReadBytes(file), row.after ? row.after : "one Cat\ntwo\n");
}

// Unless kept, line breaks become CRLF. A settings file that is not a key file falls back to the
// defaults with status 0, and a switch given together with its negation is a usage error, status
// 2.
const DefaultRow kDefaultRows[] = {
    {"NoSettingsFile", nullptr, {}, 0, "one dog\r\ntwo\r\n"},
    {"SettingOff", "[Settings]\nKeepLineBreaks=0\n", {}, 0, "one dog\r\ntwo\r\n"},
    {"SettingOn", "[Settings]\nKeepLineBreaks=1\n", {}, 0, "one dog\ntwo\n"},
    {"SwitchOverSettingOn", "[Settings]\nKeepLineBreaks=1\n", {"--no-keep-line-endings"}, 0, "one dog\r\ntwo\r\n"},
    {"SwitchWithoutSetting", nullptr, {"--keep-line-endings"}, 0, "one dog\ntwo\n"},
    {"UnreadableSettingsFile", "\xFF\xFE[not a key file", {}, 0, "one dog\r\ntwo\r\n"},
    {"BothSwitches", nullptr, {"--keep-line-endings", "--no-keep-line-endings"}, 2, nullptr},
    {"PreserveCaseSettingOn", "[Settings]\nPreserveCase=1\n", {}, 0, "one Dog\r\ntwo\r\n"},
    {"PreserveCaseSwitchOverSettingOn", "[Settings]\nPreserveCase=1\n", {"--no-preserve-case"}, 0,
     "one dog\r\ntwo\r\n"},
    {"PreserveCaseSwitchWithoutSetting", nullptr, {"--preserve-case"}, 0, "one Dog\r\ntwo\r\n"},
    {"BothCaseSwitches", nullptr, {"--preserve-case", "--no-preserve-case"}, 2, nullptr},
    {"BothSettingsOn", "[Settings]\nKeepLineBreaks=1\nPreserveCase=1\n", {}, 0, "one Dog\ntwo\n"},
};

// Each row's name becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsDefault, ::testing::ValuesIn(kDefaultRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane::testing
