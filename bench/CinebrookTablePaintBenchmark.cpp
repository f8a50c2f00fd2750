// Painting a screenful of the item table (1280x800, rows 64 high) into an image: cold, the
// first paint after the decoded thumbnails were forgotten, so the picture cells draw their
// placeholders and hand the files to the decoding workers; cold until the pictures show, that
// paint, the wait for the workers and the paint with the pictures; warm, paints repeated with
// the pictures decoded. Beside them, the same screenful of plain text rows drawn by
// QStyledItemDelegate, and the table as it was, its picture cells reading every thumbnail file
// on the spot.

#include "ArrayController.h"
#include "FilelistTableModel.h"
#include "FilelistTableView.h"
#include "ItemIdentifier.h"
#include "LibraryObjectModel.h"
#include "ItemRoles.h"
#include "ObjectContext.h"
#include "RoundThumbnail.h"
#include "ThumbnailDecodeCache.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QStandardItemModel>
#include <QTableView>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
using platform::objectstore::StoreCoordinator;

constexpr int libraryItems = 50;
constexpr int rowHeight = 64;
const QSize viewportSize(1280, 800);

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

// Fifty items with their files and thumbnails in the scratch store folder, arranged by an
// array controller in memory.
class PaintedLibrary {
public:
    static PaintedLibrary& shared() {
        static PaintedLibrary library;
        return library;
    }
    cinebrook::ArrayController& controller() { return controller_; }

private:
    PaintedLibrary() : context_(std::make_shared<StoreCoordinator>(cinebrook::makeLibraryObjectModel())) {
        if (!files_.isValid() || !QDir().mkpath(cinebrook::userDefaultsExtension_::getAppSupportFolderPath()))
            throw std::runtime_error("no scratch folders");
        for (int index = 1; index <= libraryItems; ++index) {
            const QString uniqueId = cinebrook::formatItemIdentifier(index);
            const QString path = files_.filePath(QStringLiteral("Clip %1.mp4").arg(index));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot make a clip file");
            if (!cinebrook::thumbsExtension_::createThumbsImage(clipFrame(index), uniqueId, true, nullptr))
                throw std::runtime_error("cannot write a thumbnail");
            ObjectRef item = context_.insertObject(u"filelist");
            item->setValue(u"uniqueId", uniqueId);
            item->setValue(u"title", QStringLiteral("Summer holiday in Rome, part %1").arg(index));
            item->setValue(u"filePath", path);
            item->setValue(u"fileTypeName", QStringLiteral("MPEG-4 movie"));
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

// A table in a window of its own, shown (offscreen) at the screen's size.
template <typename Table>
class ShownTable {
public:
    template <typename... Arguments>
    explicit ShownTable(Arguments&&... arguments) : table_(new Table(std::forward<Arguments>(arguments)..., &window_)) {
        window_.resize(viewportSize);
        table_->setGeometry(QRect(QPoint(0, 0), viewportSize));
        table_->verticalHeader()->setDefaultSectionSize(rowHeight);
        window_.show();
        QApplication::processEvents();
    }
    Table& table() { return *table_; }
    int visibleRows() const {
        const int last = table_->rowAt(table_->viewport()->height() - 1);
        return (last < 0 ? table_->model()->rowCount() - 1 : last) + 1;
    }

private:
    QWidget window_;
    Table* table_;
};

// Made once and never destroyed: widgets must not outlive the application object, which
// ends before static objects do.
ShownTable<cinebrook::FilelistTableView>& itemTable() {
    static auto* shown = new ShownTable<cinebrook::FilelistTableView>(PaintedLibrary::shared().controller(), nullptr);
    return *shown;
}

// The picture cell as it was: the thumbnail file read and decoded while painting.
class ReadOnTheSpotImageCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        painter->save();
        painter->setClipRect(option.rect);
        QApplication::style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);
        const QVariant thumbsPath = index.data(cinebrook::itemRoles::thumbsPathRole);
        if (thumbsPath.isValid())
            cinebrook::roundThumbnail_::draw(
                *painter, option.rect,
                cinebrook::roundThumbnail_::naturalPixmap(cinebrook::thumbsExtension_::getThumbsImage(thumbsPath.toString(), false)),
                index.data(cinebrook::itemRoles::fileMissingRole).toBool(), cinebrook::roundThumbnail_::tableBadgeWidthMargin);
        painter->restore();
    }
};

