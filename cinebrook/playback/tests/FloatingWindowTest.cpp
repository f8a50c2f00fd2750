/*
 * Tests, run offscreen, of the windows that fade in and out and of the small controls on the
 * player panel. A parameterised fixture builds each fading window fresh from a factory and records
 * the close notifications posted. Each case checks the order of fade, hide, will-close signal and
 * announcement, and awaits the end of a fade with spinUntil instead of a fixed wait. Pure helpers
 * get fixed rectangles and sizes: the drag limit, the share-of-screen frame and the rounded
 * outline path. The repeat button and the sliders are checked through the user preferences they
 * read and write, so their fixtures start from FreshUserTest.
 */
#include "ButtonPlayRepeat.h"
#include "ChapterWindow.h"
#include "ControlSlider.h"
#include "ControllerWindow.h"
#include "GalleryWindow.h"
#include "PlayerTestSupport.h"
#include "PlayerViewTestSupport.h"
#include "RoundedView.h"
#include "TransparentWindow.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

// The floating windows and the panel's small controls, offscreen: the order of what happens,
// not pixels on a screen (fades need a compositor to be seen).
namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;

// Both close names are recorded in every fading case, so a window that posts the other window's
// name, or posts anything when it should post nothing, shows up in posted_->names.
constexpr const char* galleryClosed = GalleryWindow::windowGalleryDidClosedNotification;
constexpr const char* chapterClosed = ChapterWindow::windowChapterDidClosedNotification;

// One row per fading window: a factory so each case owns a new window, the notification it posts
// once a close has finished, and the length its opacity animation must have.
struct FadingCase {
    const char* name;
    std::function<std::unique_ptr<FadingWindow>()> make;
    const char* closedNotification;  // nullptr: announces nothing
    int fadeMilliseconds;
};

// GoogleTest calls this to print a case in failure messages, so a row shows up by its name instead
// of as raw bytes.
void PrintTo(const FadingCase& testCase, std::ostream* out) { *out << testCase.name; }

// The controller fades faster, 300 ms against 500, and posts no close notification, which the
// cases read as an empty announced() list.
const FadingCase fadingCases[] = {
    {"Gallery", [] { return std::make_unique<GalleryWindow>(); }, galleryClosed, 500},
    {"Chapter", [] { return std::make_unique<ChapterWindow>(); }, chapterClosed, 500},
    {"Controller", [] { return std::make_unique<ControllerWindow>(); }, nullptr, 300},
};

class FadingWindowTest : public FreshUserTest, public ::testing::WithParamInterface<FadingCase> {
protected:
    // Each case gets a new window at a fixed 300 by 200 size, and a recorder that listens for both
    // close names whichever window the row builds.
    void SetUp() override {
        FreshUserTest::SetUp();
        window_ = GetParam().make();
        window_->resize(300, 200);
        posted_ = std::make_unique<PostedNotifications>(std::initializer_list<const char*>{galleryClosed, chapterClosed},
                                                        nullptr);
    }

    // Opens the window and waits for the fade-in to end.
    void openFully() {
        window_->open();
        // An ASSERT inside a void helper only leaves openFully itself, so a caller goes on after a
        // failure; the fade-in must have ended at full opacity.
        ASSERT_TRUE(spinUntil([&] { return !window_->isFading(); }));
        ASSERT_DOUBLE_EQ(window_->windowOpacity(), 1.0);
    }

    // What each close announces: its notification, or nothing.
    std::vector<std::string> announced() const {
        // The controller's row has no notification, so any posted close name fails the comparison
        // with this empty list.
        if (GetParam().closedNotification == nullptr) return {};
        return {GetParam().closedNotification};
    }

    // Counts the opacity animations still running among the window's children; a fade-out left
    // running after being interrupted could still hide the window later, and this count catches
    // it.
    int runningFades() const {
        int running = 0;
        for (const QPropertyAnimation* fade : window_->findChildren<QPropertyAnimation*>())
            if (fade->state() == QAbstractAnimation::Running) ++running;
        return running;
    }

    std::unique_ptr<FadingWindow> window_;
    std::unique_ptr<PostedNotifications> posted_;
};

