/*
 * Tests the About box inside a started Prefloom. It checks the version text, each control's
 * position, text, help tag and boldness, the pressed looks of the two links, their pointing-finger
 * cursor and the white background. Each test gets its own TestHome and StartedPrefloom from the
 * fixture, then the box from Window_About::Instance. Presses and releases go through QTest, while
 * enter and leave events are sent straight to the controls' widgets.
 */
#include "PrefloomSettings.h"
#include "StartedPrefloom.h"
#include "TestHome.h"
#include "Window_About.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace prefloom::testing {
namespace {

class AboutBoxTest : public ::testing::Test {
protected:
    static void enter(forgekit::RectControl& control) {
        // The local, scene and global positions are all 2,2, inside any of the controls.
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(control.widget(), &event);
    }

    static void leave(forgekit::RectControl& control) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(control.widget(), &event);
    }

    TestHome home_;
    StartedPrefloom started_;
    // Members start in declaration order, so the box is made only after the home and the program
    // exist.
    Window_About& about_ = Window_About::Instance();
};

TEST_F(AboutBoxTest, ShowsTheBuiltVersion) {
    // Taken together, these two checks tie the version setting to the application's three version
    // numbers.
    EXPECT_EQ(about_.ST_VersionNumber->text(), QString::fromUtf8(settings::version));
    const App& app = started_.app();
    EXPECT_EQ(about_.ST_VersionNumber->text(), QStringLiteral("%1.%2.%3")
                                                   .arg(app.majorVersion())
                                                   .arg(app.minorVersion())
                                                   .arg(app.bugVersion()));
}

TEST_F(AboutBoxTest, IsLaidOutAsDesigned) {
    EXPECT_EQ(about_.title(), "About");
    EXPECT_EQ(about_.width(), 190);
    EXPECT_EQ(about_.height(), 255);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(about_.widget()->minimumSize(), about_.widget()->maximumSize());
    struct Row {
        const char* name;
        QRect bounds;
        const char* text;
        const char* helpTag;
        bool bold;
    };
    const Row rows[] = {
        {"ST_version", {20, 64, 150, 18}, "version", "", false},
        {"ST_ProgramName", {20, 14, 150, 27}, "Prefloom", "", true},
        {"ST_VersionNumber", {20, 86, 150, 27}, settings::version, "", true},
        {"Canvas1", {49, 125, 92, 110}, "", "Mit einem Klick zur Forgekit Webseite.", false},
        {"ST_Author", {20, 36, 150, 18}, "by Arvid Holm", "Click to contact Author", false},
    };
    // The rows must list the controls in creation order, which controls() keeps.
    ASSERT_EQ(about_.controls().size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        const forgekit::RectControl& control = *about_.controls()[index];
        EXPECT_EQ(control.name(), row.name);
        EXPECT_EQ(control.widget()->geometry(), row.bounds) << row.name;
        EXPECT_EQ(static_cast<const QLabel*>(control.widget())->text(), row.text) << row.name;
        EXPECT_EQ(control.helpTag(), row.helpTag) << row.name;
        EXPECT_EQ(control.bold(), row.bold) << row.name;
    }
    EXPECT_EQ(about_.ST_Author->textColor(), 0x000000u);
}

TEST_F(AboutBoxTest, ThePictureSinksWhilePressed) {
    const auto normal = Window_About::Made_with_Forgekit();
    const auto pressed = Window_About::Made_with_Forgekit_depressed();
    ASSERT_TRUE(normal && pressed) << "the pictures are built into share/prefloom beside bin/";
    EXPECT_EQ(normal->width(), 92);
    EXPECT_EQ(normal->height(), 110);
    // The two pictures must differ, or the press checks below would pass without any change.
    EXPECT_FALSE(*normal == *pressed);
    EXPECT_EQ(about_.Canvas1->backdrop(), normal);

    QTest::mousePress(about_.Canvas1->widget(), Qt::LeftButton, {}, QPoint(40, 50));
    EXPECT_EQ(about_.Canvas1->backdrop(), pressed);
    // The release is far outside the canvas, yet it still restores the resting picture.
    QTest::mouseRelease(about_.Canvas1->widget(), Qt::LeftButton, {}, QPoint(400, -30));
    EXPECT_EQ(about_.Canvas1->backdrop(), normal);
}

TEST_F(AboutBoxTest, TheAuthorLineIsBlueAndBoldWhilePressed) {
    QTest::mousePress(about_.ST_Author->widget(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(about_.ST_Author->textColor(), 0x004080u);
    EXPECT_TRUE(about_.ST_Author->bold());
    // This release is also outside the control, and the plain black look still returns.
    QTest::mouseRelease(about_.ST_Author->widget(), Qt::LeftButton, {}, QPoint(-50, 80));
    EXPECT_EQ(about_.ST_Author->textColor(), 0x000000u);
    EXPECT_FALSE(about_.ST_Author->bold());
}

TEST_F(AboutBoxTest, TheLinksShowThePointingFinger) {
    for (forgekit::RectControl* link : {static_cast<forgekit::RectControl*>(about_.Canvas1),
                                        static_cast<forgekit::RectControl*>(about_.ST_Author)}) {
        enter(*link);
        EXPECT_EQ(link->widget()->cursor().shape(), Qt::PointingHandCursor) << link->name().toStdString();
        leave(*link);
        EXPECT_EQ(link->widget()->cursor().shape(), Qt::ArrowCursor) << link->name().toStdString();
    }
    // A text with no mouse handlers keeps the arrow cursor.
    EXPECT_EQ(about_.ST_version->widget()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AboutBoxTest, TheBackgroundIsWhite) {
    const QImage shown = about_.widget()->grab().toImage();
    // With a 255-pixel height this samples pixel 5,250, which lies left of and below every
    // control, so it shows the window's own background.
    EXPECT_EQ(QColor(shown.pixel(5, shown.height() - 5)), QColor(Qt::white));
}

}  // namespace
}  // namespace prefloom::testing
