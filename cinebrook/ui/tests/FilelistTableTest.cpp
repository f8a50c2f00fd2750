/*
 * Exercises FilelistTableView and its FilelistTableModel over an ArrayController bound to a fresh
 * object context. The tests cover cell values per role, tooltips, the header menu, header-click
 * sorting, and column and sort state saved on window close and read back by a separate peer
 * program. They also cover drag data and the drag image, drop checks with the deferred
 * filesDropped, selection shared between view and controller, keyboard moves, and row height from
 * the preference, the slider and the list font size. Records are made with item() and become rows
 * only after arrange(). table() builds the TableWindow on first use, so records and preferences
 * set before that call are what the view starts with.
 */
#include "ArrayController.h"
#include "CMFilelistHeader.h"
#include "CatalogueTestSupport.h"
#include "CellPainting.h"
#include "Cinebrook_AppDelegate.h"
#include "ConvertExtension.h"
#include "EventLoopWait.h"
#include "FilelistTableModel.h"
#include "FilelistTableView.h"
#include "ItemRoles.h"
#include "NotificationCenter.h"
#include "ScriptedAlertPresenter.h"
#include "TableColumnManager.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"

#include "CommandResult.h"

#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <memory>

// Where the build put the table peer program (defined in a source the build makes).
extern const char* const cinebrookTablePeer;

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
namespace prefs = userDefaultsExtension_;

// The paths thumbsPathRole reports when a record has no thumbnail: the sound picture for records
// without an image, otherwise the no-image picture.
const QString noImagePlaceholder = QStringLiteral(":/images/image_noimage.png");
const QString soundPlaceholder = QStringLiteral(":/images/image_sound.png");

// Turns a column identifier into the model's logical column, so tests do not depend on column
// order.
int column(const char* identifier) { return FilelistTableModel::columnOf(QString::fromLatin1(identifier)); }

// Counts the paint events a widget gets for as long as it lives.
class PaintCounter : public QObject {
public:
    // The count goes into the caller's int, which must outlive the counter. Returning false lets
    // every paint go on to the widget.
    PaintCounter(QWidget* widget, int& paints) : paints_(paints) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints_;
        return false;
    }

private:
    int& paints_;
};

// The table in a window of its own, as the main window holds it.
struct TableWindow {
    // window and slider are declared before table, so both exist when the view is built with
    // pointers to them.
    explicit TableWindow(ArrayController& filelist) : table(new FilelistTableView(filelist, &slider, &window)) {
        slider.setRange(16, 256);
        table->setGeometry(0, 0, 900, 500);
        window.resize(900, 500);
        table->setItemContextMenu(&itemMenu);
        itemMenu.addAction(QStringLiteral("Play"));
        window.show();
    }
    QWidget window;
    QSlider slider{Qt::Horizontal};
    QMenu itemMenu;
    FilelistTableView* table;
};

class FilelistTableTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        ASSERT_TRUE(files_.isValid());
        context_ = delegate_.managedObjectContext();
        filelist_.setContext(context_);
    }
    // Destroys the window and its view while the controller and context they use still exist.
    void TearDown() override { window_.reset(); }

    // A library item whose file is made when `fileExists`.
    ObjectRef item(const QString& title, int playTime = 10, bool hasImage = true, bool fileExists = true, qint64 fileSize = 0) {
        // Each item gets the next number, which gives it its own file name and uniqueId, so files
        // and thumbnails of different items never collide.
        ObjectRef record = context_->insertObject(u"filelist");
        const QString path = files_.filePath(QStringLiteral("item%1.mov").arg(++items_));
        record->setValue(u"uniqueId", convertExtension_::convertToZeroFormat(items_));
        record->setValue(u"title", title);
        record->setValue(u"filePath", path);
        record->setValue(u"playTime", playTime);
        record->setValue(u"hasImage", hasImage);
        record->setValue(u"fileSize", fileSize);
        // Only an empty file is made; the size the table shows comes from the record's fileSize
        // value.
        if (fileExists) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return record;
    }
    // Until the pending changes are processed, newly inserted records are not among the
    // controller's arranged objects and have no row.
    void arrange() { context_->processPendingChanges(); }

    // Built lazily, so a test that resets window_ gets a new view that reads the preferences
    // again.
    FilelistTableView& table() {
        if (!window_) window_ = std::make_unique<TableWindow>(filelist_);
        return *window_->table;
    }
    FilelistTableModel& model() { return table().tableModel(); }
    QVariant cell(const ObjectRef& record, const char* identifier, int role = Qt::DisplayRole) {
        return model().index(rowOf(record), column(identifier)).data(role);
    }
    // Gives arrangedObjects().size() when the record is not arranged.
    int rowOf(const ObjectRef& record) const {
        const auto& arranged = filelist_.arrangedObjects();
        return static_cast<int>(std::find(arranged.begin(), arranged.end(), record) - arranged.begin());
    }
    QPoint rowCentre(int row) { return table().visualRect(model().index(row, column("description"))).center(); }
    // Sorted, so the comparison does not depend on the order the selection was made in.
    std::vector<int> viewRows() {
        std::vector<int> rows;
        for (const QModelIndex& index : table().selectionModel()->selectedRows(column("description"))) rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QStringList shownColumns() { return table().columnManager().shownIdentifiers(); }
    void clickHeader(const char* identifier) {
        QHeaderView* header = table().horizontalHeader();
        const int section = column(identifier);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2));
    }
    // Emitting aboutToShow makes the menu fill its entries as it does when it opens; nullptr when
    // no entry has that title.
    QAction* headerEntry(const QString& title) {
        emit table().headerMenu().aboutToShow();
        for (QAction* entry : table().headerMenu().actions())
            if (entry->text() == title) return entry;
        return nullptr;
    }

    QTemporaryDir files_;
    ScriptedAlertPresenter alerts_;
    // Declared after alerts_, so the presenter exists when the delegate is built with it.
    Cinebrook_AppDelegate delegate_{alerts_};
    ObjectContext* context_ = nullptr;
    ArrayController filelist_{QStringLiteral("filelist")};
    std::unique_ptr<TableWindow> window_;
    int items_ = 0;
};

