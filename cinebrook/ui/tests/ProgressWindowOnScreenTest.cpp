#include "AlertDialog.h"
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "DialogAlertPresenter.h"
#include "FileItemManager.h"
#include "RecordingLogPresenter.h"
#include "ScratchFolder.h"
#include "ScreenArea.h"
#include "ScriptedAlertPresenter.h"
#include "TBArrayController.h"
#include "TestMovies.h"
#include "ViewProcStatus.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

// The progress window as a user sees it while the work holds the main thread: every picture
// here is taken by another thread over its own connection to the X server while the main
// thread is still inside the work, as it is between the steps of an import.
namespace cinebrook::testing {
namespace {

// How far the bar's filled part may be from the count, in pixels: its ends are drawn rounded.
constexpr int barTolerance = 4;
constexpr int colourTolerance = 48;

QProgressBar& barOf(ViewProcStatus& status) {
    return *status.procStatusWindow()->findChild<QProgressBar*>(QStringLiteral("progProcStatus"));
}

// Where the bar is in a picture of the window.
QRect barInWindow(ViewProcStatus& status) {
    QProgressBar& bar = barOf(status);
    return QRect(bar.mapTo(status.procStatusWindow(), QPoint(0, 0)), bar.size());
}

// The filled part of the bar: the pixels of its middle row in the highlight colour.
int filledWidth(const QImage& window, const QRect& bar, const QColor& highlight) {
    int filled = 0;
    const int row = bar.center().y();
    for (int x = bar.left(); x <= bar.right(); ++x)
        if (isNearColour(window.pixel(x, row), highlight, colourTolerance)) ++filled;
    return filled;
}

// What the screen showed of the window at one step.
struct StepPicture {
    int step = 0;
    int expectedFill = 0;
    int filled = 0;
    QImage picture;
};

::testing::AssertionResult showsTheStep(const StepPicture& shot) {
    if (shot.picture.isNull()) return ::testing::AssertionFailure() << "no picture of the screen at step " << shot.step;
    if (std::abs(shot.filled - shot.expectedFill) <= barTolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at step " << shot.step << " the screen shows the bar filled " << shot.filled
                                         << " px of " << shot.expectedFill << " px";
}

// At the chosen steps, pictures the window over another connection while the caller, inside
// the work, waits; the picture is taken again until the bar shows the step or time runs out.
class StepGrabber {
public:
    StepGrabber(ViewProcStatus& status, std::vector<int> steps) : status_(status), steps_(std::move(steps)) {}

    void afterStep(int step, int total) {
        if (std::find(steps_.begin(), steps_.end(), step) == steps_.end()) return;
        const QRect area = status_.procStatusWindow()->geometry();
        const QRect bar = barInWindow(status_);
        const QColor highlight = barOf(status_).palette().color(QPalette::Highlight);
        StepPicture shot;
        shot.step = step;
        shot.expectedFill = static_cast<int>(std::lround(static_cast<double>(bar.width()) * step / total));
        shot.picture = grabScreenAreaUntil(area, [&](const QImage& picture) {
            return std::abs(filledWidth(picture, bar, highlight) - shot.expectedFill) <= barTolerance;
        });
        if (!shot.picture.isNull()) shot.filled = filledWidth(shot.picture, bar, highlight);
        pictures.push_back(shot);
    }

    std::vector<StepPicture> pictures;

private:
    ViewProcStatus& status_;
    std::vector<int> steps_;
};

// Hands every report on to the real window, and lets the grabber look after each step.
class GrabbingProgress : public ProgressPresenter {
public:
    GrabbingProgress(ViewProcStatus& status, StepGrabber& grabber) : status_(status), grabber_(grabber) {}

    void initProcStatus(const QString& title, const QString& targetName, int procCount, int totalCount) override {
        total_ = totalCount;
        status_.initProcStatus(title, targetName, procCount, totalCount);
        if (afterOpening) afterOpening();
    }
    void updateProcStatus(int procCount, const QString& targetName) override {
        status_.updateProcStatus(procCount, targetName);
        grabber_.afterStep(procCount, total_);
    }
    void closeProcStatus(bool afterDelay) override { status_.closeProcStatus(afterDelay); }

    std::function<void()> afterOpening;

private:
    ViewProcStatus& status_;
    StepGrabber& grabber_;
    int total_ = 0;
};

class ProgressWindowOnScreenTest : public FreshUserTest {};

// The same steps as any run makes; between them the thread never returns to the event loop.
TEST_F(ProgressWindowOnScreenTest, EachStepReachesTheScreenWhileTheWorkHoldsTheThread) {
    constexpr int total = 10;
    ViewProcStatus status;
    const QRect area = status.procStatusWindow()->geometry();  // it opens centred, where it stands now
    const QImage before = grabScreenArea(area);
    ASSERT_FALSE(before.isNull()) << "the X server gave no picture";
    StepGrabber grabber(status, {1, 4, 7, total});

    status.initProcStatus(QStringLiteral("Creating Thumbnails"), QString(), 0, total);
    ASSERT_EQ(status.procStatusWindow()->geometry(), area);
    for (int step = 1; step <= total; ++step) {
        status.updateProcStatus(step, QStringLiteral("Night Train %1.mkv").arg(step));
        grabber.afterStep(step, total);
    }

    ASSERT_EQ(grabber.pictures.size(), 4u);
    for (const StepPicture& shot : grabber.pictures) {
        EXPECT_TRUE(showsTheStep(shot));
        EXPECT_NE(shot.picture, before) << "step " << shot.step << ": the screen still shows what was there before";
    }
    status.closeProcStatus(false);
}

class ImportOnScreenTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        records_.setAppDelegate(&delegate_);
        ASSERT_TRUE(delegate_.managedObjectContext());
    }

