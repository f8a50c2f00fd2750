/*
 * Tests the themed window chrome and small custom controls: theme strips painted by
 * PolishedWindow, the minimum window size, re-theming of the main and log windows, the contrast of
 * tree arrows, sort arrow and page label under each theme, HeadSplitView's pane limits,
 * PWPolishedSlider's keys and knob pictures, and the two menu buttons. The top helpers grab
 * widgets as RGB32 images and compare them with the theme pictures in the resources. The contrast
 * helpers measure lightness differences, and press, release and moveHeld deliver mouse events
 * straight to a widget. Each theme test writes the theme number under themeKey before building the
 * window or asking it to re-theme.
 */
#include "ButtonForContextMenu.h"
#include "ButtonForMenu.h"
#include "CatalogueTestSupport.h"
#include "EventLoopWait.h"
#include "HeadSplitView.h"
#include "MainInterface.h"
#include "PWPolishedSlider.h"
#include "PolishedWindow.h"
#include "ScriptedAlertPresenter.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QHeaderView>
#include <QToolButton>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectRef;

const QString themeKey = QStringLiteral("optWindowThemeNo");

// Converted to RGB32 so its pixels compare equal to grabbed widgets whatever format the resource
// file has.
QImage themePicture(const QString& name) { return QImage(QStringLiteral(":/images/%1.png").arg(name)).convertToFormat(QImage::Format_RGB32); }