// Writes a small PNG at the path derived from the record's uniqueId, making the thumbnail folder
// first; the model then reports that path in thumbsPathRole.
void writeThumbnail(const ObjectRef& record) {
    const QString path = thumbsExtension_::getThumbsImagePath(record->stringValue(u"uniqueId"));
    QDir().mkpath(thumbsExtension_::getThumbsFolderPath());
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path, "PNG"));
}

// Each case gives the expected texts. playTime 0 shows "-", 90 shows "1:30" and 3601 shows
// "1:00:01". fileSize 512 shows "0.5 KB", 2048 shows "2.0 KB", 3 MiB shows "3.0 MB" and 0 shows
// "-".
TEST_F(FilelistTableTest, CellsShowTheRecordsValues) {
    const struct {
        const char* title;
        int playTime;
        bool hasImage;
        bool fileExists;
        qint64 fileSize;
        bool hasThumbnail;
        const char* time;
        const char* size;
        const char* icon;
        bool soundPlaceholder;
    } cases[] = {
        {"picture", 0, true, true, 0, false, "-", "-", "icon_picture", false},
        {"song", 90, false, true, 2048, false, "1:30", "2.0 KB", "icon_sound", true},
        {"film", 3601, true, true, 3 * 1024 * 1024, true, "1:00:01", "3.0 MB", "icon_video", false},
        {"deleted film", 61, true, false, 512, true, "1:01", "0.5 KB", "icon_video", false},
    };
    std::vector<ObjectRef> records;
    for (const auto& sample : cases) {
        records.push_back(item(QString::fromLatin1(sample.title), sample.playTime, sample.hasImage, sample.fileExists, sample.fileSize));
        records.back()->setValue(u"labelColorNo", 3);
        if (sample.hasThumbnail) writeThumbnail(records.back());
    }
    arrange();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& sample = cases[i];
        const ObjectRef& record = records[i];
        const QString thumbnail = thumbsExtension_::getThumbsImagePath(record->stringValue(u"uniqueId"));
        // A thumbnail wins. Without one, a record with hasImage false shows the sound picture and
        // any other record the no-image picture.
        const QString picture = sample.hasThumbnail ? thumbnail : sample.soundPlaceholder ? soundPlaceholder : noImagePlaceholder;
        EXPECT_EQ(cell(record, "playTime").toString(), QString::fromLatin1(sample.time)) << sample.title;
        EXPECT_EQ(cell(record, "fileSize").toString(), QString::fromLatin1(sample.size)) << sample.title;
        EXPECT_EQ(cell(record, "filePath").toString(), record->stringValue(u"filePath")) << sample.title;
        EXPECT_EQ(cell(record, "fileIcon", FilelistTableModel::iconNameRole).toString(), QString::fromLatin1(sample.icon)) << sample.title;
        EXPECT_FALSE(cell(record, "fileIcon", Qt::DecorationRole).value<QIcon>().isNull()) << sample.title;
        EXPECT_EQ(cell(record, "image", itemRoles::thumbsPathRole).toString(), picture) << sample.title;
        // Only the image column marks a missing file; "deleted film" has no file on disk.
        EXPECT_EQ(cell(record, "image", itemRoles::fileMissingRole).toBool(), !sample.fileExists) << sample.title;
        EXPECT_FALSE(cell(record, "description", itemRoles::fileMissingRole).toBool()) << "never dimmed: " << sample.title;
        // The description role joins title, time and size with tabs, using the same texts as their
        // own columns.
        EXPECT_EQ(cell(record, "description", itemRoles::descriptionRole).toString(),
                  QStringLiteral("%1\tTime: %2\tSize: %3").arg(QString::fromLatin1(sample.title), QString::fromLatin1(sample.time),
                                                               QString::fromLatin1(sample.size)));
        EXPECT_EQ(cell(record, "description", itemRoles::labelColorNoRole).toInt(), 3);
    }
}

