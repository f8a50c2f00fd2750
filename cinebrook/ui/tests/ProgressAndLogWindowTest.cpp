/*
 * Tests the progress window (ViewProcStatus) and the log window (ViewLog) that report long runs.
 * It checks the count text and bar fraction for tabled cases, the window kind and centring,
 * immediate and delayed close, closing by the user, and the log's text and frame. Saved frames are
 * read back by a separate peer program pointed at the test's private config folder, so the check
 * sees what reached the disk. Tests that wait on the delayed close keep the event loop running
 * with runEventLoopFor, so its timer can fire.
 */
#include "CatalogueTestSupport.h"
#include "CommandResult.h"
#include "RectText.h"
#include "ViewLog.h"
#include "ViewProcStatus.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <ostream>
#include <string>

// Where the build put the preferences peer program (defined in a source the build makes).
extern const char* const cinebrookPreferencesPeer;

namespace cinebrook::testing {
namespace {

// Lets timers and events run for a while, as the program's own loop would between steps.
void runEventLoopFor(int milliseconds) {
    // A nested local loop dispatches timers and events until the single-shot quit fires after the
    // given time.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Closes the window the way the window manager does when the user clicks its close button.
void closeAsTheUser(QWidget& window) {
    // The window must already be shown, since the handle only exists once the native window is
    // made; a failed ASSERT leaves only this helper.
    ASSERT_NE(window.windowHandle(), nullptr);
    window.windowHandle()->close();
}

// The stored value as a second run of the program reads it from disk.
QString storedInAnotherProcess(const char* key) {
    // env points XDG_CONFIG_HOME at the same private folder, so the peer reads the stored string
    // for the key from this test's preferences.
    auto result = platform::testpeers::runCommand(
        {"env", "XDG_CONFIG_HOME=" + privateConfigFolder().toStdString(), cinebrookPreferencesPeer, "string", key});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    // trimmed drops the newline the peer prints after the value.
    return QString::fromStdString(result.output).trimmed();
}

::testing::AssertionResult isCentred(const QWidget& window) {
    const QRect frame = window.geometry();
    const QRect screen = window.screen()->availableGeometry();
    const QPoint offset = frame.center() - screen.center();
    // Allows 2 px either way for rounding when the window is centred on the available area, which
    // excludes panels.
    if (std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 2) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window " << rectText(frame).toStdString() << " on screen "
                                         << rectText(screen).toStdString();
}

// total and done are fed to init and update; countText and bar are the expected label and bar
// fraction.
struct CountCase {
    int total;
    int done;
    const char* countText;
    double bar;
};

// Gives gtest a readable form of the case in failure messages.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.done << " done of " << c.total; }

std::string countCaseName(const ::testing::TestParamInfo<CountCase>& info) {
    // Test names may hold only letters, digits and underscores, so a negative total is spelled
    // out: {-2, 1} becomes Done1OfTotalMinus2.
    const std::string total = info.param.total < 0 ? "Minus" + std::to_string(-info.param.total) : std::to_string(info.param.total);
    return "Done" + std::to_string(info.param.done) + "OfTotal" + total;
}

class ProgressWindowTest : public FreshUserTest {};
class LogWindowTest : public FreshUserTest {};

class ProgressCountTest : public FreshUserTest, public ::testing::WithParamInterface<CountCase> {};

// Each case follows a run that was at "3 of 4", so what it shows must not be left over.
TEST_P(ProgressCountTest, ShowsCountNameAndBar) {
    const CountCase c = GetParam();
    ViewProcStatus status;
    // The first run leaves "3 of 4" behind; the second init must replace it before the case's
    // update.
    status.initProcStatus(QStringLiteral("Creating Thumbnails"), QStringLiteral("earlier.mov"), 3, 4);
    status.initProcStatus(QStringLiteral("Importing"), QString(), 0, c.total);
    status.updateProcStatus(c.done, QStringLiteral("Night Train.mkv"));

    EXPECT_EQ(status.countText(), QString::fromUtf8(c.countText));
    EXPECT_DOUBLE_EQ(status.progressValue(), c.bar);
    EXPECT_EQ(status.targetNameText(), QStringLiteral("Night Train.mkv"));
    EXPECT_EQ(status.procStatusWindow()->windowTitle(), QStringLiteral("Importing"));
    EXPECT_TRUE(status.procStatusWindow()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(RunOfFour, ProgressCountTest,
                         ::testing::Values(CountCase{4, 0, "0 of 4", 0.0}, CountCase{4, 1, "1 of 4", 0.25},
                                           CountCase{4, 2, "2 of 4", 0.5}, CountCase{4, 3, "3 of 4", 0.75},
                                           CountCase{4, 4, "4 of 4", 1.0}),
                         countCaseName);
// A total of zero or below shows no count and an empty bar, even when done is above zero (0 of 3,
// 1 of -2).
INSTANTIATE_TEST_SUITE_P(NoTotal, ProgressCountTest,
                         ::testing::Values(CountCase{0, 0, "", 0.0}, CountCase{0, 3, "", 0.0}, CountCase{-2, 1, "", 0.0}),
                         countCaseName);

TEST_F(ProgressWindowTest, WindowIsAToolWindowAboveOthersOpeningCentred) {
    ViewProcStatus status;
    status.initProcStatus(QStringLiteral("Importing"), QStringLiteral("a.mov"), 0, 2);
    QWidget& window = *status.procStatusWindow();
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(isCentred(window));
}

TEST_F(ProgressWindowTest, WindowClosesAtOnceSavingItsFrame) {
    ViewProcStatus status;
    status.initProcStatus(QStringLiteral("Importing"), QStringLiteral("a.mov"), 0, 1);
    status.procStatusWindow()->move(31, 42);
    const QString frame = rectText(status.procStatusWindow()->geometry());

    // false closes at once and saves the frame, so the stored value must equal the frame after the
    // move.
    status.closeProcStatus(false);
    EXPECT_FALSE(status.procStatusWindow()->isVisible());
    status.closeProcStatusWindow();  // already closed: nothing happens
    EXPECT_EQ(storedInAnotherProcess("rectWindowProc"), frame);
}

TEST_F(ProgressWindowTest, WindowClosesAfterTheDelay) {
    ViewProcStatus status;
    status.initProcStatus(QStringLiteral("Importing"), QStringLiteral("a.mov"), 1, 1);
    QElapsedTimer sinceClose;
    status.closeProcStatus(true);
    sinceClose.start();
    EXPECT_TRUE(status.procStatusWindow()->isVisible());

    // A timer never fires early, so the moment it closed shows the delay whatever the load.
    while (status.procStatusWindow()->isVisible() && sinceClose.elapsed() < 10000) runEventLoopFor(10);
    // The loop gives up at 10 s; closing between 1 s and 6 s shows the delay fired, with room for
    // a loaded machine.
    const qint64 closedAfter = sinceClose.elapsed();
    EXPECT_FALSE(status.procStatusWindow()->isVisible());
    EXPECT_GE(closedAfter, 1000) << "still open at one second";
    EXPECT_LE(closedAfter, 6000);
}

TEST_F(ProgressWindowTest, NewRunDuringTheDelayKeepsTheWindowOpen) {
    ViewProcStatus status;
    status.initProcStatus(QStringLiteral("Importing"), QStringLiteral("a.mov"), 1, 1);
    status.closeProcStatus(true);
    runEventLoopFor(700);
    status.initProcStatus(QStringLiteral("Creating Thumbnails"), QStringLiteral("b.mov"), 0, 3);
    // Together with the 700 ms before it this waits 2 s from the first close request; the new run
    // must keep the window open and show its own count.
    runEventLoopFor(1300);  // past the first run's close
    EXPECT_TRUE(status.procStatusWindow()->isVisible());
    EXPECT_EQ(status.countText(), QStringLiteral("0 of 3"));
}

TEST_F(ProgressWindowTest, UserCloseCancelsTheDelayAndSavesTheFrame) {
    ViewProcStatus status;
    status.initProcStatus(QStringLiteral("Importing"), QStringLiteral("a.mov"), 1, 1);
    status.procStatusWindow()->move(17, 23);
    const QString frame = rectText(status.procStatusWindow()->geometry());
    status.closeProcStatus(true);

    // A close by the user hides the window and saves the frame, and it must also cancel the
    // pending delayed close.
    closeAsTheUser(*status.procStatusWindow());
    EXPECT_FALSE(status.procStatusWindow()->isVisible());
    EXPECT_EQ(storedInAnotherProcess("rectWindowProc"), frame);

    // Reopening centres the window again instead of using the saved frame; the 2 s wait then shows
    // that no delayed close is left to hide it.
    status.openProcStatusWindow();
    EXPECT_TRUE(isCentred(*status.procStatusWindow())) << "opens centred, not at the saved frame";
    runEventLoopFor(2000);
    EXPECT_TRUE(status.procStatusWindow()->isVisible()) << "the cancelled delay must not close the reopened window";
}

TEST_F(ProgressWindowTest, DelayedCloseHappensWhileAModalDialogRuns) {
    ViewProcStatus status;
    status.initProcStatus(QStringLiteral("Importing"), QStringLiteral("a.mov"), 2, 2);
    status.closeProcStatus(true);

    QDialog summary;
    QTimer watcher;
    // Polls every 10 ms inside the dialog's own loop and accepts once the progress window is
    // hidden; the 8 s reject ends the dialog so a failure cannot hang the test.
    QObject::connect(&watcher, &QTimer::timeout, &summary, [&] {
        if (!status.procStatusWindow()->isVisible()) summary.accept();
    });
    watcher.start(10);
    QTimer::singleShot(8000, &summary, &QDialog::reject);
    EXPECT_EQ(summary.exec(), QDialog::Accepted) << "the progress window stayed open under the dialog";
}

TEST_F(LogWindowTest, ShowsTheLatestTextAsPlainText) {
    ViewLog log;
    log.presentLog(QStringLiteral("Import Log"), QStringLiteral("first.avi\n"));
    EXPECT_TRUE(log.logWindow()->isVisible());
    EXPECT_EQ(log.logWindow()->windowTitle(), QStringLiteral("Import Log"));
    EXPECT_EQ(log.shownText(), QStringLiteral("first.avi\n"));

    log.setTitle(QStringLiteral("Create Error"));
    // setLogString replaces the text and appendLogString adds to it; markup and ampersands must
    // appear literally, since the text is shown as plain text.
    log.setLogString(QStringLiteral("<b>second</b>.mkv\n"));
    log.appendLogString(QStringLiteral("third & last.mov\n"));
    log.openLogWindow();
    EXPECT_TRUE(log.logWindow()->isVisible());
    EXPECT_EQ(log.logWindow()->windowTitle(), QStringLiteral("Create Error"));
    EXPECT_EQ(log.shownText(), QStringLiteral("<b>second</b>.mkv\nthird & last.mov\n"));
}

TEST_F(LogWindowTest, ForgetsItsTextOnCloseAndKeepsItsFrame) {
    QString frame;
    {
        // The scope ends this ViewLog before the stored frame is read and a new one is made.
        ViewLog log;
        log.setTitle(QStringLiteral("Import Log"));
        log.setLogString(QStringLiteral("skipped.txt\n"));
        log.openLogWindow();
        log.logWindow()->setGeometry(40, 50, 500, 300);
        frame = rectText(log.logWindow()->geometry());

        closeAsTheUser(*log.logWindow());
        // A close by the user clears the text but keeps the title for the next opening.
        EXPECT_EQ(log.logString(), QString());
        log.openLogWindow();
        EXPECT_EQ(log.shownText(), QString());
        EXPECT_EQ(log.logWindow()->windowTitle(), QStringLiteral("Import Log"));
    }
    EXPECT_EQ(storedInAnotherProcess("rectWindowLog"), frame);
    ViewLog next;
    // Unlike the progress window, a new log window starts at the saved frame.
    EXPECT_EQ(rectText(next.logWindow()->geometry()), frame);
}

}  // namespace
}  // namespace cinebrook::testing
