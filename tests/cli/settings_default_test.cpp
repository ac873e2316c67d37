// The choices the desktop keeps in its settings file are the command line's
// defaults too, and its switches override them for one run.
#include "cli/cli_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

struct KeepRow {
    const char* name;
    const char* settings;  // the settings file's content; nullptr: no file
    std::vector<std::string> switches;
    int exitCode;
    const char* after;  // the file after the run; nullptr: as before
};

class KeepLineBreaksDefault : public CliFixture, public ::testing::WithParamInterface<KeepRow> {};

TEST_P(KeepLineBreaksDefault, ComesFromTheSettingsUnlessASwitchSaysOtherwise)
{
    const KeepRow& row = GetParam();
    if (row.settings)
        dir.Write("config/ZANDREL/Sorvane.ini", row.settings);
    const std::string file = WriteWork("a.txt", "one cat\ntwo\n");
    const std::string list = WriteWork("list.txt", file + "\n");
    std::vector<std::string> args = row.switches;
    for (const char* tail : {"--find", "cat", "--replace", "dog"})
        args.push_back(tail);
    args.push_back(list);
    args.push_back("-execute");
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
    EXPECT_EQ(ReadBytes(file), row.after ? row.after : "one cat\ntwo\n");
}

const KeepRow kKeepRows[] = {
    {"NoSettingsFile", nullptr, {}, 0, "one dog\r\ntwo\r\n"},
    {"SettingOff", "[Settings]\nKeepLineBreaks=0\n", {}, 0, "one dog\r\ntwo\r\n"},
    {"SettingOn", "[Settings]\nKeepLineBreaks=1\n", {}, 0, "one dog\ntwo\n"},
    {"SwitchOverSettingOn", "[Settings]\nKeepLineBreaks=1\n", {"--no-keep-line-endings"}, 0, "one dog\r\ntwo\r\n"},
    {"SwitchWithoutSetting", nullptr, {"--keep-line-endings"}, 0, "one dog\ntwo\n"},
    {"UnreadableSettingsFile", "\xFF\xFE[not a key file", {}, 0, "one dog\r\ntwo\r\n"},
    {"BothSwitches", nullptr, {"--keep-line-endings", "--no-keep-line-endings"}, 2, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rows, KeepLineBreaksDefault, ::testing::ValuesIn(kKeepRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane::testing
