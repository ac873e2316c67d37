// The main window's shape: strips, measures, focus order, menus, splitters,
// the texts and the drawing of the file list.
#include "filelist/file_list.h"
#include "identity/identity.h"
#include "files/fileio.h"
#include "ui/file_list_box.h"
#include "ui/form_widgets.h"
#include "ui/results_form.h"
#include "ui/screen_fit.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace sorvane::testing {
namespace {

// Returns a widget's top edge in its window's coordinates, so widgets with different parents can
// be compared.
int Top(QWidget* widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}

TEST_F(FormTest, StripsStandInOrderAtTheirHeights)
{
    // The window starts at 415 by 501.
    EXPECT_EQ(form->size(), QSize(415, 501));
    EXPECT_EQ(page->LabelFileList->height(), 13);
    EXPECT_EQ(page->ButtonRow->height(), 32);
    EXPECT_EQ(page->Splitter1->height(), 5);
    EXPECT_EQ(page->FindStrip->height(), 121);
    EXPECT_EQ(page->Splitter2->height(), 5);
    EXPECT_EQ(page->ReplaceStrip->height(), 93);
    EXPECT_EQ(page->BottomStrip->height(), 61);
    EXPECT_EQ(page->StatusBar1->height(), 19);
    EXPECT_EQ(page->BitBtn1->height(), 34);
    EXPECT_EQ(page->LabelFind->height(), 13);
    EXPECT_EQ(page->LabelReplace->height(), 13);
    // The list has whatever the menu bar and the fixed strips leave.
    EXPECT_EQ(page->ListBox1->height(), 501 - form->menuBar()->height() - (13 + 32 + 5 + 121 + 5 + 93 + 61 + 19));

    // The strips from top to bottom. Each one's bottom edge must meet the next one's top, with no
    // gap and no overlap.
    QWidget* order[] = {page->LabelFileList, page->ListBox1, page->ButtonRow, page->Splitter1, page->FindStrip,
                        page->Splitter2, page->ReplaceStrip, page->BottomStrip, page->StatusBar1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(Top(order[i]) + order[i]->height(), Top(order[i + 1])) << "strip " << i;
    // The status bar ends at the window's bottom edge.
    EXPECT_EQ(Top(page->StatusBar1) + page->StatusBar1->height(), form->height());
    EXPECT_TRUE(page->StatusBar1->isSizeGripEnabled());

    EXPECT_EQ(page->Button1->width(), 75);
    EXPECT_EQ(page->Button2->width(), 75);
    // QRect::right is the last pixel, hence the + 1. SpeedButton1 sits 12 pixels right of Button2,
    // 5 pixels down, and is 24 pixels square; SpeedButton2 touches it on the right.
    EXPECT_EQ(page->SpeedButton1->geometry(), QRect(page->Button2->geometry().right() + 1 + 12, 5, 24, 24));
    EXPECT_EQ(page->SpeedButton2->geometry(), QRect(page->SpeedButton1->geometry().right() + 1, 5, 24, 24));
    EXPECT_EQ(page->SpeedButton1->toolTip(), "Load source list from file...");
    EXPECT_EQ(page->SpeedButton2->toolTip(), "Save source list to file...");
    // Their widths, or wider where the font in use needs it to show the whole caption.
    const std::pair<QCheckBox*, int> boxes[] = {{page->CheckBoxCS, 135}, {page->CheckBoxMWW, 175},
                                                {page->CheckBoxRegex, 90}, {page->CheckBoxBU, 135},
                                                {page->CheckBoxDV, 137}};
    // Each box is as wide as the larger of its given width and its size hint. For example, if the
    // font needs 150 for CheckBoxCS, the box is 150 wide rather than 135.
    for (auto [box, width] : boxes)
        EXPECT_EQ(box->width(), std::max(width, box->sizeHint().width())) << box->objectName().toStdString();
    EXPECT_LT(page->CheckBoxCS->x(), page->CheckBoxMWW->x());
    EXPECT_LT(page->CheckBoxMWW->x(), page->CheckBoxRegex->x());
    // The Replace All Files button fills the bottom strip's width.
    EXPECT_EQ(page->BitBtn1->width(), page->BottomStrip->width());
}

TEST_F(FormTest, CaptionsAndFonts)
{
    EXPECT_EQ(page->LabelFileList->text(), "File List:");
    EXPECT_EQ(page->LabelFind->text(), "Find:");
    EXPECT_EQ(page->LabelReplace->text(), "Replace:");
    EXPECT_EQ(page->Button1->text(), "Add");
    EXPECT_EQ(page->Button2->text(), "Remove");
    EXPECT_EQ(page->CheckBoxCS->text(), "Case Sensitive");
    EXPECT_EQ(page->CheckBoxMWW->text(), "Match Whole Word Only");
    EXPECT_EQ(page->CheckBoxRegex->text(), "Use RegEx");
    EXPECT_EQ(page->CheckBoxBU->text(), "Backup modifying files");
    EXPECT_EQ(page->CheckBoxDV->text(), "Use Dynamic Variables");
    EXPECT_EQ(page->BitBtn1->text(), "Replace All Files");
    EXPECT_FALSE(page->BitBtn1->icon().isNull());
    // All five options start unchecked.
    for (QCheckBox* box : {page->CheckBoxCS, page->CheckBoxMWW, page->CheckBoxRegex, page->CheckBoxBU,
                           page->CheckBoxDV})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();

    // The form, the list and the big button set their sizes in pixels, so the test does not depend
    // on the screen's dots per inch.
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(page->ListBox1->font().pixelSize(), 11);
    EXPECT_EQ(page->BitBtn1->font().pixelSize(), 16);
    EXPECT_TRUE(page->BitBtn1->font().bold());
    // The find box does not wrap and always shows its horizontal scroll bar; the replace box
    // always shows its vertical scroll bar.
    EXPECT_EQ(page->Edit2->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(page->Edit2->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(page->Edit3->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(FormTest, FocusStartsOnTheListAndMovesTopToBottom)
{
    EXPECT_EQ(QApplication::focusWidget(), page->ListBox1);
    const std::vector<QWidget*> expected = {page->ListBox1,      page->Button1,       page->Button2,
                                            page->SpeedButton1,  page->SpeedButton2,  page->Edit2,
                                            page->CheckBoxCS,    page->CheckBoxMWW,   page->CheckBoxRegex,
                                            page->Edit3,         page->CheckBoxBU,    page->CheckBoxDV,
                                            page->BitBtn1};
    // Presses Tab on whatever has the focus, expected.size() - 1 = 12 times, and records each
    // widget reached.
    std::vector<QWidget*> reached = {QApplication::focusWidget()};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, expected);
}

// One expected menu item. A name of "-" marks a plain separator, and the row's other fields are
// then ignored.
struct MenuItemRow {
    const char* name;
    const char* caption;
    bool enabled;
    bool checked;
    bool icon;
};

TEST_F(FormTest, MenusHoldTheirItemsInOrder)
{
    // Compares the number of items first. An ASSERT inside the lambda only returns from the
    // lambda, so the next menu is still checked.
    auto check = [&](QMenu* menu, const std::vector<MenuItemRow>& rows) {
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(static_cast<std::size_t>(actions.size()), rows.size()) << menu->objectName().toStdString();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const MenuItemRow& row = rows[i];
            QAction* action = actions[static_cast<int>(i)];
            SCOPED_TRACE(row.name);
            if (std::string(row.name) == "-") {
                EXPECT_TRUE(action->isSeparator());
                continue;
            }
            EXPECT_EQ(action->objectName().toStdString(), row.name);
            EXPECT_EQ(action->text().toStdString(), row.caption);
            EXPECT_EQ(action->isEnabled(), row.enabled);
            EXPECT_EQ(action->isChecked(), row.checked);
            EXPECT_EQ(!action->icon().isNull(), row.icon);
        }
    };
    EXPECT_EQ(page->FileMenu->title(), "&File");
    check(page->FileMenu, {{"AddFiles2", "Add Files...", true, false, false},
                           {"AddFilesAdvanced2", "Add Files (Advanced)...", true, false, false},
                           {"-", "", true, false, false},
                           {"Loadsourcelistfromfile1", "Load source list from file...", true, false, true},
                           {"Savesourcelisttofile1", "Save source list to file...", true, false, true},
                           {"-", "", true, false, false},
                           {"KeepLineBreaks1", "Keep Line Breaks", true, false, false},
                           {"PreserveCase1", "Preserve Case", true, false, false},
                           {"-", "", true, false, false},
                           {"UndoLastRun1", "Undo Last Run...", true, false, false},
                           {"-", "", true, false, false},
                           {"Exit1", "Exit", true, false, true}});
    EXPECT_TRUE(page->KeepLineBreaks1->isCheckable());
    EXPECT_TRUE(page->PreserveCase1->isCheckable());
    EXPECT_EQ(page->HelpMenu->title(), "&Help");
    check(page->HelpMenu, {{"Help2", "Online Help", true, false, true},
                           {"-", "", true, false, false},
                           {"UpdateNotifications1", "Update Notifications", false, true, false},
                           {"UpdateNotificationsBar", "", true, false, false},
                           {"SendFeedback1", "Send Feedback...", true, false, true},
                           {"About1", "About...", true, false, true}});
    EXPECT_TRUE(page->UpdateNotificationsBar->isSeparator());
    // Pops up each menu under the menu bar to take its screenshot, then hides it.
    for (QMenu* menu : {page->FileMenu, page->HelpMenu}) {
        menu->popup(form->mapToGlobal(QPoint(0, form->menuBar()->height())));
        ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
        SaveScreenshot(menu, "menu_" + menu->title().remove(QLatin1Char('&')).toLower().toStdString());
        menu->hide();
    }
    EXPECT_EQ(page->Help2->shortcut(), QKeySequence(Qt::Key_F1));
    check(page->PopupMenuAdd, {{"AddFiles1", "Add Files...", true, false, false},
                               {"AddFilesAdvanced1", "Add Files (Advanced)...", true, false, false}});
    check(page->PopupMenuRemove, {{"RemoveS1", "Remove Selected", true, false, false},
                                  {"RemoveA1", "Remove All", true, false, false}});
    check(page->PopupMenu1, {{"OpenFile1", "Open File", true, false, false},
                             {"OpenFileLocation1", "Open File Location", true, false, false},
                             {"OpenwithNotepad1", "Open with Notepad", true, false, false},
                             {"-", "", true, false, false},
                             {"Copy1", "Copy All", true, false, false},
                             {"Paste1", "Paste", true, false, false},
                             {"DeleteSelected1", "Remove Selected", true, false, false},
                             {"RemoveAll1", "Remove All", true, false, false}});
}

TEST_F(FormTest, TheMenuBarIsReachedFromTheKeyboard)
{
    struct KeyRow {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QMenu* opens;
    };
    // F10 opens the first menu, File. All three keys are sent to the list, to show they work with
    // a child widget focused.
    const KeyRow rows[] = {{"Alt+F", Qt::Key_F, Qt::AltModifier, page->FileMenu},
                           {"Alt+H", Qt::Key_H, Qt::AltModifier, page->HelpMenu},
                           {"F10", Qt::Key_F10, Qt::NoModifier, page->FileMenu}};
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        QMenu* opened = nullptr;
        // Records which menu opened and closes it, so the next key starts with no menu open.
        auto closer = WhenPopup([&](QMenu* menu) {
            opened = menu;
            menu->close();
        });
        QTest::keyClick(page->ListBox1, row.key, row.modifiers);
        EXPECT_TRUE(WaitUntil([&] { return closer->answered() == 1; }));
        EXPECT_EQ(opened, row.opens);
        // Lets the closed menu and the menu bar settle before the next key is pressed.
        QApplication::processEvents();
    }
}

TEST_F(FormTest, TabLeavesTheTextBoxesAndControlTabTypesATab)
{
    page->Edit2->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return page->Edit2->hasFocus(); }));
    // Ctrl+Tab types a tab character into the box.
    QTest::keyClick(page->Edit2, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->FindText(), u"\t");
    // A plain Tab adds nothing to the text and moves the focus to the next widget in order, the
    // Case Sensitive box.
    QTest::keyClick(page->Edit2, Qt::Key_Tab);
    EXPECT_EQ(form->FindText(), u"\t");
    EXPECT_TRUE(page->CheckBoxCS->hasFocus());
}

