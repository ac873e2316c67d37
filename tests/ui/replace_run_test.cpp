// "Replace All Files" from the button, its warnings, and the results dialog.
#include "app/run_defaults.h"
#include "filelist/file_list.h"
#include "text/text.h"
#include "ui/results_form.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QPlainTextEdit>
#include "ui/file_list_box.h"
#include "ui/form_widgets.h"
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace sorvane::testing {
namespace {

TEST_F(FormTest, ReplaceAllFilesShowsTheResultsWithBothCounts)
{
    dir.Write("a.txt", "one foo two\r\n");
    dir.Write("b.txt", "nothing here\r\n");
    dir.Write("c.txt", "foo foo\r\n");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "missing.txt"})
        AddPath(*form, Path(name));
    // The edits are filled by focus and key clicks, as a user types, where later tests call
    // SetFindText and SetReplaceText.
    page->Edit2->setFocus();
    QTest::keyClicks(page->Edit2, "foo");
    page->Edit3->setFocus();
    QTest::keyClicks(page->Edit3, "bar");

    std::vector<QString> plainBoxes;
    // The missing file raises one box, titled "Sorvane" with no icon. Each text is collected so
    // the test can compare the whole list afterwards.
    auto failure = WhenModal<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "Sorvane");
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        plainBoxes.push_back(box->text());
        ClickBoxButton(box, QMessageBox::Ok);
    });
    QString searched, changed;
    bool hourglass = false;
    // Counts and cursor are read while the results dialog is still modal, because after the run
    // the override cursor is expected to be gone.
    auto results = WhenModal<TRF>([&](TRF* dialog) {
        searched = dialog->Label3->text();
        changed = dialog->Label4->text();
        hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // Focus is polled for, not checked at once, and must land on OK.
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == dialog->Button2; }));
        EXPECT_EQ(dialog->Label5->text(), "Find and replace finished with errors.");
        SaveScreenshot(dialog, "results_dialog");
        QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    });
    // BitBtn1 starts the run. WaitForRunEnd waits while the modal handlers answer each box that
    // comes up.
    QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd(*form));

    EXPECT_EQ(results->answered(), 1);
    EXPECT_EQ(searched, "4");
    EXPECT_EQ(changed, "2");
    EXPECT_TRUE(hourglass) << "the hourglass stays while the results are shown";
    EXPECT_EQ(plainBoxes, std::vector<QString>{QString::fromStdU16String(u"Cannot open file: " + Path("missing.txt") + u"!")});
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "one bar two\r\n");
    EXPECT_EQ(ReadBytes(dir / "b.txt"), "nothing here\r\n");
    EXPECT_EQ(ReadBytes(dir / "c.txt"), "bar bar\r\n");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // After the run the current entry is back on the first file.
    EXPECT_EQ(form->CurrentFile(), 0);
    // No data folder was chosen, so the log is in the current folder.
    const std::string log = ReadBytes(dir / "log.txt");
    // Both matching files are logged with their quoted path. b.txt had no match, so its name
    // appears nowhere in the log.
    EXPECT_NE(log.find("found in \"" + dir / "a.txt" + "\""), std::string::npos);
    EXPECT_NE(log.find("found in \"" + dir / "c.txt" + "\""), std::string::npos);
    EXPECT_EQ(log.find("b.txt"), std::string::npos);
}