QImage grabbed(QWidget& window) { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The window's top rows are the picture's rows tiled across its width, and below them the
// picture's bottom-left pixel.
::testing::AssertionResult showsTheme(QWidget& window, const QString& name) {
    const QImage picture = themePicture(name);
    const QImage shown = grabbed(window);
    // The x modulo picture width tiles the strip: with a 100-wide picture, window column 250 is
    // compared with picture column 50.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != picture.pixel(x % picture.width(), y))
                return ::testing::AssertionFailure() << name.toStdString() << " differs at " << x << "," << y;
    // The picture's bottom-left pixel is the base colour; it is checked just under the strip on
    // the left and at the window's bottom-right corner.
    const QRgb base = picture.pixel(0, picture.height() - 1);
    for (const QPoint below : {QPoint(0, picture.height()), QPoint(shown.width() - 1, shown.height() - 1)})
        if (shown.pixel(below) != base)
            return ::testing::AssertionFailure() << name.toStdString() << ": no base colour at " << below.x() << "," << below.y();
    return ::testing::AssertionSuccess();
}

TEST_F(FreshUserTest, ThemesPaintTheirStripAlongTheTopAndTheBaseColourBelow) {
    const struct {
        int themeNo;
        const char* picture;  // "" for the style's own background
    } cases[] = {{0, ""}, {1, "gray_top"}, {2, "black_top"}, {3, "white_top"}, {7, ""}, {-1, ""}};
    for (const auto& themeCase : cases) {
        userDefaultsExtension_::setDefaultIntValue(themeCase.themeNo, themeKey);
        QWidget window;
        window.resize(200, 160);  // narrower than the 300 the strip is made at least
        PolishedWindow polished(&window);
        const QString name = QString::fromLatin1(themeCase.picture);
        // With no picture, the window must have no background image and grab exactly like a plain
        // widget of the same size, so the theme paints nothing.
        if (name.isEmpty()) {
            EXPECT_TRUE(polished.bgImage().isNull()) << themeCase.themeNo;
            QWidget plain;
            plain.resize(200, 160);
            EXPECT_EQ(grabbed(window), grabbed(plain)) << themeCase.themeNo;
        } else {
            EXPECT_TRUE(showsTheme(window, name)) << themeCase.themeNo;
            // bgColor must be the same bottom-left pixel that showsTheme looks for below the
            // strip.
            EXPECT_EQ(polished.bgColor(), themePicture(name).pixelColor(0, themePicture(name).height() - 1));
        }
    }
}

TEST_F(FreshUserTest, MinimumSizeIsAtLeast150EachWay) {
    QWidget window;
    PolishedWindow polished(&window);
    // Each dimension is the larger of the request and 150: {100, 400} gives 150×400 and {320, 90}
    // gives 320×150.
    EXPECT_EQ(window.minimumSize(), QSize(150, 150));
    polished.setMinSize({100, 400});
    EXPECT_EQ(window.minimumSize(), QSize(150, 400));
    polished.setMinSize({320, 90});
    EXPECT_EQ(window.minimumSize(), QSize(320, 150));
}

// The library and log windows follow the theme control at once, without a restart.
TEST_F(FreshUserTest, ChangingTheThemeReThemesTheLibraryAndLogWindows) {
    ScriptedAlertPresenter alerts;
    MainInterface interface(alerts);
    QWidget& logWindow = *interface.viewLog().logWindow();
    logWindow.resize(400, 300);
    // Fresh user defaults give no background image before the change.
    EXPECT_TRUE(interface.mainWindow().polishedWindow().bgImage().isNull());
    userDefaultsExtension_::setDefaultIntValue(2, themeKey);
    // Called after the key is written; the expectations below require the windows to take the new
    // theme from this call alone.
    interface.viewPrefs().changeWindowTheme();
    // The resource picture is converted to bgImage's own format, so the comparison is of pixels
    // only.
    EXPECT_EQ(interface.mainWindow().polishedWindow().bgImage(), themePicture(QStringLiteral("black_top")).convertToFormat(interface.mainWindow().polishedWindow().bgImage().format()));
    const QImage log = grabbed(logWindow);
    const QImage strip = themePicture(QStringLiteral("black_top"));
    EXPECT_EQ(log.pixel(1, 0), strip.pixel(1, 0));
    // The right end is checked against the tiled strip column, (width − 2) modulo the strip's
    // width, as showsTheme does.
    EXPECT_EQ(log.pixel(log.width() - 2, 2), strip.pixel((log.width() - 2) % strip.width(), 2));
    // The main window: the strip shows beside the menu titles, through the menu bar.
    const QImage main = grabbed(interface.mainWindow());
    EXPECT_EQ(main.pixel(main.width() - 3, 1), strip.pixel((main.width() - 3) % strip.width(), 1));
}

// How far the pixels of an area stray in lightness from its commonest colour, the background
// there: what is drawn on it is seen only when it strays far enough.
qreal strongestContrast(const QImage& picture, const QRect& area) {
    // Keyed by the exact RGB value; the colour with the most pixels is taken as the background.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y)];
    // An empty area, such as a zero-width indent, gives 0 before max_element would be asked for a
    // colour. Example: 90 white and 10 black pixels give a white background and a contrast of 1.0.
    if (counts.empty()) return 0;
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    qreal strongest = 0;
    for (const auto& [pixel, count] : counts)
        strongest = std::max<qreal>(strongest, std::abs(QColor(pixel).lightnessF() - QColor(background).lightnessF()));
    return strongest;
}

// How far the lightness of the most changed pixel moved between two pictures of one widget.
qreal strongestChange(const QImage& before, const QImage& after) {
    qreal strongest = 0;
    // Only the area the two images share is compared, so images of different sizes are never read
    // out of range.
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            strongest = std::max<qreal>(strongest, std::abs(before.pixelColor(x, y).lightnessF() - after.pixelColor(x, y).lightnessF()));
    return strongest;
}

// The library window of each theme with a folder inside a folder in the playlist tree, the
// table sorted by title and the grid's page label.
class ThemedLibraryWindowTest : public FreshUserTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        // Written before MainInterface is built, so every window starts out in the parameter's
        // theme.
        userDefaultsExtension_::setDefaultIntValue(GetParam(), themeKey);
        interface_ = std::make_unique<MainInterface>(alerts_);
        const ObjectRef trips = node("Trips", true, nullptr);
        italy_ = node("Italy", true, trips);
        node("Rome", false, italy_);
        for (const char* title : {"Venice", "Alps"}) {
            ObjectRef item = context().insertObject(u"filelist");
            item->setValue(u"title", QString::fromLatin1(title));
            item->setValue(u"filePath", QStringLiteral("/nowhere/%1.mp4").arg(QLatin1String(title)));
        }
        // Commits the two filelist items before the sort is set and the window shown.
        context().processPendingChanges();
        // An ascending sort on title gives the table header the sort indicator the arrow test
        // needs.
        interface_->filelistArrayController().setSortDescriptors({{QStringLiteral("title"), true}});
        interface_->mainWindow().resize(1000, 700);
        interface_->mainWindow().show();
        PlaylistOutlineView& tree = interface_->olvPlaylist();
        // Only Trips is expanded, so Italy shows as a collapsed folder with its arrow and Rome
        // stays hidden.
        tree.expand(indexOf(trips));
        // Lets the shown window lay out and paint before the tests grab it.
        QApplication::processEvents();
    }
    // The interface is destroyed first, while alerts_, which it was built with, still exists.
    void TearDown() override { interface_.reset(); }

    platform::objectstore::ObjectContext& context() { return *interface_->appDelegate().managedObjectContext(); }
    ObjectRef node(const QString& title, bool isFolder, const ObjectRef& parent) {
        ObjectRef record = context().insertObject(u"playlist");
        record->setValue(u"title", title);
        // The running node count, zero-padded to eight digits: the third node gets "00000003";
        // index takes the same count.
        record->setValue(u"uniqueId", QStringLiteral("%1").arg(++nodes_, 8, 10, QLatin1Char('0')));
        record->setValue(u"isFolder", isFolder);
        record->setValue(u"index", nodes_);
        if (parent) record->setRelatedObject(u"parent", parent);
        context().processPendingChanges();
        return record;
    }
    QModelIndex indexOf(const ObjectRef& record) {
        PlaylistOutlineView& tree = interface_->olvPlaylist();
        // Walks only the visible rows, top to bottom, through indexBelow, so a row inside a
        // collapsed folder is never found; the first row with a matching title wins.
        for (QModelIndex row = tree.model()->index(0, 0); row.isValid(); row = tree.indexBelow(row))
            if (row.data().toString() == record->stringValue(u"title")) return row;
        // The test fails but still gets an invalid index, which the caller goes on to use.
        ADD_FAILURE() << "no row " << record->stringValue(u"title").toStdString();
        return {};
    }

    ScriptedAlertPresenter alerts_;
    std::unique_ptr<MainInterface> interface_;
    ObjectRef italy_;
    int nodes_ = 0;
};

