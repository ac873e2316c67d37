// The advanced search window's controls and layout; what they do is in
// advanced_search_commands.cpp.
#include "ui/advanced_search_form.h"

#include "ui/call_drain.h"
#include "ui/form_widgets.h"
#include "ui/screen_fit.h"
#include "ui/search_results_model.h"
#include "ui/ui_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace sorvane {
namespace {

// The window's measures, in pixels at 96 dots per inch.
constexpr int kStripHeight = 41;
constexpr int kBottomStripHeight = 42;
constexpr int kStatusBarHeight = 19;
constexpr int kCaptionLabelWidth = 90;
constexpr int kSideMargin = 4;
constexpr int kBaseTextPixels = 11;
constexpr int kControlTextPixels = 19;
constexpr int kFolderTextPixels = 13;
constexpr int kIconPixels = 16;
constexpr int kNameColumnWidth = 400;
constexpr int kColumnWidth = 100;
// In a list narrower than the three columns, the name column gives up width
// down to this; the names it cuts off end in an ellipsis.
constexpr int kNameColumnLeast = 100;

QFont ControlFont()
{
    return PixelFont(QStringLiteral("Tahoma"), kControlTextPixels);
}

QWidget* NewStrip(const char* name, int height, QWidget* parent, QHBoxLayout*& layout)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QString::fromLatin1(name));
    strip->setFixedHeight(height);
    layout = new QHBoxLayout(strip);
    layout->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    layout->setSpacing(kSideMargin);
    return strip;
}

QLabel* NewCaptionLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(ControlFont());
    // Measured for Tahoma; a wider face gets the room its caption needs.
    label->setFixedWidth(std::max(kCaptionLabelWidth, label->sizeHint().width()));
    return label;
}

// Buttons keep their pixel sizes unless a wider stand-in face needs more room.
template <class Button>
Button* NewButton(const char* name, const QString& caption, const char* icon, int width, int height, QWidget* parent)
{
    auto* button = new Button(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(ControlFont());
    if (icon) {
        button->setIcon(NamedIcon(icon));
        button->setIconSize(QSize(kIconPixels, kIconPixels));
    }
    button->setFixedSize(std::max(width, button->sizeHint().width()), height);
    return button;
}

// Check boxes whose box grows with their caption's font: the style draws the
// same small box whatever the size of the text beside it.
class CaptionSizedBoxes : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        if ((metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) && widget)
            return std::max(base, QFontMetrics(widget->font()).ascent());
        return base;
    }
};

// An option of the option strip: as wide as the design has it (or as its
// caption needs in a wider face) where there is room; in a window too narrow
// for the three, it gives up width and its caption ends in an ellipsis, the
// whole caption then in its tooltip.
class OptionBox : public QCheckBox {
public:
    OptionBox(const QString& caption, int width, QWidget* parent) : QCheckBox(caption, parent), width_(width) {}

