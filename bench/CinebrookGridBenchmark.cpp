// The library's thumbnail grid over 10,000 items, offscreen: building a page of 10, 30, 50, 100
// and all items (beside the file checks and tool tips of those items alone); scrolling the
// all-items page from top to bottom one row per step, every thumbnail asked of the decoding
// workers at its first drawing (p50 and p95 ms per step, beside the same scroll over a grid of
// text-only cells and over a grid whose cells read their thumbnails on the spot as they did); the
// first paint of a 100-cell page (PNG decoding, scaling, text) beside decoding the same 100 PNG
// files alone, and its repaint; an arrow-key move on that page (no rebuild) beside a repaint
// alone; re-tiling on a resize between 5 and 3 columns, beside the same resize of the text grid.

#include "ArrayController.h"
#include "Cinebrook_AppDelegate.h"
#include "FileAttributeExtension.h"
#include "ItemIdentifier.h"
#include "ItemToolTip.h"
#include "LibraryObjectModel.h"
#include "MatrixCell.h"
#include "MatrixView.h"
#include "ThumbsMatrixCell.h"
#include "ObjectContext.h"
#include "RecordKeys.h"
#include "ThumbnailDecodeCache.h"
#include "ThumbsExtension.h"
#include "ThumbsMatrix.h"
#include "ThumbsScrollView.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
using platform::objectstore::StoreCoordinator;
using Clock = std::chrono::steady_clock;
namespace prefs = cinebrook::userDefaultsExtension_;

constexpr int libraryItems = 10000;
constexpr int distinctPictures = 50;
const QSize viewSize(800, 600);  // content 6 columns of the default cell size

// What the screen shows of a scroll view: its viewport and the visible part of the grid,
// painted now (only the cells in view are drawn).
void paintVisible(QAbstractScrollArea& view) {
    static QImage canvas;
    if (canvas.size() != view.viewport()->size()) canvas = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.viewport()->render(&canvas);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// A frame of a clip: a gradient of its own colours and a bar where its index falls.
QImage clipFrame(int index) {
    QImage frame(320, 180, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient gradient(0, 0, 320, 180);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 180, 90));
    painter.fillRect(frame.rect(), gradient);
    painter.fillRect(QRect(index * 6, 150, 30, 20), Qt::white);
    return frame;
}

// 10,000 items, each with a movie file and a thumbnail file of its own (50 pictures written,
// then copied), arranged by an array controller in memory.
class GridLibrary {
public:
    static GridLibrary& shared() {
        static GridLibrary library;
        return library;
    }
    cinebrook::ArrayController& controller() { return controller_; }
    QStringList thumbnailPaths(int first, int count) const {
        QStringList paths;
        for (int index = first; index < first + count; ++index)
            paths.append(cinebrook::thumbsExtension_::getThumbsImagePath(cinebrook::formatItemIdentifier(index + 1)));
        return paths;
    }

private:
    GridLibrary() : context_(std::make_shared<StoreCoordinator>(cinebrook::makeLibraryObjectModel())) {
        if (!files_.isValid() || !QDir().mkpath(prefs::getAppSupportFolderPath())) throw std::runtime_error("no scratch folders");
        for (int index = 1; index <= libraryItems; ++index) {
            const QString uniqueId = cinebrook::formatItemIdentifier(index);
            if (index <= distinctPictures) {
                if (!cinebrook::thumbsExtension_::createThumbsImage(clipFrame(index), uniqueId, true, nullptr))
                    throw std::runtime_error("cannot write a thumbnail");
            } else if (!QFile::copy(cinebrook::thumbsExtension_::getThumbsImagePath(
                                        cinebrook::formatItemIdentifier((index - 1) % distinctPictures + 1)),
                                    cinebrook::thumbsExtension_::getThumbsImagePath(uniqueId))) {
                throw std::runtime_error("cannot copy a thumbnail");
            }
            const QString path = files_.filePath(QStringLiteral("Clip %1.mp4").arg(index));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot make a clip file");
            ObjectRef item = context_.insertObject(u"filelist");
            item->setValue(u"uniqueId", uniqueId);
            item->setValue(u"title", QStringLiteral("Summer holiday in Rome, part %1").arg(index));
            item->setValue(u"filePath", path);
            item->setValue(u"fileSize", Q_INT64_C(734003200) + index);
            item->setValue(u"playTime", 60 * index + 7);
            item->setValue(u"imageWidth", 1920);
            item->setValue(u"imageHeight", 1080);
            item->setValue(u"hasImage", true);
            item->setValue(u"labelColorNo", index % 8);
        }
        context_.processPendingChanges();
        controller_.setContext(&context_);
    }