ShownTable<cinebrook::FilelistTableView>& readOnTheSpotTable() {
    static auto* shown = [] {
        auto* table = new ShownTable<cinebrook::FilelistTableView>(PaintedLibrary::shared().controller(), nullptr);
        table->table().setItemDelegateForColumn(cinebrook::FilelistTableModel::columnOf(QStringLiteral("image")),
                                                new ReadOnTheSpotImageCell(&table->table()));
        return table;
    }();
    return *shown;
}

// Lets the workers finish what the last paint asked for, so nothing of it lands in a figure.
void settleDecoding() {
    while (!cinebrook::ThumbnailDecodeCache::shared().isIdle()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void forgetPictures() {
    settleDecoding();
    QPixmapCache::clear();
    cinebrook::ThumbnailDecodeCache::shared().clear();
}

// The item table's columns as plain text, one row per item, drawn by the default delegate.
ShownTable<QTableView>& plainTable() {
    static auto* shown = [] {
        auto* model = new QStandardItemModel(libraryItems, static_cast<int>(cinebrook::FilelistTableModel::columnIdentifiers().size()));
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                model->setItem(row, column, new QStandardItem(QStringLiteral("Summer holiday in Rome, part %1").arg(row + 1)));
        auto* table = new ShownTable<QTableView>();
        table->table().setModel(model);
        return table;
    }();
    return *shown;
}

template <typename Table>
void paintScreenful(benchmark::State& state, ShownTable<Table>& shown, bool emptyCacheFirst) {
    QImage screen(viewportSize, QImage::Format_ARGB32_Premultiplied);
    shown.table().render(&screen);  // lays out and fills the caches once before the first figure
    for (auto _ : state) {
        if (emptyCacheFirst) {
            state.PauseTiming();
            forgetPictures();
            state.ResumeTiming();
        }
        shown.table().render(&screen);
    }
    settleDecoding();
    state.counters["rows"] = shown.visibleRows();
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * shown.visibleRows()), benchmark::Counter::kIsRate);
}

void BM_PaintItemTableCold(benchmark::State& state) {
    paintScreenful(state, itemTable(), true);
    state.SetLabel("placeholders, decoding handed to workers");
}

void BM_PaintItemTableColdUntilPictures(benchmark::State& state) {
    QImage screen(viewportSize, QImage::Format_ARGB32_Premultiplied);
    itemTable().table().render(&screen);
    for (auto _ : state) {
        state.PauseTiming();
        forgetPictures();
        state.ResumeTiming();
        itemTable().table().render(&screen);
        settleDecoding();
        itemTable().table().render(&screen);
    }
    state.SetLabel("placeholders, workers, pictures");
}

void BM_BaselineReadOnTheSpotCold(benchmark::State& state) {
    paintScreenful(state, readOnTheSpotTable(), true);
    state.SetLabel("main's way: thumbnails read while painting");
}

void BM_BaselineReadOnTheSpotWarm(benchmark::State& state) {
    paintScreenful(state, readOnTheSpotTable(), false);
    state.SetLabel("main's way: QPixmapCache full");
}

void BM_PaintItemTableWarm(benchmark::State& state) {
    paintScreenful(state, itemTable(), false);
    state.SetLabel("thumbnails cached");
}

void BM_BaselinePaintPlainTextRowsCold(benchmark::State& state) {
    paintScreenful(state, plainTable(), true);
    state.SetLabel("QStyledItemDelegate text");
}

void BM_BaselinePaintPlainTextRowsWarm(benchmark::State& state) {
    paintScreenful(state, plainTable(), false);
    state.SetLabel("QStyledItemDelegate text");
}

BENCHMARK(BM_PaintItemTableCold)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_PaintItemTableColdUntilPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BaselineReadOnTheSpotCold)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BaselineReadOnTheSpotWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_PaintItemTableWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BaselinePaintPlainTextRowsCold)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BaselinePaintPlainTextRowsWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

}  // namespace
