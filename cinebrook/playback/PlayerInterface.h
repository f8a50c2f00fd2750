#pragma once

#include "MainWindowTracker.h"
#include "PreferenceObserver.h"
#include "ViewChapter.h"
#include "ViewPlayer.h"

#include <QList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QKeySequence;

namespace cinebrook {

class ButtonPlayRepeat;
class ChapterMatrix;
class ChapterWindow;
class ControllerWindow;
class GalleryMatrix;
class GalleryWindow;
class MenuItemChaperInterval;
class FullScreenWindow;
class MenuItemAlwaysOnTop;
class MenuItemPlayRate;
class MenuItemPlayRepeat;
class MenuItemScaleToFit;
class MoviePlayerView;
class ViewGallery;
class ViewPlayController;

// The player side of Cinebrook's object graph, made in code: the player window with the movie
// view above its bar of buttons (play, previous, next, volume, busy indicator, controller, full
// screen), its controller ViewPlayer, the floating controller panel with its ViewPlayController
// (handed every item the player loads), the gallery and chapter windows with their controllers
// (opened by the panel's buttons and the Window menu; the chapter window is handed every item
// the player loads too), and the player's menus and the movie view's context menu,
// each command enabled by the controller's state queries when a menu opens and whenever that
// state changes. The volume slider follows "optPlayVolume" and writes it. The program's main
// interface hands in what the player works with from the layers it cannot see; it then shows
// these menus in its own menu bar and its menus in the player's. Main thread only.
class PlayerInterface {
public:
    // What the player takes from the rest of the program.
    struct MainSide {
        TBArrayController& tbArrayController;
        ArrayController& filelistArrayController;
        ProgressPresenter& viewProcStatus;
        AlertPresenter& alerts;
        ViewPlayer::WindowFrameCommand setWindowRect;
        ViewPlayer::WindowFrameCommand saveWindowRect;
        ViewPlayer::WindowFrameCommand setWindowPosition;  // the stored origin only
        ViewChapter::RevealFileCommand revealFile;          // the file manager shows a file
    };

    explicit PlayerInterface(const MainSide& mainSide);
    ~PlayerInterface();
    PlayerInterface(const PlayerInterface&) = delete;
    PlayerInterface& operator=(const PlayerInterface&) = delete;

    FullScreenWindow& playerWindow() const { return *playerWindow_; }
    MoviePlayerView& moviePlayerView() const { return *moviePlayerView_; }
    ViewPlayer& viewPlayer() const { return *viewPlayer_; }
    const ViewPlayer::Controls& controls() const { return controls_; }
    const MainWindowTracker& mainWindowTracker() const { return mainWindowTracker_; }
    // The floating controller panel, opened by the bar's controller button.
    ControllerWindow& controllerWindow() const { return *controllerWindow_; }
    ViewPlayController& viewPlayController() const { return *viewPlayController_; }
    ButtonPlayRepeat& btnPlayRepeat() const { return *btnPlayRepeat_; }
    // The floating gallery and chapter windows.
    GalleryWindow& galleryWindow() const { return *galleryWindow_; }
    GalleryMatrix& galleryMatrix() const { return *galleryMatrix_; }
    ViewGallery& viewGallery() const { return *viewGallery_; }
    ChapterWindow& chapterWindow() const { return *chapterWindow_; }
    ChapterMatrix& chapterMatrix() const { return *chapterMatrix_; }
    ViewChapter& viewChapter() const { return *viewChapter_; }
    MenuItemChaperInterval& menuItemChaperInterval() const { return *menuItemChaperInterval_; }
    QMenu* chapterGearMenu() const { return chapterGearMenu_.get(); }

    // The player's menus (Movie, Window), for the menu bars of the program's windows.
    QList<QMenu*> menus() const { return {movieMenu_, windowMenu_}; }
    QMenu* cmMovieView() const { return cmMovieView_.get(); }
    MenuItemAlwaysOnTop& menuItemAlwaysOnTop() const { return *menuItemAlwaysOnTop_; }
    MenuItemScaleToFit& menuItemScaleToFit() const { return *menuItemScaleToFit_; }
    MenuItemPlayRate& menuItemPlayRate() const { return *menuItemPlayRate_; }
    MenuItemPlayRepeat& menuItemPlayRepeat() const { return *menuItemPlayRepeat_; }

private:
    struct Command {
        QAction* action;
        std::function<bool()> isEnabled;  // empty: always enabled
    };

    void buildWindow();
    void sizeWindowForDefaultMovie();
    QWidget* buildBar();
    void connectControls();
    void bindVolumeSlider();
    void showPlayVolume();
    void buildMenus();
    void buildControllerPanel(const MainSide& mainSide);
    void buildRateAndRepeatMenus();
    void buildGalleryWindow(const MainSide& mainSide);
    void buildChapterWindow(const MainSide& mainSide);
    void connectGridWindows();
    void buildGridWindowMenus();
    QAction* addCommand(QMenu* menu, const QString& title, int tag, const QKeySequence& shortcut,
                        std::function<void(int tag)> command, std::function<bool()> isEnabled);
    void updatePlayerCommands();

    MainWindowTracker mainWindowTracker_;
    std::unique_ptr<FullScreenWindow> playerWindow_;
    MoviePlayerView* moviePlayerView_ = nullptr;  // owned by the window
    ViewPlayer::Controls controls_;
    std::unique_ptr<ViewPlayer> viewPlayer_;
    std::unique_ptr<PreferenceObserver> volumeObserver_;
    QMenu* movieMenu_ = nullptr;   // owned by the window
    QMenu* windowMenu_ = nullptr;  // owned by the window
    std::unique_ptr<QMenu> cmMovieView_;
    MenuItemAlwaysOnTop* menuItemAlwaysOnTop_ = nullptr;
    MenuItemScaleToFit* menuItemScaleToFit_ = nullptr;
    std::vector<Command> commands_;
    // The panel's controller goes before its window.
    std::unique_ptr<ControllerWindow> controllerWindow_;
    ButtonPlayRepeat* btnPlayRepeat_ = nullptr;  // owned by the panel's window
    std::unique_ptr<ViewPlayController> viewPlayController_;
    MenuItemPlayRate* menuItemPlayRate_ = nullptr;      // owned by the Movie menu
    MenuItemPlayRepeat* menuItemPlayRepeat_ = nullptr;  // owned by the Movie menu
    // The grid windows' controllers go before their windows.
    std::unique_ptr<GalleryWindow> galleryWindow_;
    GalleryMatrix* galleryMatrix_ = nullptr;  // owned by its window
    std::unique_ptr<ViewGallery> viewGallery_;
    std::unique_ptr<ChapterWindow> chapterWindow_;
    ChapterMatrix* chapterMatrix_ = nullptr;  // owned by its window
    std::unique_ptr<ViewChapter> viewChapter_;
    MenuItemChaperInterval* menuItemChaperInterval_ = nullptr;  // owned by the Window menu
    std::unique_ptr<QMenu> chapterGearMenu_;
};

}  // namespace cinebrook
