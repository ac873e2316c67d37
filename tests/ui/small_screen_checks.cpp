// Every window of the program on a 1280 x 800 screen at a scale factor of 2
// (see small_screen_main.cpp): each lies inside the screen's available area
// with its frame, giving up size where its design does not fit, and what it
// gives up leaves its controls usable. And every window as a screen reader
// reads it: each control the keyboard reaches has a name and a role.
#include "filelist/file_list.h"
#include "identity/identity.h"
#include "files/fileio.h"
#include "ui/about_box.h"
#include "ui/advanced_search_form.h"
#include "ui/feedback_form.h"
#include "ui/file_list_box.h"
#include "ui/form_widgets.h"
#include "ui/new_ver_form.h"
#include "ui/results_form.h"
#include "ui/screen_fit.h"
#include "ui_test_support.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace sorvane::testing {
namespace {

std::string Describe(const QRect& rect)
{
    std::ostringstream text;
    text << rect.width() << " x " << rect.height() << " at (" << rect.x() << ", " << rect.y() << ")";
    return text.str();
}

class SmallScreenTest;

struct WindowRow {
    const char* name;
    // Opens the window from the fixture's main window and hands it to
    // `check` while it is shown.
    std::function<void(SmallScreenTest& test, const std::function<void(QWidget*)>& check)> open;
};

void PrintTo(const WindowRow& row, std::ostream* out) { *out << row.name; }

class SmallScreenTest : public FormTest, public ::testing::WithParamInterface<WindowRow> {
public:
    using FormTest::dir;
    using FormTest::form;
    using FormTest::page;
};

TEST(SmallScreen, TheDesktopHasSixHundredAndFortyByFourHundredOfTheProgramsPixels)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->devicePixelRatio(), 2.0);
    EXPECT_EQ(screen->availableGeometry(), QRect(0, 0, 640, 400));
}

TEST_P(SmallScreenTest, TheWindowLiesInsideTheAvailableAreaWithItsFrame)
{
    int checked = 0;
    GetParam().open(*this, [&](QWidget* window) {
        ++checked;
        // Once the events of its showing have run, the frame it has is final.
        QApplication::processEvents();
        const QRect available = window->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << GetParam().name << ": " << Describe(window->frameGeometry()) << " on " << Describe(available);
        EXPECT_GE(window->width(), window->minimumSizeHint().width());
        EXPECT_GE(window->height(), window->minimumSizeHint().height());
        SaveScreenshot(window, std::string("small_screen_") + GetParam().name + "_light");
        const QPalette light = QApplication::palette();
        QApplication::setPalette(DarkPalette());
        QApplication::processEvents();
        SaveScreenshot(window, std::string("small_screen_") + GetParam().name + "_dark");
        QApplication::setPalette(light);
        QApplication::processEvents();
    });
    EXPECT_EQ(checked, 1);
}

// Answers the next modal window of type W with the check, then closes it.
template <class W>
std::unique_ptr<Answerer> CheckModal(const std::function<void(QWidget*)>& check)
{
    return WhenModal<W>([check](W* window) {
        check(window);
        window->close();
    });
}

TAdvancedFileSearchForm* OpenSearchWindow(TAppForm& form)
{
    AppFormPage::Of(form).AddFilesAdvanced2->trigger();
    const auto windows = form.findChildren<TAdvancedFileSearchForm*>();
    if (windows.isEmpty())
        return nullptr;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(windows.last()));
    return windows.last();
}

