/*
 * Builds the program's main window: the file list with its Add, Remove and list-file buttons, the
 * Find and Replace text boxes each in a strip with a splitter above it, the option boxes, the
 * "Replace All Files" button, the status bar, the File and Help menus and three popup menus. The
 * constructor sets the form's font, then makes the controls, then the menus, and only then calls
 * ConnectCommands, hands the desktop side a run carrier, sets up file drops, starts a single-shot
 * parameter timer and creates the update checker around a menu action. FormCreate runs the
 * program's start-up and takes the caption from the identity it reads. The destructor deletes a
 * run worker still present and restores an override cursor the window left set.
 */
#include "ui/app_form.h"

#include "app/run_defaults.h"
#include "engine/dynvars.h"
#include "filelist/open_commands.h"
#include "filelist/shell.h"
#include "ui/file_list_box.h"
#include "ui/run_worker.h"
#include "ui/form_widgets.h"
#include "ui/screen_fit.h"
#include "ui/ui_text.h"
#include "ui/update_checker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace sorvane {
namespace {

// The window's measures, in pixels at 96 dots per inch.
constexpr int kClientWidth = 415;
constexpr int kClientHeight = 501;
constexpr int kSideMargin = 4;
constexpr int kLabelHeight = 13;
constexpr int kButtonRowHeight = 32;
constexpr int kFindStripHeight = 121;
constexpr int kFindOptionRowHeight = 28;
constexpr int kReplaceStripHeight = 93;
constexpr int kBottomOptionRowHeight = 27;
constexpr int kBitBtnHeight = 34;
constexpr int kStatusBarHeight = 19;
constexpr int kTextPixels = 11;
constexpr int kBitBtnTextPixels = 16;
// Interval of TimerParam, the single-shot timer the constructor starts once.
constexpr int kTimerParamMs = 100;

// Captions above the list and the two texts: a fixed 13 px strip, text at its top left.
QLabel* NewLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedHeight(kLabelHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The given width is a floor: with width 90 and a caption whose size hint is 104 px the box is 104
// wide; with a hint of 80 it stays 90.
QCheckBox* NewCheckBox(const char* name, const QString& caption, int width, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    // Measured for an 11 px Tahoma; a wider face gets the room its caption needs.
    box->setFixedWidth(std::max(width, box->sizeHint().width()));
    return box;
}

// A row of option boxes at their fixed widths, left to right.
QWidget* NewOptionRow(int height, std::initializer_list<QCheckBox*> boxes, QWidget* parent)
{
    // The row has no margins or spacing, so the boxes sit edge to edge at the widths NewCheckBox
    // fixed.
    auto* row = new QWidget(parent);
    row->setFixedHeight(height);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QCheckBox* box : boxes) {
        // The boxes are made with their strip as parent; setParent moves each into this row before
        // the layout places it.
        box->setParent(row);
        layout->addWidget(box);
    }
    // The stretch takes any width left over, so the boxes stay packed at the left in a wide
    // window.
    layout->addStretch(1);
    return row;
}

QPlainTextEdit* NewMemo(const char* name, QWidget* parent)
{
    auto* edit = new MemoEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control; the texts rarely want a tab typed,
    // and Ctrl+Tab types one.
    edit->setTabChangesFocus(true);
    // However low its strip is dragged, one line shows above the scroll bar.
    const int frame = edit->frameWidth();
    // With a frame of 1, a 17 px scroll bar, 13 px lines and a document margin of 4 this gives 2 +
    // 17 + 13 + 8 = 40 px; the margin is a real number cut to an int.
    edit->setMinimumHeight(2 * frame + edit->horizontalScrollBar()->sizeHint().height() +
                           edit->fontMetrics().lineSpacing() + 2 * static_cast<int>(edit->document()->documentMargin()));
    return edit;
}

}  // namespace