// The fade is found as a QPropertyAnimation child, and its in-quad curve and duration are compared
// with the row; right after open() the opacity is still below 1.
TEST_P(FadingWindowTest, OpensFromTransparentOverItsFadeTimeWithAnEaseIn) {
    window_->open();
    EXPECT_TRUE(window_->isVisible());
    const auto* fade = window_->findChild<QPropertyAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->propertyName(), "windowOpacity");
    EXPECT_EQ(fade->duration(), GetParam().fadeMilliseconds);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InQuad);
    EXPECT_LT(window_->windowOpacity(), 1.0) << "starts transparent";
    ASSERT_TRUE(spinUntil([&] { return !window_->isFading(); }));
    EXPECT_DOUBLE_EQ(window_->windowOpacity(), 1.0);
}

// The window is still there while it fades; only the end of the fade closes it, and then it
// announces it, with itself as object.
TEST_P(FadingWindowTest, CloseFadesOutFirstAndAnnouncesOnlyOnceClosed) {
    openFully();
    bool hiddenWhenAnnounced = false;
    auto& center = platform::NotificationCenter::defaultCenter();
    // When the row posts nothing, the observer listens for a name no window posts, so the callback
    // never runs and hiddenWhenAnnounced is only checked for windows that announce.
    const auto token = center.addObserver(GetParam().closedNotification ? GetParam().closedNotification : "none",
                                          window_.get(), [&](const platform::Notification&) {
                                              // Read at the moment of the post: true only if the
                                              // window was already hidden then, which shows the
                                              // hide comes before the announcement.
                                              hiddenWhenAnnounced = !window_->isVisible();
                                          });
    // Made after openFully, so the spy counts only the will-close signal of the close below.
    QSignalSpy willClose(window_.get(), &FadingWindow::windowWillClose);

    window_->close();
    // Right after close() the window is still up, nothing is posted and no will-close signal has
    // been sent; all three wait for the fade's end.
    EXPECT_TRUE(window_->isVisible()) << "fading";
    EXPECT_TRUE(posted_->names.empty());
    EXPECT_EQ(willClose.count(), 0);
    ASSERT_TRUE(spinUntil([&] { return !window_->isVisible(); }));
    EXPECT_EQ(willClose.count(), 1);
    EXPECT_EQ(posted_->names, announced());
    if (GetParam().closedNotification) {
        EXPECT_TRUE(hiddenWhenAnnounced);
    }
    // The fade-out runs all the way down to 0.
    EXPECT_DOUBLE_EQ(window_->windowOpacity(), 0.0);
    center.removeObserver(token);
}

// close() on a window that was never opened still starts the fade, and posts only once that fade
// has ended.
TEST_P(FadingWindowTest, AWindowNeverShownStillFadesAndAnnouncesItsClose) {
    window_->close();
    EXPECT_TRUE(posted_->names.empty()) << "not before the fade ends";
    EXPECT_TRUE(window_->isFading());
    ASSERT_TRUE(spinUntil([&] { return !window_->isFading(); }));
    EXPECT_EQ(posted_->names, announced());
    EXPECT_FALSE(window_->isVisible());
}

TEST_P(FadingWindowTest, EscapeFadesOutToo) {
    openFully();
    // Escape, sent as a key click to the window, takes the same fading path as close() instead of
    // hiding at once.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isFading());
    ASSERT_TRUE(spinUntil([&] { return !window_->isVisible(); }));
    EXPECT_EQ(posted_->names, announced());
}

// A window manager's close, or the program quitting (which gives up on a window that refuses),
// is never refused: the window closes at once, in the middle of a fade too, and still announces
// it.
TEST_P(FadingWindowTest, ACloseFromOutsideIsNeverRefused) {
    openFully();
    // Starts a fade-out, so the outside close below lands in the middle of it.
    window_->close();
    // Made after the fading close, the spy counts only the will-close of the outside close: one,
    // and no second one when the interrupted fade would have ended.
    QSignalSpy willClose(window_.get(), &FadingWindow::windowWillClose);
    // QWidget::close is not virtual, so calling it through QWidget& goes by a close event, as a
    // window manager's close does, instead of the window's own fading close; the call must return
    // true.
    EXPECT_TRUE(static_cast<QWidget&>(*window_).close());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->isFading());
    EXPECT_EQ(willClose.count(), 1);
    EXPECT_EQ(runningFades(), 0) << "the interrupted fade cannot close it again";
    // The announcement may come later on the event loop, so it is awaited instead of checked at
    // once.
    EXPECT_TRUE(spinUntil([&] { return posted_->names == announced(); }));
}

