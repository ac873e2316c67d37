/*
 * Implements the window's small custom controls, most of them by overriding a Qt event or paint
 * handler. A Strip reports its chosen height as both its size hint and its maximum. A
 * StripSplitter changes that height while the widget above it gives up or takes back the room.
 * FileDropCatcher filters drag and drop events on other widgets and uses FileListBox::DroppedPaths
 * to tell drags of local files from drags of text. GlyphButton lets the style draw only the
 * button's panel, then paints the icon and caption itself.
 */
#include "ui/form_widgets.h"

#include "ui/file_list_box.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <qdrawutil.h>

#include <algorithm>

namespace sorvane {

Strip::Strip(int height, QWidget* parent) : QWidget(parent), chosen_(height)
{
    // As the maximum, the chosen height lets a layout shrink the strip in a low window but never
    // stretch it past that height.
    setMaximumHeight(height);
}

void Strip::SetChosenHeight(int height)
{
    chosen_ = height;
    // At most the chosen height; what it gives up in a low window it takes
    // back as the window grows, and the list takes the rest.
    setMaximumHeight(height);
    // Makes the layout read sizeHint again, which now reports chosen_; without it the new height
    // waits for some other relayout.
    updateGeometry();
}

QSize Strip::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), chosen_);
}

StripSplitter::StripSplitter(Strip* strip, QWidget* absorber, QWidget* parent)
    : QWidget(parent), strip_(strip), absorber_(absorber)
{
    setFixedHeight(kThickness);
    setCursor(Qt::SplitVCursor);
    setFocusPolicy(Qt::NoFocus);
}

int StripSplitter::StripMinimum() const
{
    return std::max(kMinimumRoom, strip_->minimumSizeHint().height());
}

void StripSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), false, 1);
}

void StripSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    // Global coordinates keep the drag offset steady while the splitter itself moves with the
    // layout as the strip grows.
    pressY_ = event->globalPosition().toPoint().y();
    stripAtPress_ = strip_->height();
    absorberAtPress_ = absorber_->height();
    event->accept();
}

void StripSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Moving up grows the strip below and takes the room from the list above.
    const int wanted = stripAtPress_ + (pressY_ - event->globalPosition().toPoint().y());
    // The strip may grow by what the absorber can give up above its own floor. Example: strip 100,
    // absorber 200, absorber minimum 20 gives a floor of 30 and a most of 100 + 170 = 270.
    const int most = stripAtPress_ + std::max(0, absorberAtPress_ - std::max(kMinimumRoom, absorber_->minimumHeight()));
    // Capped at the height at press, so a strip already below its minimum does not jump up at the
    // first move.
    const int least = std::min(StripMinimum(), stripAtPress_);
    // std::clamp needs its low bound no higher than its high one; max(most, least) keeps that
    // order when the absorber has no room to give.
    const int height = std::clamp(wanted, least, std::max(most, least));
    if (height != strip_->height())
        strip_->SetChosenHeight(height);
    event->accept();
}

void StripSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MemoEdit::keyPressEvent(QKeyEvent* event)
{
    // Only Ctrl alone types the tab (Ctrl+Shift+Tab falls through), and a read-only box is left
    // unchanged.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    TextBox::keyPressEvent(event);
}

FileDropCatcher::FileDropCatcher(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
{
}

void FileDropCatcher::Watch(QWidget* widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
    // A scroll area receives drag events on its viewport, so the filter and drop acceptance must
    // be set there too.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(this);
    }
}

bool FileDropCatcher::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Returning false lets the widget handle drags with no local file itself.
        if (FileListBox::DroppedPaths(drag->mimeData()).empty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::u16string> paths = FileListBox::DroppedPaths(drop->mimeData());
        if (paths.empty())
            return false;
        drop->acceptProposedAction();
        handler_(paths);
        // Returning true keeps the watched widget from also taking the drop, for example as text.
        return true;
    }
    default:
        return false;
    }
}

GlyphButton::GlyphButton(const QString& text, QWidget* parent, int glyphMargin)
    : QPushButton(text, parent), glyphMargin_(glyphMargin)
{
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QIcon glyph = option.icon;
    const QString caption = option.text;
    // With the icon and text cleared, drawControl paints only the button's panel; both are drawn
    // by hand below.
    option.icon = QIcon();
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    // A pressed or checked button offsets its contents by the style's shift so they move like a
    // native button's.
    const bool down = option.state & (QStyle::State_Sunken | QStyle::State_On);
    const int shiftX = down ? style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this) : 0;
    const int shiftY = down ? style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this) : 0;
    const QSize glyphSize = iconSize();
    const QRect glyphRect(glyphMargin_ + shiftX, (height() - glyphSize.height()) / 2 + shiftY, glyphSize.width(),
                          glyphSize.height());
    glyph.paint(&painter, glyphRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    const QRect textRect = rect().adjusted(glyphRect.right() + 1, 0, 0, 0).translated(0, shiftY);
    painter.drawItemText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, option.palette, isEnabled(), caption,
                         QPalette::ButtonText);
}

}  // namespace sorvane