TEST_F(FormTest, EveryWindowShowsTheProgramsIcon)
{
    EXPECT_FALSE(form->windowIcon().isNull());
    // The icon must yield a real 32 by 32 pixmap, not merely be non-null.
    EXPECT_FALSE(form->windowIcon().pixmap(32, 32).isNull());
    TRF results(form.get());
    // Equal cache keys mean the TRF window uses the form's own icon data, not merely one that
    // looks the same.
    EXPECT_EQ(results.windowIcon().cacheKey(), form->windowIcon().cacheKey());
    // The window's frame, title bar included, starts inside the screen's available area.
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
}

// One case: the rectangle asked for, the screen's available area, and where the window must end
// up.
struct PlaceRow {
    const char* name;
    QRect wanted;
    QRect available;
    QRect placed;
};

class PlaceInsideTest : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(PlaceInsideTest, KeepsTheWindowOnTheScreen)
{
    EXPECT_EQ(PlaceInside(GetParam().wanted, GetParam().available), GetParam().placed);
}

// Worked cases: 1000 + 415 passes 1280, so x becomes 1280 - 415 = 865, and 600 + 501 passes 1024,
// so y becomes 523. A y of -60 becomes 0 and a height of 501 is cut to 384. A y of 5 above a panel
// moves to 27. An x of 1800 moves onto the second screen's left edge at 1920.
INSTANTIATE_TEST_SUITE_P(
    Screens, PlaceInsideTest,
    ::testing::Values(
        PlaceRow{"FitsAndStays", QRect(100, 100, 415, 501), QRect(0, 0, 1920, 1080), QRect(100, 100, 415, 501)},
        PlaceRow{"TallerThanTheScreen", QRect(200, -60, 415, 501), QRect(0, 0, 683, 384), QRect(200, 0, 415, 384)},
        PlaceRow{"BelowAPanelAtTheTop", QRect(10, 5, 415, 501), QRect(0, 27, 1280, 773), QRect(10, 27, 415, 501)},
        PlaceRow{"PastTheRightAndBottom", QRect(1000, 600, 415, 501), QRect(0, 0, 1280, 1024),
                 QRect(865, 523, 415, 501)},
        PlaceRow{"SecondScreen", QRect(1800, 100, 415, 501), QRect(1920, 0, 1280, 1024),
                 QRect(1920, 100, 415, 501)}),
    [](const auto& row) { return std::string(row.param.name); });

