#include "ui/form_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <qdrawutil.h>

#include <algorithm>

namespace sorvane {

StripSplitter::StripSplitter(QWidget* strip, QWidget* absorber, QWidget* parent)
    : QWidget(parent), strip_(strip), absorber_(absorber)
{
    setFixedHeight(kThickness);
    setCursor(Qt::SplitVCursor);
    setFocusPolicy(Qt::NoFocus);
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
    const int most = stripAtPress_ + std::max(0, absorberAtPress_ - kMinimumRoom);
    const int height = std::clamp(wanted, std::min(kMinimumRoom, stripAtPress_), std::max(most, kMinimumRoom));
    if (height != strip_->height())
        strip_->setFixedHeight(height);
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

GlyphButton::GlyphButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void GlyphButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QIcon glyph = option.icon;
    const QString caption = option.text;
    option.icon = QIcon();
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const bool down = option.state & (QStyle::State_Sunken | QStyle::State_On);
    const int shiftX = down ? style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this) : 0;
    const int shiftY = down ? style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this) : 0;
    const QSize glyphSize = iconSize();
    const QRect glyphRect(kGlyphMargin + shiftX, (height() - glyphSize.height()) / 2 + shiftY, glyphSize.width(),
                          glyphSize.height());
    glyph.paint(&painter, glyphRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    const QRect textRect = rect().adjusted(glyphRect.right() + 1, 0, 0, 0).translated(0, shiftY);
    painter.drawItemText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, option.palette, isEnabled(), caption,
                         QPalette::ButtonText);
}

}  // namespace sorvane