    QTemporaryDir files_;
    ObjectContext context_;
    cinebrook::ArrayController controller_{QStringLiteral("filelist")};
};

// The library grid in its scroll view, shown offscreen with a content area of viewSize.
struct ShownGrid {
    ShownGrid() : grid(new cinebrook::ThumbsMatrix(GridLibrary::shared().controller())) {
        view.setMatrix(grid);
        view.show();
        resizeContent(viewSize);
    }
    void resizeContent(QSize content) {
        view.resize(content + (view.size() - view.viewport()->size()));
        QApplication::processEvents();
    }
    cinebrook::ThumbsScrollView view;
    cinebrook::ThumbsMatrix* grid;
};

// Made once and never destroyed: widgets must not outlive the application object.
ShownGrid& shownGrid() {
    static auto* shown = new ShownGrid;
    return *shown;
}

// A cell that draws only its title and time: the same layout and text, no picture.
class TextCell : public cinebrook::MatrixCell {
public:
    TextCell(ObjectRef record, int index, bool isEnabled, bool isExist) : MatrixCell(index, isEnabled, isExist), record_(std::move(record)) {}

protected:
    bool hasItem() const override { return record_ != nullptr; }
    QRectF boxRect(const QRectF& frame) const override { return frame; }
    ItemFacts itemFacts() const override {
        return {record_->stringValue(cinebrook::recordKeys::title), record_->integerValue(cinebrook::recordKeys::playTime), true, 0};
    }
    QIcon itemImage() const override { return {}; }
    Look look() const override { return {}; }

private:
    ObjectRef record_;
};

// A library grid cell as it was: the thumbnail file read and decoded at its first drawing.
class ReadOnTheSpotCell : public cinebrook::ThumbsMatrixCell {
public:
    using ThumbsMatrixCell::ThumbsMatrixCell;

protected:
    std::optional<QIcon> itemImageIfReady() const override { return itemImage(); }
};

// The grid machinery with cells of one kind for every item, laid out as the library grid is.
template <typename Cell>
class PlainMatrix : public cinebrook::MatrixView {
public:
    void fill() {
        const auto& records = GridLibrary::shared().controller().arrangedObjects();
        relayout(static_cast<int>(records.size()));
        for (std::size_t index = 0; index < records.size(); ++index)
            putCell(static_cast<int>(index), std::make_unique<Cell>(records[index], static_cast<int>(index), true, true));
        sizeToCells();
    }
    void selectMovedCell(MoveDirection, bool, bool) override {}

protected:
    std::unique_ptr<cinebrook::MatrixCell> makeBlankCell() const override { return std::make_unique<Cell>(nullptr, -1, false, true); }
    void contentResized() override {
        relayout(numberOfPositions());
        sizeToCells();
    }

private:
    void relayout(int count) {
        const qreal side = prefs::defaultMainMatrixCellSize();
        const int columns = std::max(1, static_cast<int>((contentSize().width() + cellPaddingWidth) / (side + cellPaddingWidth)));
        setCellSize({(contentSize().width() - (columns - 1) * cellPaddingWidth) / static_cast<qreal>(columns), side});
        if (count > 0) renewRows((count + columns - 1) / columns, columns);
    }
};

using TextMatrix = PlainMatrix<TextCell>;

