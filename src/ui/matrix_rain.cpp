#include "ui/matrix_rain.h"

namespace sorvane {
namespace {

// How far above its head a drop erases: the longest trail a drop leaves.
constexpr std::int32_t kTrailRows = 40;

MatrixColor Shade(std::int32_t b)
{
    return {b * 150 / 255, b, b * 100 / 255};
}

}  // namespace

MatrixColor HeadColor(std::int32_t brightness)
{
    return Shade(brightness * 255 / 100);
}

MatrixColor TrailColor(std::int32_t brightness)
{
    return Shade(brightness * 255 / 100 / 3);
}

SeededMatrixRandom::SeededMatrixRandom(std::uint64_t seed) : state_(seed) {}

std::int32_t SeededMatrixRandom::Below(std::int32_t range)
{
    // SplitMix64: small, fast and good enough for where characters fall.
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<std::int32_t>(z % static_cast<std::uint64_t>(range));
}

MatrixRain::MatrixRain(MatrixCanvas& canvas, MatrixRandom& random, MatrixState& data)
    : canvas_(canvas), random_(random), data_(data)
{
}

void MatrixRain::StartMatrix(std::int32_t outerWidth, std::int32_t outerHeight)
{
    data_.frameCount = 0;
    bitmapWidth_ = outerWidth;
    bitmapHeight_ = outerHeight;
    InitMatrix(outerWidth, outerHeight);
}

void MatrixRain::InitMatrix(std::int32_t currentWidth, std::int32_t currentHeight)
{
    canvas_.FillBlack(0, 0, currentWidth, currentHeight);
    matrixWidth_ = bitmapWidth_ / kCharWidth;
    matrixHeight_ = bitmapHeight_ / kCharHeight;
    SeedDrops();
}

void MatrixRain::SeedDrops()
{
    data_.dropCount = 0;
    for (std::int32_t i = 0; i < 2 * matrixWidth_; ++i)
        AddDrop();
}

void MatrixRain::AddDrop()
{
    if (data_.dropCount >= kMaxDrops || matrixWidth_ <= 0)
        return;
    TDrop& drop = data_.drops[static_cast<std::size_t>(data_.dropCount)];
    drop.column = data_.dropCount % matrixWidth_;
    // A window too low for one row still gets its drops, all at the top.
    drop.row = matrixHeight_ > 0 ? random_.Below(matrixHeight_) : 0;
    drop.speed = RandomSpeed();
    drop.brightness = RandomBrightness();
    ++data_.dropCount;
}

void MatrixRain::MatrixStep()
{
    const auto charCount = static_cast<std::int32_t>(data_.matrixChars.size());
    if (charCount == 0)
        return;
    for (std::int32_t i = 0; i < data_.dropCount; ++i) {
        TDrop& drop = data_.drops[static_cast<std::size_t>(i)];
        DrawDrop(drop, data_.matrixChars[static_cast<std::size_t>(random_.Below(charCount))]);
        if (data_.frameCount % drop.speed == 0) {
            ++drop.row;
            if (drop.row > matrixHeight_ + 1) {
                drop.row = 0;
                drop.speed = RandomSpeed();
                drop.brightness = RandomBrightness();
            }
        }
    }
    ++data_.frameCount;
}

void MatrixRain::DrawDrop(TDrop& drop, char16_t c)
{
    drop.lastChar = c;
    const std::int32_t x = drop.column * kCharWidth;

    // While the head is near the top, the cell to erase is near the bottom:
    // the tail of the drop's previous fall.
    std::int32_t eraseRow = drop.row - kTrailRows;
    while (eraseRow < 0)
        eraseRow += matrixHeight_ + 1;
    canvas_.FillBlack(x, eraseRow * kCharHeight, x + kCharWidth, (eraseRow + 1) * kCharHeight);

    if (drop.row > 0)
        canvas_.DrawCharacter(x, (drop.row - 1) * kCharHeight, drop.lastChar, TrailColor(drop.brightness));
    canvas_.DrawCharacter(x, drop.row * kCharHeight, c, HeadColor(drop.brightness));
}

}  // namespace sorvane