// Every header carries its identifier under columnIdentifierRole, in the order of
// columnIdentifiers(), over all 10 columns.
TEST_F(FilelistTableTest, EachColumnCarriesItsIdentifierForTheStoredState) {
    for (int section = 0; section < model().columnCount(); ++section)
        EXPECT_EQ(model().headerData(section, Qt::Horizontal, prefs::columnIdentifierRole).toString(),
                  FilelistTableModel::columnIdentifiers()[section]);
    EXPECT_EQ(model().columnCount(), 10);
}

// The tooltip is HTML. Parsing it back must give the title literally, so its markup has been
// escaped. A record with a width but no height shows "Video: -".
TEST_F(FilelistTableTest, ToolTipListsTheDetailsAsPlainTextOnlyOverTheDescription) {
    const ObjectRef sized = item(QStringLiteral("<b>Bold</b> & <i>co</i>"), 90, true, true, 2048);
    sized->setValue(u"imageWidth", 640);
    sized->setValue(u"imageHeight", 480);
    const ObjectRef unsized = item(QStringLiteral("flat"), 0, true, true, 0);
    unsized->setValue(u"imageWidth", 640);
    arrange();
    const auto shownText = [&](const ObjectRef& record) {
        QTextDocument document;
        document.setHtml(cell(record, "description", Qt::ToolTipRole).toString());
        return document.toPlainText();
    };
    EXPECT_EQ(shownText(sized), QStringLiteral("<b>Bold</b> & <i>co</i>\nTime: 1:30\nVideo: 640 x 480\nSize: 2.0 KB\nPath: ") +
                                    sized->stringValue(u"filePath"));
    EXPECT_EQ(shownText(unsized), QStringLiteral("flat\nTime: -\nVideo: -\nSize: -\nPath: ") + unsized->stringValue(u"filePath"));
    // Only the description column has a tooltip.
    for (const char* other : {"fileIcon", "image", "filePath", "playTime", "fileSize", "fileDate"})
        EXPECT_FALSE(cell(sized, other, Qt::ToolTipRole).isValid()) << other;
}

// By default, 7 of the 10 columns are shown. The menu lists 9 entries, with none for the
// description. Each entry's data is the identifier and a 1 or 0 for shown, e.g. "filePath,1" and
// "uniqueId,0".
TEST_F(FilelistTableTest, FirstStartShowsTheDefaultColumnsCheckedInTheHeaderMenu) {
    EXPECT_EQ(shownColumns(), QStringLiteral("fileIcon image description filePath playTime fileSize fileDate").split(QLatin1Char(' ')));
    emit table().headerMenu().aboutToShow();
    QStringList titles, checked, data;
    for (QAction* entry : table().headerMenu().actions()) {
        titles.append(entry->text());
        data.append(entry->data().toString());
        if (entry->isCheckable() && entry->isChecked()) checked.append(entry->text());
    }
    EXPECT_EQ(titles, QStringLiteral("Icon Image Path Time Size FileDate FileType ID AddDate").split(QLatin1Char(' ')));
    EXPECT_EQ(checked, QStringLiteral("Icon Image Path Time Size FileDate").split(QLatin1Char(' ')));
    EXPECT_EQ(data.value(2), QStringLiteral("filePath,1"));
    EXPECT_EQ(data.value(7), QStringLiteral("uniqueId,0"));
}