template <typename Matrix>
struct ShownPlainGrid {
    ShownPlainGrid() : grid(new Matrix) {
        view.setWidget(grid);
        view.show();
        resizeContent(viewSize);
        grid->fill();
    }
    void resizeContent(QSize content) {
        view.resize(content + (view.size() - view.viewport()->size()));
        QApplication::processEvents();
    }
    cinebrook::ThumbsScrollView view;
    Matrix* grid;
};

ShownPlainGrid<TextMatrix>& shownTextGrid() {
    static auto* shown = new ShownPlainGrid<TextMatrix>;
    return *shown;
}

ShownPlainGrid<PlainMatrix<ReadOnTheSpotCell>>& shownReadOnTheSpotGrid() {
    static auto* shown = new ShownPlainGrid<PlainMatrix<ReadOnTheSpotCell>>;
    return *shown;
}

// Lets the workers finish what was asked of them, so nothing of it lands in the next figure.
void settleDecoding() {
    while (!cinebrook::ThumbnailDecodeCache::shared().isIdle()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// optMaxResultsType: 1..4 pages of 10, 30, 50, 100; 5 (any other value) all items.
void showPages(int maxResultsType) {
    prefs::setDefaultIntValue(maxResultsType, cinebrook::ThumbsMatrix::maxResultsTypeKey);
    GridLibrary::shared().controller().setSelectionIndexes({0});
    shownGrid().grid->changeMatrix();
}

void BM_BuildPage(benchmark::State& state) {
    shownGrid();
    showPages(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        shownGrid().grid->itemInfoDidChanged();
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["cells"] = shownGrid().grid->numberOfPositions();
}

// What building a page cannot do without: each item's file checked and its tool tip made.
void BM_BaselineFileChecksAndToolTips(benchmark::State& state) {
    shownGrid();
    showPages(static_cast<int>(state.range(0)));
    const auto& records = GridLibrary::shared().controller().arrangedObjects();
    const int count = shownGrid().grid->endIndex() + 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int index = 0; index < count; ++index) {
            const ObjectRef& record = records[static_cast<std::size_t>(index)];
            benchmark::DoNotOptimize(cinebrook::fileAttributeExtension_::checkFileExist(record->stringValue(cinebrook::recordKeys::filePath)));
            benchmark::DoNotOptimize(cinebrook::itemToolTip::toolTipText(*record));
        }
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["cells"] = count;
}

template <typename Shown>
void scrollTopToBottom(benchmark::State& state, Shown& shown, cinebrook::MatrixView& grid) {
    QScrollBar* bar = shown.view.verticalScrollBar();
    const int rowStride = static_cast<int>(grid.cellSize().height()) + cinebrook::MatrixView::cellPaddingHeight;
    std::vector<double> steps;
    for (auto _ : state) {
        bar->setValue(0);
        paintVisible(shown.view);
        const auto pass = Clock::now();
        while (bar->value() < bar->maximum()) {
            const auto start = Clock::now();
            bar->setValue(bar->value() + rowStride);
            paintVisible(shown.view);
            // Pictures that arrived meanwhile are taken in, as the program's event loop would.
            QCoreApplication::processEvents();
            steps.push_back(secondsSince(start) * 1000);
        }
        state.SetIterationTime(secondsSince(pass));
    }
    settleDecoding();
    state.counters["steps"] = static_cast<double>(steps.size());
    state.counters["p50_ms"] = percentile(steps, 0.50);
    state.counters["p95_ms"] = percentile(steps, 0.95);
}

void BM_ScrollAllItemsPage(benchmark::State& state) {
    showPages(5);
    shownGrid().grid->itemInfoDidChanged();  // new cells: every picture asked for at its first drawing
    cinebrook::ThumbnailDecodeCache::shared().clear();
    scrollTopToBottom(state, shownGrid(), *shownGrid().grid);
    state.SetLabel("placeholders, then decoded pictures");
}

void BM_BaselineScrollReadOnTheSpot(benchmark::State& state) {
    scrollTopToBottom(state, shownReadOnTheSpotGrid(), *shownReadOnTheSpotGrid().grid);
    state.SetLabel("main's way: thumbnails read while painting");
}

void BM_BaselineScrollTextCells(benchmark::State& state) {
    scrollTopToBottom(state, shownTextGrid(), *shownTextGrid().grid);
    state.SetLabel("title and time only");
}

void showHundredCellPage() {
    shownGrid();
    showPages(4);
    shownGrid().view.verticalScrollBar()->setValue(0);
}

void BM_FirstPaintHundredCells(benchmark::State& state) {
    showHundredCellPage();
    QImage canvas(shownGrid().grid->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        settleDecoding();
        cinebrook::ThumbnailDecodeCache::shared().clear();
        shownGrid().grid->itemInfoDidChanged();  // new cells, no picture decoded yet
        const auto start = Clock::now();
        shownGrid().grid->render(&canvas);
        state.SetIterationTime(secondsSince(start));
    }
    settleDecoding();
    state.SetLabel("placeholders, decoding handed to workers");
}

void BM_BaselineDecodeHundredPngs(benchmark::State& state) {
    const QStringList paths = GridLibrary::shared().thumbnailPaths(0, 100);
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const QString& path : paths) benchmark::DoNotOptimize(QImage(path));
        state.SetIterationTime(secondsSince(start));
    }
    state.SetLabel("QImage from the same files");
}

