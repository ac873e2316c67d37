// The command line's sink: what a run pushes becomes text on the two
// streams, with no window in between.
#include "cli/run_report.h"
#include "text/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using testing::TempDir;

// A stream standing in for standard output or standard error.
class Stream {
public:
    // std::tmpfile opens a file for reading and writing that is removed when it is closed.
    Stream() : file_(std::tmpfile()) {}
    ~Stream() { std::fclose(file_); }
    std::FILE* get() const { return file_; }
    // Flushes and rewinds before reading, so the text is everything written so far. Reading leaves
    // the position at the end, so later writes still append.
    std::string Text() const
    {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) != 0;)
            text.append(buffer, got);
        return text;
    }

private:
    std::FILE* file_;
};

// Failed entries get an empty encoding, which the JSON report shows as null. Every other status
// gets "UTF-8 with BOM".
EntryOutcome Outcome(std::u16string_view path, EntryStatus status)
{
    EntryOutcome outcome;
    outcome.path = path;
    outcome.status = status;
    outcome.encoding = status == EntryStatus::Failed ? "" : "UTF-8 with BOM";
    return outcome;
}

class RunReportTest : public ::testing::Test {
protected:
    Stream out, err;
    // What the report makes of a run that changed /a, could not open /b and
    // could not back up /c.
    void Report(const ReportOptions& options)
    {
        // The report writes into the two temporary streams in place of standard output and
        // standard error.
        RunReport report(options, out.get(), err.get());
        report.RunStarted(3);
        EntryOutcome changed = Outcome(u"/a", EntryStatus::Changed);
        // This old and new pair becomes the one-line hunk "-x" "+y" in the preview test.
        changed.oldBytes = "x\n";
        changed.newBytes = "y\n";
        changed.asciiCompatible = true;
        // With no stop question given, EntryDone returns true, which means the run goes on.
        EXPECT_TRUE(report.EntryDone(changed));
        EntryOutcome missing = Outcome(u"/b", EntryStatus::Failed);
        missing.reason = u"No such file or directory";
        EXPECT_TRUE(report.EntryDone(missing));
        EntryOutcome noBackup = Outcome(u"/c", EntryStatus::Failed);
        // With a backup path set, the failure is reported against the backup file (/c.bak), not
        // against /c.
        noBackup.backup = u"/c.bak";
        noBackup.reason = u"Permission denied";
        EXPECT_TRUE(report.EntryDone(noBackup));
        // The counts come only from this summary. failed = 2 never appears in any output the tests
        // check.
        RunSummary summary;
        summary.searched = 3;
        summary.changed = 1;
        summary.failed = 2;
        report.Summarize(summary);
    }
};

TEST_F(RunReportTest, FailedEntriesAreLinesOnStandardErrorAndTheCountsGoToStandardOutput)
{
    Report({});
    // Each box's line as it stands, the reason indented under it.
    EXPECT_EQ(err.Text(), "Cannot open file: /b!\n  No such file or directory\n"
                          "Cannot create backup file: /c.bak!\n  Permission denied\n");
    // Without a preview the counts go to standard output and the failures to standard error.
    EXPECT_EQ(out.Text(), "Files searched: 3\nFiles found & replaced: 1\n");
}

TEST_F(RunReportTest, QuietLeavesOutTheFailedEntriesAndOnlyThem)
{
    ReportOptions options;
    options.quiet = true;
    Report(options);
    // quiet silences only the failure lines. The counts are unchanged.
    EXPECT_EQ(err.Text(), "");
    EXPECT_EQ(out.Text(), "Files searched: 3\nFiles found & replaced: 1\n");
}

TEST_F(RunReportTest, JsonIsOneLinePerEntryThenTheCounts)
{
    ReportOptions options;
    options.json = true;
    Report(options);
    // One object per entry in push order, then the counts. A backup failure is folded into the
    // error text together with its backup path.
    EXPECT_EQ(out.Text(),
              "{\"path\": \"/a\", \"status\": \"changed\", \"encoding\": \"UTF-8 with BOM\", \"error\": null}\n"
              "{\"path\": \"/b\", \"status\": \"failed\", \"encoding\": null, \"error\": \"No such file or directory\"}\n"
              "{\"path\": \"/c\", \"status\": \"failed\", \"encoding\": null, "
              "\"error\": \"Cannot create backup file /c.bak: Permission denied\"}\n"
              "{\"searched\": 3, \"changed\": 1}\n");
}

TEST_F(RunReportTest, APreviewPrintsThePatchAloneOnStandardOutput)
{
    ReportOptions options;
    options.dryRun = true;
    // Only the changed entry produces a patch. The failure lines and the counts move to standard
    // error so that standard output stays a patch.
    Report(options);
    EXPECT_EQ(out.Text(), "--- /a\n+++ /a\n@@ -1 +1 @@\n-x\n+y\n");
    EXPECT_EQ(err.Text(),
              "Cannot open file: /b!\n  No such file or directory\nCannot create backup file: /c.bak!\n  Permission denied\n"
              "Files searched: 3\nFiles found & replaced: 1\n");
}

TEST_F(RunReportTest, TheStopQuestionIsAskedAfterEachEntry)
{
    int asked = 0;
    // The stop question answers true on its second call, so EntryDone returns false for the second
    // entry, which tells the caller to stop.
    RunReport report({}, out.get(), err.get(), [&] { return ++asked == 2; });
    EXPECT_TRUE(report.EntryDone(Outcome(u"/a", EntryStatus::Unchanged)));
    EXPECT_FALSE(report.EntryDone(Outcome(u"/b", EntryStatus::Unchanged)));
}

// The whole way, without a window: the engine's run pushes into the report.
TEST(RunReportRun, TheEnginesRunPushesIntoTheReport)
{
    TempDir dir;
    const std::string a = dir.Write("a.txt", "cat\n");
    Stream out, err;
    RunReport report({}, out.get(), err.get());
    RunInputs inputs;
    inputs.find = u"cat";
    inputs.replace = u"dog";
    // The log goes into the temporary folder instead of beside the program.
    inputs.logFile = dir.u16("log.txt");
    // One path exists and one does not. The engine pushes both outcomes into the report and
    // returns the summary, which is then handed to Summarize.
    const RunSummary summary = RunOverList({dir.u16("a.txt"), dir.u16("missing.txt")}, inputs, report);
    report.Summarize(summary);
    EXPECT_EQ(err.Text(), "Cannot open file: " + dir / "missing.txt" + "!\n  No such file or directory\n");
    EXPECT_EQ(out.Text(), "Files searched: 2\nFiles found & replaced: 1\n");
    // The changed file is written with CRLF line endings.
    EXPECT_EQ(testing::ReadBytes(a), "dog\r\n");
}

}  // namespace
}  // namespace sorvane