// Hiding a column through the menu must keep its slot, so showing it again puts it back at the
// same visual index.
TEST_F(FilelistTableTest, PathHiddenThroughTheHeaderMenuComesBackAtItsPlace) {
    QHeaderView& header = *table().horizontalHeader();
    const int home = header.visualIndex(column("filePath"));
    headerEntry(QStringLiteral("Path"))->trigger();
    EXPECT_TRUE(header.isSectionHidden(column("filePath")));
    QAction* path = headerEntry(QStringLiteral("Path"));
    EXPECT_FALSE(path->isChecked());
    EXPECT_EQ(path->data().toString(), QStringLiteral("filePath,0"));

    path->trigger();
    EXPECT_FALSE(header.isSectionHidden(column("filePath")));
    EXPECT_EQ(header.visualIndex(column("filePath")), home);
    EXPECT_TRUE(headerEntry(QStringLiteral("Path"))->isChecked());
}

// Inserted as 30, 10 and 20 seconds, so only sorting gives 0:10 0:20 0:30. A second click on a
// column reverses its order. A click on the image column changes neither the sort nor the
// indicator. A click on the description sorts by title alone, in ascending order.
TEST_F(FilelistTableTest, HeaderClicksSortTheSharedControllerAndShowItsOrder) {
    for (int seconds : {30, 10, 20}) item(QStringLiteral("t%1").arg(seconds), seconds);
    arrange();
    QHeaderView& header = *table().horizontalHeader();
    const auto times = [&] {
        QStringList shown;
        for (int row = 0; row < model().rowCount(); ++row) shown.append(model().index(row, column("playTime")).data().toString());
        return shown.join(QLatin1Char(' '));
    };
    clickHeader("playTime");
    EXPECT_EQ(times(), QStringLiteral("0:10 0:20 0:30"));
    EXPECT_EQ(header.sortIndicatorSection(), column("playTime"));
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeader("playTime");
    EXPECT_EQ(times(), QStringLiteral("0:30 0:20 0:10"));
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
    clickHeader("image");
    EXPECT_EQ(filelist_.sortDescriptors().front().key, QStringLiteral("playTime")) << "a picture column does not sort";
    EXPECT_EQ(header.sortIndicatorSection(), column("playTime"));
    clickHeader("description");
    EXPECT_EQ(filelist_.sortDescriptors(), (std::vector<platform::objectstore::SortDescriptor>{{QStringLiteral("title"), true}}));
    EXPECT_EQ(header.sortIndicatorSection(), column("description"));
}

// The shown columns with their widths, as the peer prints them.
QString columnsLine(const QHeaderView& header) {
    QStringList columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical))
            columns.append(QStringLiteral("%1:%2").arg(FilelistTableModel::columnIdentifiers()[logical]).arg(header.sectionSize(logical)));
    }
    return QStringLiteral("columns ") + columns.join(QLatin1Char(' '));
}

std::string restoredInAnotherProcess() {
    // The peer is pointed at the same private config folder, so it reads what this process stored.
    // The offscreen platform lets it run without a display.
    auto result = platform::testpeers::runCommand({"env", "XDG_CONFIG_HOME=" + privateConfigFolder().toStdString(),
                                                   "QT_QPA_PLATFORM=offscreen", cinebrookTablePeer});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    // Only the peer's report: Qt may add notes of its own on the same stream.
    std::string report;
    for (const QString& line : QString::fromStdString(result.output).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("columns ")) || line.startsWith(QLatin1String("sort ")) ||
            line.startsWith(QLatin1String("indicator ")))
            report += line.toStdString() + "\n";
    return report;
}

// The state changed here: Path hidden, ID shown (it starts unchecked), fileSize moved to the
// front, description 301 wide, and playTime clicked twice for a descending sort. Before close, the
// peer still sees the default columns, which begin with fileIcon.
TEST_F(FilelistTableTest, ColumnsAndSortOrderSavedAtWindowCloseComeBackInTheNextRun) {
    QHeaderView& header = *table().horizontalHeader();
    table().changeColumnState(*headerEntry(QStringLiteral("Path")));
    table().changeColumnState(*headerEntry(QStringLiteral("ID")));
    header.moveSection(header.visualIndex(column("fileSize")), 0);
    header.resizeSection(column("description"), 301);
    clickHeader("playTime");
    clickHeader("playTime");
    const std::string expectedColumns = columnsLine(header).toStdString();
    EXPECT_EQ(restoredInAnotherProcess().find("columns fileIcon"), 0u) << "nothing is written before the window closes";
    window_->window.close();
    EXPECT_EQ(restoredInAnotherProcess(), expectedColumns + "\nsort playTime descending\nindicator playTime descending\n");

    // A second window with only description and image shown. Closing it stores the new columns,
    // and the sort saved earlier comes back unchanged.
    window_ = std::make_unique<TableWindow>(filelist_);
    for (const QString& identifier : FilelistTableModel::columnIdentifiers())
        if (identifier != QLatin1String("description") && identifier != QLatin1String("image"))
            window_->table->columnManager().hideColumn(identifier);
    const QString onlyTwo = columnsLine(*window_->table->horizontalHeader());
    EXPECT_EQ(onlyTwo.count(QLatin1Char(':')), 2) << onlyTwo.toStdString();
    window_->window.close();
    EXPECT_EQ(restoredInAnotherProcess(), onlyTwo.toStdString() + "\nsort playTime descending\nindicator playTime descending\n");
}

