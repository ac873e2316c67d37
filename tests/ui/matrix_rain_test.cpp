// The about window's animation without a window: what one step draws and how
// the drops are seeded, moved and restarted.
#include "ui/matrix_rain.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// One recorded canvas call: a fill uses x, y, right and bottom as its rectangle, a character uses
// x, y, c and color, and the fields a call does not set stay zero.
struct DrawnCell {
    bool fill = false;  // a black rectangle rather than a character
    int x = 0, y = 0, right = 0, bottom = 0;
    char16_t c = 0;
    MatrixColor color;
};

// Keeps every draw call in the order it was made, so a test can read cells.front() as the first
// thing drawn and cells.back() as the last; tests clear cells after StartMatrix so the window
// clear and the seeding are not part of what they check.
class RecordingCanvas : public MatrixCanvas {
public:
    std::vector<DrawnCell> cells;
    void FillBlack(int left, int top, int right, int bottom) override
    {
        cells.push_back({true, left, top, right, bottom, 0, {}});
    }
    void DrawCharacter(int x, int y, char16_t c, MatrixColor color) override
    {
        cells.push_back({false, x, y, 0, 0, c, color});
    }
};

// Hands out the numbers it was given, then zeros; every range asked for is recorded.
class ScriptedRandom : public MatrixRandom {
public:
    // Numbers for the calls from now on; those before (the seeding) get zeros.
    void Queue(std::deque<std::int32_t> values)
    {
        // Queue also empties ranges, so ranges lists only the calls made after queuing, which is
        // what the restart test compares against.
        values_ = std::move(values);
        ranges.clear();
    }
    std::int32_t Below(std::int32_t range) override
    {
        ranges.push_back(range);
        // Once the script runs out, zero is returned; zero lies in every range these tests ask
        // for, so a StartMatrix before any Queue seeds with all zeros.
        if (values_.empty())
            return 0;
        const std::int32_t value = values_.front();
        values_.pop_front();
        return value;
    }
    std::vector<std::int32_t> ranges;

private:
    std::deque<std::int32_t> values_;
};

// A seeded source and a recording canvas around a drop table of the test's own.
struct Rain {
    // Members are built in declaration order, so canvas, random and state exist before rain is
    // given them; matrixChars is set before anything is drawn.
    explicit Rain(std::uint64_t seed = 7) : random(seed), rain(canvas, random, state) { state.matrixChars = u"zan"; }
    RecordingCanvas canvas;
    SeededMatrixRandom random;
    MatrixState state;
    MatrixRain rain;
};

// One brightness and the head and trail colours a drop of that brightness must be drawn in.
struct ColourRow {
    const char* name;
    std::int32_t brightness;
    MatrixColor head;
    MatrixColor trail;
};

// Failures name the row rather than dump its bytes.
void PrintTo(const ColourRow& row, std::ostream* out) { *out << row.name; }

class MatrixColourTest : public ::testing::TestWithParam<ColourRow> {};

TEST_P(MatrixColourTest, HeadAndTrailOfADrawnDrop)
{
    const ColourRow& row = GetParam();
    Rain r;
    // 80 by 120 pixels is a grid of 10 columns and 10 rows of 8 by 12 pixel cells.
    r.rain.StartMatrix(80, 120);
    r.canvas.cells.clear();
    // Column 3, row 5, speed 1, the row's brightness, and no previous character.
    TDrop drop{3, 5, 1, row.brightness, 0};
    r.rain.DrawDrop(drop, u'a');

    // Three calls: the erase fill first, then the trail one row above the head, then the head
    // itself.
    ASSERT_EQ(r.canvas.cells.size(), 3u);
    EXPECT_EQ(r.canvas.cells[1].y, 4 * 12);
    EXPECT_EQ(r.canvas.cells[1].color, row.trail);
    EXPECT_EQ(r.canvas.cells[2].y, 5 * 12);
    EXPECT_EQ(r.canvas.cells[2].color, row.head);
    // x is the column times the cell width, 3 * 8 = 24.
    EXPECT_EQ(r.canvas.cells[2].x, 3 * 8);
    // DrawDrop records the character it drew as the drop's lastChar.
    EXPECT_EQ(drop.lastChar, u'a');
}