    QSize sizeHint() const override
    {
        const QSize natural = QCheckBox::sizeHint();
        return QSize(std::max(width_, natural.width()), natural.height());
    }
    QSize minimumSizeHint() const override
    {
        // The box and the start of the caption.
        QStyleOptionButton option;
        initStyleOption(&option);
        const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                        style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
        return QSize(box + fontMetrics().horizontalAdvance(text().left(3) + QChar(0x2026)), sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
        option.text = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        painter.drawControl(QStyle::CE_CheckBox, option);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QCheckBox::resizeEvent(event);
        setToolTip(width() < QCheckBox::sizeHint().width() ? text() : QString());
    }

private:
    int width_;
};

QCheckBox* NewCheckBox(const char* name, const QString& caption, int width, bool checked, QStyle* style,
                       QWidget* parent)
{
    auto* box = new OptionBox(caption, width, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(ControlFont());
    box->setStyle(style);
    box->setChecked(checked);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    box->setMaximumWidth(box->sizeHint().width());
    return box;
}

}  // namespace

TAdvancedFileSearchForm::TAdvancedFileSearchForm(FileListView& fileList, std::u16string& lastFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), fileList_(fileList), lastFolder_(lastFolder)
{
    setObjectName(QStringLiteral("AdvancedFileSearchForm"));
    setWindowTitle(QStringLiteral("Add Files (Advanced)"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(PixelFont(QStringLiteral("Tahoma"), kBaseTextPixels));

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    CreateStrips();
    CreateResultList();
    CreateBottom();

    setTabOrder(BitBtn1, Edit1);
    setTabOrder(Edit1, CheckBox3);
    setTabOrder(CheckBox3, CheckBox1);
    setTabOrder(CheckBox1, CheckBox4);
    setTabOrder(CheckBox4, BitBtn2);
    setTabOrder(BitBtn2, ListView1);
    setTabOrder(ListView1, BitBtn3);

    drain_ = new CallDrain([this](std::size_t maxRows) { return !queue_ || queue_->DrainInto(*this, maxRows); },
                           [this] { return queue_ && queue_->HasPending(); }, [this] { queue_.reset(); }, this);
    connect(BitBtn1, &QPushButton::clicked, this, &TAdvancedFileSearchForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAdvancedFileSearchForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TAdvancedFileSearchForm::BitBtn3Click);
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TAdvancedFileSearchForm::ListView1ColumnClick);

    CentreOnScreen(this, QSize(kClientWidth, kClientHeight));
}

void TAdvancedFileSearchForm::CreateStrips()
{
    QHBoxLayout* row = nullptr;
    FolderStrip = NewStrip("FolderStrip", kStripHeight, this, row);
    LabelDirectory = NewCaptionLabel("LabelDirectory", QStringLiteral("Directory:"), FolderStrip);
    BitBtn1 = NewButton<GlyphButton>("BitBtn1", QStringLiteral("Change..."), "choose_folder", 134, 35, FolderStrip);
    Label3 = new QLabel(ToQString(kNoFolder), FolderStrip);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setFont(PixelFont(QStringLiteral("Tahoma"), kFolderTextPixels));
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label3->setToolTip(Label3->text());
    // A long folder must not widen the window; the tooltip shows all of it.
    Label3->setMinimumWidth(1);
    Label3->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    BitBtn1->setAccessibleDescription(QStringLiteral("Chooses the folder to search"));
    row->addWidget(LabelDirectory);
    row->addWidget(BitBtn1);
    row->addWidget(Label3, 1);
    layout_->addWidget(FolderStrip);

    FilterStrip = NewStrip("FilterStrip", kStripHeight, this, row);
    LabelFilter = NewCaptionLabel("LabelFilter", QStringLiteral("Filter:"), FilterStrip);
    Edit1 = new QLineEdit(FilterStrip);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(ControlFont());
    Edit1->setAccessibleName(QStringLiteral("Filter"));
    Edit1->setAccessibleDescription(QStringLiteral("The file names to list, as patterns such as *.txt"));
    row->addWidget(LabelFilter);
    row->addWidget(Edit1, 1);
    layout_->addWidget(FilterStrip);

    OptionStrip = NewStrip("OptionStrip", kStripHeight, this, row);
    auto* boxes = new CaptionSizedBoxes;
    boxes->setParent(this);
    CheckBox3 = NewCheckBox("CheckBox3", QStringLiteral("Include Subfolders"), 190, true, boxes, OptionStrip);
    CheckBox1 = NewCheckBox("CheckBox1", QStringLiteral("Calculate Filesize (Slower)"), 242, false, boxes, OptionStrip);
    CheckBox4 = NewCheckBox("CheckBox4", QStringLiteral("Show Icons (Slower)"), 210, false, boxes, OptionStrip);
    row->setSpacing(0);
    row->addWidget(CheckBox3);
    row->addWidget(CheckBox1);
    row->addWidget(CheckBox4);
    row->addStretch(1);
    layout_->addWidget(OptionStrip);

    ActionStrip = NewStrip("ActionStrip", kStripHeight, this, row);
    BitBtn2 = NewButton<GlyphButton>("BitBtn2", QStringLiteral("Search"), "search", 230, 35, ActionStrip);
    row->addWidget(BitBtn2);
    row->addStretch(1);
    layout_->addWidget(ActionStrip);
}

void TAdvancedFileSearchForm::CreateResultList()
{
    model_ = new SearchResultsModel(this);
    ListView1 = new QTableView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setFont(ControlFont());
    ListView1->setAccessibleName(QStringLiteral("Files found"));
    ListView1->setAccessibleDescription(QStringLiteral("Name, size and folder of every file found; "
                                                       "Add to List adds the selected ones"));
    ListView1->setModel(model_);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setIconSize(QSize(kIconPixels, kIconPixels));
    ListView1->setWordWrap(false);
    ListView1->setSortingEnabled(false);  // the window sorts by its own rule
    ListView1->verticalHeader()->hide();
    // Fixed row heights let the view place a million rows without measuring them.
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(QFontMetrics(ListView1->font()).height() + 4);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    header->resizeSection(0, kNameColumnWidth);
    header->resizeSection(1, kColumnWidth);
    header->resizeSection(2, kColumnWidth);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column == 0 && !fittingColumns_)
            nameColumnChosen_ = true;
    });
    ListView1->setMinimumHeight(0);
    ListView1->setTextElideMode(Qt::ElideRight);
    ListView1->viewport()->installEventFilter(this);
    layout_->addWidget(ListView1, 1);
}

