/*
 * Tests the Window life cycle: Layout, then CreateControls, then each control's open handler
 * before the window shows and gets Event_Open. It also covers one implicit instance per class
 * until it closes, front-to-back order through windowAt, size, place and resize limits, tab order,
 * the default button on Return, and finding controls by name. The window classes record their
 * steps into the file-wide events vector, which the fixture clears before each test.
 */
#include "Application.h"
#include "CheckBox.h"
#include "PushButton.h"
#include "Window.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace forgekit {
namespace {

// File-wide so the window overrides can append to it; WindowTest::SetUp empties it.
std::vector<std::string> events;

// Records the steps of its building and closing.
class RecordingWindow : public Window {
protected:
    void Layout() override {
        events.push_back("Layout");
        setTitle("Recording");
        setSize(200, 120);
        setResizable(false);
    }
    void CreateControls() override {
        events.push_back("CreateControls");
        for (const char* name : {"First", "Second"}) {
            auto& box = addControl(std::make_unique<CheckBox>(name));
            // Reports whether the window is visible and how many controls it holds when the open
            // handler runs.
            box.setOpenHandler([this, name] {
                events.push_back(std::string(name) + " Open, window shown: " + (widget()->isVisible() ? "yes" : "no") +
                                 ", controls: " + std::to_string(controls().size()));
            });
        }
    }
    void Event_Open() override {
        events.push_back(std::string("Event_Open, window shown: ") + (widget()->isVisible() ? "yes" : "no"));
    }
    void Event_Close() override { events.push_back("Event_Close"); }
};

class OtherWindow : public Window {
protected:
    void Layout() override {
        setTitle("Other");
        setSize(150, 100);
    }
};

// Controls with tab indexes out of their creation order, and a default button.
class FormWindow : public Window {
public:
    int defaultPresses = 0;

protected:
    void Layout() override {
        setSize(220, 140);
        setMinimumSize(64, 64);
        setMaximumSize(400, 300);
        setResizable(true);
        setFrame(dialogFrame);
    }
    void CreateControls() override {
        // The creation order C, A, D, B differs from the tab order A, B, C, D that the indexes
        // give.
        const std::pair<const char*, int> boxes[] = {{"C", 2}, {"A", 0}, {"D", 3}, {"B", 1}};
        for (const auto& [name, index] : boxes) {
            auto& box = addControl(std::make_unique<CheckBox>(name));
            box.setTabIndex(index);
        }
        auto& button = addControl(std::make_unique<PushButton>("Ok"));
        button.setTabIndex(4);
        button.setDefault(true);
        button.setActionHandler([this] { ++defaultPresses; });
    }
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override { events.clear(); }

