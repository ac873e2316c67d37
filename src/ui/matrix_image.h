#pragma once
// The about window's animation drawn into an image of the window's client
// area: Qt lets a widget paint only inside its paint events, so the steps
// draw here whenever the timer fires and the paint events copy the image.
#include "ui/matrix_rain.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <memory>

namespace sorvane {

class MatrixImage : public MatrixCanvas {
public:
    MatrixImage();
    ~MatrixImage() override;

    // A black image of `size` logical pixels, `ratio` device pixels each;
    // whatever was drawn before is gone.
    void Reset(QSize size, qreal ratio);
    const QImage& Image() const { return image_; }

    // Keeps one painter open over the many cells of a step; the cells are
    // drawn all the same without it, each with a painter of its own.
    void BeginStep();
    void EndStep();

    void FillBlack(int left, int top, int right, int bottom) override;
    void DrawCharacter(int x, int y, char16_t c, MatrixColor color) override;

private:
    template <class Draw>
    void Paint(Draw draw);

    QImage image_;
    QFont font_;
    int ascent_ = 0;
    std::unique_ptr<QPainter> painter_;
};

}  // namespace sorvane
