// The file-list commands as a user reaches them: buttons, menus, the
// context menu, the dialogs, the clipboard and drops from a file manager.
#include "filelist/file_list.h"
#include "text/text.h"
#include "ui/file_list_box.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace sorvane::testing {
namespace {

// Turns a native path into a file URL, the form a file manager's drag gives;
// QString::fromStdString reads the path's bytes as UTF-8.
QUrl FileUrl(const std::string& nativePath)
{
    return QUrl::fromLocalFile(QString::fromStdString(nativePath));
}

// Sends a drag-enter and then a drop to the target's centre, both offering a copy with the left
// button, and expects each event to be accepted. A target that ignores drags therefore fails here,
// instead of leaving the test waiting for files that never come.
void Drop(QWidget* target, const QList<QUrl>& urls)
{
    // The mime data can live on the stack because sendEvent delivers both events before this
    // function returns.
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
}

// Types a name into a file dialog and presses Enter, as a user would.
void TypeFileName(QFileDialog* dialog, const std::string& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(name));
    // Enter accepts the dialog with the typed name, as the dialog's accept button would.
    QTest::keyClick(edit, Qt::Key_Return);
}

// Sends the event to the viewport, where a scroll area's mouse events arrive. The global position
// is mapped from the same local point, so the menu opens over the list's centre.
void OpenContextMenu(const AppFormControls& page)
{
    QWidget* viewport = page.ListBox1->viewport();
    const QPoint at = viewport->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
}

// Chooses an item of the list's context menu, as a right click and a click would.
void ChooseFromContextMenu(const AppFormControls& page, QAction* item)
{
    // The handler fails the test if the popup is any menu other than the list's context menu, and
    // then clicks the item.
    auto chooser = WhenPopup([&](QMenu* menu) {
        EXPECT_EQ(menu, page.PopupMenu1);
        ClickMenuItem(menu, item);
    });
    OpenContextMenu(page);
    // Waits until the handler has run once and the menu has closed. The processEvents call that
    // follows lets the chosen command's queued effects settle before the caller checks them.
    EXPECT_TRUE(WaitUntil([&] { return chooser->answered() == 1 && !page.PopupMenu1->isVisible(); }));
    QApplication::processEvents();
}

// Clicks the centre of a row's visual rectangle; Ctrl as the modifier adds a row to the selection
// without dropping the others. The row must be in view to have a usable rectangle.
void ClickRow(const AppFormControls& page, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QRect rect = page.ListBox1->visualRect(page.ListBox1->model()->index(row, 0));
    QTest::mouseClick(page.ListBox1->viewport(), Qt::LeftButton, modifiers, rect.center());
}

TEST_F(FormTest, DropOfTwoFilesAndAFolderAsksAboutTheFolderAtItsTurn)
{
    const std::string first = dir.Write("first.txt", "1");
    const std::string second = dir.Write("second.txt", "2");
    const std::string folder = dir.MakeFolder("folder");
    dir.Write("folder/inside.txt", "3");
    dir.Write("folder/sub/deeper.txt", "4");

    // Holds FileCount at each question. The expected {1} means the box came exactly once, after
    // the first file was added and before the second was added, so the drop is handled in its own
    // order.
    std::vector<std::size_t> countWhenAsked;
    auto yes = WhenModal<QMessageBox>([&](QMessageBox* box) {
        countWhenAsked.push_back(form->FileCount());
        EXPECT_EQ(box->windowTitle(), "Confirmation");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // The question names the folder by its native path, followed by a blank line and the
        // question itself.
        EXPECT_EQ(box->text(), QString::fromStdString("Directory: " + folder + "\n\nInclude Subdirectories?"));
        const QList<QAbstractButton*> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "Yes");
        EXPECT_EQ(box->button(QMessageBox::No)->text(), "No");
        // Answering Yes takes the subfolders too, so both inside.txt and sub/deeper.txt are added.
        ClickBoxButton(box, QMessageBox::Yes);
    });
    Drop(page->ListBox1->viewport(), {FileUrl(first), FileUrl(folder), FileUrl(second)});
    // One file before the folder, two files from it and one after it make 4.
    ASSERT_TRUE(WaitUntil([&] { return form->FileCount() == 4; }));

    EXPECT_EQ(countWhenAsked, std::vector<std::size_t>{1});
    std::vector<std::u16string> paths = Paths();
    EXPECT_EQ(paths.front(), FromNativePath(first));
    EXPECT_EQ(paths.back(), FromNativePath(second));
    // The entries between the first and the last come from the folder. They are sorted before the
    // comparison because the order of a folder's files is not checked.
    std::vector<std::u16string> fromFolder(paths.begin() + 1, paths.end() - 1);
    std::sort(fromFolder.begin(), fromFolder.end());
    EXPECT_EQ(fromFolder, (std::vector<std::u16string>{Path("folder/inside.txt"), Path("folder/sub/deeper.txt")}));
    // Once the drop has finished, no busy cursor is left set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The view's row count can lag behind FileCount, so it is waited for separately.
    EXPECT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 4; }));
}

