#pragma once

#include "ManagedObject.h"
#include "NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QProgressBar;
class QPushButton;
class QSlider;
class QWidget;

namespace cinebrook {

class AlertPresenter;
class ArrayController;
class FullScreenWindow;
class MainWindowTracker;
class MoviePlayerView;
class ProgressPresenter;
class TBArrayController;

// The controller of the player window. It is the one way in for an item to play: it shows the
// window, loads the item into the movie view and hands it on to the controller panel and the
// chapter window. It runs the playback order (previous and next, and the repeat modes at a
// movie's end) by moving the shared item selection and asking the main window to play it, after
// a delay that any start, stop or rate change of the movie abandons. It carries out the
// window's commands, keeps its buttons current, answers the state queries that enable commands,
// and restores and saves the window's frame. Main thread only.
class ViewPlayer : public QObject {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;
    using ItemHandOff = std::function<void(const ObjectRef& record)>;
    using WindowFrameCommand = std::function<void(QWidget* window, const QString& key)>;

    // What the controller works with; none of it is owned.
    struct Outlets {
        FullScreenWindow& playerWindow;
        MoviePlayerView& moviePlayerView;
        ArrayController& filelistArrayController;
        TBArrayController& tbArrayController;
        ProgressPresenter& viewProcStatus;
        AlertPresenter& alerts;
        const MainWindowTracker& mainWindowTracker;
        // The program's window frames: restored from a "rect" key (centred without one), saved.
        WindowFrameCommand setWindowRect;
        WindowFrameCommand saveWindowRect;
    };
    // The player window's own controls (children of the window).
    struct Controls {
        QPushButton* btnPlay = nullptr;
        QPushButton* btnPrev = nullptr;
        QPushButton* btnNext = nullptr;
        QPushButton* btnFullScreen = nullptr;
        QPushButton* btnController = nullptr;
        QSlider* sliderPlayVolume = nullptr;
        QProgressBar* indProc = nullptr;
    };
    // The main window's two ways of playing its first selected item: made key and front, or
    // shown only when hidden.
    struct ViewMainPlay {
        std::function<void()> playItem;
        std::function<void()> playItemWithTimer;
    };

    static constexpr const char* playerWindowRectKey = "rectWindowPlayer";
    // The wait after previous or next, in which more presses only move the selection.
    static constexpr int selectIntervalMilliseconds = 700;

    // Tags of the senders.
    enum PlayDirection { previousItem = 0, nextItem = 1 };
    enum PlayControl { playTag = 0, stopTag = 1 };
    enum WindowScale { halfSize = 0, naturalSize = 1, doubleSize = 2, tripleSize = 3 };
    enum VolumeStep { volumeMute = 0, volumeUp = 1, volumeDown = 2 };
    enum ScaleToFit { scaleToFitOff = 0, scaleToFitOn = 1 };

    ViewPlayer(const Outlets& outlets, const Controls& controls, QObject* parent = nullptr);
    ~ViewPlayer() override;
    ViewPlayer(const ViewPlayer&) = delete;
    ViewPlayer& operator=(const ViewPlayer&) = delete;

    // Hooks of the windows around the player; absent ones do nothing.
    void setViewMain(ViewMainPlay viewMain) { viewMain_ = std::move(viewMain); }
    void setPlayControllerHandOff(ItemHandOff handOff) { playControllerHandOff_ = std::move(handOff); }
    void setChapterHandOff(ItemHandOff handOff) { chapterHandOff_ = std::move(handOff); }

    // Set-up once the window and its controls are built: frame, buttons, play key, observers.
    void awakeFromNib();

    // Shows the window and plays the record; the current item again only starts playing, unless
    // it was shown as the placeholder.
    bool setPlayerView(const ObjectRef& record, bool isPlay, bool isOpen, bool isFront);
    void openPlayerView(bool isOpen, bool isFront);

    // Commands.
    void playMovie();
    void stopMovie();
    void controlMoviePlay(int tag);
    void changePlayItem(int tag);
    void changeWindowScale(int tag);
    void changeFullScreen();
    void changeFullScreenWithHideController();
    void changeTopScreen();
    void changeScaleToFit(int tag);
    void changePlayVolume(int tag);
    void createItemThumbsImage();
    void openPlayerWindow();
    void orderFrontPlayerWindow();

    // Timer targets.
    void playItemWithTimer();
    void playRepeatItemWithTimer();
    void selectItemWithTimer();

    // State queries.
    bool isVisiblePlayerWindow() const;
    bool isTopScreenPlayerWindow() const;
    bool isMainPlayerWindow() const;
    bool isAvailable() const;
    bool isPlaying() const;
    bool isContinuePlaying() const;
    bool isNotPlaying() const { return !isPlaying(); }
    bool hasMovie() const;
    bool hasDuration() const;
    bool hasImage() const;
    bool canCreateImage() const;
    bool canChangeScaleToFit() const { return canCreateImage(); }
    bool canChangeImageScale() const;

    // The current item: the record loaded last.
    const ObjectRef& params() const { return params_; }
    void setParams(const ObjectRef& record) { params_ = record; }
    const QTimer& playTimer() const { return playTimer_; }
    const QTimer& selectTimer() const { return selectTimer_; }
    void clearPlayTimer() { playTimer_.stop(); }
    void clearSelectTimer() { selectTimer_.stop(); }

signals:
    // Something the state queries read may have changed.
    void stateChanged();

private:
    enum class RepeatTarget { nextItem, sameItem };

    bool isLoadedItem(const ObjectRef& record) const;
    void selectPlayItem(int direction, float seconds, bool withTimer, bool isLoop);
    void changePlayerWindowWithScale(float scale);
    void changeControlButtonEnable();
    void changePlayButtonImage();
    void changeFullScreenButtonImage();
    void handleMovieLoadStatusChanged(int status);
    void setWindowTitle(const QString& title);

    void handleMovieDidEnd();
    void handleMovieRateDidChanged();
    void handleWindowFullScreenDidChanged();
    void windowWillClosePlayer();

    void makeKeyAndOrderFront();
    void orderFront();
    void observeNotifications();
    void startPlayTimer(RepeatTarget target, float seconds);
    void alertThumbnail(const QString& message, const QString& information);
    // The volume after Mute: silence, or the volume silenced last.
    double toggledMute(double volume);

    Outlets outlets_;
    Controls controls_;
    ViewMainPlay viewMain_;
    ItemHandOff playControllerHandOff_;
    ItemHandOff chapterHandOff_;

    ObjectRef params_;
    QTimer playTimer_;
    RepeatTarget playTimerTarget_ = RepeatTarget::nextItem;
    QTimer selectTimer_;
    bool selectTimerWithTimer_ = false;
    std::optional<double> volumeBeforeMute_;
    std::vector<platform::NotificationCenter::Token> notificationTokens_;
};

}  // namespace cinebrook