TEST_F(FilelistTableTest, DraggedRowsCarryTheirRecordsAndTheExistingFiles) {
    const ObjectRef first = item(QStringLiteral("a"));
    const ObjectRef missing = item(QStringLiteral("b"), 10, true, false);
    const ObjectRef last = item(QStringLiteral("c"));
    arrange();
    // Four indexes, with "a" given twice in different columns. They must give three URIs in
    // arranged order (a, b, c), not in the order given, and file URLs only for the records whose
    // files exist.
    const QModelIndexList rows{model().index(rowOf(last), 0), model().index(rowOf(first), 3), model().index(rowOf(missing), 0),
                               model().index(rowOf(first), 0)};
    std::unique_ptr<QMimeData> data(model().mimeData(rows));
    ASSERT_TRUE(data);
    const QStringList uris = QString::fromUtf8(data->data(QStringLiteral("FilelistPboardType"))).split(QLatin1Char(','));
    ASSERT_EQ(uris.size(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(context_->objectForUri(uris[row]), filelist_.arrangedObjects()[static_cast<std::size_t>(row)]);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(first->stringValue(u"filePath")),
                                         QUrl::fromLocalFile(last->stringValue(u"filePath"))}));

    // With only the missing record, the uri-list format is still present but holds no URLs.
    std::unique_ptr<QMimeData> noFiles(model().mimeData({model().index(rowOf(missing), 0)}));
    EXPECT_TRUE(noFiles->hasFormat(QStringLiteral("text/uri-list"))) << "declared even without files";
    EXPECT_TRUE(noFiles->urls().isEmpty());
    EXPECT_EQ(model().supportedDragActions(), Qt::LinkAction);
}

TEST_F(FilelistTableTest, DragImageShowsTheCountOnARedLabelTopRightAndTheVideoIconBehind) {
    // Drawn for a count of 3 at 65×40. The red label must stay in the top-right corner. The icon
    // pixels must be half transparent (alpha between 150 and 230). The bottom-left corner must be
    // fully transparent.
    const QImage picture = FilelistTableView::dragImage(3);
    ASSERT_EQ(picture.size(), QSize(65, 40));
    const QImage plain = picture.convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(countPixels(plain, QRect(40, 0, 25, 18), isRedMark), 40) << "label in the top right corner";
    EXPECT_EQ(countPixels(plain, QRect(0, 0, 30, 40), isRedMark), 0);
    EXPECT_EQ(countPixels(plain, QRect(0, 28, 65, 12), isRedMark), 0);
    EXPECT_GT(countPixels(plain, QRect(22, 20, 20, 10), [](QRgb pixel) { return qAlpha(pixel) > 150 && qAlpha(pixel) < 230; }), 20)
        << "icon in the centre at 0.8 opacity";
    EXPECT_EQ(qAlpha(plain.pixel(2, 38)), 0);
}

// Hands a drop to the table the way its viewport does once the platform has delivered it.
struct DropDelivery : FilelistTableView {
    // Naming dropEvent through this subclass gives access to the protected member; the call still
    // goes to the table's own override.
    static void drop(FilelistTableView& table, QDropEvent& event) { (table.*(&DropDelivery::dropEvent))(&event); }
};

class FilelistDropTest : public FilelistTableTest {
protected:
    void SetUp() override {
        FilelistTableTest::SetUp();
        for (const char* title : {"a", "b", "c"}) item(QString::fromLatin1(title));
        arrange();
        files.setUrls({QUrl::fromLocalFile(files_.filePath(QStringLiteral("new.mov")))});
    }
    // One pixel above the bottom edge of row 0's description cell, 10 pixels in: the gap between
    // rows 0 and 1.
    QPoint betweenRows() { return table().visualRect(model().index(0, column("description"))).bottomLeft() + QPoint(10, -1); }
    QPoint onRow() { return rowCentre(1); }
    // 200 pixels below the centre of the last row, where there are no rows.
    QPoint belowRows() { return rowCentre(2) + QPoint(0, 200); }