    // A folder of copies of one fixture movie, one file each.
    QString folderOfMovies(int count) {
        const QString folder = QString::fromStdString((scratch_.path() / "movies").string());
        QDir().mkpath(folder);
        const QString movie = QString::fromStdString(testMovie("half-second.mp4").string());
        for (int index = 0; index < count; ++index)
            EXPECT_TRUE(QFile::copy(movie, QStringLiteral("%1/clip-%2.mp4").arg(folder).arg(index, 2, 10, QLatin1Char('0'))));
        return folder;
    }

    platform::testpeers::ScratchFolder scratch_;
    ScriptedAlertPresenter storeAlerts_;
    Cinebrook_AppDelegate delegate_{storeAlerts_};
    TBArrayController records_;
    RecordingLogPresenter viewLog_;
    ViewProcStatus viewProcStatus_;
};

// An import asks first (over fifty files), then holds the thread for the whole run.
TEST_F(ImportOnScreenTest, AnImportShowsItsProgressAsItGoes) {
    constexpr int total = 60;
    const QString folder = folderOfMovies(total);
    StepGrabber grabber(viewProcStatus_, {total / 2});
    GrabbingProgress progress(viewProcStatus_, grabber);
    ScriptedAlertPresenter alerts({firstButtonAnswer});
    FileItemManager manager(records_, delegate_, viewLog_, progress, alerts);

    ASSERT_TRUE(manager.importItemWithFilePaths({folder}, nullptr, FileItemManager::targetShownInMainWindow));

    EXPECT_EQ(alerts.shownMessages(), QStringList{QStringLiteral("Importing over 50 (60) files.\nContinue import?")});
    EXPECT_EQ(records_.getAllObjects("filelist").size(), static_cast<std::size_t>(total));
    ASSERT_EQ(grabber.pictures.size(), 1u);
    EXPECT_TRUE(showsTheStep(grabber.pictures.front()));
}

// A window of one colour under everything, drawn on screen before the test goes on.
class ColouredBackdrop {
public:
    explicit ColouredBackdrop(const QColor& colour) : colour_(colour) {
        window_.setWindowFlags(Qt::FramelessWindowHint);
        QPalette palette = window_.palette();
        palette.setColor(QPalette::Window, colour);
        window_.setPalette(palette);
        window_.setAutoFillBackground(true);
        window_.setGeometry(window_.screen()->geometry());
        window_.show();
        window_.activateWindow();
    }

    bool isDrawnAt(const QRect& area) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (shareShowingIt(grabScreenArea(area), area.translated(-area.topLeft()), QRect()) == 1.0) return true;
            QThread::msleep(10);
        }
        return false;
    }

    // The share of the pixels of the part of a picture, outside the hole, in the backdrop's colour.
    double shareShowingIt(const QImage& picture, const QRect& part, const QRect& hole) const {
        if (picture.isNull()) return 0.0;
        int shown = 0;
        int counted = 0;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) {
                if (hole.contains(x, y)) continue;
                ++counted;
                if (isNearColour(picture.pixel(x, y), colour_, 2)) ++shown;
            }
        return counted == 0 ? 0.0 : static_cast<double>(shown) / counted;
    }

private:
    QColor colour_;
    QWidget window_;
};

// The question closes and the import begins at once: the windows the question covered must
// be drawn again before the first step, or its picture stays on the screen for the whole run.
TEST_F(ImportOnScreenTest, TheAreaOfTheAnsweredQuestionShowsTheWindowsBeneathDuringTheRun) {
    constexpr int total = 52;
    const QString folder = folderOfMovies(total);
    ColouredBackdrop backdrop(QColor(200, 40, 160));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(backdrop.isDrawnAt(screen));

    // The question is answered once the screen shows it, as a user answers it.
    QRect questionArea;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&] {
        auto* question = qobject_cast<AlertDialog*>(QApplication::activeModalWidget());
        if (!question || !question->isVisible()) return;
        const QRect area = question->frameGeometry();
        if (backdrop.shareShowingIt(grabScreenArea(area), QRect(QPoint(0, 0), area.size()), QRect()) > 0.5) return;
        answerer.stop();
        questionArea = area;
        question->button(0)->click();
    });
    answerer.start(10);
    StepGrabber grabber(viewProcStatus_, {10});
    GrabbingProgress progress(viewProcStatus_, grabber);
    std::optional<double> uncoveredShare;
    progress.afterOpening = [&] {
        // The run's first step follows at once; the picture is taken while the thread is held.
        const QRect hole = viewProcStatus_.procStatusWindow()->geometry().translated(-questionArea.topLeft());
        const QRect part(QPoint(0, 0), questionArea.size());
        double share = 0.0;
        grabScreenAreaUntil(questionArea, [&](const QImage& picture) {
            share = backdrop.shareShowingIt(picture, part, hole);
            return share > 0.99;
        });
        uncoveredShare = share;
    };
    DialogAlertPresenter alerts;
    FileItemManager manager(records_, delegate_, viewLog_, progress, alerts);

    ASSERT_TRUE(manager.importItemWithFilePaths({folder}, nullptr, FileItemManager::targetShownInMainWindow));

    ASSERT_FALSE(questionArea.isEmpty()) << "the question was not shown";
    ASSERT_TRUE(uncoveredShare.has_value());
    EXPECT_GT(*uncoveredShare, 0.99) << "share of the question's area, outside the progress window, showing the window "
                                        "beneath";
    EXPECT_EQ(records_.getAllObjects("filelist").size(), static_cast<std::size_t>(total));
    ASSERT_EQ(grabber.pictures.size(), 1u);
    EXPECT_TRUE(showsTheStep(grabber.pictures.front()));
}

}  // namespace
}  // namespace cinebrook::testing