TEST_F(FormTest, AnsweringNoAddsTheFolderWithoutItsSubfolders)
{
    const std::string folder = dir.MakeFolder("folder");
    dir.Write("folder/inside.txt", "3");
    dir.Write("folder/sub/deeper.txt", "4");
    // Escape closes the question as a No. Without subfolders, the folder gives inside.txt but not
    // sub/deeper.txt.
    auto no = WhenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    Drop(page->ListBox1->viewport(), {FileUrl(folder)});
    // The wait needs both conditions, so a No that came too late or added the wrong number of
    // entries still fails.
    ASSERT_TRUE(WaitUntil([&] { return no->answered() == 1 && form->FileCount() == 1; }));
    EXPECT_EQ(Paths(), std::vector<std::u16string>{Path("folder/inside.txt")});
}

TEST(DroppedPath, KeepsTheBytesOfANameThatIsNotUtf8AndItsWholeLength)
{
    // The name holds one byte that is not valid UTF-8 and is 8 + 1 + 1 + 300 + 4 = 314 bytes long,
    // so any conversion through UTF-8 text or cutting to a fixed length would change it.
    const std::string raw = "/tmp/caf\xE9 " + std::string(300, 'x') + ".txt";
    // The URL is built from the percent-encoded raw bytes, with '/' left unencoded. This way the
    // path never passes through a QString conversion that could replace the odd byte.
    const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(raw).toPercentEncoding("/"));
    const auto path = FileListBox::DroppedPath(url);
    ASSERT_TRUE(path.has_value());
    // The round trip must give back exactly the same 314 bytes.
    EXPECT_EQ(ToNativePath(*path), raw);
    // A URL with a scheme other than file gives no path.
    EXPECT_FALSE(FileListBox::DroppedPath(QUrl(QStringLiteral("https://example.org/a.txt"))).has_value());
    // Another machine's file is not the file of that name here.
    EXPECT_FALSE(FileListBox::DroppedPath(QUrl(QStringLiteral("file://server/share/a.txt"))).has_value());
}