// "Keep Line Breaks" (File menu): off at first, remembered in the settings
// file, and a run with it changes only the bytes that matched.
TEST_F(FormTest, KeepLineBreaksIsRememberedAndChangesOnlyWhatMatched)
{
    const std::u16string settings = ProgramSettingsFile();
    // Off's destructor runs on any way out of the test, including an ASSERT that returns early, so
    // the setting is written back to off even when a check fails.
    struct Off {
        std::u16string file;
        ~Off() { WriteKeepLineBreaks(file, false); }  // the next window starts as the user's first
    } off{settings};
    EXPECT_FALSE(page->KeepLineBreaks1->isChecked());
    EXPECT_FALSE(form->KeepLineBreaks());

    // Triggering the menu action flips its check mark and writes the setting to the file at once,
    // which the next line reads back.
    page->KeepLineBreaks1->trigger();
    EXPECT_TRUE(page->KeepLineBreaks1->isChecked());
    EXPECT_NE(ReadBytes(ToNativePath(settings)).find("KeepLineBreaks=1"), std::string::npos);
    {
        // A second form built on the same context reads the option when it is constructed; it is
        // destroyed before the run, so only the first form replaces.
        TAppForm another(context);
        EXPECT_TRUE(AppFormPage::Of(another).KeepLineBreaks1->isChecked()) << "read from the settings file";
    }

    // The file mixes a lone LF, a lone CR and no final break. With the option on, replacing "foo"
    // by "bar\r\n" gives "one bar\n\ntwo\rthree bar\n": the replacement's CRLF is written as LF,
    // and the bytes that did not match keep their breaks.
    dir.Write("lf.txt", "one foo\ntwo\rthree foo");
    AddPath(*form, Path("lf.txt"));
    form->SetFindText(u"foo");
    form->SetReplaceText(u"bar\r\n");
    auto results = WhenModal<TRF>([](TRF* dialog) { QTest::mouseClick(dialog->Button2, Qt::LeftButton); });
    QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd(*form));
    EXPECT_EQ(results->answered(), 1);
    EXPECT_EQ(ReadBytes(dir / "lf.txt"), "one bar\n\ntwo\rthree bar\n");

    // A second trigger turns the option off again and writes "KeepLineBreaks=0".
    page->KeepLineBreaks1->trigger();
    EXPECT_FALSE(form->KeepLineBreaks());
    EXPECT_NE(ReadBytes(ToNativePath(settings)).find("KeepLineBreaks=0"), std::string::npos);
}

// "Preserve Case" (File menu): off at first, remembered in the settings
// file, and a run with it gives each replacement its match's case.
TEST_F(FormTest, PreserveCaseIsRememberedAndShapesEachReplacement)
{
    const std::u16string settings = ProgramSettingsFile();
    struct Off {
        std::u16string file;
        ~Off() { WritePreserveCase(file, false); }  // the next window starts as the user's first
    } off{settings};
    EXPECT_FALSE(form->PreserveCase());

    // Turning the option on is stored at once as "PreserveCase=1", checked in the next line.
    page->PreserveCase1->trigger();
    EXPECT_TRUE(form->PreserveCase());
    EXPECT_NE(ReadBytes(ToNativePath(settings)).find("PreserveCase=1"), std::string::npos);
    {
        TAppForm another(context);
        EXPECT_TRUE(AppFormPage::Of(another).PreserveCase1->isChecked()) << "read from the settings file";
    }

    // Each match takes its own case: "colour" gives "color", "Colour" gives "Color", and "COLOUR"
    // gives "COLOR".
    dir.Write("case.txt", "colour Colour COLOUR");
    AddPath(*form, Path("case.txt"));
    form->SetFindText(u"colour");
    form->SetReplaceText(u"color");
    auto results = WhenModal<TRF>([](TRF* dialog) { QTest::mouseClick(dialog->Button2, Qt::LeftButton); });
    QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd(*form));
    // Keep Line Breaks is off in this test, so the file, which had no final break, ends with a
    // CRLF after the run.
    EXPECT_EQ(ReadBytes(dir / "case.txt"), "color Color COLOR\r\n");

    page->PreserveCase1->trigger();
    EXPECT_FALSE(form->PreserveCase());
    EXPECT_NE(ReadBytes(ToNativePath(settings)).find("PreserveCase=0"), std::string::npos);
}

