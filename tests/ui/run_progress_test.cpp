// A run as the window lives through it: progress in the status bar, Escape
// and the close box stopping it at once, no other input reaching the window,
// and the one warning for a pattern that does not compile.
#include "filelist/file_list.h"
#include "text/text.h"
#include "ui/file_list_box.h"
#include "ui/form_widgets.h"
#include "ui/results_form.h"
#include "ui/ui_text.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <initializer_list>
#include <mutex>

namespace sorvane::testing {
namespace {

// Builds on FormTest's folder, form and page. The fields below are written only while a results
// dialog is up, so a test reads them after RunAndReadResults and finds them unchanged when no
// dialog appeared.
class RunTest : public FormTest {
protected:
    // `count` files holding "foo", listed in order.
    void ListFiles(int count)
    {
        // Files are named f0.txt, f1.txt and so on, the same pattern Changed reads back. For
        // example, a count of 3 writes and lists f0.txt, f1.txt and f2.txt in that order.
        for (int i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            dir.Write(name, "foo");
            AddPath(*form, Path(name));
        }
        // Every listed file holds exactly the find text, so a run that goes to the end turns each
        // one into the replacement.
        form->SetFindText(u"foo");
        form->SetReplaceText(u"bar");
    }
    // These files of the folder listed in order, with "foo" to be replaced by "bar".
    void ListNamed(std::initializer_list<const char*> names)
    {
        // Only lists the names and writes nothing. A name the caller never wrote, such as
        // missing.txt, is listed all the same, which is how tests get a missing entry.
        for (const char* name : names)
            AddPath(*form, Path(name));
        form->SetFindText(u"foo");
        form->SetReplaceText(u"bar");
    }
    // Counts only the files among f0 to f(count-1) whose whole content now equals "bar\r\n", the
    // bytes a replaced "foo" file is expected to hold. A file still holding "foo" counts 0. After
    // a full run over 5 files the result is 5.
    int Changed(int count) const
    {
        int done = 0;
        for (int i = 0; i < count; ++i)
            done += ReadBytes(dir / ("f" + std::to_string(i) + ".txt")) == "bar\r\n" ? 1 : 0;
        return done;
    }
    // Runs with the button and answers the results dialog.
    void RunAndReadResults()
    {
        // Armed before the click, so it is waiting when the modal results dialog opens. It copies
        // the dialog's three labels and the status bar's message as they are at that moment, then
        // closes the dialog with Escape so the run can end.
        auto answer = WhenModal<TRF>([this](TRF* dialog) {
            firstLine = dialog->Label5->text();
            searched = dialog->Label3->text();
            changed = dialog->Label4->text();
            // Read while the results are up, so a test can check that progress has already been
            // cleared from the bar.
            statusAtResults = page->StatusBar1->currentMessage();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        page->BitBtn1->click();
        ASSERT_TRUE(WaitForRunEnd(*form));
        // Number of times the results dialog was answered: 1 when it showed, 0 when the run ended
        // without it, as after a close that stops the run.
        results = answer->answered();
    }

    // Stays 0, and the strings stay empty, until a results dialog is seen.
    int results = 0;
    QString firstLine, searched, changed, statusAtResults;
};

TEST_F(RunTest, EscapeWaitingBeforeTheRunStopsItBeforeItsFirstFile)
{
    // Five files, so a stop heard before the first one leaves all five untouched.
    ListFiles(5);
    // Waiting in the queue, it is heard before the run's first file.
    QCoreApplication::postEvent(page->ListBox1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    RunAndReadResults();
    ASSERT_EQ(results, 1);
    EXPECT_EQ(firstLine, "Find and replace stopped.");
    // Searched and changed are both 0: the stop came before f0.txt was opened.
    EXPECT_EQ(searched, "0");
    EXPECT_EQ(changed, "0");
    EXPECT_EQ(Changed(5), 0);
    EXPECT_EQ(ReadBytes(dir / "f0.txt"), "foo");
    // A stopped run leaves no busy cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The next run starts afresh and goes to the end.
    RunAndReadResults();
    // The second call overwrote every field; 1 here means the second run's dialog appeared.
    EXPECT_EQ(results, 1);
    EXPECT_EQ(firstLine, "Find and replace successfully finished.");
    EXPECT_EQ(searched, "5");
    EXPECT_EQ(Changed(5), 5);
}

// One way a run can end. missingFile adds an entry that was never written; escape posts Escape
// before the run. firstLine and picture are what the results dialog must show, and name labels
// both the instance and its screenshot.
struct OutcomeRow {
    const char* name;
    bool missingFile;
    bool escape;
    const char* firstLine;
    const char* picture;
};

// Lets gtest print the row's name in messages instead of the struct's raw bytes.
void PrintTo(const OutcomeRow& row, std::ostream* out) { *out << row.name; }

class OutcomeTest : public RunTest, public ::testing::WithParamInterface<OutcomeRow> {};

// The first line and the picture of the results dialog both tell how the run
// ended: no success tick after a stop or after errors.
TEST_P(OutcomeTest, TheResultsTellHowTheRunEndedInWordsAndPicture)
{
    const OutcomeRow& row = GetParam();
    ListFiles(3);
    // missing.txt is never written and is listed after the three files, so the run meets its error
    // at the last entry.
    if (row.missingFile)
        AddPath(*form, Path("missing.txt"));
    // Posted to the list box as in the first test, so it is waiting in the queue when the run
    // starts.
    if (row.escape)
        QCoreApplication::postEvent(page->ListBox1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QString picture;
    QImage drawn;
    // Answers any message box the run shows with OK, so a missing file's box does not keep the run
    // waiting.
    auto failure = WhenModal<QMessageBox>([](QMessageBox* box) { ClickBoxButton(box, QMessageBox::Ok); });
    auto answer = WhenModal<TRF>([&](TRF* dialog) {
        firstLine = dialog->Label5->text();
        // picture is the name the dialog reports, and drawn is the pixels Image1 actually shows.
        // They are compared below.
        picture = dialog->PictureName();
        drawn = dialog->Image1->pixmap().toImage();
        SaveScreenshot(dialog, std::string("results_") + row.name);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    page->BitBtn1->click();
    ASSERT_TRUE(WaitForRunEnd(*form));
    ASSERT_EQ(answer->answered(), 1);
    EXPECT_EQ(firstLine, row.firstLine);
    EXPECT_EQ(picture, row.picture);
    // The reported name must match an icon resource, or the rendering below would have no picture
    // to draw.
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(picture)));
    // What the panel shows is that picture.
    QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    expected.setDevicePixelRatio(drawn.devicePixelRatio());
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    QSvgRenderer(QStringLiteral(":/icons/%1.svg").arg(picture))
        .render(&painter, QRectF(QPointF(0, 0), QSizeF(drawn.size()) / drawn.devicePixelRatio()));
    painter.end();
    // Both images are in the same premultiplied format, so operator== compares their pixels, not
    // their formats.
    EXPECT_TRUE(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected);
}

// The lambda names each instance after its row, for example
// Outcomes/OutcomeTest.TheResultsTellHowTheRunEndedInWordsAndPicture/Finished.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTest,
    ::testing::Values(OutcomeRow{"Finished", false, false, "Find and replace successfully finished.", "results_finished"},
                      OutcomeRow{"Errors", true, false, "Find and replace finished with errors.", "results_errors"},
                      OutcomeRow{"Stopped", false, true, "Find and replace stopped.", "results_stopped"}),
    [](const auto& row) { return std::string(row.param.name); });

// A file that takes as long as the test likes: the run's worker stays in
// entry `slow` (already the window's file in hand) until released.
class SlowFile : public RunSink {
public:
    // slow is the index of the entry the worker is held in.
    explicit SlowFile(std::size_t slow) : slow_(slow) {}

    // Called on the run's worker for each entry and returns at once for every index but slow_. At
    // slow_ it sets inside_, then blocks until Release sets release_. The predicate covers both
    // spurious wakeups and a Release that came first.
    void EntryStarted(std::size_t index, std::u16string_view) override
    {
        if (index != slow_)
            return;
        std::unique_lock lock(mutex_);
        inside_ = true;
        released_.wait(lock, [this] { return release_; });
    }
    // Always returns true, so nothing here asks the run to stop.
    bool EntryDone(const EntryOutcome&) override { return true; }

    // Locked because the window thread polls this value while the worker sets it.
    bool Inside()
    {
        std::lock_guard lock(mutex_);
        return inside_;
    }
    // release_ is set under the lock and the notify follows outside it, so the waiting worker
    // finds release_ true when it wakes.
    void Release()
    {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

private:
    std::size_t slow_;
    std::mutex mutex_;
    std::condition_variable released_;
    // Never reset, so Inside reports that the worker reached the slow entry, not that it is still
    // there.
    bool inside_ = false;
    bool release_ = false;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returns false, so every event, paints included, still reaches the widget.
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(RunTest, DuringOneSlowFileTheWindowRepaintsAndEscapeGivesItUp)
{
    ListFiles(5);
    // Entry 1 is held. f0.txt is done before it, so the bar should name entry 2 of 5 with 1
    // replaced.
    SlowFile slow(1);
    form->SetRunObserver(&slow);
    // Counts paints of the list's viewport, the area asked to repaint below.
    PaintCounter paints(page->ListBox1->viewport());
    bool repainted = false, escaped = false;
    QString statusInside;
    // Runs on the window's thread while the worker is inside the slow file:
    // the window takes the run's batches, repaints and hears Escape.
    QTimer probe;
    // Polls every 10 ms on the window thread and acts only the first time the worker is inside the
    // slow file.
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // escaped doubles as the once-only flag.
        if (escaped || !slow.Inside())
            return;
        escaped = true;
        // CurrentFile counts from 0 here: 1 is f1.txt, the entry the worker is held in.
        EXPECT_TRUE(WaitUntil([&] { return form->CurrentFile() == 1; })) << "the file in hand is the current entry";
        statusInside = page->StatusBar1->currentMessage();
        const int before = paints.count;
        page->ListBox1->viewport()->update();
        // update() only schedules a paint. Waiting for the counter to rise shows the window thread
        // is free to paint while the worker waits.
        repainted = WaitUntil([&] { return paints.count > before; });
        // Escape goes in before Release, so the stop is already asked for when the worker leaves
        // the slow entry.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        slow.Release();
    });
    probe.start();
    RunAndReadResults();
    // Detaches the observer before `slow` goes out of scope.
    form->SetRunObserver(nullptr);
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(repainted);
    EXPECT_EQ(statusInside, "Replacing 2 of 5 files, 1 replaced") << "the file in hand, not the files done";
    ASSERT_EQ(results, 1);
    EXPECT_EQ(firstLine, "Find and replace stopped.");
    // Only f0.txt counts as searched. f1.txt was given up and f2.txt to f4.txt were never started.
    EXPECT_EQ(searched, "1");
    EXPECT_EQ(Changed(5), 1) << "the slow file was given up, the rest left alone";
    EXPECT_EQ(ReadBytes(dir / "f1.txt"), "foo");
}

// Presses Escape on the window's thread the first time a write-back has
// written a slice of its new content, and waits until the window has heard it.
struct EscapeInTheMiddle {
    // Set by the test before the run. The hook reads them on the worker thread.
    TAppForm* form = nullptr;
    QStatusBar* status = nullptr;
    // Atomic because the hook runs on the worker. exchange(true) lets only the first SliceWritten
    // step press Escape.
    std::atomic<bool> pressed{false};
    QString statusAfter, spokenAfter;

    // A plain function with a context pointer, so it fits a hook that takes no captures. Every
    // step other than SliceWritten returns at once.
    static void Hook(WriteStep step, void* context)
    {
        auto& self = *static_cast<EscapeInTheMiddle*>(context);
        if (step != WriteStep::SliceWritten || self.pressed.exchange(true))
            return;
        // BlockingQueuedConnection runs the lambda on the form's thread and keeps the worker in
        // the middle of the write until the window has heard Escape and the bar has been read.
        QMetaObject::invokeMethod(
            self.form,
            [&self] {
                QTest::keyClick(self.form, Qt::Key_Escape);
                // Read right after the key is handled and before the worker goes on, so this is
                // what the key itself put there.
                self.statusAfter = self.status->currentMessage();
                self.spokenAfter = self.status->accessibleName();
            },
            Qt::BlockingQueuedConnection);
    }
};

// A stop is heard within the file in hand: Escape in the middle of a large
// file's new content gives that file up, which stays exactly as it was, with
// nothing of the run's beside it, and the results count what was done.
TEST_F(RunTest, EscapeInTheMiddleOfALargeFileGivesItUpAtOnce)
{
    // a.txt holds no "foo", so it has nothing to replace.
    dir.Write("a.txt", "none");
    std::string big;
    // Grows by 13-byte lines until it reaches at least 13 << 20 bytes (13,631,488), so the
    // write-back of big.txt is large enough for a slice to be written before the file is done.
    while (big.size() < (std::size_t{13} << 20))
        big += "foo fighters\n";
    dir.Write("big.txt", big);
    dir.Write("c.txt", "foo");
    ListNamed({"a.txt", "big.txt", "c.txt"});
    EscapeInTheMiddle escape;
    escape.form = form.get();
    escape.status = page->StatusBar1;
    // The hook is set on the test's file context for this run only. It is cleared afterwards,
    // before `escape` goes out of scope.
    context.files.stepHook = EscapeInTheMiddle::Hook;
    context.files.stepContext = &escape;
    RunAndReadResults();
    context.files.stepHook = nullptr;
    EXPECT_TRUE(escape.pressed);
    EXPECT_EQ(escape.statusAfter, QString::fromUtf8("Stopping\u2026")) << "said the moment the key is heard";
    EXPECT_EQ(escape.spokenAfter, escape.statusAfter) << "and told to a screen reader";
    ASSERT_EQ(results, 1);
    EXPECT_EQ(firstLine, "Find and replace stopped.");
    EXPECT_LE(searched.toInt(), 1) << "the file before it at most";
    EXPECT_EQ(changed, "0");
    // big.txt is unchanged byte for byte, and c.txt was never reached.
    EXPECT_EQ(ReadBytes(dir / "big.txt"), big);
    EXPECT_EQ(ReadBytes(dir / "c.txt"), "foo");
    // Scans the folder after the stop. Any name starting with a dot fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left beside the files: " << entry.path();
    // The stopping message is gone once the run is over.
    EXPECT_EQ(page->StatusBar1->currentMessage(), "");
}

// answer is the button clicked in the stop question. closes says whether the window must end up
// hidden. searched is checked only when closes is false.
struct CloseRow {
    const char* name;
    QMessageBox::StandardButton answer;
    bool closes;
    int searched;
};

class CloseBoxTest : public RunTest, public ::testing::WithParamInterface<CloseRow> {};

// Yes: the run stops at once and the window closes then, with
// the log's closing line and without the results. No: the run goes on to its
// results and the window stays.
TEST_P(CloseBoxTest, TheCloseBoxAsksWhetherToStopAndClose)
{
    const CloseRow& row = GetParam();
    ListFiles(4);
    // Saves what the log held before, so only the lines this run adds are searched for the closing
    // line.
    const std::string logFile = ToUtf8(form->App().LogFile());
    const std::string logBefore = Exists(logFile) ? ReadBytes(logFile) : std::string();
    QString question;
    auto ask = WhenModal<QMessageBox>([&](QMessageBox* box) {
        question = box->text();
        ClickBoxButton(box, row.answer);
    });
    // Posted before the click, so the close arrives while the run is going and brings up the
    // question.
    QCoreApplication::postEvent(form.get(), new QCloseEvent);
    RunAndReadResults();
    EXPECT_EQ(ask->answered(), 1);
    EXPECT_EQ(question, "Stop replacing? The file in hand stays as it was.");
    if (row.closes) {
        EXPECT_LE(Changed(4), 1) << "the first file, when its commit began before the answer";
    } else {
        EXPECT_EQ(Changed(4), row.searched);
    }
    // Keeps only the bytes after the earlier length, so an older closing line in the log cannot
    // count.
    const std::string logAdded = (Exists(logFile) ? ReadBytes(logFile) : std::string()).substr(logBefore.size());
    // Looked for with its leading " - " and its CRLF ending.
    const bool closeLine = logAdded.find(" - Application Closed\r\n") != std::string::npos;
    if (row.closes) {
        EXPECT_EQ(results, 0) << "no results dialog";
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(closeLine) << logAdded;
    } else {
        ASSERT_EQ(results, 1);
        EXPECT_EQ(firstLine, "Find and replace successfully finished.");
        EXPECT_EQ(searched, QString::number(row.searched));
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(closeLine) << logAdded;
    }
    // Neither answer leaves the busy cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Yes allows at most one changed file; No expects all four replaced and searched.
INSTANTIATE_TEST_SUITE_P(Answers, CloseBoxTest,
                         ::testing::Values(CloseRow{"Yes", QMessageBox::Yes, true, 1},
                                           CloseRow{"No", QMessageBox::No, false, 4}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(RunTest, NoOtherInputReachesTheWindowDuringARun)
{
    ListFiles(3);
    // Focus is on the Find box, so a stray key would land in the find text.
    page->Edit2->setFocus();
    // Closes any popup menu that opens; the answered count must stay 0.
    auto menus = WhenPopup([](QMenu* menu) { menu->close(); }, 10);
    const QPoint button = page->Button1->rect().center();
    // Each posted event targets a control: a typed x in Find, a full left click on Button1, and
    // Space on CheckBoxBU. They are queued before the click and arrive during the run.
    QCoreApplication::postEvent(page->Edit2, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    QCoreApplication::postEvent(page->Button1, new QMouseEvent(QEvent::MouseButtonPress, QPointF(button),
                                                               QPointF(page->Button1->mapToGlobal(button)),
                                                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(page->Button1, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(button),
                                                               QPointF(page->Button1->mapToGlobal(button)),
                                                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(page->CheckBoxBU, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    RunAndReadResults();
    ASSERT_EQ(results, 1);
    EXPECT_EQ(firstLine, "Find and replace successfully finished.");
    // The find text and the check box are unchanged, so none of the queued input took effect.
    EXPECT_EQ(form->FindText(), u"foo");
    EXPECT_FALSE(page->CheckBoxBU->isChecked());
    // Lets any late popup show before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(menus->answered(), 0);

    // After the run, input reaches the window again.
    QTest::keyClick(page->Edit2, Qt::Key_End);
    // With the caret at the end, the x is appended, giving "foox".
    QTest::keyClicks(page->Edit2, "x");
    EXPECT_EQ(form->FindText(), u"foox");
}

TEST_F(RunTest, ProgressShowsInTheStatusBarAndIsClearedAtTheEnd)
{
    dir.Write("a.txt", "foo");
    dir.Write("c.txt", "foo");
    // missing.txt is second, so its error box appears at entry 2 of 3, after a.txt was replaced.
    ListNamed({"a.txt", "missing.txt", "c.txt"});
    QString duringRun;
    // The status bar is read while the error box is up.
    auto failure = WhenModal<QMessageBox>([&](QMessageBox* box) {
        duringRun = page->StatusBar1->currentMessage();
        SaveScreenshot(form.get(), "main_window_during_run");
        ClickBoxButton(box, QMessageBox::Ok);
    });
    RunAndReadResults();
    EXPECT_EQ(duringRun, "Replacing 2 of 3 files, 1 replaced") << "the box's file is the one the bar names";
    EXPECT_EQ(firstLine, "Find and replace finished with errors.");
    // Searched 3 includes the missing entry; changed 2 is a.txt and c.txt.
    EXPECT_EQ(searched, "3");
    EXPECT_EQ(changed, "2");
    // Cleared already while the results are shown, and still empty after them.
    EXPECT_EQ(statusAtResults, "");
    EXPECT_EQ(page->StatusBar1->currentMessage(), "");
}

TEST(GroupedCount, GroupsThousandsWithCommas)
{
    EXPECT_EQ(GroupedCount(0), "0");
    EXPECT_EQ(GroupedCount(999), "999");
    EXPECT_EQ(GroupedCount(1234), "1,234");
    EXPECT_EQ(GroupedCount(20000), "20,000");
    EXPECT_EQ(GroupedCount(1000000), "1,000,000");
    // The largest 64-bit unsigned value, 2^64 - 1, still gets a comma before every group of three
    // digits.
    EXPECT_EQ(GroupedCount(18446744073709551615ull), "18,446,744,073,709,551,615");
}

// regex and wholeWord set the two check boxes, find is the pattern text, and message is the one
// warning expected.
struct PatternRow {
    const char* name;
    bool regex;
    bool wholeWord;
    const char* find;
    const char* message;
};

class InvalidPatternTest : public FormTest, public ::testing::WithParamInterface<PatternRow> {};

TEST_P(InvalidPatternTest, OneWarningBeforeAnyFile)
{
    const PatternRow& row = GetParam();
    // a.txt holds both rows' pattern texts, so it is the content that must stay as it was.
    dir.Write("a.txt", "(hello a(b");
    AddPath(*form, Path("a.txt"));
    // Listed so that, were the run to go on past the pattern, a missing file's box would be among
    // the boxes and fail the comparison.
    AddPath(*form, Path("missing.txt"));
    page->CheckBoxRegex->setChecked(row.regex);
    page->CheckBoxMWW->setChecked(row.wholeWord);
    form->SetFindText(FromUtf8(row.find));
    form->SetReplaceText(u"x");
    std::vector<QString> boxes;
    // Answers every modal widget. Any other modal window fails the cast, and each box's text is
    // collected, so a second box shows up in `boxes`.
    auto any = WhenModal<QWidget>(
        [&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            ASSERT_NE(box, nullptr) << widget->metaObject()->className();
            EXPECT_EQ(box->windowTitle(), "Warning");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            boxes.push_back(box->text());
            ClickBoxButton(box, QMessageBox::Ok);
        },
        10);
    page->BitBtn1->click();
    ASSERT_TRUE(WaitForRunEnd(*form));
    // Exactly one box, carrying the row's message.
    EXPECT_EQ(boxes, std::vector<QString>{QString::fromUtf8(row.message)});
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "(hello a(b");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// In both rows the offset equals the pattern's length: 6 for "(hello" and 3 for "a(b", where a
// closing parenthesis was looked for.
INSTANTIATE_TEST_SUITE_P(
    Modes, InvalidPatternTest,
    ::testing::Values(PatternRow{"Regex", true, false, "(hello",
                                 "Invalid regular expression: missing closing parenthesis at offset 6"},
                      PatternRow{"WholeWord", false, true, "a(b",
                                 "Invalid regular expression: missing closing parenthesis at offset 3"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane::testing