const ColourRow kColourRows[] = {
    {"Brightest", 99, {148, 252, 98}, {49, 84, 32}},
    {"Half", 50, {74, 127, 49}, {24, 42, 16}},
    {"Dark", 0, {0, 0, 0}, {0, 0, 0}},
};
// Names each instance after its row, so a failure reads as
// Worked/MatrixColourTest.HeadAndTrailOfADrawnDrop/Half.
INSTANTIATE_TEST_SUITE_P(Worked, MatrixColourTest, ::testing::ValuesIn(kColourRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MatrixRainTest, AHeadOnTheTopRowHasNoTrail)
{
    Rain r;
    r.rain.StartMatrix(80, 120);
    r.canvas.cells.clear();
    // With the head on row 0 the trail's row would be -1, so only the erase fill and the head are
    // drawn.
    TDrop drop{0, 0, 1, 60, 0};
    r.rain.DrawDrop(drop, u'n');
    ASSERT_EQ(r.canvas.cells.size(), 2u);
    EXPECT_TRUE(r.canvas.cells[0].fill);
    EXPECT_FALSE(r.canvas.cells[1].fill);
    EXPECT_EQ(r.canvas.cells[1].y, 0);
    EXPECT_EQ(r.canvas.cells[1].c, u'n');
}

TEST(MatrixRainTest, StartClearsTheWindowAndSeedsTwoDropsAColumn)
{
    Rain r;
    // A nonzero frame count shows that StartMatrix resets it.
    r.state.frameCount = 41;
    // 446 by 374 pixels gives 446 / 8 = 55 columns and 374 / 12 = 31 rows, the part cells being
    // dropped, so 110 drops.
    r.rain.StartMatrix(446, 374);

    ASSERT_FALSE(r.canvas.cells.empty());
    const DrawnCell& clear = r.canvas.cells.front();
    EXPECT_TRUE(clear.fill);
    EXPECT_EQ(clear.right, 446);
    EXPECT_EQ(clear.bottom, 374);
    EXPECT_EQ(r.state.frameCount, 0);
    EXPECT_EQ(r.rain.matrixWidth(), 446 / 8);
    EXPECT_EQ(r.rain.matrixHeight(), 374 / 12);
    ASSERT_EQ(r.state.dropCount, 2 * r.rain.matrixWidth());

    std::map<std::int32_t, int> perColumn;
    for (std::int32_t i = 0; i < r.state.dropCount; ++i) {
        const TDrop& drop = r.state.drops[static_cast<std::size_t>(i)];
        ++perColumn[drop.column];
        // Seeded drops lie on the grid with speeds 1 to 3 and brightness 0 to 99.
        EXPECT_GE(drop.row, 0);
        EXPECT_LT(drop.row, r.rain.matrixHeight());
        EXPECT_GE(drop.speed, 1);
        EXPECT_LE(drop.speed, 3);
        EXPECT_GE(drop.brightness, 0);
        EXPECT_LT(drop.brightness, 100);
    }
    // Every column holds a drop, and the loop below checks that each holds exactly two.
    ASSERT_EQ(perColumn.size(), static_cast<std::size_t>(r.rain.matrixWidth()));
    for (const auto& [column, count] : perColumn)
        EXPECT_EQ(count, 2) << "column " << column;
}

struct CapRow {
    const char* name;
    std::int32_t columns;
    std::int32_t twiceBelow;  // columns below this get two drops
    std::int32_t onceBelow;   // then one drop each up to here, none past it
};

// Failures name the row rather than dump its bytes.
void PrintTo(const CapRow& row, std::ostream* out) { *out << row.name; }

class MatrixCapTest : public ::testing::TestWithParam<CapRow> {};

TEST_P(MatrixCapTest, TheTableStopsAtItsCapacity)
{
    const CapRow& row = GetParam();
    Rain r;
    // A width of columns * 8 pixels gives exactly that many columns.
    r.rain.StartMatrix(row.columns * 8, 120);
    EXPECT_EQ(r.state.dropCount, kMaxDrops);

    std::vector<int> perColumn(static_cast<std::size_t>(row.columns), 0);
    for (std::int32_t i = 0; i < r.state.dropCount; ++i)
        ++perColumn[static_cast<std::size_t>(r.state.drops[static_cast<std::size_t>(i)].column)];
    for (std::int32_t column = 0; column < row.columns; ++column) {
        const int expected = column < row.twiceBelow ? 2 : column < row.onceBelow ? 1 : 0;
        ASSERT_EQ(perColumn[static_cast<std::size_t>(column)], expected) << "column " << column;
    }

    // Adding to a full table changes nothing.
    const TDrop last = r.state.drops[kMaxDrops - 1];
    // AddDrop on a full table leaves the count and the last entry as they were; only the column is
    // compared.
    r.rain.AddDrop();
    EXPECT_EQ(r.state.dropCount, kMaxDrops);
    EXPECT_EQ(r.state.drops[kMaxDrops - 1].column, last.column);
}

// Each row adds up to 5000 drops: 2499 * 2 + 2, 2000 * 2 + 1000 and 5000 * 1; the counts fit one
// drop per column from the left, then a second from column 0, until the table is full.
const CapRow kCapRows[] = {
    {"JustPastHalf", 2501, 2499, 2501},
    {"ThreeThousandColumns", 3000, 2000, 3000},
    {"MoreColumnsThanDrops", 6000, 0, 5000},
};
INSTANTIATE_TEST_SUITE_P(Capacity, MatrixCapTest, ::testing::ValuesIn(kCapRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MatrixRainTest, TheFirstStepMovesEveryDrop)
{
    Rain r;
    r.rain.StartMatrix(446, 374);
    std::vector<std::int32_t> before;
    // Rows are remembered by table index so each drop is compared with itself after the step.
    for (std::int32_t i = 0; i < r.state.dropCount; ++i)
        before.push_back(r.state.drops[static_cast<std::size_t>(i)].row);

    // The first step runs at frame 0, a multiple of every speed, so each drop moves one row; none
    // restarts, since a seeded row below 31 moves to 31 at most.
    r.rain.MatrixStep();

    for (std::int32_t i = 0; i < r.state.dropCount; ++i)
        EXPECT_EQ(r.state.drops[static_cast<std::size_t>(i)].row, before[static_cast<std::size_t>(i)] + 1)
            << "drop " << i;
    // Each step adds one to frameCount.
    EXPECT_EQ(r.state.frameCount, 1);
}

TEST(MatrixRainTest, ADropMovesOnlyOnStepsThatAreAMultipleOfItsSpeedAndFlickersInBetween)
{
    RecordingCanvas canvas;
    // With nothing queued every random call returns zero, so the seeding and the character choices
    // are all zeros.
    ScriptedRandom random;
    MatrixState state;
    state.matrixChars = u"zan";
    MatrixRain rain(canvas, random, state);
    rain.StartMatrix(16, 240);
    // Replaces the seeded table with one drop of speed 3 at row 10 on a 2 by 20 grid, far enough
    // from the bottom that it never restarts here.
    state.dropCount = 1;
    state.drops[0] = TDrop{1, 10, 3, 50, 0};

    std::vector<std::int32_t> rows;
    for (int step = 0; step < 7; ++step) {
        canvas.cells.clear();
        rain.MatrixStep();
        rows.push_back(state.drops[0].row);
        // The head is drawn on every step, moving or not.
        ASSERT_FALSE(canvas.cells.empty());
        EXPECT_FALSE(canvas.cells.back().fill);
    }
    // Steps run at frames 0 to 6; the drop moves on 0, 3 and 6, the multiples of 3, and keeps its
    // row on the others.
    EXPECT_EQ(rows, (std::vector<std::int32_t>{11, 11, 11, 12, 12, 12, 13}));
}

TEST(MatrixRainTest, EachStepPicksItsCharacterFromTheThreeEquallyLikely)
{
    RecordingCanvas canvas;
    ScriptedRandom random;
    MatrixState state;
    state.matrixChars = u"zan";
    MatrixRain rain(canvas, random, state);
    // 8 by 120 pixels is one column of 10 rows.
    rain.StartMatrix(8, 120);
    state.dropCount = 1;
    state.drops[0] = TDrop{0, 4, 1, 50, 0};
    // Queued after StartMatrix, so the seeding takes zeros and this 2 goes to the step's first
    // random call.
    random.Queue({2});

    rain.MatrixStep();
    ASSERT_FALSE(random.ranges.empty());
    // The range is the length of matrixChars, three for "zan", and 2 picks its last character.
    EXPECT_EQ(random.ranges.front(), 3);
    EXPECT_EQ(state.drops[0].lastChar, u'n');
    // The head is drawn last, in the picked character.
    EXPECT_EQ(canvas.cells.back().c, u'n');
}

TEST(MatrixRainTest, ADropPastTheBottomRestartsAtTheTopWithANewSpeedAndBrightness)
{
    RecordingCanvas canvas;
    ScriptedRandom random;
    MatrixState state;
    state.matrixChars = u"zan";
    MatrixRain rain(canvas, random, state);
    rain.StartMatrix(16, 120);  // 10 rows
    state.dropCount = 2;
    // The first reaches matrixHeight + 1 and stays; the second passes it.
    state.drops[0] = TDrop{0, 10, 1, 40, 0};
    state.drops[1] = TDrop{1, 11, 1, 40, 0};
    random.Queue({0, 0, 2, 77});  // two characters, then the restart's speed and brightness

    rain.MatrixStep();

    // Row 11 is matrixHeight + 1; the drop is kept there with its old speed and brightness.
    EXPECT_EQ(state.drops[0].row, 11);
    EXPECT_EQ(state.drops[0].speed, 1);
    EXPECT_EQ(state.drops[0].brightness, 40);
    EXPECT_EQ(state.drops[1].row, 0);
    // The restart's speed is the drawn 2 plus one, matching the seeded range of 1 to 3.
    EXPECT_EQ(state.drops[1].speed, 3);
    EXPECT_EQ(state.drops[1].brightness, 77);
    // Both drops take a character first; only then are the restart's speed, from a range of 3, and
    // brightness, from a range of 100, drawn.
    EXPECT_EQ(random.ranges, (std::vector<std::int32_t>{3, 3, 3, 100}));
}

// A head row and the row whose cell the erase fill must cover.
struct EraseRow {
    const char* name;
    std::int32_t row;
    std::int32_t erasedRow;
};

// Failures name the row rather than dump its bytes.
void PrintTo(const EraseRow& row, std::ostream* out) { *out << row.name; }

class MatrixEraseTest : public ::testing::TestWithParam<EraseRow> {};

TEST_P(MatrixEraseTest, TheTailIsErasedFortyRowsUpWrappingToTheBottom)
{
    const EraseRow& row = GetParam();
    Rain r;
    r.rain.StartMatrix(80, 360);  // 30 rows; the erase wraps over 31
    r.canvas.cells.clear();
    // Column 2 puts the erase between x 16 and 24.
    TDrop drop{2, row.row, 1, 50, 0};
    r.rain.DrawDrop(drop, u'z');

    ASSERT_FALSE(r.canvas.cells.empty());
    // The erase is the first call DrawDrop makes and covers a single cell.
    const DrawnCell& erased = r.canvas.cells.front();
    EXPECT_TRUE(erased.fill);
    EXPECT_EQ(erased.x, 16);
    EXPECT_EQ(erased.right, 24);
    EXPECT_EQ(erased.y, row.erasedRow * 12);
    EXPECT_EQ(erased.bottom, (row.erasedRow + 1) * 12);
}

// Any head row below 9 needs the second wrap, since 40 is more than 31.
const EraseRow kEraseRows[] = {
    {"HeadOnTop", 0, 22},          // 0 - 40 + 31 + 31
    {"HeadNearTop", 5, 27},        // 5 - 40 + 31 + 31
    {"HeadBelowNine", 9, 0},       // 9 - 40 + 31
    {"HeadAtTheBottom", 31, 22},   // 31 - 40 + 31
};
INSTANTIATE_TEST_SUITE_P(Rows, MatrixEraseTest, ::testing::ValuesIn(kEraseRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MatrixRainTest, AResizeClearsAndReseedsOnTheGridCapturedAtStart)
{
    Rain r;
    // 800 by 600 pixels gives 100 columns and 50 rows.
    r.rain.StartMatrix(800, 600);
    for (int i = 0; i < 3; ++i)
        r.rain.MatrixStep();
    r.canvas.cells.clear();

    // Resizing to 400 by 240 clears the new size but keeps the 100 by 50 grid, reseeds two drops a
    // column on it, and leaves frameCount at 3, unlike StartMatrix.
    r.rain.InitMatrix(400, 240);

    ASSERT_FALSE(r.canvas.cells.empty());
    EXPECT_TRUE(r.canvas.cells.front().fill);
    EXPECT_EQ(r.canvas.cells.front().right, 400);
    EXPECT_EQ(r.canvas.cells.front().bottom, 240);
    EXPECT_EQ(r.rain.matrixWidth(), 100);
    EXPECT_EQ(r.rain.matrixHeight(), 50);
    EXPECT_EQ(r.state.dropCount, 200);
    EXPECT_EQ(r.state.frameCount, 3);
    std::int32_t lowest = 0;
    for (std::int32_t i = 0; i < r.state.dropCount; ++i)
        lowest = std::max(lowest, r.state.drops[static_cast<std::size_t>(i)].row);
    // The new drops are seeded on the old grid's 50 rows.
    EXPECT_LT(lowest, 50);
}

TEST(MatrixRainTest, AWindowTooSmallForACellGetsNoDropsAndStepsSafely)
{
    Rain r;
    // 7 by 11 pixels holds neither a whole column nor a whole row, so no drops are seeded, AddDrop
    // adds none and a step only counts the frame.
    r.rain.StartMatrix(7, 11);
    EXPECT_EQ(r.state.dropCount, 0);
    r.rain.AddDrop();
    EXPECT_EQ(r.state.dropCount, 0);
    r.rain.MatrixStep();
    EXPECT_EQ(r.state.frameCount, 1);

    r.rain.StartMatrix(16, 11);  // columns but no whole row
    // Two columns still get two drops each though there are no rows; the four steps, the first of
    // which moves every drop, must run without failing.
    EXPECT_EQ(r.state.dropCount, 4);
    for (int i = 0; i < 4; ++i)
        r.rain.MatrixStep();
}

TEST(MatrixRainTest, TheSameSeedFallsTheSameWay)
{
    // Same seed, same grid, same number of steps.
    Rain a(1234), b(1234);
    a.rain.StartMatrix(446, 374);
    b.rain.StartMatrix(446, 374);
    for (int i = 0; i < 20; ++i) {
        a.rain.MatrixStep();
        b.rain.MatrixStep();
    }
    // Every draw call, those of the start included, matches in position and character.
    ASSERT_EQ(a.canvas.cells.size(), b.canvas.cells.size());
    for (std::size_t i = 0; i < a.canvas.cells.size(); ++i) {
        ASSERT_EQ(a.canvas.cells[i].y, b.canvas.cells[i].y) << i;
        ASSERT_EQ(a.canvas.cells[i].c, b.canvas.cells[i].c) << i;
    }
}

}  // namespace
}  // namespace sorvane
