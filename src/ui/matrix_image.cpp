/*
 * Draws the rain's characters into an off-screen image sized for the screen's pixel ratio. Reset
 * makes a fresh black image. Between BeginStep and EndStep all drawing shares one painter; outside
 * them each draw opens its own. Before the first Reset the image is null and draws do nothing.
 */
#include "ui/matrix_image.h"

#include <QFontMetrics>

namespace sorvane {

MatrixImage::MatrixImage()
{
    // Any fixed-pitch face: its letters fit the 8 px wide cell at 12 px.
    font_.setFamily(QStringLiteral("monospace"));
    font_.setStyleHint(QFont::TypeWriter);
    font_.setPixelSize(MatrixRain::kFontPixels);
    ascent_ = QFontMetrics(font_).ascent();
}

MatrixImage::~MatrixImage() = default;

void MatrixImage::Reset(QSize size, qreal ratio)
{
    // The painter has to go before image_ is replaced, since it is still open on the old image.
    painter_.reset();
    // Example: a 400 by 300 size at ratio 2 gives 800 by 600 pixels, while drawing coordinates
    // stay logical through setDevicePixelRatio.
    image_ = QImage(size * ratio, QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio);
    image_.fill(Qt::black);
}

void MatrixImage::BeginStep()
{
    if (image_.isNull())
        return;
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setFont(font_);
}

void MatrixImage::EndStep()
{
    painter_.reset();
}

template <class Draw>
void MatrixImage::Paint(Draw draw)
{
    if (painter_) {
        draw(*painter_);
        return;
    }
    if (image_.isNull())
        return;
    QPainter painter(&image_);
    painter.setFont(font_);
    draw(painter);
}

void MatrixImage::FillBlack(int left, int top, int right, int bottom)
{
    Paint([&](QPainter& painter) { painter.fillRect(left, top, right - left, bottom - top, Qt::black); });
}

void MatrixImage::DrawCharacter(int x, int y, char16_t c, MatrixColor color)
{
    Paint([&](QPainter& painter) {
        // The opaque background: the cell's earlier character goes, whatever its width.
        painter.fillRect(x, y, MatrixRain::kCharWidth, MatrixRain::kCharHeight, Qt::black);
        painter.setPen(QColor(color.red, color.green, color.blue));
        // drawText places text by its baseline, so adding ascent_ puts the glyph's top at y.
        painter.drawText(QPoint(x, y + ascent_), QString(QChar(c)));
    });
}

}  // namespace sorvane
