// The advanced file search window as a user drives it: the folder picker,
// the Search / STOP / Start button, sorting by the headers, "Add to List"
// and closing while a search runs.
#include "text/text.h"
#include "search/search_state.h"
#include "ui/advanced_search_form.h"
#include "ui/form_widgets.h"
#include "ui/search_results_model.h"
#include "ui/ui_text.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolTip>

#include <chrono>
#include <thread>

namespace sorvane::testing {
namespace {

// The widget Tab moves the focus to from `widget`.
QWidget* NextTabStop(QWidget* widget)
{
    // Starts at the next widget in the focus chain and skips any widget that cannot take focus by
    // Tab, is hidden or is disabled. If the walk comes full circle, it returns `widget` itself.
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()))
        next = next->nextInFocusChain();
    return next;
}

class AdvancedSearchTest : public FormTest {
protected:
    // Opens a new search window from the File menu, as the user would.
    TAdvancedFileSearchForm* OpenSearchWindow()
    {
        // The windows that exist before the trigger are noted, so the one that appears afterwards
        // can be told apart from earlier windows that are still open.
        const auto before = form->findChildren<TAdvancedFileSearchForm*>();
        EXPECT_TRUE(page->AddFilesAdvanced2->isEnabled());
        page->AddFilesAdvanced2->trigger();
        for (auto* window : form->findChildren<TAdvancedFileSearchForm*>()) {
            if (!before.contains(window)) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
                return window;
            }
        }
        // Each caller checks the result with ASSERT_NE, so a missing window stops that test there.
        ADD_FAILURE() << "no search window opened";
        return nullptr;
    }

    // Answers the next folder picker with `folder`, or cancels it when empty.
    std::unique_ptr<Answerer> WhenPicker(const std::string& folder, QString* openedAt = nullptr,
                                         QString* nameShown = nullptr)
    {
        // Checks that the picker is a folder dialog with the expected title and accept label. It
        // can also record where the dialog opened and the name it pre-filled, before answering.
        return WhenModal<QFileDialog>([folder, openedAt, nameShown](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Select folder:");
            EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Select");
            EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
            if (openedAt)
                *openedAt = dialog->directory().absolutePath();
            if (nameShown) {
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                *nameShown = name->text();
            }
            // An empty folder means cancel: rejecting the dialog leaves the window's folder as it
            // was.
            if (folder.empty()) {
                dialog->reject();
                return;
            }
            // The typed name decides, whatever the dialog's folder list has loaded meanwhile.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(folder));
            // accept is invoked by name through the meta-object, and the dialog takes the text of
            // its name field as the chosen folder.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    // The search button reads "Search" before any search and "STOP" while one runs. It reads
    // "Start" once a search has ended, so "Start" marks an end.
    static bool Ended(TAdvancedFileSearchForm* window) { return window->BitBtn2->text() == "Start"; }

    // Runs a search with the window's settings and waits for its end.
    static void SearchAndWait(TAdvancedFileSearchForm* window)
    {
        window->BitBtn2->click();
        ASSERT_TRUE(WaitUntil([&] { return Ended(window); }));
    }

    static std::vector<std::u16string> Column(TAdvancedFileSearchForm* window, int column)
    {
        // Reads the display text of one column row by row, so the result comes out in the model's
        // row order, which the sort tests compare directly.
        std::vector<std::u16string> texts;
        const QAbstractItemModel* model = window->ListView1->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.push_back(FromQString(model->index(row, column).data().toString()));
        return texts;
    }

    static void ClickHeader(TAdvancedFileSearchForm* window, int column)
    {
        QHeaderView* header = window->ListView1->horizontalHeader();
        // The click lands 5 pixels into the section and halfway down, in the header viewport's
        // coordinates, away from the section's boundary with its neighbour.
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    void ChooseFolder(TAdvancedFileSearchForm* window, const std::string& folder)
    {
        auto picker = WhenPicker(folder);
        // BitBtn1 only picks the folder; unlike BitBtn2 it starts no search.
        QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(picker->answered(), 1);
    }
};

TEST_F(AdvancedSearchTest, SearchInANewWindowAsksForAFolderAndCancelLeavesNone)
{
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Add Files (Advanced)");
    EXPECT_EQ(window->Label3->text(), "[None]");
    auto picker = WhenPicker("");
    // With no folder chosen, the search button opens the picker first. Cancelling the picker
    // starts nothing: the button keeps "Search", the status stays empty and no search exists.
    QTest::mouseClick(window->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(picker->answered(), 1);
    EXPECT_EQ(window->Label3->text(), "[None]");
    EXPECT_EQ(window->BitBtn2->text(), "Search");
    EXPECT_EQ(window->StatusPanel->text(), "");
    EXPECT_EQ(window->CurrentSearch(), nullptr);
}

TEST_F(AdvancedSearchTest, ChosenFolderStartsTheSearchAtOnceAndTheButtonThenReadsStart)
{
    dir.Write("tree/a.txt", "a");
    dir.Write("tree/sub/b.txt", "b");
    dir.Write("tree/sub/c.dat", "c");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    // The filter "txt" keeps a.txt and the b.txt in the subfolder and drops c.dat, which shows the
    // search goes into subfolders.
    window->Edit1->setText("txt");
    auto picker = WhenPicker(dir / "tree");
    QTest::mouseClick(window->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(picker->answered(), 1);
    EXPECT_EQ(window->Label3->text().toStdString(), dir / "tree");
    // The chosen folder is shown in full and repeated as the label's tooltip.
    EXPECT_EQ(window->Label3->toolTip(), window->Label3->text());
    ASSERT_TRUE(WaitUntil([&] { return Ended(window); }));
    auto captions = Column(window, 0);
    // The captions are sorted before comparing because the search walk gives no fixed order.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::u16string>{dir.u16("tree/a.txt"), dir.u16("tree/sub/b.txt")}));
    EXPECT_EQ(Column(window, 1), (std::vector<std::u16string>{u"File", u"File"}));
    // With CheckBox1 unchecked, the size column shows "-" for every file.
    EXPECT_EQ(Column(window, 2), (std::vector<std::u16string>{u"-", u"-"}));
    EXPECT_TRUE(window->StatusPanel->text().startsWith("Finished (Elapsed Time: "));
    for (QWidget* control : std::initializer_list<QWidget*>{window->Edit1, window->CheckBox1, window->CheckBox3,
                                                            window->CheckBox4, window->BitBtn1, window->BitBtn3})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(window->CurrentSearch()->Searching);
}

TEST_F(AdvancedSearchTest, LayoutAtItsPixelSizesWithTheStatusBarLowest)
{
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(815, 459));
    EXPECT_EQ(window->FolderStrip->height(), 41);
    EXPECT_EQ(window->FilterStrip->height(), 41);
    EXPECT_EQ(window->OptionStrip->height(), 41);
    EXPECT_EQ(window->ActionStrip->height(), 41);
    EXPECT_EQ(window->BottomStrip->height(), 42);
    EXPECT_EQ(window->StatusBar1->height(), 19);
    // The list gets what the four 41-pixel strips, the 42-pixel bottom strip and the 19-pixel
    // status bar leave: 459 - 164 - 42 - 19 = 234.
    EXPECT_EQ(window->ListView1->height(), 459 - 4 * 41 - 42 - 19);
    EXPECT_EQ(window->StatusBar1->geometry().bottom(), window->height() - 1);
    EXPECT_EQ(window->BitBtn2->height(), 35);
    EXPECT_EQ(window->BitBtn3->height(), 36);
    EXPECT_TRUE(window->CheckBox3->isChecked());
    EXPECT_FALSE(window->CheckBox1->isChecked());
    EXPECT_FALSE(window->CheckBox4->isChecked());
    // Their boxes are drawn to the size of their large captions.
    for (QCheckBox* box : {window->CheckBox3, window->CheckBox1, window->CheckBox4}) {
        QStyleOptionButton option;
        option.initFrom(box);
        // The style supplies each check box's indicator rectangle, which must be at least as tall
        // and as wide as the font's ascent.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        EXPECT_GE(indicator.height(), QFontMetrics(box->font()).ascent()) << box->objectName().toStdString();
        EXPECT_GE(indicator.width(), QFontMetrics(box->font()).ascent()) << box->objectName().toStdString();
    }
    const QHeaderView* header = window->ListView1->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 400);
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_EQ(header->sectionSize(2), 100);
    EXPECT_TRUE(window->ListView1->showGrid());
    EXPECT_EQ(window->ListView1->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(window->ListView1->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(window->ListView1->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Tab must visit these controls in this order, each one leading to the next.
    const std::vector<QWidget*> order{window->BitBtn1,   window->Edit1,     window->CheckBox3, window->CheckBox1,
                                      window->CheckBox4, window->BitBtn2,   window->ListView1, window->BitBtn3};
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ(NextTabStop(order[i]), order[i + 1]) << order[i]->objectName().toStdString();
}

// In a window narrower than its design the name column gives up width (its
// names then end in an ellipsis) and takes it back as the window widens,
// until the user sizes it.
TEST_F(AdvancedSearchTest, TheNameColumnGivesUpWidthInANarrowWindow)
{
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    QHeaderView* header = window->ListView1->horizontalHeader();
    // Sum of the three column widths. It is compared with the viewport width to show that all
    // three columns fit.
    auto columns = [header] { return header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2); };
    window->resize(500, window->height());
    ASSERT_TRUE(WaitUntil([&] { return window->width() == 500; }));
    // Processing events lets the header react to the resize before its sizes are read.
    QApplication::processEvents();
    EXPECT_LT(header->sectionSize(0), 400);
    EXPECT_LE(columns(), window->ListView1->viewport()->width());
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_EQ(header->sectionSize(2), 100);
    EXPECT_EQ(window->ListView1->textElideMode(), Qt::ElideRight);
    window->resize(815, window->height());
    ASSERT_TRUE(WaitUntil([&] { return window->width() == 815; }));
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0), 400);

    // After the user has sized the name column by hand, later window resizes leave it at 250.
    header->resizeSection(0, 250);  // the user's choice stands
    window->resize(700, window->height());
    ASSERT_TRUE(WaitUntil([&] { return window->width() == 700; }));
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0), 250);
}

TEST_F(AdvancedSearchTest, HeaderClicksAreIgnoredWhileSearching)
{
    for (int i = 0; i < 20; ++i)
        dir.Write("tree/f" + std::to_string(i % 10) + std::to_string(i), "");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    ChooseFolder(window, dir / "tree");
    // The clicks come once the search has started, before the window has
    // taken in its end.
    QHeaderView* header = window->ListView1->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(0) + 5, header->height() / 2);
    window->BitBtn2->click();
    // sendEvent delivers the press and release at once without running the event loop, so the
    // search's end cannot be taken in between the start and the clicks.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, QPointF(at), QPointF(header->viewport()->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &click);
    }
    ASSERT_TRUE(WaitUntil([&] { return Ended(window); }));
    // No sort mode and no descending order may be set afterwards: clicks made during a search
    // leave the rows unsorted.
    EXPECT_FALSE(window->Results().Rows().SortMode());
    EXPECT_FALSE(window->Results().Rows().Descending());
}