    QMimeData files;
};

// Copy is offered only for local files from another application or view, dropped between rows or
// below the last row. A drop on a row, a drop from the table itself, text without URLs, web URLs
// only and no data are all refused.
TEST_F(FilelistDropTest, CopyIsOfferedOnlyForFilesFromElsewhereBetweenRows) {
    QMimeData withoutFiles;
    withoutFiles.setText(QStringLiteral("/tmp/x.mov"));
    QMimeData webOnly;
    webOnly.setUrls({QUrl(QStringLiteral("https://example.org/a.mov"))});
    QObject elsewhere;
    const struct {
        const char* what;
        const QMimeData* data;
        const QObject* source;
        QPoint point;
        bool offered;
    } cases[] = {
        {"between rows from another application", &files, nullptr, betweenRows(), true},
        {"below the last row", &files, nullptr, belowRows(), true},
        {"between rows from another view", &files, &elsewhere, betweenRows(), true},
        {"on a row", &files, nullptr, onRow(), false},
        {"from the table itself", &files, &table(), betweenRows(), false},
        {"without files", &withoutFiles, nullptr, betweenRows(), false},
        {"web addresses only", &webOnly, nullptr, betweenRows(), false},
        {"without data", nullptr, nullptr, betweenRows(), false},
    };
    for (const auto& sample : cases)
        EXPECT_EQ(table().validateDrop(sample.data, sample.source, table().dropPositionAt(sample.point)), sample.offered) << sample.what;
}

TEST_F(FilelistDropTest, AcceptedDropHandsThePathsOverAfterTheDropReturned) {
    QSignalSpy dropped(&table(), &FilelistTableView::filesDropped);
    // The drop on a row must be refused and must hand no paths over later.
    QDropEvent onItem(QPointF(onRow()), Qt::CopyAction | Qt::LinkAction, &files, Qt::LeftButton, Qt::NoModifier);
    DropDelivery::drop(table(), onItem);
    EXPECT_FALSE(onItem.isAccepted());

    QElapsedTimer clock;
    clock.start();
    // The drop between rows is accepted as a copy, but filesDropped fires only later, at least 90
    // ms after the clock started, and exactly once.
    QDropEvent between(QPointF(betweenRows()), Qt::CopyAction | Qt::LinkAction, &files, Qt::LeftButton, Qt::NoModifier);
    DropDelivery::drop(table(), between);
    EXPECT_TRUE(between.isAccepted());
    EXPECT_EQ(between.dropAction(), Qt::CopyAction);
    EXPECT_EQ(dropped.count(), 0) << "not during the drop";
    ASSERT_TRUE(spinUntil([&] { return dropped.count() > 0; }));
    EXPECT_GE(clock.elapsed(), 90);
    EXPECT_EQ(dropped.count(), 1) << "the refused drop on a row hands nothing over";
    EXPECT_EQ(dropped.first().first().toStringList(), QStringList{files_.filePath(QStringLiteral("new.mov"))});
}

class FilelistSelectionTest : public FilelistTableTest {
protected:
    void SetUp() override {
        FilelistTableTest::SetUp();
        for (const char* title : {"a", "b", "c", "d"}) item(QString::fromLatin1(title));
        arrange();
        // Builds the view only after the four records are arranged.
        table();
    }
    std::vector<int> controllerRows() const { return filelist_.selectionIndexes(); }
};