// One case for FitOnScreen: the size asked for, the least size, the frame's margins, the available
// area, the size expected, and whether the framed window fits inside.
struct FitRow {
    const char* name;
    QSize wanted, minimum;
    QMargins frame;
    QRect available;
    QSize fitted;
    bool inside;  // otherwise the frame's top-left corner is at the area's
};

// Lets GoogleTest print a case by its name instead of its bytes.
void PrintTo(const FitRow& row, std::ostream* out) { *out << row.name; }

class FitOnScreenTest : public ::testing::TestWithParam<FitRow> {};

// A window's size on a screen and its place there, centred with its frame.
TEST_P(FitOnScreenTest, TheFrameLiesOnTheAvailableArea)
{
    const FitRow& row = GetParam();
    // The fitted size is then placed by CentredOnScreen, and the frame's margins are added to the
    // result to get the outer rectangle.
    const QSize size = FitOnScreen(row.wanted, row.minimum, row.frame, row.available);
    EXPECT_EQ(size, row.fitted);
    const QRect client = CentredOnScreen(size, row.frame, row.available);
    EXPECT_EQ(client.size(), size);
    const QRect outer = client.marginsAdded(row.frame);
    if (row.inside) {
        EXPECT_TRUE(row.available.contains(outer));
        // The centres may differ by one pixel, since an odd leftover cannot be split evenly.
        EXPECT_LE(std::abs(outer.center().x() - row.available.center().x()), 1);
        EXPECT_LE(std::abs(outer.center().y() - row.available.center().y()), 1);
    } else {
        // When the least size with its frame is larger than the area, the outer frame is pinned to
        // the area's top-left corner.
        EXPECT_EQ(outer.topLeft(), row.available.topLeft()) << "the title bar stays within reach";
    }
}