TEST_F(AdvancedSearchTest, FirstClickOnTheNameSortsDescendingOnTheSizeAscending)
{
    dir.Write("tree/b", "");
    dir.Write("tree/a", "");
    dir.Write("tree/c", "");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    ChooseFolder(window, dir / "tree");
    SearchAndWait(window);
    ClickHeader(window, 0);
    // The first click on the name column sorts descending (c, b, a), and the second click turns it
    // ascending.
    EXPECT_EQ(Column(window, 0), (std::vector<std::u16string>{dir.u16("tree/c"), dir.u16("tree/b"), dir.u16("tree/a")}));
    ClickHeader(window, 0);
    EXPECT_EQ(Column(window, 0), (std::vector<std::u16string>{dir.u16("tree/a"), dir.u16("tree/b"), dir.u16("tree/c")}));

    auto* second = OpenSearchWindow();
    ASSERT_NE(second, nullptr);
    ChooseFolder(second, dir / "tree");
    SearchAndWait(second);
    // In the second window, with its own sort state, a first click on the size column sorts
    // ascending.
    ClickHeader(second, 2);
    EXPECT_EQ(second->Results().Rows().SortedColumn(), 2);
    EXPECT_FALSE(second->Results().Rows().Descending());
}

TEST_F(AdvancedSearchTest, SizesSortAsText)
{
    dir.Write("tree/kilo", std::string(1024, 'k'));
    dir.Write("tree/ten", std::string(10, 't'));
    dir.Write("tree/mega", std::string(2 * 1024 * 1024, 'm'));
    dir.Write("tree/nine", std::string(9, 'n'));
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    // Checking CheckBox1 makes the size column show sizes instead of "-".
    window->CheckBox1->setChecked(true);
    ChooseFolder(window, dir / "tree");
    SearchAndWait(window);
    ClickHeader(window, 2);
    // Files of 9, 10, 1024 and 2 MiB bytes show as "9 b", "10 b", "1 Kb" and "2 Mb". Ascending
    // text order puts "1 Kb" before "10 b" and "2 Mb" before "9 b", unlike numeric order.
    EXPECT_EQ(Column(window, 2), (std::vector<std::u16string>{u"1 Kb", u"10 b", u"2 Mb", u"9 b"}));
}