void TAdvancedFileSearchForm::CreateBottom()
{
    QHBoxLayout* row = nullptr;
    BottomStrip = NewStrip("BottomStrip", kBottomStripHeight, this, row);
    BitBtn3 = NewButton<QPushButton>("BitBtn3", QStringLiteral("Add to List"), nullptr, 230, 36, BottomStrip);
    FollowButtonFace();
    BitBtn3->setDefault(true);
    row->addWidget(BitBtn3);
    row->addStretch(1);
    layout_->addWidget(BottomStrip);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(kStatusBarHeight);
    // A label: a screen reader hears each new status ("Interrupted by
    // user…") as the change of its name.
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(StatusPanel, 1);
    layout_->addWidget(StatusBar1);
}

// "Add to List" has black text on a light button face; on a dark one black
// would not be read, so there it keeps the palette's own text colour. Only
// while it can be pressed: disabled, it greys like any other button. The
// magnifier of "Search" is drawn for the face it stands on.
void TAdvancedFileSearchForm::FollowButtonFace()
{
    const QPalette& application = QApplication::palette();
    QPalette palette = BitBtn3->palette();
    const bool lightFace = application.color(QPalette::Button).lightness() >= 128;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText,
                         lightFace ? QColor(Qt::black) : application.color(group, QPalette::ButtonText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     application.color(QPalette::Disabled, QPalette::ButtonText));
    BitBtn3->setPalette(palette);
    BitBtn2->setIcon(NamedIcon(lightFace ? "search" : "search_dark"));
}

void TAdvancedFileSearchForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        FollowButtonFace();
}

void TAdvancedFileSearchForm::FitColumns()
{
    if (nameColumnChosen_)
        return;
    QHeaderView* header = ListView1->horizontalHeader();
    const int room = ListView1->viewport()->width() - header->sectionSize(1) - header->sectionSize(2);
    fittingColumns_ = true;
    header->resizeSection(0, std::clamp(room, kNameColumnLeast, kNameColumnWidth));
    fittingColumns_ = false;
}

bool TAdvancedFileSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView1->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    if (watched != ListView1->viewport() || event->type() != QEvent::ToolTip)
        return QWidget::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = ListView1->indexAt(help->pos());
    const QRect cell = ListView1->visualRect(index);
    // The room the text needs with its picture and margins, against the room
    // its column gives it.
    if (index.isValid() && ListView1->sizeHintForIndex(index).width() > cell.width()) {
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), ListView1->viewport(), cell);
    } else {
        QToolTip::hideText();
    }
    return true;
}

void TAdvancedFileSearchForm::FormShow()
{
    // Whatever was added to the window later, the status bar stays the lowest strip.
    layout_->removeWidget(StatusBar1);
    layout_->addWidget(StatusBar1);
}

void TAdvancedFileSearchForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

}  // namespace sorvane