// Worked cases: in ScaleTwoWithAPanel, a 30 pixel panel at scale 2 is 15 logical pixels, leaving
// 640 by 385. The frame takes 1 + 1 across and 19 + 1 down, so 815 by 459 becomes 638 by 365. In
// OnlyTheHeightIsShort, 400 - 20 = 380. In SmallerThanTheMinimum, the size stays at the minimum of
// 700 by 420.
INSTANTIATE_TEST_SUITE_P(
    Screens, FitOnScreenTest,
    ::testing::Values(
        FitRow{"RoomEnough", {415, 501}, {200, 300}, {4, 30, 4, 4}, {0, 0, 1920, 1080}, {415, 501}, true},
        // 1280 x 800 at a scale of 2, with a panel of 30 device pixels at the top.
        FitRow{"ScaleTwoWithAPanel", {815, 459}, {231, 265}, {1, 19, 1, 1}, {0, 15, 640, 385}, {638, 365}, true},
        FitRow{"OnlyTheHeightIsShort", {415, 501}, {250, 320}, {1, 19, 1, 1}, {0, 0, 640, 400}, {415, 380}, true},
        FitRow{"SmallerThanTheMinimum", {815, 459}, {700, 420}, {1, 19, 1, 1}, {0, 0, 640, 400}, {700, 420}, false},
        FitRow{"SecondScreen", {446, 374}, {350, 291}, {2, 24, 2, 2}, {1920, 0, 1280, 800}, {446, 374}, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FormTest, F1OpensTheHelpPageFromAnywhereInTheWindow)
{
    // F1 is pressed in the find box and in the list; each press records one opened URL.
    QTest::keyClick(page->Edit2, Qt::Key_F1);
    QTest::keyClick(page->ListBox1, Qt::Key_F1);
    ASSERT_EQ(openedUrls.size(), 2u);
    const std::u16string suffix = u"/help/sorvane/";
    EXPECT_EQ(openedUrls[0].substr(0, 7), u"http://");
    EXPECT_EQ(openedUrls[0].substr(openedUrls[0].size() - suffix.size()), suffix);
}

TEST_F(FormTest, SplittersKeepRoomForTheirStripsContentsAndFourRowsForTheList)
{
    const int list = page->ListBox1->height();
    // The list keeps four whole rows (and never less than 30 pixels).
    const int listLeast = std::max(30, page->ListBox1->HeightForRows(FileListBox::kLeastRows));
    EXPECT_GE(listLeast, 4 * 13);
    const int find = page->FindStrip->height();
    const int replace = page->ReplaceStrip->height();
    // Label, one line of text above the scroll bar, and the option row whole.
    const int findLeast = page->FindStrip->minimumSizeHint().height();
    const int replaceLeast = std::max(30, page->ReplaceStrip->minimumSizeHint().height());
    // The find strip's least height covers a 13 pixel label, one line of text and the 28 pixel
    // option row.
    EXPECT_GE(findLeast, 13 + page->Edit2->fontMetrics().lineSpacing() + 28);
    // The strip must start above its least height, or the downward drag below would have no room
    // to move.
    EXPECT_LT(findLeast, find);

    // Dragging Splitter1 up by 40 moves exactly 40 pixels from the list to the find strip and
    // leaves the replace strip alone.
    DragBy(page->Splitter1, Qt::LeftButton, QPoint(0, -40));
    EXPECT_EQ(page->FindStrip->height(), find + 40);
    EXPECT_EQ(page->ListBox1->height(), list - 40);
    EXPECT_EQ(page->ReplaceStrip->height(), replace);

    // A drag far past the limit stops with the list at its least height; the find strip gets
    // everything the list gave up.
    DragBy(page->Splitter1, Qt::LeftButton, QPoint(0, -1000));
    EXPECT_EQ(page->ListBox1->height(), listLeast);
    EXPECT_EQ(page->FindStrip->height(), find + list - listLeast);

    // Dragging far down stops with the find strip at its least height, and the freed pixels go to
    // the list.
    DragBy(page->Splitter1, Qt::LeftButton, QPoint(0, 1000));
    EXPECT_EQ(page->FindStrip->height(), findLeast);
    EXPECT_EQ(page->ListBox1->height(), list + find - findLeast);
    // At its lowest the strip's parts still stand one below the other, whole.
    EXPECT_EQ(page->LabelFind->geometry().bottom() + 1, page->Edit2->geometry().top());
    EXPECT_GE(page->Edit2->viewport()->height(), page->Edit2->fontMetrics().lineSpacing());
    EXPECT_EQ(page->CheckBoxCS->parentWidget()->geometry().bottom() + 1, page->FindStrip->height());
    EXPECT_EQ(page->CheckBoxCS->parentWidget()->height(), 28);
    SaveScreenshot(form.get(), "main_window_find_strip_lowest");

    // Splitter2 dragged far up first takes the list down to its least height while the find strip
    // stays at its least, so the replace strip gains replace + list + find - findLeast -
    // listLeast.
    DragBy(page->Splitter2, Qt::LeftButton, QPoint(0, -1000));
    EXPECT_EQ(page->ListBox1->height(), listLeast);
    EXPECT_EQ(page->ReplaceStrip->height(), replace + list + find - findLeast - listLeast);
    EXPECT_EQ(page->FindStrip->height(), findLeast);

    // Dragging far down stops with the replace strip at its least height, and the status bar still
    // ends at the window's bottom.
    DragBy(page->Splitter2, Qt::LeftButton, QPoint(0, 1000));
    EXPECT_EQ(page->ReplaceStrip->height(), replaceLeast);
    EXPECT_EQ(Top(page->StatusBar1) + page->StatusBar1->height(), form->height());

    // A taller window gives all of its new height to the list.
    const int listBefore = page->ListBox1->height();
    form->resize(form->width(), form->height() + 100);
    EXPECT_TRUE(WaitUntil([&] { return page->ListBox1->height() == listBefore + 100; }));
    EXPECT_EQ(page->ReplaceStrip->height(), replaceLeast);
}

// One case: the text given to the box and the text expected back from it.
struct TextRow {
    const char* name;
    std::u16string set;
    std::u16string get;
};

TEST_F(FormTest, TextsReadWithCrLfWhateverBreaksTheyWereSetWith)
{
    // Each kind of line break comes back as CR LF. A break at the end, blank lines and a no-break
    // space are kept, and empty stays empty.
    const std::vector<TextRow> rows = {
        {"lone CR", u"a\rb", u"a\r\nb"},
        {"lone LF", u"a\nb", u"a\r\nb"},
        {"CR LF", u"a\r\nb", u"a\r\nb"},
        {"break at the end kept", u"a\r\n", u"a\r\n"},
        {"blank lines", u"\r\n\r\nx", u"\r\n\r\nx"},
        {"no-break space kept", u"a\u00A0b", u"a\u00A0b"},
        {"empty", u"", u""},
    };
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Both the find box and the replace box are checked with every case.
        form->SetFindText(row.set);
        EXPECT_EQ(form->FindText(), row.get);
        form->SetReplaceText(row.set);
        EXPECT_EQ(form->ReplaceText(), row.get);
    }

    form->SetFindText(u"");
    page->Edit2->setFocus();
    // A Return typed by the user also comes back as CR LF.
    QTest::keyClicks(page->Edit2, "ab");
    QTest::keyClick(page->Edit2, Qt::Key_Return);
    QTest::keyClicks(page->Edit2, "c");
    EXPECT_EQ(form->FindText(), u"ab\r\nc");
}

TEST_F(FormTest, HintAndCaptionShowLoneCarriageReturnsAsLineBreaks)
{
    // The lone CRs in the hint become newlines in the check box's tooltip. Boxes given no hint
    // have no tooltip.
    form->SetDynamicVariablesHint(u"$fullfilename\r$filedir\r$file");
    EXPECT_EQ(page->CheckBoxDV->toolTip(), "$fullfilename\n$filedir\n$file");
    EXPECT_TRUE(page->CheckBoxCS->toolTip().isEmpty());
    form->SetCaption(u"ZANDREL - Sorvane");
    EXPECT_EQ(form->windowTitle(), "ZANDREL - Sorvane");
}

TEST_F(FormTest, EntriesAreDrawnInTheirOwnColourSelectedOrNot)
{
    dir.Write("report.txt", "x");
    dir.Write("notes.txt", "x");
    AddPath(*form, Path("report.txt"));
    AddPath(*form, Path("missing.txt"));
    AddPath(*form, Path("notes.txt"));
    // The two missing files, rows 1 and 3, are to be drawn red.
    AddPath(*form, Path("gone/also missing.txt"));
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 4; }));

    const QModelIndex red = page->ListBox1->model()->index(1, 0);
    const QRect row = page->ListBox1->visualRect(red);
    EXPECT_EQ(row.height(), 13);
    // Selects red row 1, so its red must show on the selection colour.
    QTest::mouseClick(page->ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(form->SelectedFiles(), std::vector<std::size_t>{1});
    EXPECT_EQ(form->CurrentFile(), 1);
    page->Edit2->setFocus();  // the selection keeps its colour without the focus
    ASSERT_TRUE(WaitUntil([&] { return !page->ListBox1->hasFocus(); }));

    // The picture is in device pixels; ratio scales the view's logical coordinates to them on
    // high-DPI screens.
    const QImage image = page->ListBox1->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // Counts the pixels in a rectangle that match the predicate. right() and bottom() are
    // inclusive, hence the + 1 in each bound.
    auto count = [&](QRect rect, auto predicate) {
        int n = 0;
        for (int y = int(rect.top() * ratio); y < int((rect.bottom() + 1) * ratio); ++y)
            for (int x = int(rect.left() * ratio); x < int((rect.right() + 1) * ratio); ++x)
                n += predicate(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    const QColor highlight = page->ListBox1->palette().color(QPalette::Active, QPalette::Highlight);
    // A strict red test, for red text on the list's plain background.
    auto reddish = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    // On the selection the red is as dark (or light) as it must be to stay readable.
    auto redHue = [](QColor c) { return c.red() > 40 && c.red() > 2 * c.green() && c.red() > 2 * c.blue(); };
    EXPECT_GT(count(row, redHue), 10) << "the selected red entry is drawn red";
    const QRect unselectedRed = page->ListBox1->visualRect(page->ListBox1->model()->index(3, 0));
    EXPECT_GT(count(unselectedRed, reddish), 10);
    // Right of the text, the row shows the selection colour.
    const QColor background = image.pixelColor(int((row.right() - 4) * ratio), int(row.center().y() * ratio));
    // (within rounding: the backing store may hold fewer bits per channel)
    EXPECT_LE(std::abs(background.red() - highlight.red()) + std::abs(background.green() - highlight.green()) +
                  std::abs(background.blue() - highlight.blue()),
              6)
        << "on the selection colour " << background.name().toStdString() << " vs " << highlight.name().toStdString();
    const QRect black = page->ListBox1->visualRect(page->ListBox1->model()->index(0, 0));
    // The row of an existing file has no red pixels and more than 10 dark text pixels.
    EXPECT_EQ(count(black, reddish), 0);
    EXPECT_GT(count(black, [](QColor c) { return c.lightness() < 60; }), 10);
    // The text starts 2 px in: the first columns stay clear.
    EXPECT_EQ(count(QRect(black.left(), black.top(), 2, black.height()), [](QColor c) { return c.lightness() < 60; }),
              0);

    SaveScreenshot(form.get(), "main_window");
}

// How long this takes is measured by bench/list_view_bench.cpp.
TEST_F(FormTest, AMillionEntriesFillScrollAndGo)
{
    // Appends one million distinct paths, file-0 to file-999999, straight to the form without
    // touching the disk.
    constexpr std::size_t kCount = 1000000;
    for (std::size_t i = 0; i < kCount; ++i) {
        std::u16string path = u"/data/archive/file-";
        for (char c : std::to_string(i))
            path.push_back(static_cast<char16_t>(c));
        form->AppendFile({std::move(path), EntryColor::Black});
    }
    // The model may take time to catch up with the entries, so its row count is waited for.
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == static_cast<int>(kCount); }));
    // Scrolling to the bottom, moving the current entry to the middle and then to the last row,
    // and repainting each time makes the view draw rows far down the list.
    page->ListBox1->scrollToBottom();
    form->SetCurrentFile(static_cast<std::ptrdiff_t>(kCount / 2));
    page->ListBox1->viewport()->repaint();
    form->SetCurrentFile(static_cast<std::ptrdiff_t>(kCount - 1));
    page->ListBox1->viewport()->repaint();
    EXPECT_EQ(form->CurrentFile(), static_cast<std::ptrdiff_t>(kCount - 1));

    // Selecting all rows gives one million selected entries, and removing them must leave the
    // model with no rows.
    page->ListBox1->selectAll();
    EXPECT_EQ(form->SelectedFiles().size(), kCount);
    form->RemoveSelectedFiles();
    EXPECT_EQ(page->ListBox1->model()->rowCount(), 0);
}

}  // namespace
}  // namespace sorvane::testing
