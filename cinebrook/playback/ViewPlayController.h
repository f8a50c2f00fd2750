#pragma once

#include "ManagedObject.h"
#include "NotificationCenter.h"
#include "ViewPlayer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QLabel;
class QPushButton;

namespace platform::movie {
class MoviePlayback;
}

namespace cinebrook {

class ArrayController;
class ControlSlider;
class ControllerWindow;
class FullScreenWindow;
class MainWindowTracker;
class MoviePlayerView;
class RoundedView;

// The controller of the floating playback panel: play and stop, previous and next (handed to
// the player window's controller), the seek slider with the elapsed and total time, skips and
// jumps to either end, volume, full screen, and the item's title. Each item the player loads
// refreshes it; previous and next keep the enabling of that moment. While a movie plays and the
// panel is shown, the time is refreshed ten times a second, and after every move in time. The
// panel opens and closes by the player's controller button and its own close button, and opens
// when the mouse moves in full screen; its window's origin is restored at set-up and its frame
// saved when it closes. Main thread only.
class ViewPlayController : public QObject {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;
    using WindowFrameCommand = ViewPlayer::WindowFrameCommand;

    static constexpr const char* controllerWindowRectKey = "rectWindowController";
    static constexpr int seekTimerMilliseconds = 100;
    static constexpr float openedAlphaValue = 0.7f;
    static constexpr float openedRadius = 20.0f;

    // Tags of the senders.
    enum SkipDirection { skipBack = 0, skipForward = 1 };
    enum GotoTarget { gotoStart = 0, gotoEnd = 1 };

    // What the controller works with; none of it is owned.
    struct Outlets {
        ViewPlayer& viewPlayer;
        ArrayController& filelistArrayController;
        ControllerWindow& controllerWindow;
        FullScreenWindow& playerWindow;
        RoundedView& roundedView;
        MoviePlayerView& moviePlayerView;
        const MainWindowTracker& mainWindowTracker;
        // The stored origin only (the window centred without one), and the frame saved.
        WindowFrameCommand setWindowPosition;
        WindowFrameCommand saveWindowRect;
    };
    // The panel's controls (children of the panel's window). The chapter and gallery buttons
    // belong to the chapter and gallery windows' controllers, which give them their actions.
    struct Controls {
        QPushButton* btnPlay = nullptr;
        QPushButton* btnPrev = nullptr;
        QPushButton* btnNext = nullptr;
        QPushButton* btnChapter = nullptr;
        QPushButton* btnGallery = nullptr;
        QPushButton* btnFullScreen = nullptr;
        QPushButton* btnClose = nullptr;
        QPushButton* btnSeekPrev = nullptr;
        QPushButton* btnSeekNext = nullptr;
        QPushButton* btnSeekEnd = nullptr;
        QPushButton* btnSeekStart = nullptr;
        ControlSlider* sliderSeekTime = nullptr;
        ControlSlider* sliderPlayVolume = nullptr;
        QLabel* txtTitle = nullptr;
        QLabel* txtSeekTime = nullptr;
    };

    ViewPlayController(const Outlets& outlets, const Controls& controls, QObject* parent = nullptr);
    ~ViewPlayController() override;
    ViewPlayController(const ViewPlayController&) = delete;
    ViewPlayController& operator=(const ViewPlayController&) = delete;

    // Set-up once the panel is built: position, controls, actions, observers.
    void awakeFromNib();
    const Controls& controls() const { return controls_; }

    // The player loaded this item (or none).
    void setPlayController(const ObjectRef& record);

    // Actions.
    void openControllerWindow();
    void closeControllerWindow();
    void changeControllerWindow();
    void openPlayerWindow();
    void changeFullScreen();
    void controlMoviePlay(int tag);
    void changePlayItem(int tag);
    void seekMovieTime(int value);
    void skipMovieTime(int tag);
    void gotoMovieTime(int tag);

    // The refresh of the time, and the state of the controls.
    void startSeekTimer();
    void clearSeekTimer() { seekTimer_.stop(); }
    void updateSeekTimeStatus();
    void initSeekSlider();
    void initSeekButton();
    void initTotalTimeString();
    void changeControlButtonEnable();
    void changePlayButtonImage();
    void changeFullScreenButtonImage();
    void setWindowTitle(const QString& title);

    // State queries.
    bool isMainControllerWindow() const;
    bool isVisibleControllerWindow() const;
    bool isFullScreenPlayerWindow() const;
    platform::movie::MoviePlayback* movie() const;
    bool hasMovie() const;
    bool hasDuration() const;
    bool isPlaying() const;
    bool isContinuePlaying() const;

    const QTimer& seekTimer() const { return seekTimer_; }
    const QString& totalTimeString() const { return totalTimeString_; }

private:
    void connectActions();
    void observeNotifications();
    void handleMovieRateDidChanged();
    void handleWindowMouseDidMoved();
    void windowWillCloseController();
    void windowWillClosePlayer();
    void windowDidBecomeMainPlayer();

    Outlets outlets_;
    Controls controls_;
    QTimer seekTimer_;
    QString totalTimeString_;
    std::vector<platform::NotificationCenter::Token> notificationTokens_;
};

}  // namespace cinebrook
