/*
 * Tests the controls inside a window: action handlers for check boxes and push buttons, mouse
 * enter, exit, press and release, cursors, static text styling, canvas backdrops, captions, help
 * tags and fonts, and a message box answered by ModalDismisser. ControlsWindow builds one control
 * of each kind in CreateControls and keeps pointers to them. The fixture makes the Application
 * first and then the window through Window::implicitInstance, so each test runs with its window
 * under a live application.
 */
#include "Application.h"
#include "Canvas.h"
#include "CheckBox.h"
#include "ModalDismisser.h"
#include "MsgBox.h"
#include "PushButton.h"
#include "StaticText.h"
#include "Window.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace forgekit {
namespace {

class ControlsWindow : public Window {
public:
    // Filled in by CreateControls from the references addControl returns for the controls it
    // takes.
    CheckBox* box = nullptr;
    PushButton* button = nullptr;
    StaticText* text = nullptr;
    Canvas* canvas = nullptr;

protected:
    void Layout() override { setSize(300, 200); }
    void CreateControls() override {
        box = &addControl(std::make_unique<CheckBox>("Box"));
        box->setBounds(10, 10, 200, 20);
        button = &addControl(std::make_unique<PushButton>("Button"));
        button->setBounds(10, 40, 100, 20);
        text = &addControl(std::make_unique<StaticText>("Text"));
        text->setBounds(10, 70, 200, 20);
        canvas = &addControl(std::make_unique<Canvas>("Canvas"));
        canvas->setBounds(10, 100, 40, 40);
    }
};

class ControlsTest : public testing::Test {
protected:
    Application application_{"ControlsTest", "1.0.0"};
    // Declared after application_, so the window is made only once the Application exists.
    ControlsWindow& window_ = Window::implicitInstance<ControlsWindow>();
    std::vector<std::string> events_;
};

TEST_F(ControlsTest, ACheckBoxActsOnTheUsersClickOnly) {
    std::vector<bool> valuesSeen;
    window_.box->setActionHandler([&] { valuesSeen.push_back(window_.box->value()); });

    window_.box->setValue(true);
    window_.box->setValue(false);
    // Setting the value from code fires no action handler.
    EXPECT_TRUE(valuesSeen.empty());

    // The click lands inside the box at (5, 10) and the space key toggles it back, so the handler
    // sees true and then false.
    QTest::mouseClick(window_.box->widget(), Qt::LeftButton, {}, QPoint(5, 10));
    window_.box->widget()->setFocus();
    QTest::keyClick(window_.box->widget(), Qt::Key_Space);
    EXPECT_EQ(valuesSeen, (std::vector<bool>{true, false}));
}

TEST_F(ControlsTest, APushButtonActsOnAClick) {
    int presses = 0;
    window_.button->setActionHandler([&] { ++presses; });
    QTest::mouseClick(window_.button->widget(), Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST_F(ControlsTest, ADisabledControlTakesNoClick) {
    int presses = 0;
    window_.button->setActionHandler([&] { ++presses; });
    window_.button->setEnabled(false);
    QTest::mouseClick(window_.button->widget(), Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(window_.button->enabled());
}

TEST_F(ControlsTest, MouseEventsReachTheControl) {
    StaticText& text = *window_.text;
    text.setMouseEnterHandler([&] { events_.push_back("enter"); });
    text.setMouseExitHandler([&] { events_.push_back("exit"); });
    text.setMouseDownHandler([&](int x, int y) {
        events_.push_back("down " + std::to_string(x) + "," + std::to_string(y));
        return true;
    });
    text.setMouseUpHandler([&](int x, int y) { events_.push_back("up " + std::to_string(x) + "," + std::to_string(y)); });

    // The release at x 500 lies outside the 200-wide label, yet it still reaches the up handler
    // because the press was taken by returning true.
    QEnterEvent enter(QPointF(3, 4), QPointF(3, 4), QPointF(3, 4));
    QApplication::sendEvent(text.widget(), &enter);
    QTest::mousePress(text.widget(), Qt::LeftButton, {}, QPoint(7, 8));
    QTest::mouseRelease(text.widget(), Qt::LeftButton, {}, QPoint(500, 9));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(text.widget(), &leave);

    EXPECT_EQ(events_, (std::vector<std::string>{"enter", "down 7,8", "up 500,9", "exit"}));
}

TEST_F(ControlsTest, AReleaseComesOnlyAfterATakenPress) {
    window_.canvas->setMouseDownHandler([&](int, int) {
        events_.push_back("down");
        // Declining the press suppresses its release; the right click reaches neither handler, so
        // only one "down" is recorded.
        return false;
    });
    window_.canvas->setMouseUpHandler([&](int, int) { events_.push_back("up"); });
    QTest::mouseClick(window_.canvas->widget(), Qt::LeftButton);
    QTest::mouseClick(window_.canvas->widget(), Qt::RightButton);
    EXPECT_EQ(events_, std::vector<std::string>{"down"});
}

TEST_F(ControlsTest, TheMouseCursorFollowsTheSetting) {
    window_.canvas->setMouseCursor(MouseCursor::FingerPointer);
    EXPECT_EQ(window_.canvas->widget()->cursor().shape(), Qt::PointingHandCursor);
    window_.canvas->setMouseCursor(MouseCursor::StandardPointer);
    EXPECT_EQ(window_.canvas->widget()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ControlsTest, StaticTextShowsItsTextColourAndWeight) {
    StaticText& text = *window_.text;
    text.setText("by someone");
    // The colour is read as 0xRRGGBB: red 0, green 0x40, blue 0x80.
    text.setTextColor(0x004080);
    text.setBold(true);
    const auto* label = static_cast<QLabel*>(text.widget());
    EXPECT_EQ(label->text(), "by someone");
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0x40, 0x80));
    EXPECT_EQ(text.textColor(), 0x004080u);
    EXPECT_TRUE(label->font().bold());
    text.setBold(false);
    EXPECT_FALSE(text.bold());
}

TEST_F(ControlsTest, ACanvasShowsItsBackdropOrNothing) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    window_.canvas->setBackdrop(Picture(image));
    const auto* label = static_cast<QLabel*>(window_.canvas->widget());
    EXPECT_EQ(label->pixmap().toImage().pixel(1, 1), QColor(Qt::blue).rgb());
    // std::nullopt clears both the shown pixmap and the stored backdrop.
    window_.canvas->setBackdrop(std::nullopt);
    EXPECT_TRUE(label->pixmap().isNull());
    EXPECT_FALSE(window_.canvas->backdrop());
}

TEST_F(ControlsTest, CaptionsHelpTagsAndFonts) {
    window_.box->setCaption("Tabs on Top");
    window_.box->setHelpTag("Moves the tab bar");
    window_.box->setTextSize(10);
    EXPECT_EQ(static_cast<QCheckBox*>(window_.box->widget())->text(), "Tabs on Top");
    EXPECT_EQ(window_.box->widget()->toolTip(), "Moves the tab bar");
    EXPECT_EQ(window_.box->widget()->font().pointSize(), 10);
    window_.box->setBounds(20, 14, 260, 20);
    EXPECT_EQ(window_.box->widget()->geometry(), QRect(20, 14, 260, 20));
}

TEST_F(ControlsTest, AMessageBoxWaitsForTheUser) {
    // Made before msgBox so its timer is already running while the box waits, and it answers the
    // box with Ok.
    ModalDismisser user;
    msgBox("Something happened.");
    EXPECT_EQ(user.texts(), QStringList{"Something happened."});
}

}  // namespace
}  // namespace forgekit
