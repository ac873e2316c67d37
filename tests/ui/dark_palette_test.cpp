// The main window and the results dialog under a light and a dark palette:
// every text the program colours itself stays readable on its background.
#include "filelist/file_list.h"
#include "ui/advanced_search_form.h"
#include "ui/file_list_box.h"
#include "ui/form_widgets.h"
#include "ui/results_form.h"
#include "ui/ui_text.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>

namespace sorvane::testing {
namespace {

struct PaletteRow {
    const char* name;
    bool dark;
};

class PaletteTest : public FormTest, public ::testing::WithParamInterface<PaletteRow> {
protected:
    void SetUp() override
    {
        previous_ = QApplication::palette();
        if (GetParam().dark)
            QApplication::setPalette(DarkPalette());
        FormTest::SetUp();
    }
    void TearDown() override
    {
        FormTest::TearDown();
        QApplication::setPalette(previous_);
    }
    std::string Shot(const std::string& name) const { return name + (GetParam().dark ? "_dark" : "_light"); }

private:
    QPalette previous_;
};

// How many pixels of `rect` in `image` have at least the readable contrast
// against `background`: the cores of the text's strokes (a small face's
// strokes are mostly anti-aliased edges).
int ReadablePixels(const QImage& image, QRect rect, const QColor& background)
{
    const qreal ratio = image.devicePixelRatio();
    int n = 0;
    for (int y = int(rect.top() * ratio); y < int((rect.bottom() + 1) * ratio); ++y)
        for (int x = int(rect.left() * ratio); x < int((rect.right() + 1) * ratio); ++x)
            n += ContrastRatio(image.pixelColor(x, y), background) >= 4.5 ? 1 : 0;
    return n;
}

TEST_P(PaletteTest, ListEntriesAndCountsStayReadable)
{
    dir.Write("present.txt", "x");
    AddPath(*form, Path("present.txt"));
    AddPath(*form, Path("missing.txt"));
    AddPath(*form, Path("also missing.txt"));
    AddPath(*form, Path("another missing.txt"));
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 4; }));
    page->ListBox1->selectionModel()->select(page->ListBox1->model()->index(2, 0), QItemSelectionModel::Select);
    page->ListBox1->selectionModel()->select(page->ListBox1->model()->index(3, 0), QItemSelectionModel::Select);
    form->SetFindText(u"old text");
    form->SetReplaceText(u"new text");

    const QPalette palette = page->ListBox1->palette();
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    struct Case {
        const char* name;
        EntryColor color;
        bool selected;
        QColor background;
    } cases[] = {{"black entry", EntryColor::Black, false, base},
                 {"red entry", EntryColor::Red, false, base},
                 {"selected red entry", EntryColor::Red, true, highlight}};
    for (const Case& c : cases) {
        const QColor text = TFileListDelegate::TextColor(c.color, palette, c.selected);
        EXPECT_GE(ContrastRatio(text, c.background), 4.5) << c.name << ": " << text.name().toStdString();
        if (c.color == EntryColor::Red) {
            // A red, or on a dark selection the light red that reads on it.
            const int hue = text.hslHue();
            EXPECT_TRUE((hue <= 10 || hue >= 350) && text.red() >= text.green() + 40) << text.name().toStdString();
        }
    }

    // What is drawn: every row's text has readable strokes on its own background.
    const QImage image = page->ListBox1->viewport()->grab().toImage();
    for (int row = 0; row < 4; ++row) {
        const QRect rect = page->ListBox1->visualRect(page->ListBox1->model()->index(row, 0));
        EXPECT_GE(ReadablePixels(image, rect, row >= 2 ? highlight : base), 3) << "row " << row;
    }
    SaveScreenshot(form.get(), Shot("main_window"));

    TRF results(form.get());
    results.SetCounts(1234, 56);
    const QColor counts = results.Label3->palette().color(QPalette::WindowText);
    const QColor dialog = results.palette().color(QPalette::Window);
    EXPECT_GE(ContrastRatio(counts, dialog), 4.5) << counts.name().toStdString();
    EXPECT_EQ(results.Label4->palette().color(QPalette::WindowText), counts);
    EXPECT_NE(counts, results.Label1->palette().color(QPalette::WindowText)) << "the counts stand out";
    results.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&results));
    const QImage dialogImage = results.grab().toImage();
    EXPECT_GE(ReadablePixels(dialogImage, results.Label3->geometry(), dialog), 3);
    SaveScreenshot(&results, Shot("results"));
}