// The end of an abandoned fade-out closes nothing.
TEST_P(FadingWindowTest, OpeningAgainWhileItFadesOutKeepsItOpen) {
    openFully();
    // Opening during the fade-out must stop it; otherwise the fade-out's end would hide the window
    // that is open again.
    window_->close();
    window_->open();
    ASSERT_TRUE(spinUntil([&] { return !window_->isFading(); }));
    EXPECT_EQ(runningFades(), 0) << "the fade-out was stopped, so nothing will close it";
    EXPECT_TRUE(window_->isVisible());
    EXPECT_DOUBLE_EQ(window_->windowOpacity(), 1.0);
    EXPECT_TRUE(posted_->names.empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, FadingWindowTest, ::testing::ValuesIn(fadingCases),
                         [](const ::testing::TestParamInfo<FadingCase>& info) { return std::string(info.param.name); });

// The plain transparent window hides at once on Escape, with no fade; processEvents lets any
// queued post be recorded before the empty check.
TEST(TransparentWindowTest, EscapeClosesAtOnceAndAnnouncesNothing) {
    PostedNotifications posted({galleryClosed, chapterClosed}, nullptr);
    TransparentWindow window;
    window.resize(200, 100);
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted.names.empty());
}

TEST(TransparentWindowTest, IsAFramelessToolWindowAboveOthersWithAClearBackground) {
    // No show() is needed here: type, flags, the translucent attribute and the focus policy are
    // all read from a window only constructed.
    const ControllerWindow window;
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_EQ(window.windowType(), Qt::Tool) << "never main, never the last window";
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::NoDropShadowWindowHint));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_NE(window.focusPolicy(), Qt::NoFocus) << "takes the keyboard";
}

// One drag: where the window's origin was asked to go, and where limitedDragOrigin has to put it.
struct DragCase {
    const char* name;
    QPoint wanted;
    QPoint landed;
};

void PrintTo(const DragCase& testCase, std::ostream* out) { *out << testCase.name; }

class DragLimitTest : public ::testing::TestWithParam<DragCase> {};

// A screen right of another, with a 28-point panel along its top.
TEST_P(DragLimitTest, OnlyTheTopIsKeptInsideTheAvailableArea) {
    // The area runs from x 1920 to 3199 and y 28 to 1023; only a y above 28 is raised to 28, as in
    // AboveTheTop (3 becomes 28) and FarAbove (-900 becomes 28), while points past the left, right
    // or bottom pass unchanged.
    const QRect available(1920, 28, 1280, 996);
    EXPECT_EQ(TransparentWindow::limitedDragOrigin(GetParam().wanted, available), GetParam().landed);
}