void BM_RepaintHundredCells(benchmark::State& state) {
    showHundredCellPage();
    QImage canvas(shownGrid().grid->size(), QImage::Format_ARGB32_Premultiplied);
    shownGrid().grid->render(&canvas);
    for (auto _ : state) {
        const auto start = Clock::now();
        shownGrid().grid->render(&canvas);
        state.SetIterationTime(secondsSince(start));
    }
    state.SetLabel("pictures kept");
}

void BM_ArrowKeyMove(benchmark::State& state) {
    showHundredCellPage();
    cinebrook::ThumbsMatrix& grid = *shownGrid().grid;
    paintVisible(shownGrid().view);
    bool right = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, right ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        const auto start = Clock::now();
        QApplication::sendEvent(&grid, &press);
        paintVisible(shownGrid().view);
        state.SetIterationTime(secondsSince(start));
        right = !right;
    }
    state.SetLabel("move, marks, visible repaint");
}

void BM_BaselineRepaintAlone(benchmark::State& state) {
    showHundredCellPage();
    paintVisible(shownGrid().view);
    for (auto _ : state) {
        const auto start = Clock::now();
        paintVisible(shownGrid().view);
        state.SetIterationTime(secondsSince(start));
    }
    state.SetLabel("visible repaint");
}

template <typename Shown>
void resizeBackAndForth(benchmark::State& state, Shown& shown) {
    bool narrow = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        shown.resizeContent(narrow ? QSize(400, 600) : viewSize);
        paintVisible(shown.view);
        state.SetIterationTime(secondsSince(start));
        narrow = !narrow;
    }
    shown.resizeContent(viewSize);
}

void BM_RetileOnResize(benchmark::State& state) {
    showHundredCellPage();
    resizeBackAndForth(state, shownGrid());
    state.SetLabel("100 cells, 6 and 3 columns");
}

void BM_BaselineResizeTextGrid(benchmark::State& state) {
    resizeBackAndForth(state, shownTextGrid());
    state.SetLabel("10,000 text cells");
}

BENCHMARK(BM_BuildPage)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BaselineFileChecksAndToolTips)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScrollAllItemsPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BaselineScrollReadOnTheSpot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BaselineScrollTextCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstPaintHundredCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BaselineDecodeHundredPngs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RepaintHundredCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ArrowKeyMove)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_BaselineRepaintAlone)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_RetileOnResize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BaselineResizeTextGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    // The store folder, thumbnails and preferences live in a scratch folder, not the user's.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    ::setenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    cinebrook::Cinebrook_AppDelegate::setupDefaults();
    prefs::setDefaultIntValue(1, cinebrook::ThumbsMatrix::tabViewMainIndexKey);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