// Members are initialised in their declaration order, not this list's: desktop_ is given app_,
// which needs app_ declared before desktop_ in the class.
TAppForm::TAppForm(ProgramContext& context, std::vector<std::u16string> arguments, QWidget* parent)
    : QMainWindow(parent),
      app_(*this, context),
      desktop_(*this, app_),
      arguments_(std::move(arguments)),
      shell_(&DesktopShell()),
      openUrl_([](const std::u16string& url) { OpenUrl(url); })
{
    setObjectName(QStringLiteral("AppForm"));
    // Set before CreateMenus, which copies the form's font for the menus and the menu bar.
    setFont(PixelFont(QStringLiteral("Tahoma"), kTextPixels));
    CreateControls();
    CreateMenus();
    ConnectCommands();
    // Each run the desktop side starts is forwarded to CarryOutRun; paths, inputs and the finish
    // callback are moved on, the window's sink is passed by reference.
    desktop_.SetRunCarrier(
        [this](std::vector<std::u16string> paths, RunInputs inputs, RunSink& windowSink, RunFinished finished) {
            CarryOutRun(std::move(paths), std::move(inputs), windowSink, std::move(finished));
        });

    setWindowIcon(ProgramIcon());
    CentreOnScreen(this, QSize(kClientWidth, kClientHeight));

    // Files dropped anywhere on the window go to the list; the text boxes
    // still take dropped text.
    auto* drops = new FileDropCatcher([this](const std::vector<std::u16string>& paths) { ListBox1FilesDropped(paths); },
                                      this);
    // Only after CreateControls: Edit2 and Edit3 exist from then on.
    drops->Watch(this);
    drops->Watch(Edit2);
    drops->Watch(Edit3);

    // TimerParam is single-shot and started once here, so TimerParamTimer runs once, 100 ms after
    // the event loop gets to it.
    TimerParam = new QTimer(this);
    TimerParam->setObjectName(QStringLiteral("TimerParam"));
    TimerParam->setSingleShot(true);
    TimerParam->setInterval(kTimerParamMs);
    connect(TimerParam, &QTimer::timeout, this, &TAppForm::TimerParamTimer);
    TimerParam->start();

    // The update check starts on TimerChecker's first tick, a second from now.
    updateChecker_ = std::make_unique<UpdateChecker>(
        this, UpdateNotifications1, [this](const std::u16string& url) { openUrl_(url); }, app_.Context());
    connect(UpdateNotifications1, &QAction::triggered, this,
            [this] { Guarded([this] { updateChecker_->UpdateNotifications1Click(); }); });
}

TAppForm::~TAppForm()
{
    // A run still going stops, giving up the file in hand, while the window
    // it reports to is whole.
    delete runWorker_;
    // restoreOverrideCursor pops one level of the application's cursor stack, so it is called only
    // while this window has one pushed.
    if (overridingCursor_)
        QApplication::restoreOverrideCursor();
}

void TAppForm::FormCreate()
{
    Guarded([this] { app_.StartUp(); });
    // The caption once the identity is read, even when a later step failed.
    if (!app_.Context().identity.Title.empty())
        SetCaption(app_.Context().identity.Title);
    // Set after start-up, whether start-up succeeded or not.
    SetDynamicVariablesHint(DynamicVariablesHint());
}

