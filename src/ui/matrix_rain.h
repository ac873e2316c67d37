#pragma once
// The falling-characters animation of the about window, as plain C++: a
// table of drops, each a column whose head moves down one character row on
// some steps, drawn through a small sink so that tests can record what one
// step draws and the window can draw it into an image of itself.
#include <array>
#include <cstdint>
#include <string>

namespace sorvane {

// One falling column of characters.
struct TDrop {
    std::int32_t column = 0;
    std::int32_t row = 0;         // row of the head, 0 .. matrixHeight + 1
    std::int32_t speed = 1;       // moves on the steps whose number is a multiple of this, 1..3
    std::int32_t brightness = 0;  // per cent, 0..99
    char16_t lastChar = 0;        // drawn on the drop's latest step
};

inline constexpr std::int32_t kMaxDrops = 5000;

// Kept for the life of the program and reset whenever an about window starts
// its animation; only the about window touches it, and there is at most one.
struct MatrixState {
    std::u16string matrixChars;
    std::array<TDrop, kMaxDrops> drops{};
    std::int32_t dropCount = 0;
    std::int32_t frameCount = 0;
};

struct MatrixColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const MatrixColor&, const MatrixColor&) = default;
};

// Green with a touch of red and blue, scaled by a per-cent brightness; the
// trail is a third as bright as the head.
MatrixColor HeadColor(std::int32_t brightness);
MatrixColor TrailColor(std::int32_t brightness);

// Whole random numbers for the drops.
class MatrixRandom {
public:
    virtual ~MatrixRandom() = default;
    // A whole number in [0, range), each equally likely; `range` is positive.
    virtual std::int32_t Below(std::int32_t range) = 0;
};

// A pseudo-random source from a seed: the window seeds it from the system,
// tests with a fixed number so every run draws the same.
class SeededMatrixRandom : public MatrixRandom {
public:
    explicit SeededMatrixRandom(std::uint64_t seed);
    std::int32_t Below(std::int32_t range) override;

private:
    std::uint64_t state_;
};

// Where the animation draws, in pixels of the window.
class MatrixCanvas {
public:
    virtual ~MatrixCanvas() = default;
    // Fills the rectangle [left, right) x [top, bottom) black.
    virtual void FillBlack(int left, int top, int right, int bottom) = 0;
    // Draws one character with its top-left corner at (x, y) on an opaque black cell.
    virtual void DrawCharacter(int x, int y, char16_t c, MatrixColor color) = 0;
};

// One about window's view of the animation: the size captured at start, the
// grid derived from it, and the program-wide drop table it drives.
class MatrixRain {
public:
    static constexpr std::int32_t kCharWidth = 8;
    static constexpr std::int32_t kCharHeight = 12;
    static constexpr std::int32_t kFontPixels = 12;

    MatrixRain(MatrixCanvas& canvas, MatrixRandom& random, MatrixState& data);

    // Resets the step count, captures the window's outer size and seeds the drops.
    void StartMatrix(std::int32_t outerWidth, std::int32_t outerHeight);
    // Clears the window at its current size and reseeds the drops on the grid
    // of the size captured at start: a later resize never changes the grid.
    void InitMatrix(std::int32_t currentWidth, std::int32_t currentHeight);
    void SeedDrops();
    void AddDrop();
    // One tick: every drop redraws its head with a new character and the
    // drops whose turn it is move down a row.
    void MatrixStep();
    void DrawDrop(TDrop& drop, char16_t c);

    std::int32_t matrixWidth() const { return matrixWidth_; }
    std::int32_t matrixHeight() const { return matrixHeight_; }

private:
    std::int32_t RandomSpeed() { return 1 + random_.Below(3); }
    std::int32_t RandomBrightness() { return random_.Below(100); }

    MatrixCanvas& canvas_;
    MatrixRandom& random_;
    MatrixState& data_;
    std::int32_t bitmapWidth_ = 0;
    std::int32_t bitmapHeight_ = 0;
    std::int32_t matrixWidth_ = 0;
    std::int32_t matrixHeight_ = 0;
};

}  // namespace sorvane