INSTANTIATE_TEST_SUITE_P(Drags, DragLimitTest,
                         ::testing::Values(DragCase{"Inside", {2000, 300}, {2000, 300}},
                                           DragCase{"AboveTheTop", {2000, 3}, {2000, 28}},
                                           DragCase{"FarAbove", {2500, -900}, {2500, 28}},
                                           DragCase{"OffTheLeft", {1000, 300}, {1000, 300}},
                                           DragCase{"OffTheRight", {3500, 300}, {3500, 300}},
                                           DragCase{"OffTheBottom", {2000, 1500}, {2000, 1500}}),
                         [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

// Sizes are shares of the available area, and centring counts from the screen's own origin.
TEST(FloatingWindowFrameTest, GalleryAndChapterAreSharesOfTheirScreenCentredInIt) {
    // Traced for the gallery: the expected 1024 by 498 frame centred in 1280 by 996 gives x = 1920
    // + (1280 - 1024) / 2 = 2048 and y = 28 + (996 - 498) / 2 = 277; the chapter's 768 by 598
    // gives 2176 and 227 the same way. The current rect's origin 10, 20 only stays when centring
    // is off.
    const QRect available(1920, 28, 1280, 996);
    const QRect current(10, 20, 300, 200);
    EXPECT_EQ(FadingWindow::frameForScreenShare(available, GalleryWindow::screenShare, current, true),
              QRect(2048, 277, 1024, 498));
    EXPECT_EQ(FadingWindow::frameForScreenShare(available, ChapterWindow::screenShare, current, true),
              QRect(2176, 227, 768, 598));
    EXPECT_EQ(FadingWindow::frameForScreenShare(available, ChapterWindow::screenShare, current, false),
              QRect(10, 20, 768, 598))
        << "without centring the origin stays";
}

TEST(FloatingWindowFrameTest, TheGalleryIsMadeAtItsShareOfItsScreen) {
    GalleryWindow window;
    // awakeFromNib sets the frame; the expected one is worked out from the screen the window ended
    // up on and an empty current rect, whose origin centring ignores.
    window.awakeFromNib();
    const QRect available = window.screen()->availableGeometry();
    EXPECT_EQ(window.geometry(), FadingWindow::frameForScreenShare(available, GalleryWindow::screenShare, {}, true));
}

// Elements of a path: where each starts, in order (arcs are curves made of several elements).
std::vector<QPointF> elementPoints(const QPainterPath& path) {
    // Every element counts, so curve control points appear in the list next to the points where
    // lines start.
    std::vector<QPointF> points;
    for (int index = 0; index < path.elementCount(); ++index) points.emplace_back(path.elementAt(index));
    return points;
}

TEST(RoundedViewTest, ThePathOfA200By100ViewTurnsAtTheInsetCorners) {
    // With radius 0 the outline is inset by one pixel, from 1 to 198 across and 1 to 98 down, and
    // starts and ends at the middle of the top edge.
    const QPainterPath sharp = RoundedView::roundedPath({200, 100}, 0);
    EXPECT_EQ(elementPoints(sharp),
              (std::vector<QPointF>{{100, 1}, {198, 1}, {198, 98}, {1, 98}, {1.5, 1.5}, {100, 1}}));

    const QPainterPath rounded = RoundedView::roundedPath({200, 100}, 20);
    EXPECT_EQ(rounded.elementAt(0), QPointF(100, 1)) << "starts at the middle of the top edge";
    // With radius 20 the straight top edge stops at 198 - 20 = 178, where the first arc begins.
    EXPECT_EQ(rounded.elementAt(1), QPointF(178, 1)) << "the first arc starts a radius before the corner";
    const QRectF bounds = rounded.boundingRect();
    EXPECT_NEAR(bounds.left(), 1.0, 0.01);
    EXPECT_NEAR(bounds.top(), 1.0, 0.01);
    EXPECT_NEAR(bounds.right(), 198.0, 0.01);
    EXPECT_NEAR(bounds.bottom(), 98.0, 0.01);
    // Points one pixel inside each inset corner fall outside the arcs, while points just inside
    // the middle of each edge fall inside the path.
    for (const QPointF corner : {QPointF(197, 2), QPointF(197, 97), QPointF(2, 97), QPointF(2.5, 2.5)})
        EXPECT_FALSE(rounded.contains(corner)) << corner.x() << "," << corner.y() << " is cut off by the arc";
    for (const QPointF edge : {QPointF(100, 2), QPointF(197, 50), QPointF(100, 97), QPointF(2, 50)})
        EXPECT_TRUE(rounded.contains(edge)) << edge.x() << "," << edge.y();
}

QImage render(RoundedView& view) {
    // A transparent fill leaves every pixel the view does not paint at alpha 0, and the image is
    // converted to straight ARGB before its pixels are read.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::RenderFlags());
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(RoundedViewTest, DrawsTranslucentBlackInsideAWhiteOutlineAndNothingOutsideTheCorners) {
    RoundedView view;
    view.resize(200, 100);
    EXPECT_FLOAT_EQ(view.alphaValue(), 0.7f);
    EXPECT_FLOAT_EQ(view.radius(), 20.0f);
    const QImage image = render(view);
    // 0.7 * 255 = 178.5, which lround makes 179; the checks allow 2 either way for the painter's
    // rounding.
    const int alpha = static_cast<int>(std::lround(0.7 * 255));

    const QColor inside = image.pixelColor(100, 50);
    EXPECT_NEAR(inside.alpha(), alpha, 2);
    EXPECT_EQ(inside.red() + inside.green() + inside.blue(), 0) << "black";
    // Row 1 is where the one-pixel-inset outline runs, so this pixel is light and mostly opaque.
    const QColor edge = image.pixelColor(100, 1);
    EXPECT_GT(edge.red(), 150) << "the white outline";
    EXPECT_GT(edge.alpha(), alpha / 2);
    for (const QPoint corner : {QPoint(2, 2), QPoint(197, 2), QPoint(197, 97), QPoint(2, 97)})
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();

    // At alpha 0.5 the fill is 0.5 * 255 = 127.5, near 128; with radius 10 the pixel at 5, 5 near
    // the corner is painted.
    view.setViewAttr(0.5f, 10.0f);
    const QImage fainter = render(view);
    EXPECT_NEAR(fainter.pixelColor(100, 50).alpha(), 128, 2);
    EXPECT_GT(fainter.pixelColor(5, 5).alpha(), 0) << "a smaller radius cuts less of the corner";
}

using RepeatButtonTest = FreshUserTest;

TEST_F(RepeatButtonTest, ClicksStepThroughTheModesAndTheImageFollowsThePreference) {
    const QString key = QStringLiteral("optPlayRepeat");
    ButtonPlayRepeat button;
    button.awakeFromNib();
    // Each click moves the stored optPlayRepeat value 0 to 1 to 2 and back to 0, and the image
    // name follows every step.
    const std::pair<int, const char*> steps[] = {{1, "btn_repeat_all"}, {2, "btn_repeat_one"}, {0, "btn_repeat_off"}};
    EXPECT_EQ(button.property("imageName").toString(), QStringLiteral("btn_repeat_off"));
    for (const auto& [mode, image] : steps) {
        button.click();
        EXPECT_EQ(prefs::defaultIntValue(key), mode);
        EXPECT_EQ(button.property("imageName").toString(), QLatin1String(image)) << mode;
    }
    // Writing the preference directly, as another part of the program would, changes the image
    // without a click; the unknown 7 shows the off image, and the next click stores 0.
    prefs::setDefaultIntValue(7, key);
    EXPECT_EQ(button.property("imageName").toString(), QStringLiteral("btn_repeat_off")) << "unknown modes show off";
    button.click();
    EXPECT_EQ(prefs::defaultIntValue(key), 0) << "7 goes to off";
    prefs::setDefaultIntValue(2, key);
    EXPECT_EQ(button.property("imageName").toString(), QStringLiteral("btn_repeat_one")) << "changed elsewhere";
}

class ControlSliderTest : public FreshUserTest {
protected:
    // The layout parents both sliders to window_, which deletes them, so the fixture keeps plain
    // pointers; the window is shown and awaited as exposed because mouse presses and the window
    // drag need a mapped window.
    void SetUp() override {
        FreshUserTest::SetUp();
        window_.resize(300, 60);
        auto* layout = new QHBoxLayout(&window_);
        seek_ = new ControlSlider(ControlSlider::seekTimeTag);
        volume_ = new ControlSlider(ControlSlider::playVolumeTag);
        layout->addWidget(seek_);
        layout->addWidget(volume_);
        // With a range of 0 to 60000 a press at the middle maps to about 30000 and the right edge
        // to 60000.
        seek_->setRangeQuietly(0, 60000);
        window_.move(100, 100);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    TransparentWindow window_;
    ControlSlider* seek_ = nullptr;
    ControlSlider* volume_ = nullptr;
};

TEST_F(ControlSliderTest, ArrowKeysAreSwallowed) {
    seek_->setValueQuietly(30000);
    // Each arrow press is accepted, so Qt passes it no further up to the window, and the value
    // stays at 30000; End below still moves to the maximum.
    for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(seek_, &press);
        EXPECT_TRUE(press.isAccepted()) << key;
        EXPECT_EQ(seek_->value(), 30000) << key;
    }
    QTest::keyClick(seek_, Qt::Key_End);
    EXPECT_EQ(seek_->value(), 60000) << "other keys work as usual";
}

// Only the seek slider pauses the movie while it is dragged; the value follows the mouse.
TEST_F(ControlSliderTest, TheSeekSliderAnnouncesItsDragAndTheVolumeSliderDoesNot) {
    // The seek drag posts its start on the press and its stop on the release.
    PostedNotifications posted({"movieProcDidStarted", "movieProcDidStopped"}, nullptr);
    QSignalSpy seeks(seek_, &ControlSlider::valueChanged);
    QTest::mousePress(seek_, Qt::LeftButton, {}, QPoint(seek_->width() / 2, seek_->height() / 2));
    EXPECT_EQ(posted.names, std::vector<std::string>{"movieProcDidStarted"});
    // The knob jumps to the press point, the middle of 0 to 60000; 2000 of tolerance allows for
    // where the groove starts and ends.
    EXPECT_NEAR(seek_->value(), 30000, 2000) << "the knob goes where the press was";
    QTest::mouseMove(seek_, QPoint(seek_->width() - 1, seek_->height() / 2));
    EXPECT_EQ(seek_->value(), 60000);
    QTest::mouseRelease(seek_, Qt::LeftButton, {}, QPoint(seek_->width() - 1, seek_->height() / 2));
    EXPECT_EQ(posted.names, (std::vector<std::string>{"movieProcDidStarted", "movieProcDidStopped"}));
    // The press and the move each change the value, and the last value sent is where the drag
    // ended.
    ASSERT_GE(seeks.count(), 2);
    EXPECT_EQ(seeks.last().at(0).toInt(), 60000);

    posted.names.clear();
    QTest::mouseClick(volume_, Qt::LeftButton, {}, QPoint(volume_->width() - 1, volume_->height() / 2));
    EXPECT_TRUE(posted.names.empty());
}

TEST_F(ControlSliderTest, TheVolumeSliderShowsAndWritesThePlayVolume) {
    const QString key = QStringLiteral("optPlayVolume");
    // The stored 0.25 shows as 25, so the volume slider works in hundredths of the stored float.
    prefs::setDefaultFloatValue(0.25f, key);
    EXPECT_EQ(volume_->value(), 25) << "changed elsewhere";
    QSignalSpy changes(volume_, &ControlSlider::valueChanged);
    seek_->setValueQuietly(100);
    volume_->setValueQuietly(80);
    EXPECT_EQ(changes.count(), 0) << "the program's own changes tell nobody";
    EXPECT_FLOAT_EQ(prefs::defaultPlayVolume(), 0.25f);
    // A click at the right end takes the slider to its top, stored as 1.0.
    QTest::mouseClick(volume_, Qt::LeftButton, {}, QPoint(volume_->width() - 1, volume_->height() / 2));
    EXPECT_FLOAT_EQ(prefs::defaultPlayVolume(), 1.0f) << "the user's changes are written";
}

// A disabled slider is part of the background: the window moves with the mouse.
TEST_F(ControlSliderTest, ADisabledSliderLetsTheWindowBeDragged) {
    PostedNotifications posted({"movieProcDidStarted", "movieProcDidStopped"}, nullptr);
    // Disabled, the slider's value does not follow the mouse, and the press drags the window
    // instead.
    seek_->setEnabled(false);
    seek_->setValueQuietly(1000);
    const QPoint before = window_.pos();
    const QPoint grip(seek_->width() / 2, seek_->height() / 2);
    QTest::mousePress(seek_, Qt::LeftButton, {}, grip);
    QTest::mouseMove(seek_, grip + QPoint(40, 30));
    // Moving a window goes through the window system, so the new position is awaited; it must be
    // the old one plus exactly the mouse's 40, 30.
    ASSERT_TRUE(spinUntil([&] { return window_.pos() == before + QPoint(40, 30); }))
        << window_.pos().x() << "," << window_.pos().y();
    QTest::mouseRelease(seek_, Qt::LeftButton, {}, grip + QPoint(40, 30));
    EXPECT_EQ(seek_->value(), 1000);
    EXPECT_TRUE(posted.names.empty());

    // Enabled again, the same press, move and release leave the window where it was.
    seek_->setEnabled(true);
    const QPoint now = window_.pos();
    QTest::mousePress(seek_, Qt::LeftButton, {}, grip);
    QTest::mouseMove(seek_, grip + QPoint(40, 30));
    QTest::mouseRelease(seek_, Qt::LeftButton, {}, grip + QPoint(40, 30));
    EXPECT_EQ(window_.pos(), now) << "an enabled slider keeps the mouse";
}

}  // namespace
}  // namespace cinebrook::testing