// None of the 200 files contains "absent", so the run only walks the list. The handler samples the
// list while the results dialog is up.
TEST_F(FormTest, TheCurrentEntryVisiblyMovesDownTheListDuringARun)
{
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        dir.Write(name, "nothing to find");
        AddPath(*form, Path(name));
    }
    form->SetFindText(u"absent");
    bool lastShown = false;
    int current = -1;
    // While the results are shown, the current row is still the last entry the run reached, kFiles
    // - 1.
    auto results = WhenModal<TRF>([&](TRF* dialog) {
        current = page->ListBox1->currentIndex().row();
        const QRect last = page->ListBox1->visualRect(page->ListBox1->model()->index(kFiles - 1, 0));
        lastShown = page->ListBox1->viewport()->rect().contains(last);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd(*form));
    ASSERT_EQ(results->answered(), 1);
    EXPECT_EQ(current, kFiles - 1);
    EXPECT_TRUE(lastShown) << "the list followed the run to its last entry";
    // Once the dialog closes, the current entry returns to the first and the first row is in view
    // again.
    EXPECT_EQ(form->CurrentFile(), 0);
    EXPECT_TRUE(page->ListBox1->viewport()->rect().contains(
        page->ListBox1->visualRect(page->ListBox1->model()->index(0, 0))));
}

TEST_F(FormTest, AFailureBoxDuringARunShowsTheListAtTheFailingEntry)
{
    // The list follows the run once per turn of the event loop; a box brings
    // it up to date first, so the entry the box names is in view.
    constexpr int kFiles = 300;
    // Entry 250 is added to the list but never written, so opening it fails and raises a box
    // partway down the list.
    constexpr int kMissing = 250;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        if (i != kMissing)
            dir.Write(name, "nothing to find");
        AddPath(*form, Path(name));
    }
    form->SetFindText(u"absent");
    int current = -1;
    bool currentShown = false;
    // The box handler records where the list stands at the moment the failure is shown.
    auto failure = WhenModal<QMessageBox>([&](QMessageBox* box) {
        current = page->ListBox1->currentIndex().row();
        const QRect row = page->ListBox1->visualRect(page->ListBox1->model()->index(kMissing, 0));
        currentShown = page->ListBox1->viewport()->rect().contains(row);
        ClickBoxButton(box, QMessageBox::Ok);
    });
    // Escape dismisses the results dialog once the run ends.
    auto results = WhenModal<TRF>([&](TRF* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd(*form));
    ASSERT_EQ(failure->answered(), 1);
    EXPECT_EQ(current, kMissing);
    EXPECT_TRUE(currentShown) << "the failing entry was out of view behind its box";
    // Auto-scroll is checked after the run to make sure the list scrolls by itself again.
    EXPECT_TRUE(page->ListBox1->hasAutoScroll()) << "the list scrolls by itself again after the run";
}

struct ValidationRow {
    const char* name;
    bool withFile;
    const char* find;
    const char* replace;
    const char* message;  // nullptr: nothing is shown
};

// File > Undo Last Run...: a question naming the run, then what became of
// its files; a file changed since the run stays as it is.
TEST_F(FormTest, UndoLastRunAsksThenPutsBackWhatNobodyChanged)
{
    // Two files are replaced, then b.txt is rewritten, so the undo can put back a.txt but must
    // leave b.txt alone.
    dir.Write("a.txt", "one foo\r\n");
    dir.Write("b.txt", "two foo\r\n");
    for (const char* name : {"a.txt", "b.txt"})
        AddPath(*form, Path(name));
    form->SetFindText(u"foo");
    form->SetReplaceText(u"bar");
    {
        // The inner scope destroys the results handler before the undo's boxes are registered.
        auto results = WhenModal<TRF>([](TRF* dialog) { QTest::mouseClick(dialog->Button2, Qt::LeftButton); });
        QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
        ASSERT_TRUE(WaitForRunEnd(*form));
    }
    ASSERT_EQ(ReadBytes(dir / "a.txt"), "one bar\r\n");
    dir.Write("b.txt", "two bar, and mine\r\n");  // newer work

    std::vector<QString> titles, texts;
    std::vector<QMessageBox::Icon> icons;
    // Two boxes are expected: the question, answered Yes, then the report, answered Ok.
    auto boxes = WhenModal<QMessageBox>(
        [&](QMessageBox* box) {
            titles.push_back(box->windowTitle());
            texts.push_back(box->text());
            icons.push_back(box->icon());
            SaveScreenshot(box, titles.size() == 1 ? "UndoLastRun_Question" : "UndoLastRun_Done");
            ClickBoxButton(box, titles.size() == 1 ? QMessageBox::Yes : QMessageBox::Ok);
        },
        2);
    page->UndoLastRun1->trigger();
    // The action is disabled while the undo works and is enabled again once both boxes are
    // answered.
    EXPECT_FALSE(page->UndoLastRun1->isEnabled()) << "while the files go back on a worker";
    ASSERT_TRUE(WaitUntil([&] { return boxes->answered() == 2; }));
    EXPECT_TRUE(page->UndoLastRun1->isEnabled());
    EXPECT_EQ(titles[0], "Undo Last Run");
    EXPECT_EQ(icons[0], QMessageBox::Question);
    EXPECT_TRUE(texts[0].contains("\"foo\" with \"bar\" in 2 files")) << texts[0].toStdString();
    EXPECT_EQ(icons[1], QMessageBox::Warning);
    // The report gives the counts first, then one line per file left as it was, with its reason.
    EXPECT_TRUE(texts[1].startsWith("Files put back: 1\nFiles left as they are: 1\n\n")) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains("b.txt: changed since the run")) << texts[1].toStdString();
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "one foo\r\n");
    EXPECT_EQ(ReadBytes(dir / "b.txt"), "two bar, and mine\r\n");

    // Nothing is left to take back; No changes nothing either.
    QString none;
    // A second undo has no run left to take back, and says so in one box.
    auto nothing = WhenModal<QMessageBox>([&](QMessageBox* box) {
        none = box->text();
        ClickBoxButton(box, QMessageBox::Ok);
    });
    page->UndoLastRun1->trigger();
    EXPECT_EQ(none, "There is no run to take back.");
}