TEST_F(FormTest, SavedListLoadsBackInTheSameOrder)
{
    dir.Write("a.txt", "a");
    dir.Write("c d.txt", "c");
    // A path that does not exist is still listed and saved. After loading, its entry is expected
    // in red.
    AddPath(*form, Path("a.txt"));
    AddPath(*form, Path("missing.txt"));
    AddPath(*form, Path("c d.txt"));
    const std::vector<std::u16string> saved = Paths();

    auto saveDialog = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "SaveDialog2");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"File List (*.txt)", "Any File (*)"}));
        EXPECT_EQ(dialog->defaultSuffix(), "txt");
        // Overwrite confirmation is left on, which the second save below relies on.
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        // The name is typed without an extension; the default suffix "txt" makes the file
        // list.txt.
        TypeFileName(dialog, dir / "list");
    });
    QTest::mouseClick(page->SpeedButton2, Qt::LeftButton);
    ASSERT_EQ(saveDialog->answered(), 1);
    // Expected contents: three leading bytes, then each path in UTF-8 followed by CR LF, including
    // the last one. Three entries give three CR LF pairs.
    std::string expected = "\xEF\xBB\xBF";
    for (const auto& path : saved)
        expected += ToUtf8(path) + "\r\n";
    EXPECT_EQ(ReadBytes(dir / "list.txt"), expected);

    // Saving over it again asks first.
    int overwriteAsked = 0;
    // This time the name is typed with its extension, so it names the file that already exists and
    // the dialog's overwrite question is expected.
    auto again = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        TypeFileName(dialog, dir / "list.txt");
    });
    // Counts the overwrite questions and answers Yes, so the file is written again.
    auto overwrite = WhenModal<QMessageBox>([&](QMessageBox* box) {
        ++overwriteAsked;
        ClickBoxButton(box, QMessageBox::Yes);
    });
    // The File menu's action runs the same save command as SpeedButton2.
    page->Savesourcelisttofile1->trigger();
    EXPECT_EQ(overwriteAsked, 1);

    // Emptying the list first means the comparison with saved below passes only if loading
    // restores all three entries in their order.
    form->RemoveAllFiles();
    ASSERT_EQ(form->FileCount(), 0u);
    auto loadDialog = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "OpenDialog2");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"List File (*.txt)", "Any File (*)"}));
        EXPECT_EQ(dialog->defaultSuffix(), "txt");
        TypeFileName(dialog, dir / "list.txt");
    });
    QTest::mouseClick(page->SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(loadDialog->answered(), 1);
    EXPECT_EQ(Paths(), saved);
    // Colours are worked out again on loading, not stored: a.txt exists and is black, missing.txt
    // does not exist and is red.
    EXPECT_EQ(form->FileEntry(0).textColor, EntryColor::Black);
    EXPECT_EQ(form->FileEntry(1).textColor, EntryColor::Red);
    EXPECT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 3; }));
}

TEST_F(FormTest, AddFilesTakesEveryChosenFile)
{
    dir.Write("one.txt", "1");
    dir.Write("two.txt", "2");
    auto chooser = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "OpenDialog1");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Any File (*)"});
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        // Room for its columns, inside the screen.
        const QRect available = dialog->screen()->availableGeometry();
        // The dialog is 760 pixels wide, or the screen's available width if that is smaller.
        EXPECT_EQ(dialog->width(), std::min(760, available.width()));
        EXPECT_TRUE(available.contains(dialog->geometry()));
        SaveScreenshot(dialog, "open_dialog");
        dialog->setDirectory(QString::fromStdString(dir.path()));
        // Two quoted names in the name field choose both files, since the dialog is in
        // ExistingFiles mode.
        TypeFileName(dialog, "\"one.txt\" \"two.txt\"");
    });
    // Button1 opens a menu instead of a dialog. Its AddFiles1 item leads to the file dialog
    // handled above.
    auto popup = WhenPopup([&](QMenu* menu) { ClickMenuItem(menu, page->AddFiles1); });
    QTest::mouseClick(page->Button1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form->FileCount() == 2; }));
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{Path("one.txt"), Path("two.txt")}));
}

TEST_F(FormTest, CopyAllThenPasteAddsNothing)
{
    dir.Write("a.txt", "a");
    AddPath(*form, Path("a.txt"));
    AddPath(*form, Path("b.txt"));
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 2; }));

    ChooseFromContextMenu(*page, page->Copy1);
    // Copy All writes every path, each followed by CR LF.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(),
              Path("a.txt") + u"\r\n" + Path("b.txt") + u"\r\n");
    // Pasting the list's own copy adds nothing, because both paths are already in the list.
    ChooseFromContextMenu(*page, page->Paste1);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{Path("a.txt"), Path("b.txt")}));

    // The lines are separated by LF alone. c.txt is new and is appended; a.txt is already listed
    // and is skipped.
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(Path("c.txt") + u"\n" + Path("a.txt")));
    ChooseFromContextMenu(*page, page->Paste1);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{Path("a.txt"), Path("b.txt"), Path("c.txt")}));
}