TEST_F(AdvancedSearchTest, AfterSortingANewSearchShowsItsRowsInOrder)
{
    for (int i = 0; i < 300; ++i)
        dir.Write("tree/d" + std::to_string(i % 5) + "/f" + std::to_string(i * 7919 % 1000), "");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    ChooseFolder(window, dir / "tree");
    SearchAndWait(window);
    ClickHeader(window, 2);
    ClickHeader(window, 0);  // by name, ascending
    // The second search starts with the ascending name sort still in force.
    window->BitBtn2->click();
    EXPECT_EQ(window->BitBtn2->text(), "STOP");
    // Every time rows arrive they are in order already.
    int checks = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const auto names = Column(window, 0);
        // The order is checked each time the condition is tested while waiting, so any single
        // out-of-order moment among the arriving batches fails the test.
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        ++checks;
        return Ended(window);
    }));
    // All 300 rows arrive, and the name column stays the sort column.
    EXPECT_EQ(Column(window, 0).size(), 300u);
    EXPECT_EQ(window->Results().Rows().SortedColumn(), 0);
}

TEST_F(AdvancedSearchTest, AddToListHandsOverEveryRowInDisplayOrderAndCloses)
{
    dir.Write("tree/b.txt", "");
    dir.Write("tree/a.txt", "");
    dir.Write("tree/c.txt", "");
    // b.txt is already in the file list before the search runs.
    form->AppendFile({dir.u16("tree/b.txt"), EntryColor::Black});
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    QPointer<TAdvancedFileSearchForm> alive(window);
    ChooseFolder(window, dir / "tree");
    SearchAndWait(window);
    ClickHeader(window, 0);  // descending: c, b, a
    window->ListView1->selectRow(2);
    QTest::mouseClick(window->BitBtn3, Qt::LeftButton);
    // Every row is handed over whatever the selection, in display order c, b, a. b.txt keeps its
    // first place and is not added twice.
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{dir.u16("tree/b.txt"), dir.u16("tree/c.txt"), dir.u16("tree/a.txt")}));
    // Add to List closes the window, which is then freed.
    EXPECT_TRUE(WaitUntil([&] { return alive.isNull(); }));
}