void TAppForm::CreateControls()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    // Four pixels at the sides only; the strips touch one another from top to bottom.
    column->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    column->setSpacing(0);

    LabelFileList = NewLabel(QStringLiteral("File List:"), central);
    column->addWidget(LabelFileList);

    ListBox1 = new FileListBox(central);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1Model = new FileListModel(ListBox1);
    ListBox1->setModel(ListBox1Model);
    ListBox1->setItemDelegate(new TFileListDelegate(ListBox1));
    // However the strips below are sized, the list keeps room for FileListBox::kLeastRows rows.
    ListBox1->setMinimumHeight(ListBox1->HeightForRows(FileListBox::kLeastRows));
    // Stretch 1: the list is the only part of the column that takes height left over, the other
    // strips keeping theirs.
    column->addWidget(ListBox1, 1);

    ButtonRow = new QWidget(central);
    ButtonRow->setFixedHeight(kButtonRowHeight);
    Button1 = new QPushButton(QStringLiteral("Add"), ButtonRow);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The buttons are placed by absolute geometry in a fixed-height row with no layout: Add at 0,
    // Remove at 79, the two tool buttons at 79 + 75 + 12 = 166 and 166 + 24 = 190.
    Button1->setGeometry(0, 4, 75, 25);
    Button2 = new QPushButton(QStringLiteral("Remove"), ButtonRow);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(79, 4, 75, 25);
    SpeedButton1 = new QToolButton(ButtonRow);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(79 + 75 + 12, 5, 24, 24);
    SpeedButton1->setIcon(NamedIcon("loadlist"));
    SpeedButton1->setToolTip(QStringLiteral("Load source list from file..."));
    SpeedButton1->setAutoRaise(true);
    SpeedButton2 = new QToolButton(ButtonRow);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(79 + 75 + 12 + 24, 5, 24, 24);
    SpeedButton2->setIcon(NamedIcon("savelist"));
    SpeedButton2->setToolTip(QStringLiteral("Save source list to file..."));
    SpeedButton2->setAutoRaise(true);
    column->addWidget(ButtonRow);

    auto* findStrip = new Strip(kFindStripHeight, central);
    FindStrip = findStrip;
    auto* find = new QVBoxLayout(FindStrip);
    find->setContentsMargins(0, 0, 0, 0);
    find->setSpacing(0);
    LabelFind = NewLabel(QStringLiteral("Find:"), FindStrip);
    Edit2 = NewMemo("Edit2", FindStrip);
    CheckBoxCS = NewCheckBox("CheckBoxCS", QStringLiteral("Case Sensitive"), 135, FindStrip);
    CheckBoxMWW = NewCheckBox("CheckBoxMWW", QStringLiteral("Match Whole Word Only"), 175, FindStrip);
    CheckBoxRegex = NewCheckBox("CheckBoxRegex", QStringLiteral("Use RegEx"), 90, FindStrip);
    find->addWidget(LabelFind);
    find->addWidget(Edit2, 1);
    find->addWidget(NewOptionRow(kFindOptionRowHeight, {CheckBoxCS, CheckBoxMWW, CheckBoxRegex}, FindStrip));

    // Each splitter goes into the column just above the strip it is given, so the list sits above
    // the first splitter and the Find strip below it.
    Splitter1 = new StripSplitter(findStrip, ListBox1, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    column->addWidget(Splitter1);
    column->addWidget(FindStrip);

    auto* replaceStrip = new Strip(kReplaceStripHeight, central);
    ReplaceStrip = replaceStrip;
    auto* replace = new QVBoxLayout(ReplaceStrip);
    replace->setContentsMargins(0, 0, 0, 0);
    replace->setSpacing(0);
    LabelReplace = NewLabel(QStringLiteral("Replace:"), ReplaceStrip);
    Edit3 = NewMemo("Edit3", ReplaceStrip);
    replace->addWidget(LabelReplace);
    replace->addWidget(Edit3, 1);

    Splitter2 = new StripSplitter(replaceStrip, ListBox1, central);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    column->addWidget(Splitter2);
    column->addWidget(ReplaceStrip);

    BottomStrip = new QWidget(central);
    // The option row and the button stacked: 27 + 34 = 61 px.
    BottomStrip->setFixedHeight(kBottomOptionRowHeight + kBitBtnHeight);
    auto* bottom = new QVBoxLayout(BottomStrip);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    CheckBoxBU = NewCheckBox("CheckBoxBU", QStringLiteral("Backup modifying files"), 135, BottomStrip);
    CheckBoxDV = NewCheckBox("CheckBoxDV", QStringLiteral("Use Dynamic Variables"), 137, BottomStrip);
    bottom->addWidget(NewOptionRow(kBottomOptionRowHeight, {CheckBoxBU, CheckBoxDV}, BottomStrip));
    BitBtn1 = new GlyphButton(QStringLiteral("Replace All Files"), BottomStrip);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedHeight(kBitBtnHeight);
    BitBtn1->setFont(PixelFont(QStringLiteral("Tahoma"), kBitBtnTextPixels, true));
    BitBtn1->setIcon(NamedIcon("replace"));
    BitBtn1->setIconSize(QSize(24, 24));
    bottom->addWidget(BitBtn1);
    column->addWidget(BottomStrip);

    setCentralWidget(central);

    // QMainWindow keeps its status bar below the central widget, so it is the
    // lowest strip however the strips above it change.
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(kStatusBarHeight);
    StatusBar1->setSizeGripEnabled(true);

    // The program's name until the caption read from the identity replaces it.
    setWindowTitle(ToQString(kApplicationTitle));

    // What a screen reader says of the controls whose caption is not on
    // them (the list and the texts have theirs in a label above, the two
    // list buttons a picture) or does not say all they do.
    ListBox1->setAccessibleName(QStringLiteral("File List"));
    ListBox1->setAccessibleDescription(QStringLiteral("The files a run replaces in. Delete removes the selected "
                                                      "files, Ctrl+V pastes paths, the menu key opens their commands."));
    SpeedButton1->setAccessibleName(QStringLiteral("Load source list from file"));
    SpeedButton2->setAccessibleName(QStringLiteral("Save source list to file"));
    Edit2->setAccessibleName(QStringLiteral("Find"));
    Edit2->setAccessibleDescription(QStringLiteral("The text to find in every file of the list"));
    Edit3->setAccessibleName(QStringLiteral("Replace"));
    Edit3->setAccessibleDescription(QStringLiteral("The text that takes the place of every match"));
    BitBtn1->setAccessibleDescription(
        QStringLiteral("Replaces the Find text with the Replace text in every file of the list"));
    // A screen reader hears the status bar's messages (a run's progress,
    // "Stopping…") as the changes of its name.
    StatusBar1->setAccessibleName(QStringLiteral("Status"));
    // An empty message, as when a shown message is cleared or times out, gives the bar back its
    // plain name.
    connect(StatusBar1, &QStatusBar::messageChanged, this, [this](const QString& message) {
        StatusBar1->setAccessibleName(message.isEmpty() ? QStringLiteral("Status") : message);
    });

    // Top to bottom, and left to right within a row; the list has the focus first.
    QWidget* order[] = {ListBox1, Button1, Button2, SpeedButton1, SpeedButton2, Edit2, CheckBoxCS,
                        CheckBoxMWW, CheckBoxRegex, Edit3, CheckBoxBU, CheckBoxDV, BitBtn1};
    // Each pair links one widget to the next: the 13 widgets give 12 calls, and i + 1 < size keeps
    // order[i + 1] inside the array.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Set once the chain exists; the window opens with the list focused.
    ListBox1->setFocus();
}