const WindowRow kWindowRows[] = {
    {"MainWindow",
     [](SmallScreenTest& test, const std::function<void(QWidget*)>& check) {
         TAppForm* form = test.form.get();
         check(form);
         // What the window gave up came out of the Find and Replace strips;
         // the list keeps its least rows and the status bar is the lowest strip.
         EXPECT_LT(form->height(), 501);
         EXPECT_GE(test.page->ListBox1->height(), test.page->ListBox1->HeightForRows(FileListBox::kLeastRows));
         EXPECT_GE(test.page->FindStrip->height(), test.page->FindStrip->minimumSizeHint().height());
         EXPECT_GE(test.page->ReplaceStrip->height(), test.page->ReplaceStrip->minimumSizeHint().height());
         EXPECT_EQ(test.page->StatusBar1->mapTo(form, QPoint(0, test.page->StatusBar1->height())).y(), form->height());
         EXPECT_TRUE(test.page->BitBtn1->isVisible());
     }},
    {"AddFilesAdvanced",
     [](SmallScreenTest& test, const std::function<void(QWidget*)>& check) {
         TAdvancedFileSearchForm* window = OpenSearchWindow(*test.form);
         ASSERT_NE(window, nullptr);
         check(window);
         EXPECT_LT(window->width(), 815);
         // The option boxes share the strip, their captions cut short with
         // the whole caption in the tooltip; the columns stay in the list.
         for (QCheckBox* box : {window->CheckBox3, window->CheckBox1, window->CheckBox4}) {
             EXPECT_LE(box->mapTo(window, QPoint(box->width(), 0)).x(), window->width()) << box->objectName().toStdString();
             if (box->width() < box->sizeHint().width()) {
                 EXPECT_EQ(box->toolTip(), box->text());
             }
         }
         const QHeaderView* header = window->ListView1->horizontalHeader();
         EXPECT_LE(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2),
                   window->ListView1->viewport()->width());
         EXPECT_TRUE(window->BitBtn3->isVisible());
         window->close();
     }},
    {"FolderPicker",
     [](SmallScreenTest& test, const std::function<void(QWidget*)>& check) {
         TAdvancedFileSearchForm* window = OpenSearchWindow(*test.form);
         ASSERT_NE(window, nullptr);
         auto picker = CheckModal<QFileDialog>(check);
         QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
         EXPECT_EQ(picker->answered(), 1);
         window->close();
     }},
    {"AddFilesDialog",
     [](SmallScreenTest& test, const std::function<void(QWidget*)>& check) {
         auto dialog = CheckModal<QFileDialog>(check);
         test.page->AddFiles2->trigger();
         EXPECT_EQ(dialog->answered(), 1);
     }},
    {"ResultsDialog",
     [](SmallScreenTest& test, const std::function<void(QWidget*)>& check) {
         test.dir.Write("a.txt", "foo");
         AddPath(*test.form, test.dir.u16("a.txt"));
         test.form->SetFindText(u"foo");
         test.form->SetReplaceText(u"bar");
         auto results = CheckModal<TRF>(check);
         test.page->BitBtn1->click();
         ASSERT_TRUE(WaitForRunEnd(*test.form));
         EXPECT_EQ(results->answered(), 1);
     }},
    {"WarningBox",
     [](SmallScreenTest& test, const std::function<void(QWidget*)>& check) {
         AddPath(*test.form, test.dir.u16("a.txt"));
         auto warning = CheckModal<QMessageBox>(check);
         test.page->BitBtn1->click();  // with no Find text
         ASSERT_TRUE(WaitForRunEnd(*test.form));
         EXPECT_EQ(warning->answered(), 1);
     }},
    {"AboutBox",
     [](SmallScreenTest& test, const std::function<void(QWidget*)>& check) {
         auto about = CheckModal<TAboutBox>([check](QWidget* window) {
             check(window);
             auto* box = static_cast<TAboutBox*>(window);
             // What the box gave up was rain around the panel, which stays whole.
             EXPECT_TRUE(box->rect().contains(box->Panel1->geometry()));
         });
         test.page->About1->trigger();
         EXPECT_EQ(about->answered(), 1);
     }},
    {"FeedbackWindow",
     [](SmallScreenTest& test, const std::function<void(QWidget*)>& check) {
         auto feedback = CheckModal<TFeedbackForm>(check);
         test.page->SendFeedback1->trigger();
         EXPECT_EQ(feedback->answered(), 1);
     }},
    {"UpdateNotification",
     [](SmallScreenTest&, const std::function<void(QWidget*)>& check) {
         TNewVer::Options options;
         options.openUrl = [](const std::u16string&) {};
         options.pointerPosition = [] { return QPoint(-1000, -1000); };
         options.startTimers = false;
         TNewVer window({u"2.4", u"https://example.test/get/2.4"}, options);
         window.TimerStartTimer();
         ASSERT_TRUE(WaitUntil([&] { return window.isVisible() && window.size() == QSize(320, 68); }));
         check(&window);
     }},
};

// The control's kind as a screen reader says it.
std::string RoleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* name = roles.valueToKey(role);
    return name ? name : std::to_string(static_cast<int>(role));
}

// Every control of the window's accessibility tree that is shown, as
// "objectName | role | name", depth first; the ones the keyboard can reach
// must have a name and a role that says what they are.
void CheckNamed(QAccessibleInterface* node, std::vector<std::string>& table, int depth = 0)
{
    if (!node || depth > 40)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    const QString name = node->text(QAccessible::Name);
    QObject* object = node->object();
    const std::string id = object ? (object->objectName().isEmpty() ? std::string(object->metaObject()->className())
                                                                     : object->objectName().toStdString())
                                  : std::string("(item)");
    if (state.focusable) {
        EXPECT_FALSE(name.trimmed().isEmpty()) << id << " (" << RoleName(node->role()) << ") has no name";
        EXPECT_NE(node->role(), QAccessible::NoRole) << id;
        EXPECT_NE(node->role(), QAccessible::Client) << id << " says nothing of what it is";
        table.push_back(id + " | " + RoleName(node->role()) + " | " + name.toStdString());
    }
    // Rows of a list or a table are its content, not its controls.
    if (node->role() == QAccessible::List || node->role() == QAccessible::Table || node->role() == QAccessible::Tree)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        CheckNamed(node->child(i), table, depth + 1);
}

TEST_P(SmallScreenTest, EveryControlTheKeyboardReachesHasANameAndARole)
{
    int checked = 0;
    GetParam().open(*this, [&](QWidget* window) {
        ++checked;
        QApplication::processEvents();
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(root->text(QAccessible::Name).isEmpty()) << "the window's own name";
        std::vector<std::string> table;
        CheckNamed(root, table);
        // A notification never takes the focus: it has none to give.
        if (!window->testAttribute(Qt::WA_ShowWithoutActivating)) {
            EXPECT_FALSE(table.empty());
        }
        // The tree as a table, for the reader of the test's output.
        std::ofstream out(std::string(SORVANE_SCREENSHOT_DIR) + "/accessibility_" + GetParam().name + ".txt");
        for (const std::string& line : table)
            out << line << "\n";
    });
    EXPECT_EQ(checked, 1);
}

INSTANTIATE_TEST_SUITE_P(Windows, SmallScreenTest, ::testing::ValuesIn(kWindowRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane::testing
