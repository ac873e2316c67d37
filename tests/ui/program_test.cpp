// The program as a whole: start without a display, the command-line run
// that closes the window, and the two ways out with and without a close line.
#include "text/text.h"
#include "ui_test_support.h"

#include <QTest>
#include <QTimer>

#include <filesystem>

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

std::string Tail(const std::string& path, std::uintmax_t from)
{
    const std::string all = Exists(path) ? ReadBytes(path) : std::string();
    return from < all.size() ? all.substr(from) : std::string();
}

std::uintmax_t SizeOf(const std::string& path)
{
    return Exists(path) ? fs::file_size(path) : 0;
}

TEST(Program, WithoutADisplayItSaysSoAndPointsToTheCommandLineProgram)
{
    const RunResult run = RunProgram(SORVANE_GUI, {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("sorvane-cli"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Help and version are answered on standard output with no display and no window.
TEST(Program, HelpAndVersionNeedNoDisplay)
{
    const std::vector<std::string> noDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    for (const char* help : {"--help", "-h"}) {
        const RunResult run = RunProgram(SORVANE_GUI, {help}, noDisplay);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind("Usage: sorvane [LISTFILE [FINDFILE [REPLACEFILE [-execute]]]]\n", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    for (const char* version : {"--version", "-V"}) {
        const RunResult run = RunProgram(SORVANE_GUI, {version}, noDisplay);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "ZANDREL - Sorvane 2.3\n");
    }
}

// A word that looks like an option and is no option of the program or of
// the toolkit is named in one line, display or not.
TEST(Program, AnUnknownOptionIsNamed)
{
    for (const char* display : {"QT_QPA_PLATFORM=", "QT_QPA_PLATFORM=offscreen"}) {
        const RunResult run = RunProgram(SORVANE_GUI, {"--bogus"}, {"DISPLAY=", "WAYLAND_DISPLAY=", display});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "sorvane: unknown option '--bogus' (sorvane --help lists the arguments)\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(Program, ExecuteRunsTheListAndClosesTheWindowWithBothLogLines)
{
    TempDir dir;
    // A copy of the program in a folder of its own: its log goes beside it.
    const std::string program = dir.MakeFolder("program") + "/sorvane";
    fs::copy_file(SORVANE_GUI, program);
    const std::string target = dir.Write("work/target.txt", "alpha beta\r\n");
    dir.Write("list.txt", "\xEF\xBB\xBF" + target + "\r\n");
    dir.Write("find.txt", "beta");
    dir.Write("replace.txt", "gamma");

    const RunResult run = RunProgram(program, {dir / "list.txt", dir / "find.txt", dir / "replace.txt", "-EXECUTE"},
                                     {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(target), "alpha gamma\r\n");
    const std::string log = ReadBytes(dir / "program/log.txt");
    const auto started = log.find(" - Application Started\r\n");
    const auto replaced = log.find(" - beta found in \"" + target + "\" and replaced to gamma\r\n");
    const auto closed = log.find(" - Application Closed\r\n");
    ASSERT_NE(started, std::string::npos) << log;
    ASSERT_NE(replaced, std::string::npos) << log;
    ASSERT_NE(closed, std::string::npos) << log;
    EXPECT_LT(started, replaced);
    EXPECT_LT(replaced, closed);
}

TEST(Program, AMissingListFileIsReportedAndTheWindowStaysOpen)
{
    TempDir dir;
    const std::string program = dir.MakeFolder("program") + "/sorvane";
    fs::copy_file(SORVANE_GUI, program);
    // The error box would wait for ever; the program is stopped from outside
    // after a while, which shows it was still open.
    const RunResult run = RunProgram("/usr/bin/timeout", {"3", program, dir / "no such list.txt"},
                                     {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.exitCode, 124) << run.err;
    const std::string log = ReadBytes(dir / "program/log.txt");
    EXPECT_NE(log.find("Application Started"), std::string::npos);
    EXPECT_EQ(log.find("Application Closed"), std::string::npos);
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.FormCreate();
        logFile = ToUtf8(form.App().LogFile());
        before = SizeOf(logFile);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    ProgramContext context;
    TAppForm form{context};
    std::string logFile;
    std::uintmax_t before = 0;
};

TEST_F(LifecycleTest, ExitLeavesTheLoopWithoutACloseLine)
{
    EXPECT_EQ(form.windowTitle(), "ZANDREL - Sorvane");
    QTimer::singleShot(0, &form, [this] { AppFormPage::Of(form).Exit1->trigger(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(form.isVisible()) << "nothing closed the window";
    const std::string added = Tail(logFile, before);
    EXPECT_EQ(added.find("Application Closed"), std::string::npos) << added;
}

TEST_F(LifecycleTest, TheCloseBoxWritesTheCloseLine)
{
    EXPECT_TRUE(form.close());
    const std::string added = Tail(logFile, before);
    EXPECT_NE(added.find(" - Application Closed\r\n"), std::string::npos) << added;
}

}  // namespace
}  // namespace sorvane::testing
