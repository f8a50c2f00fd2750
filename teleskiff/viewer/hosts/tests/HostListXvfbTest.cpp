#include "HostListFixture.h"
#include "HostListWindow.h"
#include "MainInterface.h"
#include "PanelDriver.h"
#include "PreferenceKeys.h"
#include "PreferencesWindow.h"
#include "QBXDragArrayController.h"

#include "ui_HostListWindow.h"

#include <QDir>
#include <QDrag>
#include <QEvent>
#include <QPointer>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace teleskiff {
namespace {

// Counts the presses and moves of the mouse that a widget receives.
class PointerEventCount : public QObject {
public:
    explicit PointerEventCount(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~PointerEventCount() override {
        if (widget_) widget_->removeEventFilter(this);
    }
    int presses() const { return presses_; }
    int moves() const { return moves_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses_;
        if (event->type() == QEvent::MouseMove && presses_ > 0) ++moves_;
        return false;
    }

private:
    QPointer<QWidget> widget_;
    int presses_ = 0;
    int moves_ = 0;
};

// The host list window on the binary's own X display, driven by xdotool as a user would.
// With TELESKIFF_SCREENSHOT_DIR set, each test leaves pictures of the windows it showed there.
class HostListXvfbTest : public HostListFixture {
protected:
    void SetUp() override {
        HostListFixture::SetUp();
        storeHosts({host("alpha", "10.0.0.1"), host("beta", "10.0.0.2", {{"securityindex", 2}}),
                    host("gamma", "192.168.5.3")});
        interface_ = std::make_unique<MainInterface>(preferences());
        window().move(40, 40);
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        ASSERT_TRUE(paneldriver::processEventsUntil([&] { return window().isActiveWindow(); }));
    }

    void TearDown() override {
        saveScreenshot(window(), "hostlist");
        if (interface_->preferencesWindow().isVisible()) saveScreenshot(interface_->preferencesWindow(), "preferences");
        interface_.reset();
    }

    HostListWindow& window() const { return interface_->serverListWindow(); }
    QTableView* table() const { return window().ui().hostTable; }

    // Where a point of the table's rows lies on the X screen.
    QPoint onScreen(int row, bool nearTopEdge) const {
        const QRect rect = table()->visualRect(table()->model()->index(row, 0));
        const QPoint inRow(rect.center().x(), nearTopEdge ? rect.top() + 1 : rect.center().y());
        return table()->viewport()->mapToGlobal(inRow);
    }

