// The open-with list reordered with the mouse: a row pressed, dragged between two others and let
// go, through XTest on the binary's own X server, as a user drags it.
#include "ApplistTableView.h"
#include "CatalogueTestSupport.h"
#include "EventLoopWait.h"
#include "MainInterface.h"
#include "RecordKeys.h"
#include "ScreenGrab.h"
#include "ScriptedAlertPresenter.h"
#include "XTestInput.h"

#include <QDragMoveEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectRef;
using Clock = std::chrono::steady_clock;

// What the list's viewport has been through, counted on the main thread and read by the hand
// that drags on another.
class ViewportEvents : public QObject {
public:
    std::atomic<int> mouseMoves{0};
    std::atomic<int> lastDragMoveY{-1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) ++mouseMoves;
        if (event->type() == QEvent::DragMove) lastDragMoveY = static_cast<QDragMoveEvent*>(event)->position().toPoint().y();
        return QObject::eventFilter(watched, event);
    }
};

// The pixels of the screen row y, from x on for width pixels, that show a line: changed since
// before, and unlike the row just below (a row shown as hovered changes as a whole).
int lineWidth(const ScreenPixels& held, const ScreenPixels& before, int x, int y, int width) {
    const auto pixel = [](const ScreenPixels& screen, int atX, int atY) {
        return screen.rgb[static_cast<std::size_t>(atY * screen.width + atX)];
    };
    int drawn = 0;
    for (int at = x; at < x + width; ++at)
        if (pixel(held, at, y) != pixel(before, at, y) && pixel(held, at, y) != pixel(held, at, y + 3)) ++drawn;
    return drawn;
}

// The hand waits for what the main thread shows, never for a time; a generous deadline ends a
// wait that nothing answers.
bool waitFor(const std::function<bool()>& condition) {
    for (const auto deadline = Clock::now() + std::chrono::seconds(30); !condition();) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ApplistDragTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        interface_ = std::make_unique<MainInterface>(alerts_);
        for (const char* name : {"A", "B", "C", "D"}) interface_->viewApplist().createItem(QString::fromLatin1(name), QString());
        interface_->viewPrefs().openPrefsWindowWithSender(1);
        QWidget& prefs = *interface_->viewPrefs().prefsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&prefs));
        table().viewport()->installEventFilter(&events_);
    }
    void TearDown() override { interface_.reset(); }

    ApplistTableView& table() { return interface_->applistTableView(); }

    QStringList names() {
        QStringList shown;
        for (const ObjectRef& entry : interface_->applistArrayController().arrangedObjects())
            shown.append(entry->stringValue(recordKeys::appName));
        return shown;
    }
    QList<qint64> indexes() {
        QList<qint64> stored;
        for (const ObjectRef& entry : interface_->applistArrayController().arrangedObjects())
            stored.append(entry->integerValue(recordKeys::index));
        return stored;
    }
    // A point of the name column in the row, `fromTop` pixels below its top edge, in the
    // viewport and on the screen.
    QPoint inRow(int row, int fromTop) const {
        const QRect cell = interface_->applistTableView().visualRect(interface_->applistTableView().model()->index(row, 1));
        return {cell.left() + 20, cell.top() + fromTop};
    }
    QPoint onScreen(QPoint inViewport) const { return interface_->applistTableView().viewport()->mapToGlobal(inViewport); }

    ScriptedAlertPresenter alerts_;
    std::unique_ptr<MainInterface> interface_;
    ViewportEvents events_;
};

// D pressed and dragged to the border between A and B: the list shows a line there while it is
// held, and the order that is stored is A, D, B, C.
TEST_F(ApplistDragTest, ARowDraggedBetweenTwoOthersMovesThereAndIsStoredThere) {
    const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
    const QPoint press = onScreen(inRow(3, table().rowHeight(3) / 2));
    const QPoint border = inRow(1, 1);
    const QPoint drop = onScreen(border);
    const QPoint lineStart = onScreen(QPoint(0, table().rowViewportPosition(1)));
    const int listWidth = table().viewport()->width();
    // The list as drawn before the drag: its ground where the line will go.
    std::optional<ScreenPixels> before;
    const std::uint32_t ground = table().palette().color(QPalette::Base).rgb() & 0xffffffu;
    ASSERT_TRUE(spinUntil([&] {
        before = grabScreen(display);
        return before && before->rgb[static_cast<std::size_t>(lineStart.y() * before->width + lineStart.x() + listWidth / 2)] == ground;
    }));

    bool followed = false;
    int shownLine = 0;
    std::atomic<bool> released{false};
    std::thread hand([&] {
        platform::XTestInput mouse;
        mouse.movePointer(press.x(), press.y());
        mouse.pressButton(1);
        // The first move beyond the drag distance readies the drag, the second starts it.
        for (const int up : {8, 16}) {
            const int seen = events_.mouseMoves;
            mouse.movePointer(press.x(), press.y() - up);
            if (!waitFor([&] { return events_.mouseMoves > seen; })) break;
        }
        mouse.movePointer(drop.x(), drop.y());
        followed = waitFor([&] { return events_.lastDragMoveY == border.y(); });
        // Held there until the screen shows the line.
        if (followed)
            waitFor([&] {
                if (const std::optional<ScreenPixels> held = grabScreen(display))
                    shownLine = lineWidth(*held, *before, lineStart.x(), lineStart.y(), listWidth);
                return shownLine > listWidth * 3 / 4;
            });
        mouse.releaseButton(1);
        released = true;
    });
    // The list works while the hand drags, however long that takes.
    while (!released) spinUntil([&] { return released.load(); });
    const bool reordered = spinUntil([&] { return names() == QStringList{"A", "D", "B", "C"}; });
    hand.join();

    EXPECT_TRUE(followed) << "the list followed the drag";
    EXPECT_GT(shownLine, listWidth * 3 / 4) << "a drop line across the list while held";
    EXPECT_TRUE(reordered) << names().join(u',').toStdString();
    EXPECT_EQ(indexes(), (QList<qint64>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace cinebrook::testing