    Application application_{"WindowTest", "1.0.0"};
};

TEST_F(WindowTest, BuildsInOrderAndShowsBeforeItsOpenEvent) {
    Window::implicitInstance<RecordingWindow>();
    const std::vector<std::string> expected = {
        "Layout", "CreateControls", "First Open, window shown: no, controls: 2",
        "Second Open, window shown: no, controls: 2", "Event_Open, window shown: yes"};
    EXPECT_EQ(events, expected);
}

TEST_F(WindowTest, OneInstancePerClassWhileItIsOpen) {
    RecordingWindow& first = Window::implicitInstance<RecordingWindow>();
    EXPECT_EQ(&Window::implicitInstance<RecordingWindow>(), &first);
    OtherWindow& other = Window::implicitInstance<OtherWindow>();
    EXPECT_NE(static_cast<Window*>(&other), static_cast<Window*>(&first));

    events.clear();
    first.close();
    // The second close is ignored, so Event_Close is recorded once and only OtherWindow is still
    // counted.
    first.close();
    EXPECT_EQ(events, std::vector<std::string>{"Event_Close"});
    EXPECT_FALSE(first.widget()->isVisible());
    EXPECT_EQ(Window::windowCount(), 1);

    events.clear();
    // A closed window is not reused: asking again builds a new one, starting from Layout.
    RecordingWindow& second = Window::implicitInstance<RecordingWindow>();
    EXPECT_FALSE(second.isClosed());
    EXPECT_EQ(events.front(), "Layout");
}

TEST_F(WindowTest, TheLastShownIsInFrontAndClosingRemovesIt) {
    RecordingWindow& recording = Window::implicitInstance<RecordingWindow>();
    OtherWindow& other = Window::implicitInstance<OtherWindow>();
    // Index 0 is the front window, the one shown last.
    EXPECT_EQ(Window::windowAt(0), &other);
    EXPECT_EQ(Window::windowAt(1), &recording);
    EXPECT_EQ(Window::windowAt(2), nullptr);

    recording.show();
    EXPECT_EQ(Window::windowAt(0), &recording);
    recording.close();
    EXPECT_EQ(Window::windowAt(0), &other);
    EXPECT_EQ(Window::windowCount(), 1);
}

TEST_F(WindowTest, SizeAndPlaceAreThoseOfTheContent) {
    RecordingWindow& window = Window::implicitInstance<RecordingWindow>();
    EXPECT_EQ(window.title(), "Recording");
    EXPECT_EQ(window.width(), 200);
    EXPECT_EQ(window.height(), 120);
    // Equal minimum and maximum sizes show that setResizable(false) fixes the size.
    EXPECT_EQ(window.widget()->minimumSize(), window.widget()->maximumSize());

    window.setLeft(140);
    window.setTop(75);
    EXPECT_EQ(window.left(), 140);
    EXPECT_EQ(window.top(), 75);
    EXPECT_EQ(window.widget()->geometry().topLeft(), QPoint(140, 75));
}

TEST_F(WindowTest, AResizableWindowKeepsItsLimits) {
    FormWindow& window = Window::implicitInstance<FormWindow>();
    EXPECT_EQ(window.width(), 220);
    EXPECT_EQ(window.height(), 140);
    // Resizes are clamped by the limits set in Layout: 1000 by 1000 becomes 400 by 300, and 10 by
    // 10 becomes 64 by 64.
    window.widget()->resize(1000, 1000);
    EXPECT_EQ(window.width(), 400);
    EXPECT_EQ(window.height(), 300);
    window.widget()->resize(10, 10);
    EXPECT_EQ(window.width(), 64);
    EXPECT_EQ(window.height(), 64);
    EXPECT_TRUE(window.widget()->windowFlags().testFlag(Qt::Dialog));
}

TEST_F(WindowTest, FocusFollowsTheTabIndexes) {
    FormWindow& window = Window::implicitInstance<FormWindow>();
    std::vector<QString> order;
    QWidget* widget = window.control("A")->widget();
    for (int step = 0; step < 5; ++step) {
        order.push_back(widget->objectName());
        // Widgets that take no focus or have no name are skipped, so only the named controls are
        // listed.
        do widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty());
    }
    EXPECT_EQ(order, (std::vector<QString>{"A", "B", "C", "D", "Ok"}));
}

TEST_F(WindowTest, ReturnPressesTheDefaultButton) {
    FormWindow& window = Window::implicitInstance<FormWindow>();
    window.control("A")->widget()->setFocus();
    QTest::keyClick(window.control("A")->widget(), Qt::Key_Return);
    EXPECT_EQ(window.defaultPresses, 1);
}

TEST_F(WindowTest, TheCloseBoxClosesThroughTheWindow) {
    RecordingWindow& window = Window::implicitInstance<RecordingWindow>();
    events.clear();
    // Closing the Qt widget goes through WindowWidget::closeEvent to the Window's close, which
    // runs Event_Close and removes the window from the count.
    window.widget()->close();
    EXPECT_EQ(events, std::vector<std::string>{"Event_Close"});
    EXPECT_TRUE(window.isClosed());
    EXPECT_EQ(Window::windowCount(), 0);
}

TEST_F(WindowTest, ControlsAreFoundByName) {
    FormWindow& window = Window::implicitInstance<FormWindow>();
    EXPECT_EQ(window.control("D")->name(), "D");
    EXPECT_NE(window.controlNamed<PushButton>("Ok"), nullptr);
    // controlNamed also checks the type, so the CheckBox named A gives null.
    EXPECT_EQ(window.controlNamed<PushButton>("A"), nullptr);
    EXPECT_EQ(window.control("Missing"), nullptr);
}

}  // namespace
}  // namespace forgekit