    // Runs xdotool with the commands and waits for it to finish, running the events meanwhile.
    static bool xdotool(const QStringList& commands) {
        QProcess tool;
        tool.start("xdotool", commands);
        if (!tool.waitForStarted()) return false;
        const bool finished =
            paneldriver::processEventsUntil([&] { return tool.state() == QProcess::NotRunning; });
        return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    static QStringList moveTo(const QPoint& point) {
        return {"mousemove", QString::number(point.x()), QString::number(point.y())};
    }

    static void saveScreenshot(QWidget& shown, const QString& name) {
        const QString folder = qEnvironmentVariable("TELESKIFF_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        const QString test = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
        shown.grab().save(QDir(folder).filePath(test + "-" + name + ".png"));
    }

    std::unique_ptr<MainInterface> interface_;
};

TEST_F(HostListXvfbTest, DraggingARowBetweenTwoOthersStoresTheNewOrder) {
    ASSERT_TRUE(paneldriver::processEventsUntil([&] { return table()->visualRect(table()->model()->index(2, 0)).isValid(); }));
    const QPoint from = onScreen(2, false);
    const QPoint to = onScreen(1, true);

    // The table begins a drag on the second move after the press, and a loaded machine may fold
    // moves sent together into one: each move waits until the table has seen the one before.
    // The drag then runs its own event loop; once it has begun, the pointer goes to the edge
    // between rows 0 and 1 and lets go.
    QProcess finishDrag;
    QTimer dragWatch;
    QObject::connect(&dragWatch, &QTimer::timeout, [&] {
        if (!table()->findChild<QDrag*>()) return;
        dragWatch.stop();
        finishDrag.start("xdotool", moveTo(to + QPoint(0, 2)) + moveTo(to) + QStringList{"mouseup", "1"});
    });
    dragWatch.start(5);
    const PointerEventCount seen(table()->viewport());
    ASSERT_TRUE(xdotool(moveTo(from) + QStringList{"mousedown", "1"}));
    ASSERT_TRUE(paneldriver::processEventsUntil([&] { return seen.presses() == 1; }));
    ASSERT_TRUE(xdotool(moveTo(from + QPoint(0, -4))));
    ASSERT_TRUE(paneldriver::processEventsUntil([&] { return seen.moves() >= 1 || finishDrag.state() != QProcess::NotRunning; }));
    ASSERT_TRUE(xdotool(moveTo(from + QPoint(0, -24))));

    EXPECT_TRUE(paneldriver::processEventsUntil([&] {
        return storedNames() == std::vector<std::string>{"alpha", "gamma", "beta"};
    })) << testing::PrintToString(storedNames());
    EXPECT_EQ(names(interface_->hostArrayController().arrangedObjects()),
              (std::vector<std::string>{"alpha", "gamma", "beta"}));
    EXPECT_TRUE(paneldriver::processEventsUntil([&] { return finishDrag.state() == QProcess::NotRunning; }));
}

TEST_F(HostListXvfbTest, TypingASearchShowsTheMatchingHostsInStoredOrder) {
    const QLineEdit* search = window().ui().searchField;
    const QPoint field = search->mapToGlobal(search->rect().center());
    ASSERT_TRUE(xdotool(moveTo(field) + QStringList{"click", "1"}));
    ASSERT_TRUE(paneldriver::processEventsUntil([&] { return search->hasFocus(); }));

    ASSERT_TRUE(xdotool({"type", "--delay", "0", "10.0"}));

    EXPECT_TRUE(paneldriver::processEventsUntil([&] { return search->text() == "10.0"; }));
    EXPECT_TRUE(paneldriver::processEventsUntil([&] {
        return names(interface_->hostArrayController().arrangedObjects()) == std::vector<std::string>{"alpha", "beta"};
    }));
    EXPECT_EQ(table()->model()->rowCount(), 2);
}

TEST_F(HostListXvfbTest, SelectingAHostFillsTheEditorAndCtrlCommaOpensThePreferences) {
    ASSERT_TRUE(paneldriver::processEventsUntil([&] { return table()->visualRect(table()->model()->index(1, 0)).isValid(); }));
    ASSERT_TRUE(xdotool(moveTo(onScreen(1, false)) + QStringList{"click", "1"}));
    ASSERT_TRUE(paneldriver::processEventsUntil([&] { return window().ui().nameField->text() == "beta"; }));
    EXPECT_TRUE(window().ui().sshOptionsTextField->isVisible());

    ASSERT_TRUE(xdotool({"key", "ctrl+comma"}));

    EXPECT_TRUE(paneldriver::processEventsUntil([&] { return interface_->preferencesWindow().isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&interface_->preferencesWindow()));
}

// Every control of the preferences writes at once: the keys that close a window close it.
TEST_F(HostListXvfbTest, EscapeAndCtrlWCloseThePreferences) {
    PreferencesWindow& preferencesWindow = interface_->preferencesWindow();
    for (const char* key : {"Escape", "ctrl+w"}) {
        ASSERT_TRUE(xdotool({"key", "ctrl+comma"}));
        ASSERT_TRUE(paneldriver::processEventsUntil([&] { return preferencesWindow.isActiveWindow(); })) << key;

        ASSERT_TRUE(xdotool({"key", key}));

        EXPECT_TRUE(paneldriver::processEventsUntil([&] { return !preferencesWindow.isVisible(); })) << key;
        window().activateWindow();
        ASSERT_TRUE(paneldriver::processEventsUntil([&] { return window().isActiveWindow(); }));
    }
}

}  // namespace
}  // namespace teleskiff