TEST_P(PaletteTest, TheWindowDuringARun)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        dir.Write(name, "old text");
    for (const char* name : {"a.txt", "b.txt", "missing.txt", "c.txt"})
        AddPath(*form, Path(name));
    form->SetFindText(u"old text");
    form->SetReplaceText(u"new text");
    QString duringRun;
    auto failure = WhenModal<QMessageBox>([&](QMessageBox* box) {
        duringRun = page->StatusBar1->currentMessage();
        SaveScreenshot(form.get(), Shot("main_window_during_run"));
        ClickBoxButton(box, QMessageBox::Ok);
    });
    auto results = WhenModal<TRF>([&](TRF* dialog) {
        SaveScreenshot(dialog, Shot("results_after_run"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    page->BitBtn1->click();
    ASSERT_TRUE(WaitForRunEnd(*form));
    EXPECT_EQ(duringRun, "Replacing 3 of 4 files, 2 replaced");
    EXPECT_EQ(results->answered(), 1);
}

// The advanced search window's buttons: "Add to List" greys while a search
// runs (its own black text is for when it can be pressed), and the magnifier
// of "Search" stands out from the button's face.
TEST_P(PaletteTest, SearchWindowButtonsShowTheirState)
{
    for (int i = 0; i < 50; ++i)
        dir.Write("tree/f" + std::to_string(i), "");
    page->AddFilesAdvanced2->trigger();
    const auto windows = form->findChildren<TAdvancedFileSearchForm*>();
    ASSERT_EQ(windows.size(), 1);
    TAdvancedFileSearchForm* window = windows.first();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->AddMyFolder(dir.u16("tree"));

    // The face "Add to List" is drawn on, and how many of its pixels stand out
    // from it as text does.
    auto ink = [window](QPalette::ColorGroup group) {
        const QColor face = window->BitBtn3->palette().color(group, QPalette::Button);
        const QImage image = window->BitBtn3->grab().toImage();
        return ReadablePixels(image, window->BitBtn3->rect().adjusted(4, 4, -4, -4), face);
    };
    window->BitBtn2->click();
    ASSERT_FALSE(window->BitBtn3->isEnabled()) << "searching";
    EXPECT_EQ(window->BitBtn3->palette().color(QPalette::Disabled, QPalette::ButtonText),
              QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText));
    const int disabledInk = ink(QPalette::Disabled);
    SaveScreenshot(window, Shot("advanced_search_searching"));
    ASSERT_TRUE(WaitUntil([&] { return window->BitBtn2->text() == "Start"; }));
    ASSERT_TRUE(window->BitBtn3->isEnabled());
    const int enabledInk = ink(QPalette::Active);
    EXPECT_GT(enabledInk, 20);
    EXPECT_LT(disabledInk, enabledInk / 10) << "disabled, the caption no longer reads like a live button's";

    // The handle of the magnifier, the lower right of the picture, against
    // the button's face.
    const qreal ratio = window->BitBtn2->devicePixelRatioF();
    const QImage glyph = window->BitBtn2->icon().pixmap(QSize(16, 16), ratio).toImage();
    const QColor face = window->BitBtn2->palette().color(QPalette::Active, QPalette::Button);
    int handle = 0, standing = 0;
    for (int y = int(10 * ratio); y < glyph.height(); ++y)
        for (int x = int(10 * ratio); x < glyph.width(); ++x) {
            const QColor pixel = glyph.pixelColor(x, y);
            if (pixel.alpha() < 200)
                continue;
            ++handle;
            standing += ContrastRatio(pixel, face) >= 3 ? 1 : 0;
        }
    ASSERT_GT(handle, 5);
    EXPECT_GE(standing * 10, handle * 9) << standing << " of " << handle << " pixels of the handle stand out";
    SaveScreenshot(window, Shot("advanced_search_found"));
    window->close();
}

INSTANTIATE_TEST_SUITE_P(Palettes, PaletteTest, ::testing::Values(PaletteRow{"Light", false}, PaletteRow{"Dark", true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sorvane::testing