// Every action is owned by the window; a null icon name leaves the action without a picture.
QAction* TAppForm::NewAction(const char* name, const QString& caption, const char* icon)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (icon)
        action->setIcon(NamedIcon(icon));
    return action;
}

void TAppForm::CreateMenus()
{
    // A copy of the form's font taken now, shared by every menu newMenu makes; the lambda captures
    // it by reference and is only used within this method.
    const QFont menuFont = font();
    auto newMenu = [&](const char* name, const QString& title, QWidget* parent) {
        auto* menu = new QMenu(title, parent);
        menu->setObjectName(QString::fromLatin1(name));
        // Menus are windows of their own and would not inherit the form's font.
        menu->setFont(menuFont);
        return menu;
    };
    menuBar()->setFont(menuFont);

    FileMenu = newMenu("File1", QStringLiteral("&File"), this);
    AddFiles2 = NewAction("AddFiles2", QStringLiteral("Add Files..."));
    AddFilesAdvanced2 = NewAction("AddFilesAdvanced2", QStringLiteral("Add Files (Advanced)..."));
    Loadsourcelistfromfile1 = NewAction("Loadsourcelistfromfile1", QStringLiteral("Load source list from file..."),
                                        "loadlist");
    Savesourcelisttofile1 = NewAction("Savesourcelisttofile1", QStringLiteral("Save source list to file..."),
                                      "savelist");
    Exit1 = NewAction("Exit1", QStringLiteral("Exit"), "exit");
    KeepLineBreaks1 = NewAction("KeepLineBreaks1", QStringLiteral("Keep Line Breaks"));
    KeepLineBreaks1->setCheckable(true);
    PreserveCase1 = NewAction("PreserveCase1", QStringLiteral("Preserve Case"));
    PreserveCase1->setCheckable(true);
    // The two run options start from the program's settings file as it reads at the moment the
    // menus are built.
    const RunDefaults defaults = ReadRunDefaults(ProgramSettingsFile());
    KeepLineBreaks1->setChecked(defaults.keepLineBreaks);
    PreserveCase1->setChecked(defaults.preserveCase);
    FileMenu->addAction(AddFiles2);
    FileMenu->addAction(AddFilesAdvanced2);
    FileMenu->addSeparator();
    FileMenu->addAction(Loadsourcelistfromfile1);
    FileMenu->addAction(Savesourcelisttofile1);
    FileMenu->addSeparator();
    FileMenu->addAction(KeepLineBreaks1);
    FileMenu->addAction(PreserveCase1);
    FileMenu->addSeparator();
    UndoLastRun1 = NewAction("UndoLastRun1", QStringLiteral("Undo Last Run..."));
    FileMenu->addAction(UndoLastRun1);
    FileMenu->addSeparator();
    FileMenu->addAction(Exit1);
    menuBar()->addMenu(FileMenu);

    HelpMenu = newMenu("Help1", QStringLiteral("&Help"), this);
    Help2 = NewAction("Help2", QStringLiteral("Online Help"), "help");
    Help2->setShortcut(QKeySequence(Qt::Key_F1));
    // The action is also added to the window itself, so F1 works without the menu open, and with
    // ApplicationShortcut from any of the program's windows, the advanced search window among
    // them.
    Help2->setShortcutContext(Qt::ApplicationShortcut);
    addAction(Help2);
    UpdateNotifications1 = NewAction("UpdateNotifications1", QStringLiteral("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    // Stays unavailable until the update check has ended (UpdateChecker).
    UpdateNotifications1->setEnabled(false);
    SendFeedback1 = NewAction("SendFeedback1", QStringLiteral("Send Feedback..."), "feedback");
    About1 = NewAction("About1", QStringLiteral("About..."), "about");
    HelpMenu->addAction(Help2);
    HelpMenu->addSeparator();
    HelpMenu->addAction(UpdateNotifications1);
    // The separator after the update item is kept as a member with its own object name, unlike the
    // others.
    UpdateNotificationsBar = HelpMenu->addSeparator();
    UpdateNotificationsBar->setObjectName(QStringLiteral("UpdateNotificationsBar"));
    HelpMenu->addAction(SendFeedback1);
    HelpMenu->addAction(About1);
    menuBar()->addMenu(HelpMenu);

    // F10 opens the menu bar, as on the rest of the desktop.
    auto* menuKey = new QAction(this);
    menuKey->setObjectName(QStringLiteral("MenuBarKey"));
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    // Making the File menu's action the active one opens the menu bar at File.
    connect(menuKey, &QAction::triggered, this, [this] { menuBar()->setActiveAction(FileMenu->menuAction()); });
    addAction(menuKey);

    // The popup menus have no title; they are parented to the window and not added to the menu
    // bar.
    PopupMenuAdd = newMenu("PopupMenuAdd", QString(), this);
    AddFiles1 = NewAction("AddFiles1", QStringLiteral("Add Files..."));
    AddFilesAdvanced1 = NewAction("AddFilesAdvanced1", QStringLiteral("Add Files (Advanced)..."));
    PopupMenuAdd->addAction(AddFiles1);
    PopupMenuAdd->addAction(AddFilesAdvanced1);

    PopupMenuRemove = newMenu("PopupMenuRemove", QString(), this);
    RemoveS1 = NewAction("RemoveS1", QStringLiteral("Remove Selected"));
    RemoveA1 = NewAction("RemoveA1", QStringLiteral("Remove All"));
    PopupMenuRemove->addAction(RemoveS1);
    PopupMenuRemove->addAction(RemoveA1);

    PopupMenu1 = newMenu("PopupMenu1", QString(), this);
    OpenFile1 = NewAction("OpenFile1", QStringLiteral("Open File"));
    OpenFileLocation1 = NewAction("OpenFileLocation1", QStringLiteral("Open File Location"));
    OpenwithNotepad1 = NewAction("OpenwithNotepad1", QStringLiteral("Open with Notepad"));
    Copy1 = NewAction("Copy1", QStringLiteral("Copy All"));
    Paste1 = NewAction("Paste1", QStringLiteral("Paste"));
    // A separate action from RemoveS1 in PopupMenuRemove, though both read "Remove Selected";
    // RemoveAll1 and RemoveA1 likewise.
    DeleteSelected1 = NewAction("DeleteSelected1", QStringLiteral("Remove Selected"));
    RemoveAll1 = NewAction("RemoveAll1", QStringLiteral("Remove All"));
    PopupMenu1->addAction(OpenFile1);
    PopupMenu1->addAction(OpenFileLocation1);
    PopupMenu1->addAction(OpenwithNotepad1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Copy1);
    PopupMenu1->addAction(Paste1);
    PopupMenu1->addAction(DeleteSelected1);
    PopupMenu1->addAction(RemoveAll1);
}

}  // namespace sorvane