TEST_P(ThemedLibraryWindowTest, ExpandArrowsSortArrowAndPageLabelStandOutFromWhatTheyAreDrawnOn) {
    // A lightness difference, on a 0 to 1 scale, counted as visible.
    constexpr qreal seen = 0.35;
    PlaylistOutlineView& tree = interface_->olvPlaylist();
    const QRect italyRow = tree.visualRect(indexOf(italy_));
    ASSERT_GT(italyRow.left(), 0) << "a nested folder's row is indented behind its arrow";
    // From the viewport's left edge up to where Italy's indented row begins, the full height of
    // the row.
    const QRect arrow(0, italyRow.top(), italyRow.left(), italyRow.height());
    EXPECT_GT(strongestContrast(tree.viewport()->grab().toImage(), arrow), seen) << "the folder's expand arrow";

    // The sort arrow is what changes when the header shows no sort indicator.
    QHeaderView* header = interface_->filelistTableView().horizontalHeader();
    ASSERT_GE(header->sortIndicatorSection(), 0);
    const QImage sorted = header->grab().toImage();
    // Grabbed with and without the indicator, then restored, so the difference between the two
    // pictures is the arrow alone.
    header->setSortIndicatorShown(false);
    const QImage unsorted = header->grab().toImage();
    header->setSortIndicatorShown(true);
    // At the section's right end, where the style puts it (the title moves when it goes).
    const int section = header->sortIndicatorSection();
    const int sectionEnd = header->sectionViewportPosition(section) + header->sectionSize(section);
    // A square the header's height, ending at the section's right edge: for a section ending at
    // 250 and a 20-high header it covers x 230 to 249.
    const QRect arrowEnd(sectionEnd - header->height(), 0, header->height(), header->height());
    EXPECT_GT(strongestChange(unsorted.copy(arrowEnd), sorted.copy(arrowEnd)), seen) << "the sort arrow";

    // Index 1 is the grid; its page label reads "1 - 2 of 2" for the two imported items.
    interface_->viewMain().changeTabViewMainIndex(1);
    QToolButton* pageLabel = interface_->mainWindow().txtPageResult();
    ASSERT_EQ(pageLabel->text(), QStringLiteral("1 - 2 of 2"));
    // Its text, left of the menu's arrow, on the window's background.
    const QImage window = interface_->mainWindow().grab().toImage();
    const int menuArrow = pageLabel->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, pageLabel);
    // The label's rectangle mapped into the main window, less the menu indicator's width on its
    // right.
    const QRect text(pageLabel->mapTo(&interface_->mainWindow(), QPoint(0, 0)), pageLabel->size() - QSize(menuArrow, 0));
    EXPECT_GT(strongestContrast(window, text), seen) << "the page label";
}