// An empty list shows that it has the keyboard focus: the place of its first
// row is framed, and the frame goes with the focus.
TEST_F(FormTest, AnEmptyListShowsTheKeyboardFocus)
{
    // The check below only means something on a list with no rows.
    ASSERT_EQ(page->ListBox1->model()->rowCount(), 0);
    page->Edit2->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return page->Edit2->hasFocus(); }));
    QApplication::processEvents();
    // This picture, taken while the list does not have the focus, is the one the later pictures
    // are compared with.
    const QImage without = page->ListBox1->viewport()->grab().toImage();
    page->ListBox1->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->hasFocus(); }));
    QApplication::processEvents();
    const QImage with = page->ListBox1->viewport()->grab().toImage();
    EXPECT_NE(with, without) << "no focus mark";
    SaveScreenshot(page->ListBox1, "empty_list_with_focus");
    page->Edit2->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return page->Edit2->hasFocus(); }));
    QApplication::processEvents();
    // After the focus leaves, the viewport must draw exactly as it did before it had the focus.
    EXPECT_EQ(page->ListBox1->viewport()->grab().toImage(), without);
}

// A file manager's Copy: a URL list, whose local files come in as paths.
TEST_F(FormTest, PasteOfAUrlListAddsThePaths)
{
    dir.Write("a b.txt", "a");
    // The mime data is made with new because the clipboard takes ownership of what setMimeData is
    // given.
    auto* data = new QMimeData;
    // fromLocalFile percent-encodes the space, so the paste must decode the URL to get the path
    // back.
    data->setUrls({QUrl::fromLocalFile(QString::fromStdU16String(Path("a b.txt")))});
    QGuiApplication::clipboard()->setMimeData(data);
    ChooseFromContextMenu(*page, page->Paste1);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{Path("a b.txt")}));
}

// A document pasted into the list by mistake: its one long line is left out
// with one box before it reaches the list, and the window is back at once.
TEST_F(FormTest, PasteOfALineLongerThanAPathLeavesItOutWithOneBox)
{
    dir.Write("a.txt", "a");
    // The second line is 20 << 20 = 20,971,520 'x' characters, far longer than any path; the first
    // line is a valid path.
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(Path("a.txt")) + QStringLiteral("\n") +
                                          QString(20 << 20, QLatin1Char('x')));
    QString box;
    auto refused = WhenModal<QMessageBox>([&](QMessageBox* message) {
        box = message->text();
        ClickBoxButton(message, QMessageBox::Ok);
    });
    ChooseFromContextMenu(*page, page->Paste1);
    ASSERT_TRUE(WaitUntil([&] { return refused->answered() == 1; }));
    // The box reports how many lines were left out and gives PATH_MAX - 1 as the limit in bytes.
    EXPECT_EQ(box.toStdString(), "Left out 1 line longer than a path can be (" + std::to_string(PATH_MAX - 1) + " bytes).");
    // The valid line on the same paste is still added.
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{Path("a.txt")}));
    // The list's widest row is a path's, not the document's.
    EXPECT_LT(page->ListBox1->sizeHintForColumn(0), 20000);
}

