#pragma once
// Two controls the main window needs and Qt does not have in this shape.
#include <QPushButton>
#include <QWidget>

namespace sorvane {

// A horizontal bar between stacked strips that resizes only the strip below
// it; the file list above takes up the difference. QSplitter would share the
// change between its two neighbours instead, which is not what the window
// wants: every change of height belongs to the file list.
class StripSplitter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 5;
    static constexpr int kMinimumRoom = 30;  // for the strip and for the list alike

    StripSplitter(QWidget* strip, QWidget* absorber, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* strip_;
    QWidget* absorber_;
    bool dragging_ = false;
    int pressY_ = 0;
    int stripAtPress_ = 0;
    int absorberAtPress_ = 0;
};

// A push button whose icon sits a fixed margin from its left edge while the
// caption stays centred in the room right of it, as on a bitmap button;
// QPushButton centres icon and caption together.
class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kGlyphMargin = 3;

    explicit GlyphButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sorvane
