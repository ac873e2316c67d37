#pragma once
// Controls the windows need and Qt does not have in this shape.
#include "ui/text_box.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace sorvane {

// A strip of stacked controls whose height is chosen (the design's, or the
// user's with a StripSplitter) but not insisted on: in a window too low for
// it, it gives up height down to what its contents need.
class Strip : public QWidget {
    Q_OBJECT
public:
    explicit Strip(int height, QWidget* parent = nullptr);

    int ChosenHeight() const { return chosen_; }
    void SetChosenHeight(int height);
    QSize sizeHint() const override;

private:
    int chosen_;
};

// A horizontal bar between stacked strips that resizes only the strip below
// it; the file list above takes up the difference. QSplitter would share the
// change between its two neighbours instead, which is not what the window
// wants: every change of height belongs to the file list.
class StripSplitter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 5;
    static constexpr int kMinimumRoom = 30;  // for the strip and for the list (or its own minimum, when more)

    StripSplitter(Strip* strip, QWidget* absorber, QWidget* parent = nullptr);

    // The least height of the strip: kMinimumRoom, or what its contents
    // need when that is more.
    int StripMinimum() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Strip* strip_;
    QWidget* absorber_;
    bool dragging_ = false;
    int pressY_ = 0;
    int stripAtPress_ = 0;
    int absorberAtPress_ = 0;
};

// A text box in which Tab moves the focus on, as in the rest of the window,
// and Ctrl+Tab types the tab character.
class MemoEdit : public TextBox {
    Q_OBJECT
public:
    using TextBox::TextBox;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Takes drags of local files off a widget (a text box would insert their
// addresses as text) and hands the paths of a drop on; drags of text pass.
class FileDropCatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::vector<std::u16string>&)>;
    FileDropCatcher(Handler handler, QObject* parent);

    // Catches file drops on `widget` (and on its viewport, for a scroll area).
    void Watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
};

// A push button whose icon sits a fixed margin from its left edge while the
// caption stays centred in the room right of it, as on a bitmap button;
// QPushButton centres icon and caption together.
class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kGlyphMargin = 3;

    explicit GlyphButton(const QString& text, QWidget* parent = nullptr, int glyphMargin = kGlyphMargin);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int glyphMargin_;
};

}  // namespace sorvane