TEST_F(FilelistSelectionTest, RightButtonSelectsTheRowAndOpensTheItemMenuWhereCtrlClickOnlySelects) {
    const struct {
        const char* what;
        std::vector<int> before;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        // Row -1 clicks 150 pixels below the centre of the last row.
        int row;  // -1: below the last row
        std::vector<int> after;
        bool menuOpens;
    } cases[] = {
        {"control-click adds to two", {0, 1}, Qt::LeftButton, Qt::ControlModifier, 3, {0, 1, 3}, false},
        {"control-click takes a selected row out", {0, 1, 3}, Qt::LeftButton, Qt::ControlModifier, 1, {0, 3}, false},
        {"right-click adds to two", {0, 2}, Qt::RightButton, {}, 1, {0, 1, 2}, true},
        {"right-click replaces one", {2}, Qt::RightButton, {}, 0, {0}, true},
        {"right-click selects in none", {}, Qt::RightButton, {}, 3, {3}, true},
        {"below the last row", {0, 2}, Qt::RightButton, {}, -1, {0, 2}, false},
        {"control-click below the last row", {1}, Qt::LeftButton, Qt::ControlModifier, -1, {1}, false},
    };
    // Each case must leave the view, the controller and the item menu in the same state; the menu
    // is hidden before the next case.
    for (const auto& sample : cases) {
        filelist_.setSelectionIndexes(sample.before);
        const QPoint point = sample.row >= 0 ? rowCentre(sample.row) : rowCentre(3) + QPoint(0, 150);
        QTest::mouseClick(table().viewport(), sample.button, sample.modifiers, point);
        EXPECT_EQ(viewRows(), sample.after) << sample.what;
        EXPECT_EQ(controllerRows(), sample.after) << sample.what;
        EXPECT_EQ(window_->itemMenu.isVisible(), sample.menuOpens) << sample.what;
        window_->itemMenu.hide();
    }
}

// Selection flows both ways. The controller's selection shows in the view, and a plain click sets
// the controller to that one row with exactly one selectionChanged. After a descending sort by
// title, the selection follows the record to its new row.
TEST_F(FilelistSelectionTest, RowSelectionAndControllerSelectionAreOne) {
    int controllerChanges = 0;
    QObject::connect(&filelist_, &ArrayController::selectionChanged, [&] { ++controllerChanges; });
    filelist_.setSelectionIndexes({1, 3});
    EXPECT_EQ(viewRows(), (std::vector<int>{1, 3}));

    controllerChanges = 0;
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(controllerRows(), std::vector<int>{2});
    EXPECT_EQ(controllerChanges, 1);

    const ObjectRef selected = filelist_.arrangedObjects()[2];
    filelist_.setSortDescriptors({{QStringLiteral("title"), false}});
    EXPECT_EQ(viewRows(), std::vector<int>{rowOf(selected)});
    EXPECT_NE(rowOf(selected), 2);
}

// More rows than the window shows.
class FilelistKeyTest : public FilelistTableTest {
protected:
    // 40 rows at the default height of 64 are more than the 500-pixel table shows, so moves must
    // scroll.
    static constexpr int rows = 40;
    void SetUp() override {
        FilelistTableTest::SetUp();
        for (int number = 0; number < rows; ++number) item(QStringLiteral("item %1").arg(number));
        arrange();
        table().setFocus();
    }
    // A row counts as shown only if its whole description cell lies inside the viewport.
    bool rowShown(int row) {
        const QRect rect = table().visualRect(model().index(row, column("description")));
        return !rect.isEmpty() && table().viewport()->rect().contains(rect);
    }
};

// The keys act on whole rows and from the selection, wherever it was made.
TEST_F(FilelistKeyTest, HomeAndEndSelectAndShowTheFirstAndLastRowAndTheNextKeysGoOnFromThere) {
    // Shift+End from row 35 selects 35 through 39. Ctrl with a key moves the selection as the
    // plain key does instead of only moving the current row.
    constexpr int last = rows - 1;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const struct {
        const char* what;
        int selectedBefore;  // through the shared controller, as the grid or the player selects
        std::vector<Key> keys;
        std::vector<int> after;
    } cases[] = {
        {"End", 3, {{Qt::Key_End, {}}}, {last}},
        {"Home", 30, {{Qt::Key_Home, {}}}, {0}},
        {"Ctrl+End, then Up", 3, {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Up, {}}}, {last - 1}},
        {"Ctrl+Home, then Down", 30, {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Down, {}}}, {1}},
        {"Shift+End", 35, {{Qt::Key_End, Qt::ShiftModifier}}, {35, 36, 37, 38, last}},
        {"Ctrl+Down", 3, {{Qt::Key_Down, Qt::ControlModifier}}, {4}},
        {"Down from a selection made elsewhere", 20, {{Qt::Key_Down, {}}}, {21}},
    };
    for (const auto& sample : cases) {
        filelist_.setSelectionIndexes({sample.selectedBefore});
        // A selection set through the controller must already be scrolled into view before any key
        // is pressed.
        EXPECT_TRUE(rowShown(sample.selectedBefore)) << sample.what;
        for (const Key& key : sample.keys) QTest::keyClick(&table(), key.key, key.modifiers);
        EXPECT_EQ(viewRows(), sample.after) << sample.what;
        EXPECT_EQ(filelist_.selectionIndexes(), sample.after) << sample.what;
        // The current row must be one of the selected rows and be visible, so the next key goes on
        // from it.
        const int current = table().currentIndex().row();
        EXPECT_TRUE(std::find(sample.after.begin(), sample.after.end(), current) != sample.after.end())
            << sample.what << ": the current row " << current << " is not selected";
        EXPECT_TRUE(rowShown(current)) << sample.what;
    }
}

