/*
 * Checks that mouse wheel turns move a selection only one whole notch at a time, in three places:
 * a grid behind a BoxSelectMatrixItem, a list behind a BoxSelectArraylist, and a GalleryMatrix.
 * Each row of wheelCases is one gesture together with what it should do in each of the three
 * places. Two parameterized suites run every row against each place, sending the events through
 * turnWheel. A last test drives WheelNotchCounter directly to show how partial notches carry over
 * from one call to the next.
 */
#include "LibraryGridTestSupport.h"

#include "BoxSelectArraylist.h"
#include "BoxSelectMatrixItem.h"
#include "GalleryMatrix.h"
#include "WheelNotchCounter.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <ostream>

namespace cinebrook::testing {
namespace {

using Direction = MatrixView::MoveDirection;

// Each delta becomes its own QWheelEvent, delivered with sendEvent, so the target has handled all
// of them in order before this returns. An angle delta is counted in eighths of a degree, and 120
// of them make one notch.
void turnWheel(QWidget& target, std::vector<QPoint> deltas, Qt::KeyboardModifiers modifiers) {
    for (const QPoint& delta : deltas) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&target, &event);
    }
}

// One wheel gesture and what it does in each of the three places.
struct WheelCase {
    const char* what;
    std::vector<QPoint> deltas;
    Qt::KeyboardModifiers modifiers;
    // These are expected in this exact order, and an empty list means no call at all. Ctrl rows
    // expect up and down here instead of a Ctrl flag.
    std::vector<Direction> moves;  // asked of a grid, Shift and Ctrl off
    int listStep;                  // the list's selection moves by this
    int galleryStep;               // the gallery's selection moves by this
};

// GoogleTest prints the case's name in failure messages instead of dumping its bytes.
void PrintTo(const WheelCase& c, std::ostream* out) { *out << c.what; }

// One notch is 120 eighths and a half notch is 60. Sideways puts a whole notch on the x axis only.
const QPoint notchUp(0, 120), notchDown(0, -120), halfUp(0, 60), halfDown(0, -60), sideways(120, 0);

// Upward turns step backward (negative steps, left in a grid). With Ctrl, the gallery jumps 5
// while the list still moves by one.
const WheelCase wheelCases[] = {
    {"one notch up", {notchUp}, {}, {Direction::left}, -1, -1},
    {"one notch down", {notchDown}, {}, {Direction::right}, 1, 1},
    {"one notch up with Ctrl", {notchUp}, Qt::ControlModifier, {Direction::up}, -1, -5},
    {"one notch down with Ctrl", {notchDown}, Qt::ControlModifier, {Direction::down}, 1, 5},
    {"two half notches make one", {halfDown, halfDown}, {}, {Direction::right}, 1, 1},
    {"half up and half down make none", {halfUp, halfDown}, {}, {}, 0, 0},
    {"a half notch up alone does nothing", {halfUp}, {}, {}, 0, 0},
    {"two notches at once move twice", {QPoint(0, 240)}, {}, {Direction::left, Direction::left}, -2, -2},
    {"sideways does nothing", {sideways}, {}, {}, 0, 0},
};

// A grid reduced to the moves asked of it.
class RecordingMatrix : public MatrixView {
public:
    // Records the direction only. Shift and Ctrl must arrive cleared even for Ctrl gestures,
    // because Ctrl shows up as the choice of direction.
    void selectMovedCell(MoveDirection direction, bool isShift, bool isCmd) override {
        moves.push_back(direction);
        EXPECT_FALSE(isShift);
        EXPECT_FALSE(isCmd);
    }
    std::vector<Direction> moves;

protected:
    // No cells are built, because only the requested moves are under test.
    std::unique_ptr<MatrixCell> makeBlankCell() const override { return nullptr; }
    void contentResized() override {}
};

class WheelBoxTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelBoxTest, TheGridBoxMovesOncePerWholeNotch) {
    const WheelCase& c = GetParam();
    RecordingMatrix grid;
    BoxSelectMatrixItem box(&grid);
    turnWheel(box, c.deltas, c.modifiers);
    EXPECT_EQ(grid.moves, c.moves);
}

INSTANTIATE_TEST_SUITE_P(Gestures, WheelBoxTest, ::testing::ValuesIn(wheelCases));

class WheelListTest : public LibraryGridTest, public ::testing::WithParamInterface<WheelCase> {
protected:
    void SetUp() override {
        LibraryGridTest::SetUp();
        // With 25 items, index 12 plus or minus the largest step of 5 stays inside the list.
        importCopies(25);
    }
};

TEST_P(WheelListTest, TheListBoxStepsTheSelectionOncePerWholeNotch) {
    const WheelCase& c = GetParam();
    BoxSelectArraylist box(&filelist_);
    select({12});
    turnWheel(box, c.deltas, c.modifiers);
    // Exactly one item must stay selected. A step of 0 means the selection is still 12.
    EXPECT_EQ(selection(), std::vector<int>{12 + c.listStep});
}

TEST_P(WheelListTest, TheGalleryMovesOncePerWholeNotch) {
    const WheelCase& c = GetParam();
    GalleryMatrix gallery(filelist_);
    select({12});
    // The matrix is initialised after the selection is set, and the expected index counts from
    // that 12.
    gallery.initMatrix();
    turnWheel(gallery, c.deltas, c.modifiers);
    EXPECT_EQ(gallery.selectedIndex(), 12 + c.galleryStep);
}

INSTANTIATE_TEST_SUITE_P(Gestures, WheelListTest, ::testing::ValuesIn(wheelCases));

// Trace: 90 leaves 90 and gives 0. Another 90 makes 180, which gives 1 and keeps 60. Adding -30
// keeps 30. Adding -150 makes -120, which gives -1 and keeps 0. Then -90 keeps -90, and -30
// reaches -120 for another -1.
TEST(WheelNotchCounter, KeepsTheRemainderOfEachDirection) {
    WheelNotchCounter counter;
    EXPECT_EQ(counter.addEighths(90), 0);
    EXPECT_EQ(counter.addEighths(90), 1);
    EXPECT_EQ(counter.addEighths(-30), 0) << "60 left over, 30 of it taken back";
    EXPECT_EQ(counter.addEighths(-150), -1);
    EXPECT_EQ(counter.addEighths(-90), 0);
    EXPECT_EQ(counter.addEighths(-30), -1);
}

}  // namespace
}  // namespace cinebrook::testing