// Theme 0 has no strip picture; 1 to 3 are the gray, black and white strips.
INSTANTIATE_TEST_SUITE_P(Themes, ThemedLibraryWindowTest, ::testing::Values(0, 1, 2, 3));

void press(QWidget& widget, Qt::MouseButton button, QPoint at) {
    // sendEvent delivers synchronously, so the widget has handled the press before this returns;
    // the held buttons equal the pressed one.
    QMouseEvent event(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void release(QWidget& widget, Qt::MouseButton button, QPoint at) {
    // No buttons remain held after the release.
    QMouseEvent event(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void moveHeld(QWidget& widget, QPoint at) {
    // The left button is held during the move, so the handle sees a drag.
    QMouseEvent event(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Drags the divider's handle so that its left edge would land at x (in the split view).
int dragDividerTo(HeadSplitView& split, int x) {
    QSplitterHandle& handle = *split.handle(1);
    // The grip is the handle's centre; the drag keeps that offset, so the handle's left edge lands
    // at x.
    const QPoint grip(handle.width() / 2, handle.height() / 2);
    press(handle, Qt::LeftButton, grip);
    moveHeld(handle, handle.mapFrom(&split, QPoint(x + grip.x(), handle.y() + grip.y())));
    release(handle, Qt::LeftButton, handle.mapFrom(&split, QPoint(x + grip.x(), handle.y() + grip.y())));
    // The first pane's width after the drag, as the splitter may have limited it.
    return split.sizes().at(0);
}

TEST_F(FreshUserTest, HeadSplitViewKeepsBothPanesWideEnough) {
    QWidget window;
    auto* split = new HeadSplitView(new QWidget, new QWidget, &window);
    split->setGeometry(0, 0, 600, 40);
    window.resize(600, 40);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return split->isVisible() && split->width() == 600; }));
    const int handleWidth = split->handle(1)->width();
    // 20 is pulled up to the first pane's minimum of 150; 550 leaves the second pane at its
    // minimum of 105, so the first gets 600 − 105 − handle width; 300 lies within both limits and
    // is kept.
    EXPECT_EQ(dragDividerTo(*split, 20), 150);
    EXPECT_EQ(dragDividerTo(*split, 600 - 50), 600 - 105 - handleWidth);
    EXPECT_EQ(split->sizes().at(1), 105);
    EXPECT_EQ(dragDividerTo(*split, 300), 300);
    // A narrower window keeps both limits too.
    split->resize(300, 40);
    EXPECT_GE(split->widget(0)->width(), 150);
    EXPECT_GE(split->widget(1)->width(), 105);
}

TEST_F(FreshUserTest, PolishedSliderIgnoresArrowKeysAndDrawsItsKnobByState) {
    PWPolishedSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setValue(40);
    slider.resize(160, 24);
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
        // Arrow keys are accepted but leave the value at 40, while End still moves it to the
        // maximum of 100.
        EXPECT_TRUE(event.isAccepted()) << key;  // taken here, so it goes nowhere else
        EXPECT_EQ(slider.value(), 40) << key;
    }
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(&slider, &end);
    EXPECT_EQ(slider.value(), 100);  // other keys as usual

    using Size = PWPolishedSliderCell::ControlSize;
    const struct {
        Size size;
        bool enabled;
        bool pressed;
        const char* picture;
    } cases[] = {
        {Size::Small, true, false, "btn_slider_small_off"},   {Size::Small, true, true, "btn_slider_small_on"},
        {Size::Small, false, false, "btn_slider_small_disabled"}, {Size::Regular, true, true, "btn_slider_small_on"},
        {Size::Mini, true, false, "btn_slider_mini_off"},     {Size::Mini, true, true, "btn_slider_mini_on"},
        {Size::Mini, false, true, "btn_slider_mini_disabled"},
    };
    for (const auto& knobCase : cases) {
        slider.setControlSize(knobCase.size);
        slider.setEnabled(knobCase.enabled);
        const QPoint knob = slider.knobRect().center();
        if (knobCase.pressed) press(slider, Qt::LeftButton, knob);
        // The cell is down only when the case presses an enabled slider.
        EXPECT_EQ(slider.cell().isMouseDown(), knobCase.pressed && knobCase.enabled);
        const QImage picture(QStringLiteral(":/images/%1.png").arg(QLatin1String(knobCase.picture)));
        const QImage shown = slider.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint pictureCentre(picture.width() / 2, picture.height() / 2);
        // The picture is centred in knobRect: a 20×20 knob with a 14×14 picture is offset by (3,
        // 3), plus the picture centre (7, 7), giving the knob's top-left + (10, 10).
        const QPoint shownCentre = slider.knobRect().topLeft() +
                                   QPoint((slider.knobRect().width() - picture.width()) / 2, (slider.knobRect().height() - picture.height()) / 2) +
                                   pictureCentre;
        // Only the centre pixel is compared, as RGB without alpha.
        EXPECT_EQ(shown.pixelColor(shownCentre).rgb(), picture.pixelColor(pictureCentre).rgb()) << knobCase.picture;
        if (knobCase.pressed) release(slider, Qt::LeftButton, knob);
        // After the release, or when nothing was pressed, the cell is up again, so the next case
        // starts clean.
        EXPECT_FALSE(slider.cell().isMouseDown());
    }
}

TEST_F(FreshUserTest, ButtonForMenuOpensUnderItselfOnlyWhenEnabled) {
    QWidget window;
    window.resize(300, 200);
    auto* button = new ButtonForMenu(&window);
    button->setGeometry(20, 30, 60, 24);
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    button->setButtonMenu(&menu);
    window.show();
    QSignalSpy opened(&menu, &QMenu::aboutToShow);

    // While disabled there is no menu for an event, and neither button press leaves the button
    // down.
    button->setEnabled(false);
    EXPECT_EQ(button->menuForEvent(), nullptr);
    for (const Qt::MouseButton mouseButton : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mouseClick(button, mouseButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_FALSE(button->isDown());
    }
    EXPECT_EQ(opened.count(), 0);

    button->setEnabled(true);
    for (const Qt::MouseButton mouseButton : {Qt::LeftButton, Qt::RightButton}) {
        press(*button, mouseButton, QPoint(5, 5));
        // Waits through the event loop for the menu to show.
        ASSERT_TRUE(spinUntil([&] { return menu.isVisible(); }));
        EXPECT_TRUE(button->isDown());
        // While the menu is open the button stays down, and the menu sits 2 pixels right of the
        // button's left edge and 4 below its bottom.
        EXPECT_EQ(menu.pos(), button->mapToGlobal(QPoint(2, button->height() + 4)));
        menu.close();
        ASSERT_TRUE(spinUntil([&] { return !menu.isVisible(); }));
        EXPECT_FALSE(button->isDown());
    }
    // One aboutToShow each for the left and the right press.
    EXPECT_EQ(opened.count(), 2);
}

TEST_F(FreshUserTest, ButtonForContextMenuClicksLeftAndOpensItsMenuAtTheRightClick) {
    QWidget window;
    window.resize(300, 200);
    auto* button = new ButtonForContextMenu(&window);
    button->setGeometry(20, 30, 80, 24);
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    button->setButtonMenu(&menu);
    window.show();
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy opened(&menu, &QMenu::aboutToShow);

    // A left click acts as a plain push button: clicked once, no menu.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(opened.count(), 0);

    press(*button, Qt::RightButton, QPoint(30, 12));
    ASSERT_TRUE(spinUntil([&] { return menu.isVisible(); }));
    // A right press opens the menu at the press point, not under the button, and emits no clicked.
    EXPECT_EQ(menu.pos(), button->mapToGlobal(QPoint(30, 12)));
    EXPECT_EQ(clicked.count(), 1);
    menu.close();
    ASSERT_TRUE(spinUntil([&] { return !menu.isVisible(); }));

    button->setEnabled(false);
    press(*button, Qt::RightButton, QPoint(30, 12));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Flushes anything the two presses may have queued before the counts are checked, so neither a
    // disabled right press nor a disabled left click counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
}  // namespace cinebrook::testing