TEST_F(FilelistSelectionTest, DoubleClickOnARowAsksToPlay) {
    QSignalSpy play(&table(), &FilelistTableView::playItemRequested);
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, rowCentre(1));  // a double click follows a click
    QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(play.count(), 1);
    EXPECT_EQ(controllerRows(), std::vector<int>{1});
}

// A post from any sender gives one dataChanged whose bottom-right is the last row and last column
// (row 3 of four), and then one itemsReloaded.
TEST_F(FilelistSelectionTest, ItemInfoChangeFromAnySenderReloadsThenReports) {
    QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reloaded(&table(), &FilelistTableView::itemsReloaded);
    int sender = 0;
    platform::NotificationCenter::defaultCenter().post("itemInfoDidChanged", &sender);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(1).toModelIndex(), model().index(3, model().columnCount() - 1));
    EXPECT_EQ(reloaded.count(), 1);
}

// The default height of 64 shows in both the rows and the slider, and the slider sets the height.
// A view built after the preference is set to 40 starts at 40.
TEST_F(FilelistSelectionTest, RowHeightComesFromThePreferenceAndFollowsTheSlider) {
    EXPECT_EQ(table().rowHeight(0), 64);
    EXPECT_EQ(window_->slider.value(), 64);
    window_->slider.setValue(100);
    EXPECT_EQ(table().rowHeight(3), 100);

    window_.reset();
    prefs::setDefaultFloatValue(40.0f, FilelistTableView::rowHeightKey);
    EXPECT_EQ(table().rowHeight(1), 40);
    EXPECT_EQ(window_->slider.value(), 40);
}

QFont listFont(qreal pointSize) {
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    return font;
}

// The lines of the description at a list font size, by the rule of its cell: the title, then
// the time line when the row is at least as high as the title, the time line and 5, then the
// size line when the row also holds its height.
int linesShown(int rowHeight, qreal fontSize) {
    const qreal title = QFontMetricsF(listFont(fontSize + 1)).height();
    const qreal info = QFontMetricsF(listFont(fontSize - 0.5)).height();
    if (rowHeight < title + info + 5) return 1;
    return rowHeight < title + info + 5 + info ? 2 : 3;
}

class FilelistFontSizeTest : public FilelistSelectionTest, public ::testing::WithParamInterface<int> {
protected:
    static constexpr qreal defaultFontSize = 12;
    static void setFontSize(qreal size) { prefs::setDefaultFloatValue(static_cast<float>(size), QStringLiteral("optFontSizeList")); }
};

// The preferences change the size while the list shows: the rows grow at once with the text, so
// they show at least the lines they showed at the default size; a smaller size keeps the
// height the slider chose.
TEST_P(FilelistFontSizeTest, RowsFollowTheListFontSizeAtOnceAndKeepShowingTheirLines) {
    const int linesAtDefault = GetParam();
    // The lowest height from 16 up that shows the wanted number of lines at the default font size.
    int chosen = 16;
    while (linesShown(chosen, defaultFontSize) < linesAtDefault) ++chosen;
    window_->slider.setValue(chosen);
    ASSERT_EQ(table().rowHeight(0), chosen);
    int paints = 0;
    PaintCounter counter(table().viewport(), paints);

    for (const qreal size : {9.0, 16.0, 24.0, 12.0}) {
        // Pending paints are handled before the count is reset, so only paints caused by the size
        // change count.
        QApplication::processEvents();
        paints = 0;
        setFontSize(size);
        const int height = table().rowHeight(2);
        EXPECT_GE(linesShown(height, size), linesAtDefault) << size << " points, rows of " << height;
        // Sizes at or below the default keep the slider's height; larger sizes may only grow it.
        if (size <= defaultFontSize) {
            EXPECT_EQ(height, chosen) << size << " points";
        }
        EXPECT_TRUE(spinUntil([&] { return paints > 0; })) << size << " points: the list was not painted again";
    }
    // Growing rows for a larger font must not move the slider.
    EXPECT_EQ(window_->slider.value(), chosen);
}

// Each run starts from a height showing 1, 2 or 3 lines at the default size.
INSTANTIATE_TEST_SUITE_P(LinesAtTheDefaultSize, FilelistFontSizeTest, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace cinebrook::testing