// Each row sets up its own list, find text and replace text. Only a non-empty list with a valid
// pair would change a.txt, and no row has one.
TEST_F(FormTest, ReplaceAllFilesChecksItsInputFirst)
{
    dir.Write("a.txt", "abc");
    const std::vector<ValidationRow> rows = {
        {"empty list", false, "abc", "x", nullptr},
        {"blank find text", true, "", "x", "Find text can't be blank!"},
        {"same texts", true, "abc", "abc", "Find and replace texts can't be the same!"},
    };
    for (const ValidationRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The list is cleared before each row so that rows do not carry over into each other.
        form->RemoveAllFiles();
        if (row.withFile)
            AddPath(*form, Path("a.txt"));
        form->SetFindText(FromUtf8(row.find));
        form->SetReplaceText(FromUtf8(row.replace));
        std::vector<std::string> shown;
        // Any modal widget is caught here, so a dialog other than a warning box, such as the
        // results, fails the cast check.
        auto any = WhenModal<QWidget>([&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            ASSERT_NE(box, nullptr) << widget->metaObject()->className();
            EXPECT_EQ(box->windowTitle(), "Warning");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            shown.push_back(box->text().toStdString());
            ClickBoxButton(box, QMessageBox::Ok);
        });
        QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
        ASSERT_TRUE(WaitForRunEnd(*form));
        // The empty list shows nothing at all, and each of the other rows shows exactly one
        // warning.
        EXPECT_EQ(shown, row.message ? std::vector<std::string>{row.message} : std::vector<std::string>{});
        EXPECT_EQ(ReadBytes(dir / "a.txt"), "abc");
        // No hourglass is left behind after a refused run.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The results dialog is built directly here, with a RecordingShell in place of the desktop.
class ResultsTest : public ::testing::Test {
protected:
    // The test waits until the dialog is active so that focus checks and key clicks reach it.
    void Show(std::uint64_t searched, std::uint64_t changed)
    {
        dialog.SetCounts(searched, changed);
        dialog.SetLogFile(u"/data/folder/log.txt");
        dialog.SetShell(shell);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // The shell records each call as "edit:" or "show:" followed by the path.
    RecordingShell shell;
    TRF dialog;
};

TEST_F(ResultsTest, LayoutAndTexts)
{
    // The dialog has a fixed size of 289 by 188, and every geometry below is in pixels.
    Show(4, 2);
    EXPECT_EQ(dialog.windowTitle(), "Results...");
    EXPECT_EQ(dialog.size(), QSize(289, 188));
    // Whatever face stands in for the one the dialog was measured for, every
    // first line stays whole within the dialog.
    for (RunOutcome outcome : {RunOutcome::FinishedWithErrors, RunOutcome::Stopped, RunOutcome::Finished}) {
        // Each outcome sets a new first line. That line must fit its own text, end at least 6 px
        // inside the right edge, and keep its font at 8 px or more.
        dialog.SetOutcome(outcome);
        EXPECT_GE(dialog.Label5->width(), dialog.Label5->sizeHint().width());
        EXPECT_LE(dialog.Label5->geometry().right() + 1, 289 - 6) << dialog.Label5->text().toStdString();
        EXPECT_GE(dialog.Label5->font().pixelSize(), 8);
    }
    // Changing the outcome leaves the size as it was. Equal minimum and maximum sizes mean the
    // dialog cannot be resized.
    EXPECT_EQ(dialog.size(), QSize(289, 188));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.Panel1->geometry(), QRect(14, 18, 65, 51));
    EXPECT_FALSE(dialog.Image1->pixmap().isNull());
    EXPECT_EQ(dialog.Label5->text(), "Find and replace successfully finished.");
    EXPECT_EQ(dialog.Label5->pos(), QPoint(93, 16));
    EXPECT_EQ(dialog.Label1->text(), "Files searched:");
    EXPECT_EQ(dialog.Label1->pos(), QPoint(93, 36));
    EXPECT_EQ(dialog.Label2->text(), "Files found & replaced:");
    EXPECT_EQ(dialog.Label2->pos(), QPoint(93, 57));
    EXPECT_EQ(dialog.Button1->text(), "&Open LOG file");
    EXPECT_EQ(dialog.Button1->geometry(), QRect(93, 86, 174, 25));
    EXPECT_EQ(dialog.Button3->text(), "&Show LOG file in Explorer");
    EXPECT_EQ(dialog.Button3->geometry(), QRect(93, 117, 174, 25));
    EXPECT_EQ(dialog.Button2->text(), "&OK");
    EXPECT_EQ(dialog.Button2->geometry(), QRect(93, 148, 174, 25));
    EXPECT_EQ(dialog.Label3->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(dialog.Label4->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(dialog.font().pixelSize(), 11);

    // Focus starts on OK, and Tab moves to Button1 and then to Button3.
    EXPECT_EQ(QApplication::focusWidget(), dialog.Button2);
    QTest::keyClick(&dialog, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.Button1);
    QTest::keyClick(&dialog, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.Button3);
}

// The counts run from one digit up to the 20 digits of the largest 64-bit value, and each one ends
// 18 px from the right edge.
TEST_F(ResultsTest, CountsOfAnyLengthEndEighteenPixelsFromTheRightEdge)
{
    // 18446744073709551615 is the largest std::uint64_t.
    for (auto [searched, changed] : {std::pair<std::uint64_t, std::uint64_t>{1, 0}, {12345, 678},
                                     {18446744073709551615ull, 9000000000ull}}) {
        dialog.SetCounts(searched, changed);
        EXPECT_EQ(dialog.Label3->text(), QString::number(searched));
        EXPECT_EQ(dialog.Label4->text(), QString::number(changed));
        EXPECT_EQ(dialog.Label3->geometry().right() + 1, dialog.width() - 18);
        EXPECT_EQ(dialog.Label4->geometry().right() + 1, dialog.width() - 18);
        EXPECT_EQ(dialog.Label3->y(), 36);
        EXPECT_EQ(dialog.Label4->y(), 57);
    }
}

// Each log button passes the log path to the shell in click order and leaves the dialog open.
TEST_F(ResultsTest, LogButtonsHandTheLogToTheDesktopAndStayOpen)
{
    Show(1, 1);
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    QTest::mouseClick(dialog.Button3, Qt::LeftButton);
    EXPECT_EQ(shell.calls, (std::vector<std::u16string>{u"edit:/data/folder/log.txt", u"show:/data/folder/log.txt"}));
    EXPECT_TRUE(dialog.isVisible());
}

// The same dialog is shown again before each way of closing, because each one hides it.
TEST_F(ResultsTest, EscapeAndTheCloseBoxCloseLikeOk)
{
    Show(1, 1);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    Show(1, 1);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    Show(1, 1);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace sorvane::testing