TEST_F(FormTest, RemoveSelectedTakesExactlyTheNonAdjacentSelectedRows)
{
    for (const char* name : {"0", "1", "2", "3", "4", "5"})
        AddPath(*form, Path(name));
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 6; }));
    // A click on row 0 and Ctrl+clicks on rows 2 and 4 give the selection {0, 2, 4}, and the row
    // clicked last, 4, becomes current.
    ClickRow(*page, 0);
    ClickRow(*page, 2, Qt::ControlModifier);
    ClickRow(*page, 4, Qt::ControlModifier);
    EXPECT_EQ(form->SelectedFiles(), (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(form->CurrentFile(), 4);

    // Button2 opens the remove menu, and its RemoveS1 item removes the selected rows.
    auto popup = WhenPopup([&](QMenu* menu) {
        EXPECT_EQ(menu, page->PopupMenuRemove);
        ClickMenuItem(menu, page->RemoveS1);
    });
    QTest::mouseClick(page->Button2, Qt::LeftButton);
    EXPECT_EQ(popup->answered(), 1);
    // The unselected rows 1, 3 and 5 remain, in their old order.
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{Path("1"), Path("3"), Path("5")}));
    EXPECT_EQ(page->ListBox1->model()->rowCount(), 3);
    // After removing rows, no selection is left, the current entry is -1 and the view has no
    // current index, so no stale row number points past the shorter list.
    EXPECT_TRUE(form->SelectedFiles().empty());
    EXPECT_EQ(form->CurrentFile(), -1);
    EXPECT_FALSE(page->ListBox1->currentIndex().isValid());

    // With nothing selected it changes nothing; then the context menu's "Remove All".
    ChooseFromContextMenu(*page, page->DeleteSelected1);
    EXPECT_EQ(Paths().size(), 3u);
    ChooseFromContextMenu(*page, page->RemoveAll1);
    EXPECT_TRUE(Paths().empty());
    EXPECT_EQ(page->ListBox1->model()->rowCount(), 0);
}

TEST_F(FormTest, RightClickOnAnUnselectedRowSelectsItAndOpenCommandsUseIt)
{
    // On an empty list, Open File records no shell call.
    ChooseFromContextMenu(*page, page->OpenFile1);
    EXPECT_TRUE(shell.calls.empty()) << "an empty list has no current entry, nothing to open";
    AddPath(*form, Path("with blank.txt"));
    AddPath(*form, Path("other.txt"));
    AddPath(*form, Path("third.txt"));
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 3; }));
    auto rowRect = [&](int row) { return page->ListBox1->visualRect(page->ListBox1->model()->index(row, 0)); };

    ClickRow(*page, 0);
    // A right click on row 1, which is not selected, moves both the selection and the current
    // entry to that row before the menu opens.
    QTest::mouseClick(page->ListBox1->viewport(), Qt::RightButton, Qt::NoModifier, rowRect(1).center());
    EXPECT_EQ(form->CurrentFile(), 1);
    EXPECT_EQ(form->SelectedFiles(), std::vector<std::size_t>{1});

    ChooseFromContextMenu(*page, page->OpenFile1);
    ChooseFromContextMenu(*page, page->OpenFileLocation1);
    ChooseFromContextMenu(*page, page->OpenwithNotepad1);
    const std::u16string path = Path("other.txt");
    // Each open command records one call, a prefix for its kind followed by the current entry's
    // path, in the order the commands were chosen.
    EXPECT_EQ(shell.calls, (std::vector<std::u16string>{u"open:" + path, u"show:" + path, u"edit:" + path}));

    // On a row of the selection, the selection and the current entry stay.
    QTest::mouseClick(page->ListBox1->viewport(), Qt::LeftButton, Qt::ControlModifier, rowRect(2).center());
    ASSERT_EQ(form->SelectedFiles(), (std::vector<std::size_t>{1, 2}));
    // A right click on row 1, which is already selected, changes neither the selection nor the
    // current entry, which stays at 2.
    QTest::mouseClick(page->ListBox1->viewport(), Qt::RightButton, Qt::NoModifier, rowRect(1).center());
    EXPECT_EQ(form->SelectedFiles(), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(form->CurrentFile(), 2);
}

}  // namespace
}  // namespace sorvane::testing