TEST_F(AdvancedSearchTest, EnterPressesAddToList)
{
    dir.Write("tree/a.txt", "");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    QPointer<TAdvancedFileSearchForm> alive(window);
    ChooseFolder(window, dir / "tree");
    SearchAndWait(window);
    // Return with the focus in the filter field acts as Add to List.
    window->Edit1->setFocus();
    QTest::keyClick(window->Edit1, Qt::Key_Return);
    EXPECT_EQ(Paths(), std::vector<std::u16string>{dir.u16("tree/a.txt")});
    EXPECT_TRUE(WaitUntil([&] { return alive.isNull(); }));
}

TEST_F(AdvancedSearchTest, SecondWindowShowsNoneButItsPickerOpensAtTheLastFolder)
{
    dir.MakeFolder("chosen");
    auto* first = OpenSearchWindow();
    ASSERT_NE(first, nullptr);
    ChooseFolder(first, dir / "chosen");
    EXPECT_EQ(first->Label3->text().toStdString(), dir / "chosen");
    // The folder chosen in the first window is still remembered after that window closes.
    first->close();

    auto* second = OpenSearchWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Label3->text(), "[None]");
    QString openedAt, nameShown;
    auto picker = WhenPicker("", &openedAt, &nameShown);
    QTest::mouseClick(second->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(picker->answered(), 1);
    // The second window's picker opens at the last folder chosen and fills its name field with
    // that folder's path, even though the window itself shows "[None]".
    EXPECT_EQ(openedAt.toStdString(), dir / "chosen");
    EXPECT_EQ(nameShown.toStdString(), dir / "chosen") << "the folder is the preselected name";
    EXPECT_EQ(second->Label3->text(), "[None]");

    // "Select" with the name as it stands takes that folder.
    auto accept = WhenModal<QFileDialog>([](QFileDialog* dialog) { QMetaObject::invokeMethod(dialog, "accept"); });
    QTest::mouseClick(second->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(accept->answered(), 1);
    EXPECT_EQ(second->Label3->text().toStdString(), dir / "chosen");
}

TEST_F(AdvancedSearchTest, StopKeepsTheRowsFoundSoFar)
{
    // A tree of 4000 files across 40 folders gives the search many rows to find.
    for (int i = 0; i < 4000; ++i)
        dir.Write("tree/d" + std::to_string(i % 40) + "/f" + std::to_string(i), "");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    ChooseFolder(window, dir / "tree");
    // Both clicks run before the event loop does, so the second click reads STOP and stops the
    // search before any found row is taken in.
    window->BitBtn2->click();
    window->BitBtn2->click();  // STOP, before the first batch can arrive
    ASSERT_TRUE(WaitUntil([&] { return Ended(window); }));
    const QString status = window->StatusPanel->text();
    EXPECT_TRUE(status.startsWith("Interrupted by user (Elapsed Time: ")) << status.toStdString();
    // Fewer than all 4000 rows are listed, so the stop took effect, and the rows found before it
    // are kept.
    EXPECT_LT(window->ListView1->model()->rowCount(), 4000);
}

// The window takes in what the searcher found only when its event loop runs;
// holding the loop keeps every row queued. STOP then says at once that the
// user stopped the search, though the searcher's own end, "Finished" among
// it, still waits behind thousands of rows.
TEST_F(AdvancedSearchTest, StopWithRowsStillQueuedShowsTheInterruptionAtOnce)
{
    for (int i = 0; i < 3000; ++i)
        dir.Write("tree/d" + std::to_string(i % 30) + "/f" + std::to_string(i), "");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    ChooseFolder(window, dir / "tree");
    window->BitBtn2->click();
    // The shared search control lets the test watch the walk from outside the window.
    const std::shared_ptr<const SearchControl> search = window->CurrentSearch();
    ASSERT_NE(search, nullptr);
    // Not the event loop: the rows stay queued while the walk ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polling with a sleep, under a 30-second deadline, waits for the walk to end without running
    // the event loop.
    while (search->Searching) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the walk did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(window->ListView1->model()->rowCount(), 0) << "nothing was taken in yet";
    ASSERT_EQ(window->StatusPanel->text(), "Searching...");

    // STOP comes after the walk has already ended, yet the status must change to the interruption
    // at once.
    window->BitBtn2->click();  // STOP
    const QString status = window->StatusPanel->text();
    EXPECT_TRUE(status.startsWith("Interrupted by user (Elapsed Time: ")) << status.toStdString();

    // The rows found so far still come in, and the status stays.
    ASSERT_TRUE(WaitUntil([&] { return Ended(window); }));
    // All 3000 queued rows are taken in afterwards, and the searcher's later end does not replace
    // the interruption status.
    EXPECT_EQ(window->StatusPanel->text(), status);
    EXPECT_EQ(window->ListView1->model()->rowCount(), 3000);
    EXPECT_TRUE(window->BitBtn3->isEnabled());

    // A new search starts with its own status again.
    window->BitBtn2->click();
    // The next search sets "Searching..." again and ends with "Finished".
    EXPECT_EQ(window->StatusPanel->text(), "Searching...");
    ASSERT_TRUE(WaitUntil([&] { return Ended(window); }));
    EXPECT_TRUE(window->StatusPanel->text().startsWith("Finished (Elapsed Time: ")) << window->StatusPanel->text().toStdString();
}

TEST_F(AdvancedSearchTest, ClosingDuringASearchStopsItAndDeliversNothing)
{
    for (int i = 0; i < 4000; ++i)
        dir.Write("tree/d" + std::to_string(i % 40) + "/f" + std::to_string(i), "");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    QPointer<TAdvancedFileSearchForm> alive(window);
    ChooseFolder(window, dir / "tree");
    window->BitBtn2->click();
    const std::shared_ptr<const SearchControl> search = window->CurrentSearch();
    ASSERT_NE(search, nullptr);
    window->close();
    // Closing the window asks the running search to stop.
    EXPECT_TRUE(search->StopRequested);
    EXPECT_TRUE(WaitUntil([&] { return alive.isNull() && !search->Searching; }));
    // The worker lets go of the search only after its last call; once it has,
    // delivering everything still posted must reach no freed window.
    EXPECT_TRUE(WaitUntil([&] { return search.use_count() == 1; }));
    // Once use_count is 1, only the test still holds the control. Delivering the posted events
    // then must not reach the freed window.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST_F(AdvancedSearchTest, TwoWindowsSearchApartAndStopOnlyTheirOwn)
{
    for (int i = 0; i < 4000; ++i)
        dir.Write("big/d" + std::to_string(i % 40) + "/f" + std::to_string(i), "");
    dir.Write("small/only.txt", "");
    auto* first = OpenSearchWindow();
    ASSERT_NE(first, nullptr);
    ChooseFolder(first, dir / "big");
    auto* second = OpenSearchWindow();
    ASSERT_NE(second, nullptr);
    ChooseFolder(second, dir / "small");
    // STOP in the first window, then a start in the second: a start there
    // must not take back the first one's STOP.
    first->BitBtn2->click();
    first->BitBtn2->click();
    // The first window's two clicks start and then stop its search before the second window starts
    // its own.
    second->BitBtn2->click();
    ASSERT_TRUE(WaitUntil([&] { return Ended(first) && Ended(second); }));
    EXPECT_TRUE(first->StatusPanel->text().startsWith("Interrupted by user")) << first->StatusPanel->text().toStdString();
    EXPECT_TRUE(second->StatusPanel->text().startsWith("Finished")) << second->StatusPanel->text().toStdString();
    // The second window lists its one file, and the first window's rows all come from the big
    // tree, so the two searches stay apart.
    EXPECT_EQ(Column(second, 0), std::vector<std::u16string>{dir.u16("small/only.txt")});
    for (const auto& caption : Column(first, 0))
        EXPECT_EQ(caption.rfind(dir.u16("big/"), 0), 0u) << ToUtf8(caption);
}

// A path the column cuts off shows whole in its tooltip; one that shows
// whole has none.
TEST_F(AdvancedSearchTest, ACutOffPathShowsWholeInItsTooltip)
{
    // The path has two 40-character parts, too long to show whole in a 200-pixel name column.
    const std::string longName = "tree/" + std::string(40, 'n') + "/" + std::string(40, 'm') + ".txt";
    dir.Write(longName, "");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    ChooseFolder(window, dir / "tree");
    SearchAndWait(window);
    ASSERT_EQ(window->ListView1->model()->rowCount(), 1);
    QHeaderView* header = window->ListView1->horizontalHeader();
    // The tip shown after hovering the cell; "-" when none was (a tip fades
    // out rather than going at once, so one is put up beforehand).
    auto tipAt = [window](int column) {
        const QModelIndex cell = window->ListView1->model()->index(0, column);
        const QPoint at = window->ListView1->visualRect(cell).center();
        const QPoint global = window->ListView1->viewport()->mapToGlobal(at);
        // A "-" tip is put up first. If hovering the cell brings no tip, "-" is still what
        // QToolTip::text() reports.
        QToolTip::showText(global, QStringLiteral("-"));
        QHelpEvent help(QEvent::ToolTip, at, global);
        QApplication::sendEvent(window->ListView1->viewport(), &help);
        return QToolTip::text().toStdString();
    };
    header->resizeSection(0, 200);
    EXPECT_EQ(tipAt(0), dir / longName);
    // The "File" cell fits its column, so no tip replaces the placeholder.
    EXPECT_EQ(tipAt(1), "-") << "\"File\" shows whole";
    header->resizeSection(0, 5000);
    // At 5000 pixels the whole path fits, so the name cell gets no tip either.
    EXPECT_EQ(tipAt(0), "-");
    // Hiding the tip keeps it from carrying into later tests.
    QToolTip::hideText();
}

TEST_F(AdvancedSearchTest, NameThatIsNotUtf8ReachesTheFileListAsTheSameFile)
{
    // The file name holds a byte that is not valid UTF-8.
    dir.Write("tree/caf\xE9.txt", "x");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    ChooseFolder(window, dir / "tree");
    SearchAndWait(window);
    QTest::mouseClick(window->BitBtn3, Qt::LeftButton);
    ASSERT_EQ(form->FileCount(), 1u);
    // Converting the stored path back yields the same bytes as the name on disk, so the list entry
    // names the very file that was found.
    EXPECT_EQ(ToNativePath(form->FileEntry(0).path), dir / "tree/caf\xE9.txt");
    EXPECT_EQ(form->FileEntry(0).textColor, EntryColor::Black);
}

// Dark and light pictures of a finished search with sizes and icons.
TEST_F(AdvancedSearchTest, Screenshots)
{
    dir.Write("tree/readme.txt", std::string(1500, 'r'));
    dir.Write("tree/photo.png", std::string(20000, 'p'));
    dir.Write("tree/script.sh", "#!/bin/sh\n");
    dir.Write("tree/docs/manual.pdf", std::string(3 * 1024 * 1024, 'm'));
    dir.Write("tree/docs/.hidden", "h");
    auto* window = OpenSearchWindow();
    ASSERT_NE(window, nullptr);
    // CheckBox1 adds sizes to the picture, and CheckBox4 is checked so the picture shows that
    // option as well.
    window->CheckBox1->setChecked(true);
    window->CheckBox4->setChecked(true);
    ChooseFolder(window, dir / "tree");
    SearchAndWait(window);
    // Two clicks on the name column leave it sorted ascending.
    ClickHeader(window, 0);
    ClickHeader(window, 0);
    window->ListView1->selectRow(1);
    SaveScreenshot(window, "advanced_search_light");

    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    QApplication::processEvents();
    SaveScreenshot(window, "advanced_search_dark");
    // Black on a light button face; on a dark one the palette's own light text.
    EXPECT_EQ(window->BitBtn3->palette().color(QPalette::ButtonText), QColor(230, 230, 230));
    QApplication::setPalette(light);
    QApplication::processEvents();
    // The black-text check applies only when the button face is light, with a lightness of at
    // least 128.
    if (light.color(QPalette::Button).lightness() >= 128) {
        EXPECT_EQ(window->BitBtn3->palette().color(QPalette::ButtonText), QColor(Qt::black));
    }
}

}  // namespace
}  // namespace sorvane::testing