namespace sorvane::testing {
namespace {

TEST_F(FormTest, FilesDroppedAnywhereOnTheWindowGoToTheList)
{
    const std::string a = dir.Write("a.txt", "1");
    const std::string b = dir.Write("b.txt", "2");
    const std::string c = dir.Write("c.txt", "3");
    // The find text is set first so that the check below can tell whether a drop on a text box
    // wrote a file address into the text.
    form->SetFindText(u"find");
    // Files dropped on the two text boxes (at their viewports) and on a check box are all added to
    // the list, in the order dropped.
    Drop(page->Edit2->viewport(), {FileUrl(a)});
    Drop(page->Edit3->viewport(), {FileUrl(b)});
    Drop(page->CheckBoxCS, {FileUrl(c)});
    ASSERT_TRUE(WaitUntil([&] { return form->FileCount() == 3; }));
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{Path("a.txt"), Path("b.txt"), Path("c.txt")}));
    EXPECT_EQ(form->FindText(), u"find") << "no file address lands in the text";
    EXPECT_EQ(form->ReplaceText(), u"");
}

// Plain text, with no URLs, dropped on the find box goes into the box and not into the list.
TEST_F(FormTest, TextDroppedOnTheFindBoxStaysTheBoxs)
{
    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    QWidget* target = page->Edit2->viewport();
    const QPoint at = target->rect().center();
    // The events follow a real drag's sequence of enter, move and drop; whether each is accepted
    // is not checked here.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(form->FindText(), u"dropped");
    // Lets any queued work run, so that a FileCount of 0 shows the drop added no file later
    // either.
    QApplication::processEvents();
    EXPECT_EQ(form->FileCount(), 0u);
}

TEST_F(FormTest, ListKeysRemoveSelectAllCopyAndPaste)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        AddPath(*form, Path(name));
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 3; }));
    page->ListBox1->setFocus();

    // Selects a.txt and c.txt. Ctrl+C then copies only the selected rows, each followed by CR LF.
    ClickRow(*page, 0);
    ClickRow(*page, 2, Qt::ControlModifier);
    QTest::keyClick(page->ListBox1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(),
              Path("a.txt") + u"\r\n" + Path("c.txt") + u"\r\n");

    // Delete removes the two selected entries, leaving b.txt.
    QTest::keyClick(page->ListBox1, Qt::Key_Delete);
    EXPECT_EQ(Paths(), std::vector<std::u16string>{Path("b.txt")});

    // Ctrl+V appends the clipboard's paths after b.txt, in clipboard order.
    QTest::keyClick(page->ListBox1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{Path("b.txt"), Path("a.txt"), Path("c.txt")}));
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 3; }));

    // Ctrl+A selects all three rows, and Delete then empties the list.
    QTest::keyClick(page->ListBox1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form->SelectedFiles(), (std::vector<std::size_t>{0, 1, 2}));
    QTest::keyClick(page->ListBox1, Qt::Key_Delete);
    EXPECT_EQ(form->FileCount(), 0u);
}

TEST_F(FormTest, LongPathsShowWholeInTheirTooltipAndScrollSideways)
{
    // A file name of more than 300 characters is far wider than the list.
    const std::u16string longPath = Path(std::string(300, 'x') + ".txt");
    AddPath(*form, Path("short.txt"));
    AddPath(*form, longPath);
    ASSERT_TRUE(WaitUntil([&] { return page->ListBox1->model()->rowCount() == 2; }));
    const QModelIndex row = page->ListBox1->model()->index(1, 0);
    // The tooltip holds the whole path, even though the row shows only part of it.
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString().toStdU16String(), longPath);

    QScrollBar* sideways = page->ListBox1->horizontalScrollBar();
    EXPECT_TRUE(WaitUntil([&] { return sideways->isVisible() && sideways->maximum() > 0; }));
    const int needed = page->ListBox1->fontMetrics().horizontalAdvance(QString::fromStdU16String(longPath));
    // The scroll range plus the visible width must reach the text's pixel width, so the end of the
    // path can be scrolled into view.
    EXPECT_GE(sideways->maximum() + page->ListBox1->viewport()->width(), needed);

    form->RemoveAllFiles();
    AddPath(*form, Path("short.txt"));
    // When only short paths are left, the horizontal scroll bar must be hidden again.
    EXPECT_TRUE(WaitUntil([&] { return !sideways->isVisible(); })) << "no scroll bar for short paths";
}

}  // namespace
}  // namespace sorvane::testing
